// Progress arithmetic: percentage truncated towards zero, the average rate since the
// start, and the remaining time as what is left over that rate plus one byte per
// second (never a division by zero). Doubles are converted to counts only within
// range, so no figure is ever undefined.
#include "app/tools/ProgressMeter.h"

#include "app/tools/SizeFormat.h"

#include <cstdio>

namespace {

// A non-negative double truncated towards zero to a count, held below 2^63.
ULONGLONG TruncateToCount(double value)
{
    const double limit = 9223372036854775807.0;
    if (!(value > 0))
        return 0;
    return value >= limit ? 9223372036854775807ULL : static_cast<ULONGLONG>(value);
}

}  // namespace

std::string FormatTimeSpan(ULONGLONG seconds)
{
    ULONGLONG withinDay = seconds % 86400;
    char text[16];
    snprintf(text, sizeof(text), "%02u:%02u:%02u", static_cast<unsigned>(withinDay / 3600),
             static_cast<unsigned>(withinDay / 60 % 60), static_cast<unsigned>(withinDay % 60));
    return text;
}

void ProgressMeter::Start(ULONGLONG total, DWORD startTick)
{
    total_.store(total, std::memory_order_relaxed);
    startTick_.store(startTick, std::memory_order_relaxed);
    processed_.store(0, std::memory_order_relaxed);
}

ProgressFigures ProgressMeter::Figures(DWORD now) const
{
    ULONGLONG processed = Processed();
    ULONGLONG total = Total();
    ProgressFigures figures;
    // An empty file is done as soon as it starts; a file that grew past its total
    // shows 100 % and nothing remaining.
    if (total == 0 || processed >= total)
        figures.percent = 100;
    else
        figures.percent =
            TruncateToCount(static_cast<double>(processed) / static_cast<double>(total) * 100.0);
    DWORD elapsedMs = now + 1 - StartTick();
    if (elapsedMs == 0)
        elapsedMs = 1;  // only when the tick count wrapped exactly onto the start
    figures.rate = TruncateToCount(static_cast<double>(processed) / (elapsedMs * 0.001));
    figures.elapsedSeconds = elapsedMs / 1000;
    ULONGLONG left = processed < total ? total - processed : 0;
    figures.remainingSeconds = left / (figures.rate + 1);
    figures.doneText = FormatSize(processed) + " of " + FormatSize(total);
    figures.rateText = FormatRate(figures.rate);
    figures.timeText = FormatTimeSpan(figures.elapsedSeconds) + " elapsed / " +
                       FormatTimeSpan(figures.remainingSeconds) + " remaining";
    return figures;
}
