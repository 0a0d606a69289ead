// The "LastMounts" value: the bytes built from rows, the walk over stored data (also
// data that ends inside an entry), and the round trip through the Settings key.
#include "app/mount/LastMountsReader.h"
#include "app/mount/LastMountsWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// A string literal's bytes, embedded zeros included.
#define BYTES(literal) std::string(literal, sizeof(literal) - 1)

namespace {

std::string Bytes(const LastMountsWriter& writer)
{
    return std::string(reinterpret_cast<const char*>(writer.Data()), writer.Size());
}

std::vector<LastMountEntry> Walk(const std::string& data)
{
    // A private copy of exactly data.size() bytes, so that reading past it is caught by
    // the address sanitizer.
    std::unique_ptr<BYTE[]> copy(new BYTE[data.size() ? data.size() : 1]);
    memcpy(copy.get(), data.data(), data.size());
    LastMountsReader reader(copy.get(), static_cast<DWORD>(data.size()));
    std::vector<LastMountEntry> entries;
    LastMountEntry entry;
    while (reader.Next(entry))
        entries.push_back(entry);
    return entries;
}

TEST(LastMountsWriterTest, ExamplesOfTheFormat)
{
    LastMountsWriter none;
    EXPECT_EQ(none.Size(), 0u) << "no rows: an empty value";

    LastMountsWriter one;
    one.Append("F:", "C:\\images\\disc.iso", TRUE);
    EXPECT_EQ(Bytes(one), BYTES("F:\0C:\\images\\disc.iso\0"
                                "1\0\0"));

    LastMountsWriter two;
    two.Append("E:", "C:\\a.img", TRUE);
    two.Append("G:", "D:\\b.img", FALSE);
    EXPECT_EQ(Bytes(two), BYTES("E:\0C:\\a.img\0"
                                "1\0G:\0D:\\b.img\0"
                                "0\0\0"));
}

TEST(LastMountsWriterTest, TwentySixDrivesWithLongPathsRoundTrip)
{
    LastMountsWriter writer;
    std::vector<std::string> paths;
    for (int i = 0; i < 26; ++i) {
        std::string path = "C:\\" + std::string(256, static_cast<char>('a' + i));
        paths.push_back(path);
        std::string drive = std::string(1, static_cast<char>('A' + i)) + ":";
        writer.Append(drive.c_str(), path.c_str(), i % 2);
    }
    EXPECT_EQ(writer.Size(), 26u * (3 + 260 + 2) + 1);
    std::vector<LastMountEntry> entries = Walk(Bytes(writer));
    ASSERT_EQ(entries.size(), 26u);
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(entries[i].Drive, std::string(1, static_cast<char>('A' + i)) + ":");
        EXPECT_EQ(entries[i].ImagePath, paths[i]);
        EXPECT_EQ(entries[i].ReadOnly, i % 2);
    }
}

TEST(LastMountsReaderTest, WalkCases)
{
    struct Case {
        const char* what;
        std::string data;
        std::vector<std::string> expected;  // drive, path, "1"/"0" per entry
    };
    const Case cases[] = {
        {"empty value", "", {}},
        {"first byte zero",
         BYTES("\0E:\0p\0"
               "1\0\0"),
         {}},
        {"two entries",
         BYTES("E:\0p1\0"
               "1\0G:\0p2\0"
               "0\0\0"),
         {"E:", "p1", "1", "G:", "p2", "0"}},
        {"flag read-only only when it starts with 1",
         BYTES("E:\0p\0"
               "10\0F:\0q\0"
               "yes\0G:\0r\0\0\0"),
         {"E:", "p", "1", "F:", "q", "0", "G:", "r", "0"}},
        {"no final zero",
         BYTES("E:\0p\0"
               "1\0"),
         {"E:", "p", "1"}},
        {"ends inside the flag",
         BYTES("E:\0p\0"
               "1\0F:\0q\0"
               "1"),
         {"E:", "p", "1"}},
        {"ends inside the path",
         BYTES("E:\0p\0"
               "0\0F:\0qq"),
         {"E:", "p", "0"}},
        {"ends inside the drive",
         BYTES("E:\0p\0"
               "0\0F"),
         {"E:", "p", "0"}},
        {"single unterminated string", "E:", {}},
        {"stops at the zero after a flag",
         BYTES("E:\0p\0"
               "1\0\0G:\0q\0"
               "0\0\0"),
         {"E:", "p", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> flat;
        for (const LastMountEntry& entry : Walk(c.data)) {
            flat.push_back(entry.Drive);
            flat.push_back(entry.ImagePath);
            flat.push_back(entry.ReadOnly ? "1" : "0");
        }
        EXPECT_EQ(flat, c.expected);
    }
}

TEST(LastMountsReaderTest, NullDataWalksNothing)
{
    LastMountsReader reader(nullptr, 100);
    LastMountEntry entry;
    EXPECT_FALSE(reader.Next(entry));
}

TEST(LastMountsValueTest, StoreAndLoadThroughTheSettingsKey)
{
    BYTE* buffer = nullptr;
    DWORD size = 0;
    EXPECT_EQ(LastMountsReader::Load(buffer, size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(buffer, nullptr);

    LastMountsWriter writer;
    writer.Append("E:", "C:\\a.img", TRUE);
    ASSERT_EQ(writer.Store(), ERROR_SUCCESS);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Settings", 0, KEY_READ,
                            &key),
              ERROR_SUCCESS);
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "LastMounts", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    RegCloseKey(key);

    ASSERT_EQ(LastMountsReader::Load(buffer, size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), Bytes(writer));
    free(buffer);

    // No rows: an empty value is written, and it restores nothing.
    ASSERT_EQ(LastMountsWriter().Store(), ERROR_SUCCESS);
    ASSERT_EQ(LastMountsReader::Load(buffer, size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    LastMountsReader reader(buffer, size);
    LastMountEntry entry;
    EXPECT_FALSE(reader.Next(entry));
    free(buffer);
}

}  // namespace
