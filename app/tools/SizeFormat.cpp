// Size, rate and percent formatting. Decimal rounding is done on the exact decimal
// expansion of the quotient, because the C library's printf rounds exact halves to
// even (1.125 would become 1.12, not 1.13).
#include "app/tools/SizeFormat.h"

#include <cctype>
#include <cstdio>

namespace {

struct Unit {
    const char* name;
    int shift;
};

const Unit kUnits[] = {{"kB", 10}, {"MB", 20}, {"GB", 30}, {"TB", 40}, {"PB", 50}};

// The unit whose range holds bytes (below 1024 there is none: nullptr).
const Unit* ScaledUnit(uint64_t bytes)
{
    if (bytes < 1024)
        return nullptr;
    const Unit* unit = &kUnits[0];
    for (const Unit& candidate : kUnits)
        if (bytes >> candidate.shift)
            unit = &candidate;
    return unit;
}

std::string FormatScaled(uint64_t bytes, int decimals, const char* suffix)
{
    const Unit* unit = ScaledUnit(bytes);
    if (!unit)
        return std::to_string(bytes) + " B" + suffix;
    double quotient = static_cast<double>(bytes) / static_cast<double>(1ULL << unit->shift);
    return FormatDecimal(quotient, decimals) + " " + unit->name + suffix;
}

}  // namespace

std::string FormatDecimal(double value, int decimals)
{
    // Every quotient of a 64-bit count by a power of two has a finite binary expansion,
    // so far more digits than are kept print exactly.
    char digits[512];
    int length = snprintf(digits, sizeof(digits), "%.*f", decimals + 120, value);
    if (value < 0 || length <= 0 || length >= static_cast<int>(sizeof(digits)))
        return std::string();
    std::string text(digits, static_cast<size_t>(length));
    size_t separator = 0;
    while (separator < text.size() && isdigit(static_cast<unsigned char>(text[separator])))
        ++separator;
    size_t fraction = separator;
    while (fraction < text.size() && !isdigit(static_cast<unsigned char>(text[fraction])))
        ++fraction;  // the locale's separator may be more than one byte

    std::string kept = text.substr(0, separator) + text.substr(fraction, decimals);
    size_t dropped = fraction + static_cast<size_t>(decimals);
    if (dropped < text.size() && text[dropped] >= '5') {
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9')
            kept[--i] = '0';
        if (i == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i - 1];
    }
    if (decimals == 0)
        return kept;
    size_t integerDigits = kept.size() - static_cast<size_t>(decimals);
    return kept.substr(0, integerDigits) + text.substr(separator, fraction - separator) +
           kept.substr(integerDigits);
}

std::string FormatSize(uint64_t bytes, SizeMode mode)
{
    if (mode == SizeMode::WholeKilobyte && bytes >= 1024)
        return std::to_string(bytes >> 10) + " kB";
    return FormatScaled(bytes, 2, "");
}

std::string FormatRate(uint64_t bytesPerSecond)
{
    return FormatScaled(bytesPerSecond, 1, "/s");
}

std::string FormatPercent(uint64_t percent)
{
    return std::to_string(percent) + " %";
}
