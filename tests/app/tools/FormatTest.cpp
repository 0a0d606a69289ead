// Sizes, rates and percentages as text (rounding halves up, switching units at the
// binary bound, the locale's separator), and error messages with the system's text.
#include "app/core/ErrorMessage.h"
#include "app/tools/SizeFormat.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace {

struct SizeCase {
    uint64_t value;
    const char* text;
};

TEST(FormatSize, OrdinaryMode)
{
    const SizeCase cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 kB"},
        {1152, "1.13 kB"},  // exactly 1.125: the half rounds up
        {1536, "1.50 kB"},
        {1048575, "1024.00 kB"},  // the unit changes at the bound, not at the rounded value
        {1048576, "1.00 MB"},
        {1572864, "1.50 MB"},
        {1073741823, "1024.00 MB"},
        {1073741824, "1.00 GB"},
        {1610612736, "1.50 GB"},
        {1ULL << 40, "1.00 TB"},
        {(1ULL << 40) + (1ULL << 37), "1.13 TB"},  // 1.125 TB
        {1ULL << 50, "1.00 PB"},
        {~0ULL, "16384.00 PB"},
        {10239, "10.00 kB"},  // 9.9990234375 rounds up into the next integer
        {1474560, "1.41 MB"},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(c.text, FormatSize(c.value)) << c.value;
}

TEST(FormatSize, WholeKilobyteMode)
{
    const SizeCase cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 kB"},
        {1535, "1 kB"},
        {1474560, "1440 kB"},
        {1073741824, "1048576 kB"},
        {~0ULL, "18014398509481983 kB"},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(c.text, FormatSize(c.value, SizeMode::WholeKilobyte)) << c.value;
}

TEST(FormatRate, OneDecimalPerSecond)
{
    const SizeCase cases[] = {
        {0, "0 B/s"},           {1023, "1023 B/s"},
        {1024, "1.0 kB/s"},     {1048575, "1024.0 kB/s"},
        {751616, "734.0 kB/s"}, {1126, "1.1 kB/s"},
        {1075, "1.0 kB/s"},     {1076, "1.1 kB/s"},  // 1.0498 and 1.0508
        {1088, "1.1 kB/s"},                          // exactly 1.0625: first dropped digit 6
        {1587, "1.5 kB/s"},     {1ULL << 30, "1.0 GB/s"},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(c.text, FormatRate(c.value)) << c.value;
}

TEST(FormatPercent, NumberSpacePercent)
{
    EXPECT_EQ("0 %", FormatPercent(0));
    EXPECT_EQ("42 %", FormatPercent(42));
    EXPECT_EQ("100 %", FormatPercent(100));
}

// Builds a German locale in a private folder when the system has the sources, so the
// test does not depend on the machine's generated locales.
bool UseGermanLocale(const std::string& folder)
{
    if (setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        return true;
    if (!testing_support::HaveProgram("localedef") ||
        !testing_support::Shell("localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8'"))
        return false;
    setenv("LOCPATH", folder.c_str(), 1);
    return setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(FormatSize, UsesTheLocaleDecimalSeparator)
{
    testing_support::TempDir temp;
    if (!UseGermanLocale(temp.Path()))
        GTEST_SKIP() << "no German locale can be made here";
    EXPECT_EQ("1,50 GB", FormatSize(1610612736));
    EXPECT_EQ("1,13 kB", FormatSize(1152));
    EXPECT_EQ("734,0 kB/s", FormatRate(751616));
    EXPECT_EQ("1440 kB", FormatSize(1474560, SizeMode::WholeKilobyte));
    setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    EXPECT_EQ("1.50 GB", FormatSize(1610612736));
}

TEST(FormatError, WithoutCodeTheLineStandsAlone)
{
    ErrorMessage record;
    FormatError(&record, 0, "No partitions found in %s.", "C:\\disk.img");
    EXPECT_EQ(0u, record.code);
    EXPECT_EQ("No partitions found in C:\\disk.img.", record.text);
}

TEST(FormatError, AppendsTheSystemTextAndTheCode)
{
    ErrorMessage record;
    FormatError(&record, ERROR_ACCESS_DENIED, "Failed to create %s.", "C:\\x.img");
    EXPECT_EQ(5u, record.code);
    EXPECT_EQ("Failed to create C:\\x.img.\n\nAccess is denied. (error: 0x00000005)", record.text);
}

TEST(FormatError, TakesTheCodeOfARealFailure)
{
    testing_support::TempDir temp;
    std::string missing = temp.File("missing.img");
    HANDLE h = CreateFileA(missing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_EQ(INVALID_HANDLE_VALUE, h);
    ErrorMessage record;
    FormatError(&record, GetLastError(), "Failed to open %s.", missing.c_str());
    EXPECT_EQ("Failed to open " + missing +
                  ".\n\nThe system cannot find the file specified. (error: 0x00000002)",
              record.text);
}

TEST(FormatError, ACodeWithoutTextSaysSo)
{
    ErrorMessage record;
    FormatError(&record, 0xE0001234, "Failed to mount %s.", "E:");
    EXPECT_EQ("Failed to mount E:.\n\nNo additional error message. (error: 0xE0001234)",
              record.text);
}

TEST(FormatError, ALongLineIsKeptWhole)
{
    std::string path = "C:\\" + std::string(3000, 'p') + ".img";
    ErrorMessage record;
    FormatError(&record, ERROR_FILE_NOT_FOUND, "Failed to open %s.", path.c_str());
    std::string expected = "Failed to open " + path +
                           ".\n\nThe system cannot find the file specified. (error: 0x00000002)";
    EXPECT_EQ(expected, record.text);
}

TEST(FormatError, ANewFailureOverwritesTheRecord)
{
    ErrorMessage record;
    FormatError(&record, ERROR_ACCESS_DENIED, "first");
    FormatError(&record, 0, "second");
    EXPECT_EQ(0u, record.code);
    EXPECT_EQ("second", record.text);
}

}  // namespace
