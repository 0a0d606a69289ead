// The binary writer against the documented layouts, byte for byte: the extended dialog
// template with its alignment, menu templates with MF_END on the last item of every level,
// string blocks, and the resources made from icon and bitmap files (with their refusals).
#include "tools/rc/ResourceWriter.h"

#include "tests/tools/rc/ResourceBytes.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace rc::detail;
using rc::ResourceId;
using rc_testing::Bytes;
using rc_testing::IconFile;

TEST(ResourceWriter, DialogTemplateLayoutAndAlignment)
{
    DialogTemplate dialog;
    dialog.helpId = 0x11223344;
    dialog.exStyle = WS_EX_TOOLWINDOW;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    dialog.x = -1;
    dialog.y = 2;
    dialog.cx = 300;
    dialog.cy = 100;
    dialog.menu = ResourceId{true, 300, {}};
    dialog.windowClass = ResourceId{false, 0, "MYCLASS"};
    dialog.caption = u"AB";
    dialog.font = DialogFont{8, 700, 1, 0x86, u"T"};
    DialogControl button;
    button.helpId = 5;
    button.exStyle = WS_EX_CLIENTEDGE;
    button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    button.x = 1;
    button.y = 2;
    button.cx = 3;
    button.cy = 4;
    button.id = 0xFFFFFFFF;
    button.className = ResourceId{true, 0x80, {}};
    button.hasTextString = true;
    button.textString = u"C";
    DialogControl icon;
    icon.className = ResourceId{false, 0, "msctls"};
    icon.text = ResourceId{true, 128, {}};
    dialog.controls = {button, icon};

    Bytes expected;
    expected.W(1).W(0xFFFF).D(0x11223344).D(WS_EX_TOOLWINDOW).D(dialog.style).W(2);
    expected.W(0xFFFF).W(2).W(300).W(100);
    expected.W(0xFFFF).W(300).Str(u"MYCLASS").Str(u"AB");
    expected.W(8).W(700).B(1).B(0x86).Str(u"T");
    expected.Pad(2);  // the first item starts on a four-byte boundary (offset 64)
    expected.D(5).D(WS_EX_CLIENTEDGE).D(button.style).W(1).W(2).W(3).W(4).D(0xFFFFFFFF);
    expected.W(0xFFFF).W(0x80).Str(u"C").W(0);
    expected.Pad(2);  // and so does the second (offset 100)
    expected.D(0).D(0).D(0).W(0).W(0).W(0).W(0).D(0);
    expected.Str(u"msctls").W(0xFFFF).W(128).W(0);
    EXPECT_EQ(WriteDialog(dialog), expected.v);

    // Without a menu, class or font, the fields are single zero words.
    DialogTemplate bare;
    Bytes plain;
    plain.W(1).W(0xFFFF).D(0).D(0).D(0).W(0).W(0).W(0).W(0).W(0).W(0).W(0).W(0);
    EXPECT_EQ(WriteDialog(bare), plain.v);
}

TEST(ResourceWriter, MenuEndsEveryLevel)
{
    MenuItem open{MF_GRAYED, 1, u"O", {}};
    MenuItem deep{0, 3, u"D", {}};
    MenuItem sub{MF_POPUP, 0, u"S", {deep}};
    MenuItem separator;
    MenuItem file{MF_POPUP, 0, u"F", {open, separator, sub}};
    MenuItem help{MF_HELP, 2, u"H", {}};

    Bytes expected;
    expected.W(0).W(0);
    expected.W(MF_POPUP).Str(u"F");
    expected.W(MF_GRAYED).W(1).Str(u"O");
    expected.W(0).W(0).W(0);  // the separator
    expected.W(MF_POPUP | MF_END).Str(u"S");
    expected.W(MF_END).W(3).Str(u"D");
    expected.W(MF_HELP | MF_END).W(2).Str(u"H");
    EXPECT_EQ(WriteMenu({file, help}), expected.v);
}

TEST(ResourceWriter, StringBlockHoldsSixteenCountedStrings)
{
    // Block 2 holds identifiers 16 to 31, whatever order they were read in.
    Bytes expected;
    expected.W(2).W(u'a').W(u'b').W(0).W(1).W(u'\u4E2D');
    for (int slot = 3; slot < 16; ++slot)
        expected.W(0);
    EXPECT_EQ(WriteStringBlock(2, {{18, u"\u4E2D"}, {16, u"ab"}}), expected.v);
    // Identifier 0 is the first slot of block 1.
    Bytes first;
    first.W(1).W(u'z');
    for (int slot = 1; slot < 16; ++slot)
        first.W(0);
    EXPECT_EQ(WriteStringBlock(1, {{0, u"z"}}), first.v);
}

TEST(ResourceWriter, IconFileBecomesImagesAndAGroup)
{
    std::vector<uint8_t> first = {1, 2, 3, 4, 5, 6, 7, 8}, second = {9, 10, 11, 12};
    IconResources icon;
    std::string problem;
    ASSERT_TRUE(SplitIconFile(IconFile({first, second}), 40, &icon, &problem)) << problem;
    ASSERT_EQ(icon.images.size(), 2u);
    EXPECT_EQ(icon.images[0], first);
    EXPECT_EQ(icon.images[1], second);
    Bytes group;
    group.W(0).W(1).W(2);
    group.B(16).B(16).B(0).B(0).W(1).W(32).D(8).W(40);
    group.B(32).B(32).B(0).B(0).W(1).W(32).D(4).W(41);
    EXPECT_EQ(icon.group, group.v);

    std::vector<uint8_t> cursor = IconFile({first});
    cursor[2] = 2;
    std::vector<uint8_t> empty = IconFile({});
    std::vector<uint8_t> shortDirectory = IconFile({first, second});
    shortDirectory.resize(6 + 16 + 8);
    std::vector<uint8_t> truncated = IconFile({first, second});
    truncated.pop_back();
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* problem;
    };
    const Case cases[] = {
        {"five bytes", {0, 0, 1, 0, 1}, "is not an icon file"},
        {"a cursor file", cursor, "is not an icon file"},
        {"no images", empty, "is not an icon file"},
        {"directory past the end", shortDirectory, "is not an icon file"},
        {"last image cut short", truncated, "is truncated"},
    };
    for (const Case& c : cases) {
        problem.clear();
        EXPECT_FALSE(SplitIconFile(c.file, 1, &icon, &problem)) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
    }
}

TEST(ResourceWriter, BitmapDropsTheFileHeader)
{
    std::vector<uint8_t> file(14 + 40 + 4, 0);
    file[0] = 'B';
    file[1] = 'M';
    for (size_t i = 14; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> bitmap;
    std::string problem;
    ASSERT_TRUE(BitmapFromFile(file, &bitmap, &problem));
    EXPECT_EQ(bitmap, std::vector<uint8_t>(file.begin() + 14, file.end()));

    std::vector<uint8_t> tooShort(file.begin(), file.begin() + 53);
    std::vector<uint8_t> notBm = file;
    notBm[1] = 'A';
    for (const std::vector<uint8_t>& bad : {tooShort, notBm}) {
        EXPECT_FALSE(BitmapFromFile(bad, &bitmap, &problem));
        EXPECT_EQ(problem, "is not a bitmap file");
    }
}

}  // namespace
