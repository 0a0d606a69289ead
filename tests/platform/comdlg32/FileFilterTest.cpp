// The open and save dialogs' file types: the filter pairs as a program passes them, and
// names matched against pattern lists as Windows matches wildcards, without regard to
// case.
#include "platform/comdlg32/FileFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::FilterEntry;

TEST(FileFilter, ParsesThePairsUpToTheEmptyString)
{
    const char filter[] = "Images (*.img;*.ifu)\0*.img;*.ifu\0All files\0*.*\0\0Ignored\0*.x\0";
    std::vector<FilterEntry> entries = platform::ParseFilter(filter);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].description, "Images (*.img;*.ifu)");
    EXPECT_EQ(entries[0].patterns, "*.img;*.ifu");
    EXPECT_EQ(entries[1].description, "All files");
    EXPECT_EQ(entries[1].patterns, "*.*");
    // A description whose pattern is missing is dropped; no filter gives no types.
    EXPECT_EQ(platform::ParseFilter("Lonely\0\0").size(), 0u);
    EXPECT_TRUE(platform::ParseFilter(nullptr).empty());
    EXPECT_TRUE(platform::ParseFilter("").empty());
}

TEST(FileFilter, MatchesNamesAgainstPatternListsWithoutCase)
{
    struct Case {
        const char* name;
        const char* patterns;
        bool matches;
    };
    const Case cases[] = {
        {"disk.img", "*.img", true},
        {"DISK.IMG", "*.img", true},
        {"disk.img.bak", "*.img", false},
        {"disk.iso", "*.img;*.ifu;*.bin;*.iso;*.nrg", true},
        {"disk.iso", "*.img; *.iso", true},  // spaces around a pattern
        {"disk.nrg", "*.img;*.ifu", false},
        {"README", "*.*", true},  // every name, with or without a dot
        {"README", "*", true},
        {"README", "*.", true},
        {"notes.txt", "*.", false},
        {"disk", "disk.*", true},  // ".*" also matches no extension
        {"disk.img", "disk.*", true},
        {"disc.img", "d?sk.img", false},
        {"disk.img", "d?sk.img", true},
        {"a.img", "?.img", true},
        {"ab.img", "?.img", false},
        {"x.tar.gz", "*.gz", true},
        {"abcabd", "*abd", true},
        {"anything", "", false},
        {"b.img", ";;b*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MatchesPatterns(c.name, c.patterns), c.matches)
            << c.name << " against " << c.patterns;
    EXPECT_TRUE(platform::HasWildcard("*.img"));
    EXPECT_TRUE(platform::HasWildcard("disk?.img"));
    EXPECT_FALSE(platform::HasWildcard("disk.img"));
}

}  // namespace
