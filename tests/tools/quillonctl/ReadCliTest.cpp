// quillonctl read against a real host and driver when the drive returns less than it was
// asked for: the image file cut short while it is mounted, reads that end at the drive's
// end (also a drive whose length is not a whole number of sectors), and reads beyond it.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using testing_support::ProcessResult;

constexpr size_t kMiB = 1 << 20;

ProcessResult Ctl(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), QUILLONCTL_PATH);
    return testing_support::RunProgram(arguments);
}

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 13 + i / 512);
    return bytes;
}

struct ReadCase {
    const char* what;
    std::vector<std::string> range;  // OFFSET [LENGTH] after the drive
    int status;
    size_t outStart;  // the bytes expected on standard output: [outStart, outEnd) of the image
    size_t outEnd;
    const char* message;  // standard error
};

class ReadCli : public ::testing::Test {
protected:
    void TearDown() override { Ctl({"stop"}); }

    // Mounts an image of the pattern as E: (a fixed disk of the file's size).
    void Mount(size_t size)
    {
        image_ = temp_.File("disk.img");
        contents_ = Pattern(size);
        testing_support::WriteTestFile(image_, contents_);
        ProcessResult result = Ctl({"mount", "E:", image_});
        ASSERT_EQ(0, result.status) << result.err;
    }

    void Check(const std::vector<ReadCase>& cases)
    {
        for (const ReadCase& c : cases) {
            std::vector<std::string> arguments{"read", "E:"};
            arguments.insert(arguments.end(), c.range.begin(), c.range.end());
            ProcessResult result = Ctl(arguments);
            EXPECT_EQ(c.status, result.status) << c.what << ": " << result.err;
            EXPECT_EQ(c.message, result.err) << c.what;
            EXPECT_EQ(c.outEnd - c.outStart, result.out.size()) << c.what;
            EXPECT_TRUE(contents_.compare(c.outStart, c.outEnd - c.outStart, result.out) == 0)
                << c.what << ": the bytes differ from the image's";
        }
    }

    testing_support::PrivateRuntime runtime_;
    testing_support::TempDir temp_;
    std::string image_;
    std::string contents_;
};

TEST_F(ReadCli, ImageCutShortWhileMountedFailsWithTheCounts)
{
    Mount(3 * kMiB);
    // The second 1 MiB request gets 1636 bytes: a short chunk that ends inside a sector.
    const size_t cut = kMiB + 1636;
    ASSERT_EQ(0, truncate(image_.c_str(), static_cast<off_t>(cut)));
    Check({
        {"the whole drive",
         {},
         1,
         0,
         cut,
         "Failed to read E: at offset 1048576: the drive returned 1636 of 1048576 bytes.\n"},
        {"a range across the new end",
         {"1048064", "4096"},
         1,
         1048064,
         cut,
         "Failed to read E: at offset 1048064: the drive returned 2148 of 4096 bytes.\n"},
        {"a range beyond the new end",
         {"2097152", "4096"},
         1,
         0,
         0,
         "Failed to read E: at offset 2097152: the drive returned 0 of 4096 bytes.\n"},
        {"an unaligned range beyond the new end",
         {"2097153", "100"},
         1,
         0,
         0,
         "Failed to read E: at offset 2097152: the drive returned 0 of 512 bytes.\n"},
        {"a range the file still holds", {"1000", "3000"}, 0, 1000, 4000, ""},
    });
}

TEST_F(ReadCli, ReadsEndingAtTheDrivesEndSucceed)
{
    Mount(2 * kMiB);
    const size_t end = 2 * kMiB;
    Check({
        {"the whole drive", {}, 0, 0, end, ""},
        {"the last sector", {"2096640"}, 0, end - 512, end, ""},
        {"a length beyond the end stops at the end", {"2096900", "4096"}, 0, 2096900, end, ""},
        {"at the end: nothing", {"2097152"}, 0, 0, 0, ""},
        {"beyond the end",
         {"2097153", "1"},
         1,
         0,
         0,
         "Failed to read E: at offset 2097153: the drive ends at 2097152.\n"},
    });
}

TEST_F(ReadCli, DriveOfNoWholeNumberOfSectorsReadsToItsEnd)
{
    // The last request asks for a whole sector and gets the 300 bytes the drive has.
    const size_t end = kMiB + 300;
    Mount(end);
    Check({
        {"the whole drive", {}, 0, 0, end, ""},
        {"the last part", {"1048000"}, 0, 1048000, end, ""},
    });
}

}  // namespace
