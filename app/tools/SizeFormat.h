// Byte counts, rates and percentages as text, with binary units written kB, MB, GB, TB
// and PB, and the user's locale decimal separator.
#pragma once

#include <cstdint>
#include <string>

enum class SizeMode {
    Ordinary,      // largest fitting unit, two decimals: "1.50 GB"
    WholeKilobyte  // integer kB from 1024 bytes on: "1440 kB"
};

std::string FormatSize(uint64_t bytes, SizeMode mode = SizeMode::Ordinary);
std::string FormatRate(uint64_t bytesPerSecond);
std::string FormatPercent(uint64_t percent);

// value with the given number of decimals; a first dropped digit of 5 or more rounds
// up (halves away from zero), and the separator is the current locale's.
std::string FormatDecimal(double value, int decimals);
