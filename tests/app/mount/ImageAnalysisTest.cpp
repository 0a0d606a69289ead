// Image analysis over crafted images: boot sectors, partition tables, ISO 9660
// descriptors, .ifu trailers and sizes, with the records and messages they give; the
// file the record names in every path form, and names and nodes that are refused; the
// failed reads and seeks of the stand-in's fault switches.
#include "app/mount/ImageAnalysis.h"
#include "platform/kernel32/FaultSwitches.h"
#include "platform/ntdll/DosPath.h"
#include "tests/support/Prompts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::RecordingChooser;
using testing_support::RecordingPrompt;
using testing_support::TempDir;

// An image under construction: bytes of the head and the file's total size.
struct Image {
    std::vector<uint8_t> bytes;
    uint64_t size = 0;

    explicit Image(uint64_t fileSize = 0) : bytes(IMAGE_HEAD_SIZE, 0), size(fileSize) {}
    Image& Text(size_t offset, const char* text)
    {
        std::string value(text);
        bytes.at(offset + value.size() - 1);  // throws rather than overrun the head
        std::copy(value.begin(), value.end(), bytes.begin() + static_cast<long>(offset));
        return *this;
    }
    Image& Byte(size_t offset, uint8_t value)
    {
        bytes[offset] = value;
        return *this;
    }
    Image& Word(size_t offset, uint16_t value)
    {
        return Byte(offset, value & 0xFF).Byte(offset + 1, value >> 8);
    }
    Image& Dword(size_t offset, uint32_t value)
    {
        return Word(offset, value & 0xFFFF).Word(offset + 2, value >> 16);
    }
    Image& Partition(int index, uint8_t type, uint32_t first, uint32_t count, uint8_t boot = 0)
    {
        size_t entry = 446 + 16 * index;
        return Byte(entry, boot)
            .Byte(entry + 4, type)
            .Dword(entry + 8, first)
            .Dword(entry + 12, count);
    }
    Image& MbrSignature() { return Byte(510, 0x55).Byte(511, 0xAA); }
    Image& Iso(uint16_t blockSize, uint32_t blocks)
    {
        return Text(32769, "CD001").Dword(32848, blocks).Word(32896, blockSize);
    }
    void Write(const std::string& path) const
    {
        testing_support::MakeZeroFile(path, size);
        FILE* file = fopen(path.c_str(), "r+b");
        ASSERT_NE(nullptr, file);
        size_t head = size < bytes.size() ? static_cast<size_t>(size) : bytes.size();
        fwrite(bytes.data(), 1, head, file);
        fclose(file);
    }
};

std::vector<uint8_t> OffsetInfoBlock(uint64_t start, uint64_t end, uint16_t signature)
{
    std::vector<uint8_t> block(OFFSET_INFO_BLOCK_SIZE, 0);
    for (int i = 0; i < 8; ++i) {
        block[16 + i] = static_cast<uint8_t>(start >> (8 * i));
        block[24 + i] = static_cast<uint8_t>(end >> (8 * i));
    }
    block[162] = signature & 0xFF;
    block[163] = signature >> 8;
    return block;
}

void AppendBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "ab");
    ASSERT_NE(nullptr, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

class ImageAnalysisTest : public ::testing::Test {
protected:
    // While fileToProbe_ is set, each message checks that the image file is closed when
    // it shows: an open without sharing succeeds only then.
    ImageAnalysisTest()
    {
        prompt_.onShow = [this](const testing_support::ShownMessage&) {
            if (fileToProbe_.empty())
                return;
            HANDLE h = CreateFileA(fileToProbe_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
            closedWhenShown_.push_back(h != INVALID_HANDLE_VALUE);
            CloseHandle(h);
        };
    }
    int Analyze(const std::string& path, BOOL readOnly = FALSE)
    {
        ImageAnalysis analysis(error_, prompt_, chooser_);
        memset(&record_, 0xCC, sizeof(record_));
        return analysis.AnalyzeImage(path.c_str(), &record_, readOnly);
    }
    std::string Path(const char* name) const { return "Z:" + temp_.File(name); }
    std::string OnlyMessage() const
    {
        EXPECT_EQ(1u, prompt_.Shown().size());
        return prompt_.Shown().empty() ? std::string() : prompt_.Shown()[0].text;
    }
    void ExpectRecord(LONGLONG offset, LONGLONG length, int readOnly, int kind, int type) const
    {
        EXPECT_EQ(offset, record_.ImageOffset);
        EXPECT_EQ(length, record_.DiskLength);
        EXPECT_EQ(readOnly, record_.ReadOnly);
        EXPECT_EQ(kind, record_.DriveKind);
        EXPECT_EQ(type, record_.PartitionType);
    }
    void ExpectReservedZero() const
    {
        EXPECT_EQ(0, record_.Reserved1);
        EXPECT_EQ(0, record_.Reserved2[0] | record_.Reserved2[1] | record_.Reserved2[2]);
        size_t used = strlen(record_.FileName);
        for (size_t i = used; i < sizeof(record_.FileName); ++i)
            ASSERT_EQ(0, record_.FileName[i]) << "byte " << i << " after the name";
    }

    TempDir temp_;
    ErrorMessage error_;
    RecordingPrompt prompt_;
    RecordingChooser chooser_;
    std::string fileToProbe_;
    std::vector<bool> closedWhenShown_;
    MountRecord record_;
};

const char kFloppyGuess[] = ".\nAssuming image file is a floppy drive.";
const char kFixedGuess[] = ".\nAssuming image file is a fixed drive.";

TEST_F(ImageAnalysisTest, SizeRuleAtEveryFloppyWindowEdge)
{
    const uint64_t bounds[][2] = {{358400, 378880},   {727040, 747520},   {808960, 829440},
                                  {1218560, 1239040}, {1464320, 1484800}, {1710080, 1730560}};
    for (const auto& bound : bounds) {
        for (uint64_t size : {bound[0] - 1, bound[0], bound[0] + 1, bound[1] - 1, bound[1]}) {
            bool floppy = size > bound[0] && size < bound[1];
            std::string path = Path("zero.img");
            Image(size).Write(temp_.File("zero.img"));
            prompt_.Clear();
            ASSERT_EQ(ANALYZE_OK, Analyze(path)) << size;
            SCOPED_TRACE(size);
            ExpectRecord(0, static_cast<LONGLONG>(size), 0, floppy ? Floppy : Fixed, 0);
            EXPECT_EQ("Failed to detect drive type for " + path +
                          (floppy ? kFloppyGuess : kFixedGuess),
                      OnlyMessage());
            EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONINFORMATION), prompt_.Shown()[0].type);
        }
    }
}

TEST_F(ImageAnalysisTest, BootSectorsAndFileSystems)
{
    struct Case {
        const char* name;
        Image image;
        int kind;
        int type;
    };
    std::vector<Case> cases = {
        {"FAT12 floppy", Image(1474560).Byte(21, 0xF0).Text(54, "FAT12   "), Floppy, 0x01},
        {"floppy media F9", Image(737280).Byte(21, 0xF9), Floppy, 0},
        {"floppy media FF", Image(5000000).Byte(21, 0xFF).Text(54, "FAT16"), Floppy, 0x04},
        {"FAT16 partition", Image(33554432).Byte(21, 0xF8).Text(54, "FAT16   "), Fixed, 0x04},
        {"FAT at 16 MiB", Image(16777216).Text(54, "FAT     "), Fixed, 0x04},
        {"FAT below 16 MiB", Image(16777215).Text(54, "FAT     "), Fixed, 0x01},
        {"FAT32", Image(67108864).Byte(21, 0xF8).Text(82, "FAT32   "), Fixed, 0x0B},
        {"FAT32 without media", Image(67108864).Text(82, "FAT32   "), Fixed, 0x0B},
        {"NTFS", Image(10485760).Text(3, "NTFS    "), Fixed, 0x07},
        {"media F8 only", Image(1474560).Byte(21, 0xF8), Fixed, 0},
        // A boot sector decides before a partition table in the same sector.
        {"FAT16 with MBR", Image(33554432).Byte(21, 0xF8).Text(54, "FAT16").MbrSignature(), Fixed,
         0x04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.image.Write(temp_.File("boot.img"));
        prompt_.Clear();
        ASSERT_EQ(ANALYZE_OK, Analyze(Path("boot.img"), TRUE));
        ExpectRecord(0, static_cast<LONGLONG>(c.image.size), 1, c.kind, c.type);
        EXPECT_TRUE(prompt_.Shown().empty()) << "a boot sector decides without a note";
    }
}

TEST_F(ImageAnalysisTest, IsoVolumesAreReadOnlyCdsWhateverTheName)
{
    for (const char* name : {"disc.iso", "disc.bin", "disc.nrg", "disc.img"}) {
        SCOPED_TRACE(name);
        Image(1 << 20).Iso(2048, 300000).Write(temp_.File(name));
        ASSERT_EQ(ANALYZE_OK, Analyze(Path(name), FALSE));
        ExpectRecord(0, 614400000, 1, CdDvd, 0);
        EXPECT_TRUE(prompt_.Shown().empty());
        ExpectReservedZero();
    }
}

TEST_F(ImageAnalysisTest, RawCdSectorsAreNotRecognised)
{
    // 2352-byte sectors put the descriptor of sector 16 at 16 * 2352 + 16.
    std::string path = temp_.File("raw.bin");
    Image(16 * 2352 * 4).Write(path);
    FILE* file = fopen(path.c_str(), "r+b");
    ASSERT_NE(nullptr, file);
    fseek(file, 16 * 2352 + 16 + 1, SEEK_SET);
    fputs("CD001", file);
    fclose(file);
    ASSERT_EQ(ANALYZE_OK, Analyze(Path("raw.bin")));
    EXPECT_EQ(Fixed, record_.DriveKind);
    EXPECT_EQ("Failed to detect drive type for " + Path("raw.bin") + kFixedGuess, OnlyMessage());
}

TEST_F(ImageAnalysisTest, OnePartitionMountsWithoutAsking)
{
    Image(64 << 20)
        .MbrSignature()
        .Partition(1, 0x06, 2048, 100000, 0x80)
        .Write(temp_.File("disk.img"));
    ASSERT_EQ(ANALYZE_OK, Analyze(Path("disk.img")));
    EXPECT_EQ(0, chooser_.asked);
    ExpectRecord(2048LL * 512, 100000LL * 512, 0, Fixed, 0x06);
    EXPECT_TRUE(prompt_.Shown().empty());
}

TEST_F(ImageAnalysisTest, TwoPartitionsOfferExactlyThose)
{
    Image(64 << 20)
        .MbrSignature()
        .Partition(0, 0x0B, 63, 2048)
        .Partition(2, 0x83, 4096, 40960)
        .Write(temp_.File("disk.img"));
    chooser_.answer = 2;
    ASSERT_EQ(ANALYZE_OK, Analyze(Path("disk.img"), TRUE));
    EXPECT_EQ(1, chooser_.asked);
    EXPECT_EQ("Partition 0, FAT32 (1.00 MB)", chooser_.offered[0]);
    EXPECT_EQ("Unallocated", chooser_.offered[1]);
    EXPECT_EQ("Partition 2, Linux Ext2/Ext3 (20.00 MB)", chooser_.offered[2]);
    EXPECT_EQ("Unallocated", chooser_.offered[3]);
    ExpectRecord(4096LL * 512, 40960LL * 512, 1, Fixed, 0x83);
}

TEST_F(ImageAnalysisTest, FourPartitionsWithTheirTypeNames)
{
    Image(64 << 20)
        .MbrSignature()
        .Partition(0, 0x07, 2048, 2)
        .Partition(1, 0x05, 4096, 3)
        .Partition(2, 0xEE, 8192, 4)
        .Partition(3, 0x1C, 16384, 8192)
        .Write(temp_.File("disk.img"));
    chooser_.answer = 1;
    ASSERT_EQ(ANALYZE_OK, Analyze(Path("disk.img")));
    EXPECT_EQ("Partition 0, NTFS (1.00 kB)", chooser_.offered[0]);
    EXPECT_EQ("Partition 1, Extended (1.50 kB)", chooser_.offered[1]);
    EXPECT_EQ("Partition 2, Unknown (2.00 kB)", chooser_.offered[2]);
    EXPECT_EQ("Partition 3, Hidden FAT32 [LBA] (4.00 MB)", chooser_.offered[3]);
    ExpectRecord(4096LL * 512, 3 * 512, 0, Fixed, 0x05);
}

TEST_F(ImageAnalysisTest, CancelledChooserIsSilent)
{
    Image(64 << 20)
        .MbrSignature()
        .Partition(0, 0x06, 63, 10)
        .Partition(1, 0x06, 128, 10)
        .Write(temp_.File("disk.img"));
    chooser_.answer = -1;
    EXPECT_EQ(ANALYZE_CANCELLED, Analyze(Path("disk.img")));
    EXPECT_TRUE(prompt_.Shown().empty());
}

TEST_F(ImageAnalysisTest, EmptyPartitionTable)
{
    Image(64 << 20).MbrSignature().Write(temp_.File("disk.img"));
    fileToProbe_ = temp_.File("disk.img");
    EXPECT_EQ(ANALYZE_NO_PARTITIONS, Analyze(Path("disk.img")));
    EXPECT_EQ("No partitions found in " + Path("disk.img") + ".", OnlyMessage());
    EXPECT_EQ(static_cast<UINT>(MB_OK), prompt_.Shown()[0].type);
    EXPECT_EQ(std::vector<bool>{true}, closedWhenShown_);
}

TEST_F(ImageAnalysisTest, ABadBootIndicatorIsNoPartitionTable)
{
    Image(1474560).MbrSignature().Partition(0, 0x06, 63, 10, 0x12).Write(temp_.File("disk.img"));
    ASSERT_EQ(ANALYZE_OK, Analyze(Path("disk.img")));
    EXPECT_EQ(0, chooser_.asked);
    EXPECT_EQ(Floppy, record_.DriveKind);
}

TEST_F(ImageAnalysisTest, LargePartitionOffsetsInSixtyFourBits)
{
    Image(5368709120ULL + 4096)
        .MbrSignature()
        .Partition(0, 0x07, 10485760, 16777216)
        .Write(temp_.File("big.img"));
    ASSERT_EQ(ANALYZE_OK, Analyze(Path("big.img")));
    ExpectRecord(5368709120LL, 8589934592LL, 0, Fixed, 0x07);
}

TEST_F(ImageAnalysisTest, APartitionStartingBeyondTheFileIsRefused)
{
    Image(1 << 20).MbrSignature().Partition(0, 0x06, 4096, 100).Write(temp_.File("short.img"));
    EXPECT_EQ(ANALYZE_PARTITION_OUTSIDE, Analyze(Path("short.img")));
    EXPECT_EQ("Partition 0 of " + Path("short.img") + " starts beyond the end of the file.",
              OnlyMessage());

    // One that starts inside and runs past the end is taken as it stands.
    Image(1 << 20).MbrSignature().Partition(0, 0x06, 1024, 100000).Write(temp_.File("cut.img"));
    prompt_.Clear();
    EXPECT_EQ(ANALYZE_OK, Analyze(Path("cut.img")));
    ExpectRecord(1024 * 512, 100000LL * 512, 0, Fixed, 0x06);
}

TEST_F(ImageAnalysisTest, IfuTrailers)
{
    struct Case {
        const char* name;
        uint16_t signature;
        BOOL readOnly;
        LONGLONG length;
        int expectReadOnly;
    } cases[] = {
        {"valid.ifu", 0xBB66, FALSE, 1000 * 512, 1},
        {"VALID.IFU", 0xBB66, FALSE, 1000 * 512, 1},
        {"valid.Ifu", 0xBB66, TRUE, 1000 * 512, 1},
        {"garbage.ifu", 0x66BB, FALSE, 1474560 + 164, 0},
        {"garbage2.ifu", 0x0000, TRUE, 1474560 + 164, 1},
        {"notifu.img", 0xBB66, FALSE, 1474560 + 164, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = temp_.File(c.name);
        Image(1474560).Byte(21, 0xF0).Write(path);
        AppendBytes(path, OffsetInfoBlock(512, 512 + 1000 * 512, c.signature));
        ASSERT_EQ(ANALYZE_OK, Analyze("Z:" + path, c.readOnly));
        ExpectRecord(0, c.length, c.expectReadOnly, Floppy, 0);
    }
}

TEST_F(ImageAnalysisTest, ShortAndDamagedIfuFiles)
{
    testing_support::WriteTestFile(temp_.File("short.ifu"), std::string(100, 'x'));
    fileToProbe_ = temp_.File("short.ifu");
    EXPECT_EQ(ANALYZE_READ_FAILED, Analyze(Path("short.ifu")));
    EXPECT_EQ("Failed to set file pointer for " + Path("short.ifu") +
                  ".\n\nAn attempt was made to move the file pointer before the beginning of "
                  "the file. (error: 0x00000083)",
              OnlyMessage());
    EXPECT_EQ(std::vector<bool>{true}, closedWhenShown_);
}

// Offsets whose difference is no disk length are refused with what is wrong with them;
// the differences at the edges of a 64-bit length are taken.
TEST_F(ImageAnalysisTest, OffsetInfoBlocksWhoseOffsetsGiveNoLength)
{
    const uint64_t kLargest = 0x7FFFFFFFFFFFFFFFULL;
    const char kBackwards[] = " is damaged: its end offset lies before its start offset.";
    const char kTooFar[] = " is damaged: its end offset lies more than 9223372036854775807 bytes "
                           "beyond its start offset.";
    struct Case {
        const char* name;
        uint64_t start;
        uint64_t end;
        int result;
        const char* refusal;  // nullptr: taken, DiskLength = end - start
    } cases[] = {
        {"end before start", 8192, 512, ANALYZE_BAD_OFFSET_INFO, kBackwards},
        {"end one before start", 1, 0, ANALYZE_BAD_OFFSET_INFO, kBackwards},
        {"difference 2^63", 0, kLargest + 1, ANALYZE_BAD_OFFSET_INFO, kTooFar},
        {"difference 2^64 - 2", 1, ~0ULL, ANALYZE_BAD_OFFSET_INFO, kTooFar},
        {"difference 2^63 from a start", 512, kLargest + 513, ANALYZE_BAD_OFFSET_INFO, kTooFar},
        {"largest difference", 0, kLargest, ANALYZE_OK, nullptr},
        {"largest difference from a start", 4096, kLargest + 4096, ANALYZE_OK, nullptr},
        {"empty disk", 4096, 4096, ANALYZE_OK, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = temp_.File("block.ifu");
        Image(4096).Write(path);
        AppendBytes(path, OffsetInfoBlock(c.start, c.end, 0xBB66));
        prompt_.Clear();
        EXPECT_EQ(c.result, Analyze("Z:" + path));
        if (c.refusal) {
            EXPECT_EQ("The offset info block of Z:" + path + c.refusal, OnlyMessage());
            EXPECT_EQ(static_cast<UINT>(MB_OK), prompt_.Shown()[0].type);
            EXPECT_EQ(0u, error_.code) << "a message about content carries no code";
        } else {
            EXPECT_EQ(static_cast<LONGLONG>(c.end - c.start), record_.DiskLength);
            EXPECT_EQ(1, record_.ReadOnly);
        }
    }
}

// A read or seek that fails names its step, carries the call's error, and comes after
// the file is closed; a plain image reads its head and nothing more.
TEST_F(ImageAnalysisTest, FailedReadsAndSeeks)
{
    using platform::faults::Fault;
    struct ClearFaultsAtEnd {
        ~ClearFaultsAtEnd() { platform::faults::ClearFaults(); }
    } clearFaults;
    const std::string kReadFault =
        "\n\nThe system cannot read from the specified device. (error: 0x0000001E)";
    const std::string kSeekError =
        "\n\nThe drive cannot locate a specific area or track on the disk. (error: 0x00000019)";
    struct Case {
        const char* name;
        const char* file;
        Fault fault;
        unsigned skip;
        int result;
        std::string message;  // before the path; empty: no failure
        std::string reason;
    } cases[] = {
        {"head read of a plain image", "disk.img", Fault::ReadFault, 0, ANALYZE_READ_FAILED,
         "Failed to read file structure from ", kReadFault},
        {"head read of an .ifu file", "disk.ifu", Fault::ReadFault, 0, ANALYZE_READ_FAILED,
         "Failed to read file structure from ", kReadFault},
        {"positioning at the offset info block", "disk.ifu", Fault::Seek, 0, ANALYZE_READ_FAILED,
         "Failed to set file pointer for ", kSeekError},
        {"offset info block read", "disk.ifu", Fault::ReadFault, 1, ANALYZE_OPEN_FAILED,
         "Failed to read offset info block from ", kReadFault},
        {"no second read of a plain image", "disk.img", Fault::ReadFault, 1, ANALYZE_OK, "", ""},
        {"no seek in a plain image", "disk.img", Fault::Seek, 0, ANALYZE_OK, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = temp_.File(c.file);
        Image(1474560).Byte(21, 0xF0).Write(path);
        AppendBytes(path, OffsetInfoBlock(0, 1474560, 0xBB66));
        prompt_.Clear();
        closedWhenShown_.clear();
        fileToProbe_ = path;
        platform::faults::InjectFault(c.fault, c.skip);
        EXPECT_EQ(c.result, Analyze("Z:" + path));
        platform::faults::ClearFaults();
        if (c.message.empty()) {
            EXPECT_TRUE(prompt_.Shown().empty()) << prompt_.All();
            EXPECT_EQ(Floppy, record_.DriveKind);
            continue;
        }
        EXPECT_EQ(c.message + "Z:" + path + "." + c.reason, OnlyMessage());
        EXPECT_EQ(static_cast<UINT>(MB_OK), prompt_.Shown()[0].type);
        EXPECT_EQ(platform::faults::FaultError(c.fault), error_.code);
        EXPECT_EQ(std::vector<bool>{true}, closedWhenShown_) << "closed before the message";
    }
}

TEST_F(ImageAnalysisTest, FilesThatCannotBeOpened)
{
    std::string missing = Path("missing.img");
    EXPECT_EQ(ANALYZE_OPEN_FAILED, Analyze(missing));
    EXPECT_EQ("Failed to open " + missing +
                  ".\n\nThe system cannot find the file specified. (error: 0x00000002)",
              OnlyMessage());
    EXPECT_EQ(2u, error_.code);

    prompt_.Clear();
    std::string folder = "Z:" + temp_.Path();
    EXPECT_EQ(ANALYZE_OPEN_FAILED, Analyze(folder));
    EXPECT_EQ("Failed to open " + folder + ".\n\nAccess is denied. (error: 0x00000005)",
              OnlyMessage());

    prompt_.Clear();
    std::string held = temp_.File("held.img");
    Image(1474560).Write(held);
    HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    EXPECT_EQ(ANALYZE_OPEN_FAILED, Analyze("Z:" + held)) << "the analysis opens without sharing";
    EXPECT_EQ(32u, error_.code);
    CloseHandle(holder);
}

TEST_F(ImageAnalysisTest, AFileWithoutReadPermission)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the check to another user";
    std::string path = temp_.File("secret.img");
    Image(1474560).Write(path);
    chmod(path.c_str(), 0600);
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        ImageAnalysis analysis(error_, prompt_, chooser_);
        int result = analysis.AnalyzeImage(("Z:" + path).c_str(), &record_, FALSE);
        bool ok = result == ANALYZE_OPEN_FAILED && error_.code == ERROR_ACCESS_DENIED &&
                  prompt_.Shown().size() == 1;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST_F(ImageAnalysisTest, EmptyAndTinyFiles)
{
    testing_support::WriteTestFile(temp_.File("empty.img"), "");
    ASSERT_EQ(ANALYZE_OK, Analyze(Path("empty.img")));
    ExpectRecord(0, 0, 0, Fixed, 0);
    EXPECT_EQ("Failed to detect drive type for " + Path("empty.img") + kFixedGuess, OnlyMessage());

    prompt_.Clear();
    testing_support::WriteTestFile(temp_.File("tiny.img"), std::string(22, '\xF0'));
    ASSERT_EQ(ANALYZE_OK, Analyze(Path("tiny.img")));
    ExpectRecord(0, 22, 0, Floppy, 0);
}

TEST_F(ImageAnalysisTest, ObjectManagerPathsAndTheirLimit)
{
    struct Case {
        std::string path;
        const char* fileName;  // nullptr: too long
    } cases[] = {
        {"\\\\server\\share\\disk.img", "\\??\\UNC\\server\\share\\disk.img"},
        {"C:\\images\\a.iso", "\\??\\C:\\images\\a.iso"},
        {"C:\\" + std::string(256, 'a'), nullptr},  // 259 characters: fits exactly
        {"C:\\" + std::string(257, 'a'), nullptr},
        {"\\\\s\\" + std::string(253, 'b'), nullptr},  // 257 characters of network path
        {"\\\\s\\" + std::string(254, 'b'), nullptr},
    };
    for (const Case& c : cases) {
        CHAR fileName[QTD_FILENAME_SIZE];
        memset(fileName, 0x55, sizeof(fileName));
        BOOL fits = FormObjectPath(c.path.c_str(), fileName);
        bool network = c.path[1] == '\\';
        size_t formed = c.path.size() + (network ? 6 : 4);
        EXPECT_EQ(formed <= 263, fits != FALSE) << c.path.size();
        if (c.fileName) {
            EXPECT_STREQ(c.fileName, fileName);
        }
        if (fits) {
            for (size_t i = formed; i < sizeof(fileName); ++i)
                ASSERT_EQ(0, fileName[i]);
        }
    }
}

TEST_F(ImageAnalysisTest, PathsOfTheWin32NamespacesKeepTheirObjectNames)
{
    struct Case {
        const char* path;
        const char* fileName;
    } cases[] = {
        {"\\\\?\\C:\\images\\a.iso.", "\\??\\C:\\images\\a.iso."},
        {"\\\\?\\UNC\\server\\share\\a.iso", "\\??\\UNC\\server\\share\\a.iso"},
        {"\\\\.\\C:\\images\\a.iso", "\\??\\C:\\images\\a.iso"},
    };
    for (const Case& c : cases) {
        CHAR fileName[QTD_FILENAME_SIZE];
        ASSERT_TRUE(FormObjectPath(c.path, fileName)) << c.path;
        EXPECT_STREQ(c.fileName, fileName);
    }
}

// Whatever form the path takes, the record names the file the analysis read: the one
// whose size is the record's length. t.img and "t.img." are different files of different
// sizes; Windows opens "t.img." as t.img except in the \\?\ namespace.
TEST_F(ImageAnalysisTest, TheRecordNamesTheFileThatWasAnalysed)
{
    std::string plain = temp_.File("t.img"), dotted = plain + ".";
    Image(1474560).Write(plain);
    Image(737280).Write(dotted);
    ASSERT_EQ(0, mkdir(temp_.File("sub").c_str(), 0755));
    std::string windows = testing_support::WindowsPath(plain);
    char saved[4096];
    ASSERT_NE(nullptr, getcwd(saved, sizeof(saved)));
    ASSERT_EQ(0, chdir(temp_.Path().c_str()));
    struct Case {
        std::string path;
        std::string fileName;
        LONGLONG length;
    } cases[] = {
        {windows, "\\??\\" + windows, 1474560},
        {windows + ".", "\\??\\" + windows, 1474560},
        {windows + " . ", "\\??\\" + windows, 1474560},
        {"Z:" + temp_.File("sub/../t.img"), "\\??\\" + windows, 1474560},
        {"t.img.", "\\??\\" + windows, 1474560},
        {"sub\\..\\t.img", "\\??\\" + windows, 1474560},
        {plain, "\\??\\" + windows, 1474560},
        {"\\\\?\\" + windows + ".", "\\??\\" + windows + ".", 737280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        prompt_.Clear();
        ASSERT_EQ(ANALYZE_OK, Analyze(c.path));
        EXPECT_EQ(c.fileName, std::string(record_.FileName));
        EXPECT_EQ(c.length, record_.DiskLength);
        platform::TranslatedPath opened;
        ASSERT_EQ(STATUS_SUCCESS, platform::TranslateNtPath(record_.FileName, &opened));
        struct stat info;
        ASSERT_EQ(0, stat(opened.unixPath.c_str(), &info));
        EXPECT_EQ(c.length, info.st_size) << "the driver's open finds the analysed file";
        ExpectReservedZero();
    }
    ASSERT_EQ(0, chdir(saved));
}

// The driver turns the name into Unicode; a name that is not well-formed UTF-8 would
// reach it with replacement characters (or, for an overlong form, another separator)
// and name another file, here made to exist.
TEST_F(ImageAnalysisTest, NamesThatDoNotConvertToUnicodeUnchangedAreRefused)
{
    ASSERT_EQ(0, mkdir(temp_.File("a").c_str(), 0755));
    struct Case {
        const char* name;
        const char* lookalike;  // what the driver's conversion would open
    } cases[] = {
        {"bad\xFF\xFE.img", "bad\xEF\xBF\xBD\xEF\xBF\xBD.img"},
        {"a\xC0\xAF"
         "b.img",
         "a/b.img"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image(1474560).Write(temp_.File(c.name));
        Image(737280).Write(temp_.File(c.lookalike));
        prompt_.Clear();
        EXPECT_EQ(ANALYZE_NAME_NOT_CARRIED, Analyze(Path(c.name)));
        EXPECT_EQ("The name of " + Path(c.name) +
                      " cannot be passed to the driver unchanged.\n\nNo mapping for the Unicode "
                      "character exists in the target multi-byte code page. (error: 0x00000459)",
                  OnlyMessage());
    }
}

// Nodes that are no files: a FIFO or socket fails the open at once (it would wait for a
// peer), a folder fails it as Windows does, a character device opens but is refused.
TEST_F(ImageAnalysisTest, NodesThatAreNoFilesAreRefusedAtOnce)
{
    std::string fifo = temp_.File("p.img");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    std::string socketPath = temp_.File("s.img");
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    struct Case {
        std::string path;
        int result;
        std::string message;
    } cases[] = {
        {fifo, ANALYZE_OPEN_FAILED,
         "Failed to open " + fifo +
             ".\n\nThe file cannot be accessed by the system. (error: 0x00000780)"},
        {socketPath, ANALYZE_OPEN_FAILED,
         "Failed to open " + socketPath +
             ".\n\nThe file cannot be accessed by the system. (error: 0x00000780)"},
        {temp_.Path(), ANALYZE_OPEN_FAILED,
         "Failed to open " + temp_.Path() + ".\n\nAccess is denied. (error: 0x00000005)"},
        {"/dev/zero", ANALYZE_NOT_A_FILE, "/dev/zero is a device, not an image file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        prompt_.Clear();
        EXPECT_EQ(c.result, Analyze(c.path));
        EXPECT_EQ(c.message, OnlyMessage());
    }
    close(listener);
}

TEST_F(ImageAnalysisTest, AnOverlongPathIsRefusedBeforeTheFileIsTouched)
{
    std::string path = "Z:\\" + std::string(300, 'x') + ".img";
    EXPECT_EQ(ANALYZE_PATH_TOO_LONG, Analyze(path));
    EXPECT_EQ("The path of " + path +
                  " is too long.\nAn image path may have at most 259 characters (257 for a "
                  "network path).",
              OnlyMessage());
}

}  // namespace
