// quillonctl analyze end to end, on images made by real tools (mkfs.fat, mkfs.ntfs,
// genisoimage, xorriso, sfdisk) and on small crafted ones: the JSON record, the
// messages on standard error and the exit statuses.
#include "platform/ntdll/DosPath.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

using testing_support::HaveProgram;
using testing_support::ProcessResult;
using testing_support::Shell;
using testing_support::TempDir;

ProcessResult Analyze(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {QUILLONCTL_PATH, "analyze"});
    return testing_support::RunProgram(arguments);
}

// The FileName field's JSON text for a Unix path: \??\ and the Windows form, with
// backslashes escaped.
std::string JsonFileName(const std::string& unixPath)
{
    std::string dos;
    EXPECT_TRUE(platform::UnixPathToDos(unixPath, &dos));
    std::string name = "\\??\\" + dos, json;
    for (char c : name)
        json += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return json;
}

std::string Record(const std::string& unixPath, long long offset, long long length, int readOnly,
                   int kind, int type)
{
    return "{\"FileName\":\"" + JsonFileName(unixPath) +
           "\",\"ImageOffset\":" + std::to_string(offset) +
           ",\"DiskLength\":" + std::to_string(length) +
           ",\"ReadOnly\":" + std::to_string(readOnly) + ",\"DriveKind\":" + std::to_string(kind) +
           ",\"PartitionType\":" + std::to_string(type) + "}\n";
}

uint32_t ReadLe32(const std::string& path, long offset)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    unsigned char bytes[4] = {};
    in.read(reinterpret_cast<char*>(bytes), 4);
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

class AnalyzeCli : public ::testing::Test {
protected:
    void Require(const char* program)
    {
        if (!HaveProgram(program))
            GTEST_SKIP() << program << " is not installed (scripts/test installs it)";
    }
    std::string MakeIso(const char* name, const char* tool)
    {
        std::string content = temp_.File("content");
        Shell("mkdir -p '" + content + "' && head -c 300000 /dev/urandom > '" + content +
              "/data.bin'");
        std::string iso = temp_.File(name);
        std::string command = std::string(tool) == "xorriso"
                                  ? "xorriso -as mkisofs -quiet -o '" + iso + "' '" + content + "'"
                                  : "genisoimage -quiet -o '" + iso + "' '" + content + "'";
        EXPECT_TRUE(Shell(command)) << command;
        return iso;
    }
    long long IsoLength(const std::string& iso)
    {
        uint32_t blocks = ReadLe32(iso, 32848);
        uint32_t blockSize = ReadLe32(iso, 32896) & 0xFFFF;
        return static_cast<long long>(blocks) * blockSize;
    }
    std::string MbrDisk(const char* name, const std::string& script)
    {
        std::string disk = temp_.File(name);
        testing_support::MakeZeroFile(disk, 64 << 20);
        EXPECT_TRUE(Shell("printf '" + script + "' | sfdisk -q '" + disk + "'")) << script;
        return disk;
    }

    TempDir temp_;
};

TEST_F(AnalyzeCli, FatFloppyAndFixedDisksFromMkfsFat)
{
    Require("mkfs.fat");
    struct Case {
        const char* name;
        const char* options;
        long long kilobytes;
        int kind;
        int type;
    } cases[] = {
        {"floppy.img", "-F 12", 1440, 3, 0x01},
        {"fat16.img", "-F 16", 32768, 1, 0x04},
        {"fat32.img", "-F 32", 65536, 1, 0x0B},
    };
    for (const Case& c : cases) {
        std::string image = temp_.File(c.name);
        ASSERT_TRUE(Shell("mkfs.fat -C " + std::string(c.options) + " '" + image + "' " +
                          std::to_string(c.kilobytes)));
        ProcessResult result = Analyze({image});
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(Record(image, 0, c.kilobytes * 1024, 0, c.kind, c.type), result.out);
        EXPECT_EQ("", result.err) << "a boot sector decides without a note";
    }
}

TEST_F(AnalyzeCli, NtfsFromMkfsNtfs)
{
    Require("mkfs.ntfs");
    std::string image = temp_.File("ntfs.img");
    testing_support::MakeZeroFile(image, 16 << 20);
    ASSERT_TRUE(Shell("mkfs.ntfs -F -Q -q '" + image + "'"));
    ProcessResult result = Analyze({"--read-only", image});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(Record(image, 0, 16 << 20, 1, 1, 0x07), result.out);
}

TEST_F(AnalyzeCli, IsoImagesAsIsoBinAndNrg)
{
    for (const char* tool : {"genisoimage", "xorriso"}) {
        if (!HaveProgram(tool))
            continue;
        std::string iso = MakeIso("disc.iso", tool);
        long long length = IsoLength(iso);
        ASSERT_GT(length, 300000);
        std::string bin = temp_.File("disc.bin"), nrg = temp_.File("disc.nrg");
        ASSERT_TRUE(Shell("cp '" + iso + "' '" + bin + "' && cp '" + iso + "' '" + nrg + "'"));
        // A Nero image keeps the track data first and its chunk table at the end.
        ASSERT_TRUE(Shell("printf 'NER5\\0\\0\\0\\0\\0\\0\\0\\0' >> '" + nrg + "'"));
        for (const std::string& image : {iso, bin, nrg}) {
            ProcessResult result = Analyze({image});
            EXPECT_EQ(0, result.status) << tool << " " << image << result.err;
            EXPECT_EQ(Record(image, 0, length, 1, 4, 0), result.out) << tool;
        }
    }
}

TEST_F(AnalyzeCli, RawCdSectorsInABinAreNotACd)
{
    Require("genisoimage");
    std::string iso = MakeIso("disc.iso", "genisoimage");
    // Mode 1 raw sectors: 16 bytes of sync and header, 2048 of data, 288 of error codes.
    std::string bin = temp_.File("raw.bin");
    std::ifstream in(iso, std::ios::binary);
    std::ofstream out(bin, std::ios::binary);
    std::vector<char> sector(2048);
    const char sync[16] = {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 2, 0, 1};
    while (in.read(sector.data(), 2048)) {
        out.write(sync, 16);
        out.write(sector.data(), 2048);
        out.write(std::string(288, '\0').data(), 288);
    }
    out.close();
    long long size = static_cast<long long>(testing_support::ReadWholeFile(bin).size());
    ProcessResult result = Analyze({bin});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(Record(bin, 0, size, 0, 1, 0), result.out);
    EXPECT_EQ("Failed to detect drive type for " + testing_support::WindowsPath(bin) +
                  ".\nAssuming image file is a fixed drive.\n",
              result.err);
}

TEST_F(AnalyzeCli, PartitionTablesFromSfdisk)
{
    Require("sfdisk");
    std::string one = MbrDisk("one.img", "label: dos\\nstart=2048, size=20480, type=6\\n");
    ProcessResult result = Analyze({one});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(Record(one, 2048 * 512, 20480 * 512, 0, 1, 0x06), result.out);

    std::string two = MbrDisk("two.img", "label: dos\\nstart=2048, size=20480, type=c\\n"
                                         "start=22528, size=40960, type=83\\n");
    result = Analyze({two});
    EXPECT_EQ(3, result.status) << "the chooser needs an answer";
    EXPECT_EQ("", result.out);
    EXPECT_EQ(
        "0\tPartition 0, FAT32 [LBA] (10.00 MB)\n1\tPartition 1, Linux Ext2/Ext3 (20.00 MB)\n",
        result.err);
    result = Analyze({"--partition", "1", two});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(Record(two, 22528LL * 512, 40960LL * 512, 0, 1, 0x83), result.out);
    result = Analyze({"--partition", "2", two});
    EXPECT_EQ(2, result.status) << "entry 2 is not offered";

    std::string four =
        MbrDisk("four.img", "label: dos\\nstart=2048, size=2048, type=1\\n"
                            "start=4096, size=2048, type=4\\nstart=6144, size=2048, type=7\\n"
                            "start=8192, size=4096, type=82\\n");
    result = Analyze({four});
    EXPECT_EQ(3, result.status);
    EXPECT_EQ("0\tPartition 0, FAT12 (1.00 MB)\n1\tPartition 1, FAT16 <32MB (1.00 MB)\n"
              "2\tPartition 2, NTFS (1.00 MB)\n3\tPartition 3, Linux Swap (2.00 MB)\n",
              result.err);
    result = Analyze({"--read-only", "--partition", "3", four});
    EXPECT_EQ(Record(four, 8192 * 512, 4096 * 512, 1, 1, 0x82), result.out);

    std::string none = MbrDisk("none.img", "label: dos\\n");
    result = Analyze({none});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("No partitions found in " + testing_support::WindowsPath(none) + ".\n", result.err);
}

TEST_F(AnalyzeCli, IfuImages)
{
    auto makeIfu = [&](const char* name, uint16_t signature) {
        std::string path = temp_.File(name);
        std::string data(1474560, '\0');
        data[21] = static_cast<char>(0xF0);
        std::string block(164, '\0');
        uint64_t end = 737280;
        for (int i = 0; i < 8; ++i)
            block[24 + i] = static_cast<char>(end >> (8 * i));
        block[162] = static_cast<char>(signature & 0xFF);
        block[163] = static_cast<char>(signature >> 8);
        testing_support::WriteTestFile(path, data + block);
        return path;
    };
    std::string valid = makeIfu("valid.ifu", 0xBB66);
    ProcessResult result = Analyze({valid});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(Record(valid, 0, 737280, 1, 3, 0), result.out);

    std::string invalid = makeIfu("invalid.ifu", 0x1234);
    result = Analyze({invalid});
    EXPECT_EQ(Record(invalid, 0, 1474560 + 164, 0, 3, 0), result.out);

    std::string shortFile = temp_.File("short.ifu");
    testing_support::WriteTestFile(shortFile, "tiny");
    result = Analyze({shortFile});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Failed to set file pointer for " + testing_support::WindowsPath(shortFile) +
                  ".\n\nAn attempt was made to move the file pointer before the beginning of "
                  "the file. (error: 0x00000083)\n",
              result.err);
}

TEST_F(AnalyzeCli, SizeOnlyImagesNoteTheGuess)
{
    std::string floppy = temp_.File("blank.img");
    testing_support::MakeZeroFile(floppy, 1474560);
    ProcessResult result = Analyze({floppy});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(Record(floppy, 0, 1474560, 0, 3, 0), result.out);
    EXPECT_EQ("Failed to detect drive type for " + testing_support::WindowsPath(floppy) +
                  ".\nAssuming image file is a floppy drive.\n",
              result.err);
}

TEST_F(AnalyzeCli, PathsInEveryForm)
{
    std::string image = temp_.File("a disk é.img");
    testing_support::MakeZeroFile(image, 1474560);
    std::string expected = Record(image, 0, 1474560, 0, 3, 0);
    EXPECT_EQ(expected, Analyze({image}).out) << "a Unix path with a space and UTF-8";
    EXPECT_EQ(expected, Analyze({testing_support::WindowsPath(image)}).out) << "its Windows form";

    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "cd '" + temp_.Path() +
                                         "' && exec '" QUILLONCTL_PATH "' analyze 'a disk é.img'"};
    EXPECT_EQ(expected, testing_support::RunProgram(argv).out) << "a relative path";
}

TEST_F(AnalyzeCli, FailuresAndUsage)
{
    std::string missing = temp_.File("missing.img");
    ProcessResult result = Analyze({missing});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("Failed to open " + testing_support::WindowsPath(missing) +
                  ".\n\nThe system cannot find the file specified. (error: 0x00000002)\n",
              result.err);

    result = Analyze({temp_.Path()});
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.err.find("Access is denied. (error: 0x00000005)"));

    result = Analyze({"Q:\\nowhere.img"});
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.err.find("(error: 0x00000003)"));

    for (std::vector<std::string> usage : {std::vector<std::string>{},
                                           {"--partition"},
                                           {"--partition", "x", "a.img"},
                                           {"--partition", "4", "a.img"},
                                           {"--bogus", "a.img"},
                                           {"a.img", "b.img"}}) {
        result = Analyze(usage);
        EXPECT_EQ(2, result.status);
        EXPECT_EQ(0u, result.err.rfind("usage: quillonctl analyze", 0)) << result.err;
    }
}

}  // namespace
