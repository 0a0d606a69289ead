// The zero-run rule against a byte-by-byte reference: the same ranges, in the same
// order, for runs around 511 and 512 bytes, at block edges, at the end of the file,
// for any split of the file into blocks.
#include "app/tools/ShrinkOperation.h"
#include "app/tools/ZeroRunScanner.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

using Range = std::pair<ULONGLONG, ULONGLONG>;

class RangeList : public IZeroRangeSink {
public:
    bool ZeroRange(ULONGLONG start, ULONGLONG end) override
    {
        ranges.emplace_back(start, end);
        return !failAt || ranges.size() < failAt;
    }
    std::vector<Range> ranges;
    size_t failAt = 0;  // the n-th range fails when set
};

// The rule examined one byte at a time.
std::vector<Range> ReferenceRanges(const std::vector<BYTE>& file)
{
    std::vector<Range> ranges;
    ULONGLONG start = ZeroRunScanner::kNoRun;
    for (ULONGLONG i = 0; i < file.size(); ++i) {
        if (file[i] == 0) {
            if (start == ZeroRunScanner::kNoRun)
                start = i;
        } else if (start != ZeroRunScanner::kNoRun) {
            if (i - start >= 512)
                ranges.emplace_back(start, i);
            start = ZeroRunScanner::kNoRun;
        }
    }
    if (start != ZeroRunScanner::kNoRun)
        ranges.emplace_back(start, file.size());
    return ranges;
}

std::vector<Range> ScannedRanges(const std::vector<BYTE>& file, size_t blockSize)
{
    RangeList list;
    ZeroRunScanner scanner(list);
    ULONGLONG offset = 0;
    while (offset < file.size()) {
        size_t length = std::min<size_t>(blockSize, file.size() - offset);
        EXPECT_TRUE(scanner.ScanBlock(file.data() + offset, length, offset));
        offset += length;
    }
    EXPECT_TRUE(scanner.FinishAt(offset));
    return list.ranges;
}

// Data bytes (never zero) and zero runs of the given lengths, one after the other.
std::vector<BYTE> Pieces(std::initializer_list<std::pair<bool, size_t>> pieces)
{
    std::vector<BYTE> file;
    for (const auto& piece : pieces)
        file.insert(file.end(), piece.second, piece.first ? 0x5A : 0);
    return file;
}

constexpr bool kData = true;
constexpr bool kZeros = false;
constexpr size_t kBlock = SHRINK_BLOCK_SIZE;

TEST(ZeroRunScanner, EdgeCasesOfTheRule)
{
    struct Case {
        const char* name;
        std::vector<BYTE> file;
        std::vector<Range> ranges;
    } cases[] = {
        {"10 MiB of zeros", Pieces({{kZeros, 10 * kBlock}}), {{0, 10 * kBlock}}},
        {"511 zero bytes stay", Pieces({{kData, 100}, {kZeros, 511}, {kData, 100}}), {}},
        {"512 zero bytes go", Pieces({{kData, 100}, {kZeros, 512}, {kData, 100}}), {{100, 612}}},
        {"3 trailing zeros", Pieces({{kData, 1000}, {kZeros, 3}}), {{1000, 1003}}},
        {"run across a block boundary",
         Pieces({{kData, kBlock - 300}, {kZeros, 600}, {kData, 10}}),
         {{kBlock - 300, kBlock + 300}}},
        {"511 across a block boundary",
         Pieces({{kData, kBlock - 200}, {kZeros, 511}, {kData, 1}}),
         {}},
        {"run over a whole block",
         Pieces({{kData, 5}, {kZeros, 2 * kBlock}, {kData, 5}}),
         {{5, 2 * kBlock + 5}}},
        {"block ends with zeros, next starts with data",
         Pieces({{kData, kBlock - 700}, {kZeros, 700}, {kData, 10}}),
         {{kBlock - 700, kBlock}}},
        {"empty file", {}, {}},
        {"a zero file shorter than a chunk", Pieces({{kZeros, 3}}), {{0, 3}}},
        {"leading run", Pieces({{kZeros, 512}, {kData, 1}}), {{0, 512}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ranges, ReferenceRanges(c.file));
        EXPECT_EQ(c.ranges, ScannedRanges(c.file, kBlock));
    }
}

TEST(ZeroRunScanner, AgreesWithTheByteRuleForAnyBlockSplit)
{
    std::mt19937 random(20261218);
    const size_t lengths[] = {1,   2,   7,   8,   9,   63,  64,   65,   255,  256,  257,
                              510, 511, 512, 513, 767, 768, 1023, 1024, 4095, 4096, 70000};
    for (int round = 0; round < 300; ++round) {
        std::vector<BYTE> file;
        size_t pieces = 1 + random() % 40;
        for (size_t p = 0; p < pieces; ++p) {
            size_t length = lengths[random() % std::size(lengths)];
            bool zeros = random() % 2;
            for (size_t i = 0; i < length; ++i)
                file.push_back(zeros ? 0 : static_cast<BYTE>(1 + random() % 255));
            if (!zeros && random() % 4 == 0)
                file[file.size() - 1 - random() % length] = 0;  // a lone zero inside data
        }
        std::vector<Range> expected = ReferenceRanges(file);
        const size_t blocks[] = {1, 3, 8, 255, 256, 511, 512, 1000, 4096, 65536, kBlock};
        for (size_t block : blocks) {
            SCOPED_TRACE(testing::Message() << "round " << round << " block " << block);
            ASSERT_EQ(expected, ScannedRanges(file, block));
        }
    }
}

TEST(ZeroRunScanner, StopsWhenZeroingFails)
{
    std::vector<BYTE> file =
        Pieces({{kData, 1}, {kZeros, 600}, {kData, 1}, {kZeros, 600}, {kData, 1}});
    RangeList list;
    list.failAt = 1;
    ZeroRunScanner scanner(list);
    EXPECT_FALSE(scanner.ScanBlock(file.data(), file.size(), 0));
    EXPECT_EQ(1u, list.ranges.size());
    EXPECT_EQ(ZeroRunScanner::kNoRun, scanner.OpenRunStart());
}

}  // namespace
