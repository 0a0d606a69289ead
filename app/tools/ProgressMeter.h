// The byte counts and start time of a long file operation, and the figures the
// progress dialog shows from them: percentage, done text, average rate, elapsed and
// remaining time. The worker writes processed; the interface thread reads the counts
// whole (each is one atomic value) while the worker runs.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

struct ProgressFigures {
    ULONGLONG percent = 0;  // 0..100; an empty total counts as done
    ULONGLONG rate = 0;     // bytes per second since the start
    ULONGLONG elapsedSeconds = 0;
    ULONGLONG remainingSeconds = 0;  // what is left at the average rate plus 1 byte/s
    std::string doneText;            // "1.00 MB of 5.00 GB"
    std::string rateText;            // "734.0 kB/s"
    std::string timeText;            // "00:03:04 elapsed / 00:01:47 remaining"
};

// A span as "%H:%M:%S": hours within the day, whole days dropped.
std::string FormatTimeSpan(ULONGLONG seconds);

class ProgressMeter {
public:
    // Sets total, start tick = startTick, processed = 0.
    void Start(ULONGLONG total, DWORD startTick);
    void Start(ULONGLONG total) { Start(total, GetTickCount()); }
    // Worker only.
    void Add(ULONGLONG bytes) { processed_.fetch_add(bytes, std::memory_order_relaxed); }

    ULONGLONG Processed() const { return processed_.load(std::memory_order_relaxed); }
    ULONGLONG Total() const { return total_.load(std::memory_order_relaxed); }
    DWORD StartTick() const { return startTick_.load(std::memory_order_relaxed); }

    // The figures at tick count now.
    ProgressFigures Figures(DWORD now) const;

private:
    std::atomic<DWORD> startTick_{0};
    std::atomic<ULONGLONG> processed_{0};
    std::atomic<ULONGLONG> total_{0};
};
