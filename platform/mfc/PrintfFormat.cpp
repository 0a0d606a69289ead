// The directive parser and one writer per conversion kind. Each directive takes its
// argument with the C type that the Windows runtime reads for it, then lets the C
// library's snprintf lay out the number with the same flags, width and precision; fixed
// notation rounds its last digit the way the Windows runtime does (an exact half rounds
// away from zero, where the C library rounds it to even).
#include "platform/mfc/PrintfFormat.h"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::mfc {
namespace {

enum class Size { Default, Char, Short, Long, LongLong, Pointer, LongDouble, Wide };

struct Directive {
    std::string flags;
    int width = -1;
    int precision = -1;  // -1: none given
    Size size = Size::Default;
    char type = 0;
};

// The snprintf directive text for the directive with the given C length modifier.
std::string DirectiveText(const Directive& d, const char* length, char type)
{
    std::string text = "%" + d.flags;
    if (d.width >= 0)
        text += std::to_string(d.width);
    if (d.precision >= 0)
        text += "." + std::to_string(d.precision);
    return text + length + type;
}

template <typename T> void AppendFormatted(std::string* out, const std::string& directive, T value)
{
    char small[128];
    int length = snprintf(small, sizeof small, directive.c_str(), value);
    if (length < 0)
        return;
    if (static_cast<size_t>(length) < sizeof small) {
        out->append(small, length);
        return;
    }
    std::string big(length + 1, '\0');
    snprintf(big.data(), big.size(), directive.c_str(), value);
    out->append(big.data(), length);
}

void AppendPadded(std::string* out, const std::string& text, const Directive& d)
{
    size_t width = d.width > 0 ? static_cast<size_t>(d.width) : 0;
    bool left = d.flags.find('-') != std::string::npos;
    size_t pad = text.size() < width ? width - text.size() : 0;
    if (!left)
        out->append(pad, d.flags.find('0') != std::string::npos ? '0' : ' ');
    out->append(text);
    if (left)
        out->append(pad, ' ');
}

void AppendUtf8(std::string* out, unsigned code)
{
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (code >> 18)));
        out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string Utf16ToUtf8(const char16_t* text, int limit)
{
    std::string out;
    for (int i = 0; text[i] != 0 && (limit < 0 || i < limit); ++i) {
        unsigned code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(&out, code);
    }
    return out;
}

const char* ParseDirective(const char* p, va_list* args, Directive* d)
{
    while (*p != 0 && strchr("-+ #0", *p) != nullptr)
        d->flags.push_back(*p++);
    if (*p == '*') {
        int width = va_arg(*args, int);
        if (width < 0) {
            d->flags.push_back('-');
            width = -width;
        }
        d->width = width;
        ++p;
    } else if (*p >= '0' && *p <= '9') {
        d->width = 0;
        while (*p >= '0' && *p <= '9')
            d->width = d->width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
        ++p;
        d->precision = 0;
        if (*p == '*') {
            int precision = va_arg(*args, int);
            d->precision = precision < 0 ? -1 : precision;
            ++p;
        } else {
            while (*p >= '0' && *p <= '9')
                d->precision = d->precision * 10 + (*p++ - '0');
        }
    }
    if (strncmp(p, "I64", 3) == 0) {
        d->size = Size::LongLong;
        p += 3;
    } else if (strncmp(p, "I32", 3) == 0) {
        d->size = Size::Default;
        p += 3;
    } else if (strncmp(p, "ll", 2) == 0) {
        d->size = Size::LongLong;
        p += 2;
    } else if (strncmp(p, "hh", 2) == 0) {
        d->size = Size::Char;
        p += 2;
    } else if (*p == 'I' || *p == 'z' || *p == 't' || *p == 'j') {
        d->size = *p == 'j' ? Size::LongLong : Size::Pointer;
        ++p;
    } else if (*p == 'l') {
        d->size = Size::Long;
        ++p;
    } else if (*p == 'h') {
        d->size = Size::Short;
        ++p;
    } else if (*p == 'L') {
        d->size = Size::LongDouble;
        ++p;
    } else if (*p == 'w') {
        d->size = Size::Wide;
        ++p;
    }
    d->type = *p;
    return *p != 0 ? p + 1 : p;
}

void AppendSigned(std::string* out, const Directive& d, va_list* args)
{
    long long value;
    switch (d.size) {
    case Size::LongLong: value = va_arg(*args, long long); break;
    case Size::Pointer: value = static_cast<long long>(va_arg(*args, intptr_t)); break;
    case Size::Short: value = static_cast<short>(va_arg(*args, int)); break;
    case Size::Char: value = static_cast<signed char>(va_arg(*args, int)); break;
    default: value = va_arg(*args, int); break;  // int and Windows' 32-bit long
    }
    AppendFormatted(out, DirectiveText(d, "ll", d.type), value);
}

void AppendUnsigned(std::string* out, const Directive& d, va_list* args)
{
    unsigned long long value;
    switch (d.size) {
    case Size::LongLong: value = va_arg(*args, unsigned long long); break;
    case Size::Pointer: value = static_cast<unsigned long long>(va_arg(*args, uintptr_t)); break;
    case Size::Short: value = static_cast<unsigned short>(va_arg(*args, unsigned)); break;
    case Size::Char: value = static_cast<unsigned char>(va_arg(*args, unsigned)); break;
    default: value = va_arg(*args, unsigned); break;
    }
    AppendFormatted(out, DirectiveText(d, "ll", d.type), value);
}

// The digits of |value| with precision decimals, rounded as the Windows runtime rounds:
// from the exact decimal expansion, a first dropped digit of 5 or more rounds up.
std::string FixedDigits(double value, int precision, bool keepPoint)
{
    std::string exact;
    AppendFormatted(&exact, "%." + std::to_string(precision + 40) + "f", std::fabs(value));
    size_t point = exact.find('.');
    size_t keep = point + 1 + static_cast<size_t>(precision);
    bool roundUp = exact[keep] >= '5';
    exact.resize(keep);
    for (size_t i = exact.size(); roundUp && i-- > 0;) {
        if (exact[i] == '.')
            continue;
        if (exact[i] == '9') {
            exact[i] = '0';
        } else {
            ++exact[i];
            roundUp = false;
        }
    }
    if (roundUp)
        exact.insert(exact.begin(), '1');
    if (precision == 0 && !keepPoint)
        exact.pop_back();  // the point
    return exact;
}

void AppendFixed(std::string* out, const Directive& d, double value)
{
    std::string text = FixedDigits(value, d.precision >= 0 ? d.precision : 6,
                                   d.flags.find('#') != std::string::npos);
    std::string sign = std::signbit(value)                      ? "-"
                       : d.flags.find('+') != std::string::npos ? "+"
                       : d.flags.find(' ') != std::string::npos ? " "
                                                                : "";
    size_t width = d.width > 0 ? static_cast<size_t>(d.width) : 0;
    size_t length = sign.size() + text.size();
    if (d.flags.find('0') != std::string::npos && d.flags.find('-') == std::string::npos &&
        length < width)
        text.insert(0, width - length, '0');
    Directive padding = d;
    padding.flags.clear();
    if (d.flags.find('-') != std::string::npos)
        padding.flags = "-";
    AppendPadded(out, sign + text, padding);
}

void AppendFloating(std::string* out, const Directive& d, va_list* args)
{
    double value = d.size == Size::LongDouble ? static_cast<double>(va_arg(*args, long double))
                                              : va_arg(*args, double);
    if ((d.type == 'f' || d.type == 'F') && std::isfinite(value) && std::fabs(value) < 1e300)
        AppendFixed(out, d, value);
    else
        AppendFormatted(out, DirectiveText(d, "", d.type), value);
}

bool IsWide(const Directive& d, char narrowType)
{
    return d.type != narrowType || d.size == Size::Long || d.size == Size::Wide;
}

void AppendCharacter(std::string* out, const Directive& d, va_list* args)
{
    int value = va_arg(*args, int);
    std::string text;
    if (IsWide(d, 'c') && d.size != Size::Short)
        AppendUtf8(&text, static_cast<char16_t>(value));
    else
        text.push_back(static_cast<char>(value));
    AppendPadded(out, text, d);
}

void AppendString(std::string* out, const Directive& d, va_list* args)
{
    std::string text;
    if (IsWide(d, 's') && d.size != Size::Short) {
        const auto* wide = va_arg(*args, const char16_t*);
        text = wide != nullptr ? Utf16ToUtf8(wide, d.precision) : "(null)";
    } else {
        const char* narrow = va_arg(*args, const char*);
        if (narrow == nullptr)
            narrow = "(null)";
        size_t length = strlen(narrow);
        if (d.precision >= 0 && static_cast<size_t>(d.precision) < length)
            length = d.precision;
        text.assign(narrow, length);
    }
    Directive padding = d;
    padding.flags.erase(std::remove(padding.flags.begin(), padding.flags.end(), '0'),
                        padding.flags.end());
    AppendPadded(out, text, padding);
}

void AppendPointer(std::string* out, const Directive& d, va_list* args)
{
    char digits[2 * sizeof(void*) + 1];
    snprintf(digits, sizeof digits, "%0*llX", static_cast<int>(2 * sizeof(void*)),
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(*args, void*))));
    AppendPadded(out, digits, d);
}

}  // namespace

std::string FormatPrintf(const char* format, va_list arguments)
{
    std::string out;
    va_list args;
    va_copy(args, arguments);
    for (const char* p = format; p != nullptr && *p != 0;) {
        if (*p != '%') {
            out.push_back(*p++);
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out.push_back('%');
            ++p;
            continue;
        }
        Directive d;
        p = ParseDirective(p, &args, &d);
        switch (d.type) {
        case 'd':
        case 'i': AppendSigned(&out, d, &args); break;
        case 'u':
        case 'o':
        case 'x':
        case 'X': AppendUnsigned(&out, d, &args); break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A': AppendFloating(&out, d, &args); break;
        case 'c':
        case 'C': AppendCharacter(&out, d, &args); break;
        case 's':
        case 'S': AppendString(&out, d, &args); break;
        case 'p': AppendPointer(&out, d, &args); break;
        case 'n': (void)va_arg(args, int*); break;     // never written, as the runtime refuses %n
        default: out.append(start, p - start); break;  // not a directive: kept as written
        }
    }
    va_end(args);
    return out;
}

}  // namespace platform::mfc
