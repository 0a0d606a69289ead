// The parser through the compiler on scripts written here: the class and styles each
// control statement implies (with the platform's winuser.h values), control and dialog
// fields, expressions over macros, menu options, string tables, resources from files,
// skipped statements, resource names, and errors with file and line.
#include "tools/rc/ResourceCompiler.h"

#include "tests/tools/rc/ResourceBytes.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using rc::CompiledResource;
using rc::CompileError;
using rc::ResourceCompiler;
using rc::ResourceId;
using rc_testing::Bytes;
using rc_testing::Dialog;
using rc_testing::FindResource;
using rc_testing::IconFile;
using rc_testing::ReadDialog;
using testing_support::TempDir;
using testing_support::WriteTestFile;

// Style bits that every control carries here, whatever its statement says. Expected styles are
// written without them and joined with kChild in the comparison, so a CONTROL with style 0 is
// expected to come out as exactly WS_CHILD | WS_VISIBLE.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

// Makes a numeric identifier to compare with a resource's type or name, such as Ordinal(6) for a
// string block.
ResourceId Ordinal(uint16_t ordinal)
{
    return ResourceId{true, ordinal, {}};
}
// Makes a textual identifier. Write the name in capitals, because unquoted and quoted resource
// names alike come out that way: the script's Strip is looked up as Named("STRIP").
ResourceId Named(const std::string& name)
{
    return ResourceId{false, 0, name};
}

// Google Test builds a new fixture object for each test, so each test works in its own dir_ and
// starts without the files of the others.
class ScriptParserTest : public testing::Test {
protected:
    // Compiles the script as main.rc with the platform's headers on the include path.
    std::vector<CompiledResource> Compile(const std::string& script)
    {
        // Each call overwrites main.rc but leaves the other files of dir_ alone, so a test first
        // writes its icons or included scripts there and then compiles.
        WriteTestFile(dir_.File("main.rc"), script);
        // The path is made by joining two adjacent literals, so QUILLON_SOURCE_DIR must expand to
        // a string literal. The compiler is local to the call, which keeps image numbers and
        // duplicate checks from running on between scripts.
        ResourceCompiler compiler({QUILLON_SOURCE_DIR "/platform/include"});
        // A bad script makes this throw CompileError. It is not caught here: the error test
        // catches it, and in other tests it counts as a failure.
        compiler.CompileFile(dir_.File("main.rc"));
        return compiler.Resources();
    }

    // The dialog of a script that holds only "1 DIALOGEX" with these statements.
    Dialog CompileDialog(const std::string& statements, const std::string& body)
    {
        // The statements land between the DIALOGEX line and BEGIN, the body between BEGIN and END,
        // so both must end each line with a newline. SUM has parentheses and TWICE relies on them:
        // (1000 + 19) * 2.
        std::vector<CompiledResource> resources =
            Compile("#include <windows.h>\n#define BASE 1000\n#define SUM (BASE + 19)\n"
                    "#define TWICE SUM * 2\n#define NEG (-1)\n"
                    "1 DIALOGEX 0, 0, 100, 50\n" +
                    statements + "BEGIN\n" + body + "END\n");
        // An ASSERT macro returns without a value and cannot be used in a function that returns a
        // Dialog. The check is therefore non-fatal, and at(0) throws if there is no resource at
        // all.
        EXPECT_EQ(resources.size(), 1u);
        return ReadDialog(resources.at(0).data);
    }

    // Holds main.rc and all files a script names; the error test also builds its expected paths
    // from it.
    TempDir dir_;
};

// Puts all statements into one dialog and matches them by position: item i must come from case i.
TEST_F(ScriptParserTest, ControlStatementsImplyClassAndStyle)
{
    // The style leaves out the kChild bits, and the statement doubles as the message when a check
    // fails.
    struct Case {
        const char* statement;
        uint16_t classOrdinal;
        uint32_t style;
    };
    // The ordinals are the predefined window classes: 0x80 button, 0x81 edit, 0x82 static, 0x83
    // list box, 0x84 scroll bar, 0x85 combo box. SS_LEFT, BS_PUSHBUTTON, ES_LEFT and SBS_HORZ are
    // zero and only spell out the default. CBS_SIMPLE is 1 and CBS_DROPDOWNLIST 3, so adding the
    // latter to the default still gives 3. CONTROL takes no defaults from its class: "ListBox"
    // with style 0 gets neither LBS_NOTIFY nor a border.
    const Case cases[] = {
        {"LTEXT \"t\", 1, 1, 2, 3, 4", 0x82, SS_LEFT | WS_GROUP},
        {"RTEXT \"t\", 1, 1, 2, 3, 4", 0x82, SS_RIGHT | WS_GROUP},
        {"CTEXT \"t\", 1, 1, 2, 3, 4", 0x82, SS_CENTER | WS_GROUP},
        {"PUSHBUTTON \"t\", 1, 1, 2, 3, 4", 0x80, BS_PUSHBUTTON | WS_TABSTOP},
        {"DEFPUSHBUTTON \"t\", 1, 1, 2, 3, 4", 0x80, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {"PUSHBOX \"t\", 1, 1, 2, 3, 4", 0x80, BS_PUSHBOX | WS_TABSTOP},
        {"CHECKBOX \"t\", 1, 1, 2, 3, 4", 0x80, BS_CHECKBOX | WS_TABSTOP},
        {"AUTOCHECKBOX \"t\", 1, 1, 2, 3, 4", 0x80, BS_AUTOCHECKBOX | WS_TABSTOP},
        {"STATE3 \"t\", 1, 1, 2, 3, 4", 0x80, BS_3STATE | WS_TABSTOP},
        {"AUTO3STATE \"t\", 1, 1, 2, 3, 4", 0x80, BS_AUTO3STATE | WS_TABSTOP},
        {"RADIOBUTTON \"t\", 1, 1, 2, 3, 4", 0x80, BS_RADIOBUTTON},
        {"AUTORADIOBUTTON \"t\", 1, 1, 2, 3, 4", 0x80, BS_AUTORADIOBUTTON},
        {"GROUPBOX \"t\", 1, 1, 2, 3, 4", 0x80, BS_GROUPBOX},
        {"EDITTEXT 1, 1, 2, 3, 4", 0x81, ES_LEFT | WS_BORDER | WS_TABSTOP},
        {"COMBOBOX 1, 1, 2, 3, 4", 0x85, CBS_SIMPLE | WS_TABSTOP},
        {"LISTBOX 1, 1, 2, 3, 4", 0x83, LBS_NOTIFY | WS_BORDER},
        {"SCROLLBAR 1, 1, 2, 3, 4", 0x84, SBS_HORZ},
        {"ICON \"APP\", 1, 1, 2", 0x82, SS_ICON},
        // A style adds to the defaults; NOT takes a default away.
        {"PUSHBUTTON \"t\", 1, 1, 2, 3, 4, BS_MULTILINE | NOT WS_TABSTOP", 0x80, BS_MULTILINE},
        {"EDITTEXT 1, 1, 2, 3, 4, ES_NUMBER | NOT WS_BORDER", 0x81, ES_NUMBER | WS_TABSTOP},
        {"LISTBOX 1, 1, 2, 3, 4, LBS_SORT | WS_VSCROLL", 0x83,
         LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL},
        {"COMBOBOX 1, 1, 2, 3, 4, CBS_DROPDOWNLIST | CBS_SORT", 0x85,
         CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP},
        {"CONTROL \"t\", 1, \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP, 1, 2, 3, 4", 0x80,
         BS_AUTOCHECKBOX | WS_TABSTOP},
        {"CONTROL \"t\", 1, \"combobox\", CBS_DROPDOWN, 1, 2, 3, 4", 0x85, CBS_DROPDOWN},
        {"CONTROL \"t\", 1, \"EDIT\", ES_AUTOHSCROLL, 1, 2, 3, 4", 0x81, ES_AUTOHSCROLL},
        {"CONTROL \"t\", 1, \"Static\", SS_ETCHEDHORZ, 1, 2, 3, 4", 0x82, SS_ETCHEDHORZ},
        {"CONTROL \"t\", 1, \"ListBox\", 0, 1, 2, 3, 4", 0x83, 0},
        {"CONTROL \"t\", 1, \"ScrollBar\", 0, 1, 2, 3, 4", 0x84, 0},
    };
    std::string body;
    for (const Case& c : cases)
        body += std::string("    ") + c.statement + "\n";
    Dialog dialog = CompileDialog("", body);
    // Fatal, because the loop below indexes items by case number and would read past the end if a
    // statement were lost.
    ASSERT_EQ(dialog.items.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The class must be stored as a number even when CONTROL names it in quotes, and in any
        // mix of case: "combobox" and "EDIT" both become ordinals.
        EXPECT_TRUE(dialog.items[i].windowClass.isOrdinal) << cases[i].statement;
        EXPECT_EQ(dialog.items[i].windowClass.ordinal, cases[i].classOrdinal) << cases[i].statement;
        EXPECT_EQ(dialog.items[i].style, kChild | cases[i].style) << cases[i].statement;
    }
}

// Checks the place of each field, since the order differs: EDITTEXT has style, extended style and
// help identifier after the size, while CONTROL has its style before the coordinates and only the
// extended style after them.
TEST_F(ScriptParserTest, ControlFields)
{
    // The last text holds the raw bytes E5 8A A0, the UTF-8 form of U+52A0, and doubled quotes
    // that each stand for one quote character.
    Dialog dialog = CompileDialog(
        "", "    EDITTEXT 9, -1, 2, 300, 4, ES_NUMBER, WS_EX_CLIENTEDGE, 77\n"
            "    ICON \"app\", 5, 6, 7\n"
            "    ICON AppIcon, 10, 6, 7\n"
            "    ICON 128, 6, 1, 2, 20, 21, SS_REALSIZEIMAGE\n"
            "    CONTROL \"\", 7, \"msctls_progress32\", WS_BORDER, 1, 2, 3, 4, WS_EX_STATICEDGE\n"
            "    LTEXT \"\xE5\x8A\xA0 \"\"q\"\"\", 8, 1, 2, 3, 4\n");
    ASSERT_EQ(dialog.items.size(), 6u);
    const auto& edit = dialog.items[0];
    EXPECT_EQ(edit.id, 9u);
    // Coordinates are signed 16-bit words in the template, so -1 has to survive as a negative
    // number and not return as 65535.
    EXPECT_EQ(edit.x, -1);
    EXPECT_EQ(edit.y, 2);
    EXPECT_EQ(edit.cx, 300);
    EXPECT_EQ(edit.cy, 4);
    // The cast makes both sides unsigned, as the stored field is.
    EXPECT_EQ(edit.exStyle, static_cast<uint32_t>(WS_EX_CLIENTEDGE));
    EXPECT_EQ(edit.helpId, 77u);
    // EDITTEXT has no text argument, so the item holds an empty string and not an ordinal.
    EXPECT_FALSE(edit.text.isOrdinal);
    EXPECT_EQ(edit.text.name, u"");
    // An icon's text names its image: a string as written, a name in capitals or a
    // number; the size may be left out.
    const auto& quoted = dialog.items[1];
    EXPECT_FALSE(quoted.text.isOrdinal);
    EXPECT_EQ(quoted.text.name, u"app");
    EXPECT_EQ(quoted.x, 6);
    EXPECT_EQ(quoted.y, 7);
    EXPECT_EQ(quoted.cx, 0);
    EXPECT_EQ(quoted.cy, 0);
    EXPECT_EQ(dialog.items[2].text.name, u"APPICON");
    const auto& numbered = dialog.items[3];
    // An image given as a number is stored as an ordinal and not as the string "128".
    EXPECT_TRUE(numbered.text.isOrdinal);
    EXPECT_EQ(numbered.text.ordinal, 128);
    EXPECT_EQ(numbered.cx, 20);
    EXPECT_EQ(numbered.cy, 21);
    // The given style is added to the implied SS_ICON, as with the other control statements.
    EXPECT_EQ(numbered.style, kChild | SS_ICON | SS_REALSIZEIMAGE);
    // Other classes go by name, as written.
    const auto& progress = dialog.items[4];
    EXPECT_FALSE(progress.windowClass.isOrdinal);
    EXPECT_EQ(progress.windowClass.name, u"msctls_progress32");
    EXPECT_EQ(progress.exStyle, static_cast<uint32_t>(WS_EX_STATICEDGE));
    EXPECT_EQ(dialog.items[5].text.name, u"\u52A0 \"q\"");
}

// Compiles three headers: one with no statements, one with only a caption and font, and one with
// every field set.
TEST_F(ScriptParserTest, DialogHeader)
{
    Dialog plain = CompileDialog("", "");
    // The style a dialog gets when it has no STYLE statement.
    EXPECT_EQ(plain.style, static_cast<uint32_t>(WS_POPUP | WS_BORDER | WS_SYSMENU));
    EXPECT_EQ(plain.caption, u"");
    EXPECT_EQ(plain.cx, 100);
    EXPECT_EQ(plain.cy, 50);

    // CAPTION and FONT add their styles; the font's weight and character set default.
    Dialog captioned = CompileDialog("CAPTION \"Mount\"\nFONT 8, \"Tahoma\"\n", "");
    // DS_SETFONT is more than decoration: in an extended template the point size, weight, italic
    // flag, character set and face are present only when this bit is set.
    EXPECT_EQ(captioned.style,
              static_cast<uint32_t>(WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION | DS_SETFONT));
    EXPECT_EQ(captioned.caption, u"Mount");
    EXPECT_EQ(captioned.points, 8);
    EXPECT_EQ(captioned.face, u"Tahoma");
    EXPECT_EQ(captioned.weight, FW_NORMAL);
    EXPECT_EQ(captioned.italic, 0);
    EXPECT_EQ(captioned.charset, DEFAULT_CHARSET);

    // STYLE replaces the default; the rest of the statements fill their fields.
    std::vector<CompiledResource> resources =
        Compile("#include <windows.h>\n#define IDR_MENU 300\n"
                "2 DIALOGEX DISCARDABLE -5, 6, 200, 80, 99\n"
                "STYLE WS_CHILD | DS_CONTROL\nEXSTYLE WS_EX_TOPMOST | WS_EX_TOOLWINDOW\n"
                "MENU IDR_MENU\nCLASS \"myclass\"\nFONT 9, \"Face\", 700, 1, 0x86\n"
                "LANGUAGE 4, 2\nCHARACTERISTICS 1\nVERSION 2\nBEGIN\nEND\n");
    ASSERT_EQ(resources.size(), 1u);
    Dialog full = ReadDialog(resources[0].data);
    // The default WS_POPUP, WS_BORDER and WS_SYSMENU are gone, but DS_SETFONT is still added
    // because of the FONT statement. WS_CAPTION is absent as there is no CAPTION.
    EXPECT_EQ(full.style, static_cast<uint32_t>(WS_CHILD | DS_CONTROL | DS_SETFONT));
    EXPECT_EQ(full.exStyle, static_cast<uint32_t>(WS_EX_TOPMOST | WS_EX_TOOLWINDOW));
    // The fifth number after DIALOGEX, behind the position and size, is the help identifier.
    EXPECT_EQ(full.helpId, 99u);
    EXPECT_EQ(full.x, -5);
    EXPECT_EQ(full.y, 6);
    EXPECT_TRUE(full.menu.isOrdinal);
    // The macro is expanded before the menu is read, so IDR_MENU arrives as the number 300 and not
    // as a name.
    EXPECT_EQ(full.menu.ordinal, 300);
    // A dialog's class is put in capitals even when quoted, unlike a control's class, which stays
    // as written.
    EXPECT_EQ(full.windowClass.name, u"MYCLASS");
    EXPECT_EQ(full.points, 9);
    EXPECT_EQ(full.weight, 700);
    EXPECT_EQ(full.italic, 1);
    EXPECT_EQ(full.charset, 0x86);
    EXPECT_EQ(full.face, u"Face");
}

// Uses each expression as the identifier of an LTEXT. In an extended dialog that field has 32
// bits, so NEG can be checked as the full 0xFFFFFFFF.
TEST_F(ScriptParserTest, ExpressionsOverMacros)
{
    struct Case {
        const char* expression;
        uint32_t value;
    };
    // The cases pin down precedence and order. TWICE expands to (1000 + 19) * 2 = 2038; ~0 & 0xFF
    // is (~0) & 0xFF = 255; 7 - 2 - 1 goes from left to right and gives 4, not 6; 017 is octal, so
    // 8 + 7 = 15. IDOK comes from the included windows.h.
    const Case cases[] = {
        {"1000 + 19", 1019}, {"SUM", 1019},    {"TWICE", 2038},      {"0x10 | 1", 17},
        {"~0 & 0xFF", 255},  {"-(3) + 5", 2},  {"017", 15},          {"10L", 10},
        {"NEG", 0xFFFFFFFF}, {"7 - 2 - 1", 4}, {"(SUM - BASE)", 19}, {"IDOK", IDOK},
    };
    std::string body;
    for (const Case& c : cases)
        body += std::string("    LTEXT \"\", ") + c.expression + ", 0, 0, 1, 1\n";
    Dialog dialog = CompileDialog("", body);
    ASSERT_EQ(dialog.items.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(dialog.items[i].id, cases[i].value) << cases[i].expression;
}

// Compares the whole menu byte by byte with a template built by hand.
TEST_F(ScriptParserTest, MenuOptionsWithAndWithoutCommas)
{
    std::vector<CompiledResource> resources =
        Compile("1 MENU DISCARDABLE\nBEGIN\n"
                "    POPUP \"&File\", HELP\n    BEGIN\n"
                "        MENUITEM \"a\", 1, CHECKED, GRAYED\n"
                "        MENUITEM \"b\", 2 CHECKED GRAYED\n"
                "        MENUITEM SEPARATOR\n"
                "        MENUITEM \"c\", 3, INACTIVE, MENUBARBREAK\n"
                "        MENUITEM \"d\", 4, MENUBREAK\n"
                "    END\n"
                "    MENUITEM \"e\", 5\n"
                "END\n");
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].type.ordinal, 4);  // RT_MENU
    Bytes expected;
    // The menu header: version 0 and no extra header bytes.
    expected.W(0).W(0);
    // A pop-up has flags and text but no identifier word. This one lacks MF_END because "e"
    // follows it on the same level.
    expected.W(MF_POPUP | MF_HELP).Str(u"&File");
    expected.W(MF_CHECKED | MF_GRAYED).W(1).Str(u"a");
    // The same flags as for "a", although its options were written without commas.
    expected.W(MF_CHECKED | MF_GRAYED).W(2).Str(u"b");
    // A separator is an item with zero flags, identifier 0 and an empty text, whose terminator is
    // the third zero word.
    expected.W(0).W(0).W(0);
    // INACTIVE maps to MF_DISABLED, whereas GRAYED above maps to MF_GRAYED.
    expected.W(MF_DISABLED | MF_MENUBARBREAK).W(3).Str(u"c");
    // MF_END marks the last item of a level, so it appears twice: on "d", which closes the pop-up,
    // and on "e", which closes the menu bar.
    expected.W(MF_MENUBREAK | MF_END).W(4).Str(u"d");
    expected.W(MF_END).W(5).Str(u"e");
    EXPECT_EQ(resources[0].data, expected.v);
}

TEST_F(ScriptParserTest, StringTablesJoinIntoBlocks)
{
    // Identifier 17 falls between 16 and 18 of the main script, so the second table has to be
    // merged into the same block.
    WriteTestFile(dir_.File("part.rc"),
                  std::string("STRINGTABLE\nBEGIN\n  17 \"from part\"\nEND\n"));
    // A string goes to block id / 16 + 1, slot id % 16. Here 0 goes to block 1 slot 0, while 16,
    // 17 and 18 go to block 2 slots 0, 1 and 2. The script also shows that the comma after an
    // identifier is optional and that adjacent strings are joined.
    std::vector<CompiledResource> resources =
        Compile("#define IDS_FIRST 0x10\n"
                "STRINGTABLE DISCARDABLE\nLANGUAGE 9, 1\nBEGIN\n"
                "    IDS_FIRST + 2, \"two\" \" joined\"\n"
                "    IDS_FIRST \"say \"\"hi\"\"\"\n"
                "    0 \"\xE4\xB8\xAD\"\n"
                "END\n"
                "1 MENU BEGIN MENUITEM \"m\", 1 END\n"
                "#include \"part.rc\"\n");
    ASSERT_EQ(resources.size(), 3u);
    EXPECT_EQ(resources[0].type.ordinal, 4);  // the string blocks come last
    ASSERT_TRUE(resources[1].type == Ordinal(6));
    EXPECT_TRUE(resources[1].name == Ordinal(1));
    // A block has sixteen slots, each a length word followed by that many characters without a
    // terminator. An unused slot is a single zero word, so one character is followed by fifteen
    // zeros.
    Bytes block1;
    block1.W(1).W(u'\u4E2D');
    for (int slot = 1; slot < 16; ++slot)
        block1.W(0);
    EXPECT_EQ(resources[1].data, block1.v);
    EXPECT_TRUE(resources[2].name == Ordinal(2));
    Bytes block2;
    // The texts stand in slot order, not in the order of the script, where "two joined" comes
    // first and "from part" last.
    for (std::u16string text : {u"say \"hi\"", u"from part", u"two joined"}) {
        block2.W(static_cast<uint16_t>(text.size()));
        for (char16_t c : text)
            block2.W(c);
    }
    for (int slot = 3; slot < 16; ++slot)
        block2.W(0);
    EXPECT_EQ(resources[2].data, block2.v);
}

TEST_F(ScriptParserTest, IconsAndBitmapsFromFiles)
{
    std::filesystem::create_directory(dir_.File("art"));
    // The byte lists are arbitrary image contents; the test only needs to find them again
    // unchanged in the icon resources.
    WriteTestFile(dir_.File("art/two.ico"), IconFile({{1, 2, 3, 4}, {5, 6}}));
    WriteTestFile(dir_.File("one.ico"), IconFile({{7, 8, 9}}));
    // A 14-byte file header, a 40-byte info header and two bytes of pixels. Byte 54 is the first
    // one behind the headers and is marked to show where the data ends up.
    std::vector<uint8_t> bmp(14 + 40 + 2, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[54] = 0xAB;
    WriteTestFile(dir_.File("strip.bmp"), bmp);
    // After the C++ escapes the script reads "art\\two.ico", and after the script's own escapes
    // the path is art\two.ico. The file was written as art/two.ico, so the backslash has to work
    // as a separator.
    std::vector<CompiledResource> resources =
        Compile("APP ICON \"art\\\\two.ico\"\n128 ICON DISCARDABLE \"one.ico\"\n"
                "Strip BITMAP MOVEABLE PURE \"strip.bmp\"\n");
    // Images are numbered across the script, each group listing its own.
    ASSERT_EQ(resources.size(), 6u);
    // Type 3 is a single icon image and type 14 a group. The images of a statement come before
    // their group, so APP follows images 1 and 2, and the next file goes on with image 3.
    EXPECT_TRUE(resources[0].type == Ordinal(3) && resources[0].name == Ordinal(1));
    EXPECT_EQ(resources[0].data, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(resources[1].type == Ordinal(3) && resources[1].name == Ordinal(2));
    EXPECT_TRUE(resources[2].type == Ordinal(14) && resources[2].name == Named("APP"));
    EXPECT_TRUE(resources[3].type == Ordinal(3) && resources[3].name == Ordinal(3));
    EXPECT_EQ(resources[3].data, (std::vector<uint8_t>{7, 8, 9}));
    const CompiledResource* group = FindResource(resources, 14, Ordinal(128));
    ASSERT_NE(group, nullptr);
    // A 6-byte group header and one 14-byte entry for the only image.
    ASSERT_EQ(group->data.size(), 6u + 14u);
    // The identifier is the last word of the entry, at 6 + 12 = 18, low byte first.
    EXPECT_EQ(group->data[18] | (group->data[19] << 8), 3);  // the image's identifier
    const CompiledResource* bitmap = FindResource(resources, 2, Named("STRIP"));
    ASSERT_NE(bitmap, nullptr);
    // The file header is not stored: 56 - 14 = 42 bytes, which moves the marked byte from 54 to
    // 40.
    EXPECT_EQ(bitmap->data.size(), 42u);
    EXPECT_EQ(bitmap->data[40], 0xAB);
}

// Places statements that yield no resource before ones that do, so a skip that stops too early or
// too late would upset the dialogs and the menu behind it. VERSIONINFO has a nested BEGIN and END
// to be matched.
TEST_F(ScriptParserTest, OtherStatementsAreReadOverAndNamesKeptInCapitals)
{
    // No manifest.xml is written to the directory, so both manifest lines must be passed over
    // without opening the file. Braces stand for BEGIN and END in some of the statements.
    std::vector<CompiledResource> resources =
        Compile("#define IDD_NUMBERED 7\nLANGUAGE 4, 2\n"
                "1 TEXTINCLUDE\nBEGIN\n    \"resource.h\\0\"\nEND\n"
                "1 VERSIONINFO\n FILEVERSION 1,0,0,1\nBEGIN\n    BLOCK \"StringFileInfo\"\n"
                "    BEGIN\n        VALUE \"CompanyName\", \"x\"\n    END\nEND\n"
                "IDR_ACCEL ACCELERATORS\nBEGIN\n    \"A\", 1, VIRTKEY\nEND\n"
                "1 RT_MANIFEST \"manifest.xml\"\n2 24 DISCARDABLE \"manifest.xml\"\n"
                "named DIALOG 0, 0, 1, 1\n{\n}\n"
                "\"Quoted Name\" MENU { MENUITEM \"x\", 1 }\n"
                "IDD_NUMBERED DIALOG 0, 0, 1, 1 BEGIN END\n");
    ASSERT_EQ(resources.size(), 3u);
    EXPECT_TRUE(resources[0].type == Ordinal(5) && resources[0].name == Named("NAMED"));
    EXPECT_TRUE(resources[1].type == Ordinal(4) && resources[1].name == Named("QUOTED NAME"));
    // The name is a macro, so it is expanded and stored as the number 7, not as text.
    EXPECT_TRUE(resources[2].type == Ordinal(5) && resources[2].name == Ordinal(7));
}

// A dialog's initialisation data as a dialog editor writes it (no commas at the line ends,
// a string's bytes without a terminator, the length as two words) and as a person writes it.
TEST_F(ScriptParserTest, DialogInitDataIsRawWordsAndBytes)
{
    std::vector<CompiledResource> resources =
        Compile("#define IDD_CREATE 133\n#define IDC_UNIT 1033\n"
                "IDD_CREATE DLGINIT\nBEGIN\n"
                "    IDC_UNIT, 0x403, 3, 0\n0x426b, \"\\000\"\n"
                "    IDC_UNIT, 0x403, 3, 0\n    \"MB\\000\"\n"
                "    7, 0x10000L, -1, \"\"\n"
                "    0\nEND\n");
    // Type 240 is RT_DLGINIT; the data takes the identifier of the dialog it belongs to.
    const CompiledResource* init = FindResource(resources, 240, Ordinal(133));
    ASSERT_NE(init, nullptr);
    Bytes expected;
    // The word 0x426b is stored low byte first as 6B 42, the letters "kB", and "\000" adds one
    // zero byte. Together they are the 3 bytes announced by the length words 3 and 0.
    expected.W(1033).W(0x403).W(3).W(0).B('k').B('B').B(0);
    expected.W(1033).W(0x403).W(3).W(0).B('M').B('B').B(0);
    expected.W(7).D(0x10000).W(0xFFFF).W(0);  // L makes a 32-bit value; "" adds nothing
    EXPECT_EQ(init->data, expected.v);
}

// Runs each bad script on its own and checks the file, the line and part of the message.
TEST_F(ScriptParserTest, ErrorsNameFileAndLine)
{
    WriteTestFile(dir_.File("part.rc"), std::string("\n1 MENU\nBEGIN\nEND\n"));
    WriteTestFile(dir_.File("bad.ico"), std::string("not an icon"));
    // An otherwise valid icon without its last byte: its directory still announces four bytes of
    // image data, but only three are there.
    std::vector<uint8_t> cut = IconFile({{1, 2, 3, 4}});
    cut.pop_back();
    WriteTestFile(dir_.File("cut.ico"), cut);
    WriteTestFile(dir_.File("bad.bmp"), std::string("BA not a bitmap"));
    // The file is relative to dir_, and the message need only be a part of the full error text.
    struct Case {
        const char* script;
        const char* file;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"1 DIALOG 0, 0, 1\nBEGIN\nEND\n", "main.rc", 2, "expected ','"},
        {"1 DIALOG 0, 0, 1, 1\nFROB 1\nBEGIN\nEND\n", "main.rc", 2,
         "unknown dialog statement \"FROB\""},
        {"1 DIALOG 0, 0, 1, 1\nCAPTION 5\nBEGIN\nEND\n", "main.rc", 2, "expected the caption text"},
        {"1 DIALOG 0, 0, 1, 1\n", "main.rc", 1, "missing BEGIN"},
        {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT \"x\", 1, 1, 1, 1, 1\n", "main.rc", 3, "missing END"},
        {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  CONTROL \"a\", 1, BUTTON, 0, 1, 1, 1, 1\nEND\n", "main.rc",
         3, "expected the control class"},
        {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT , 1, 1, 1, 1, 1\nEND\n", "main.rc", 3,
         "expected the control text"},
        {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  5 \"x\"\nEND\n", "main.rc", 3,
         "expected a control statement"},
        {"#define LOOP LOOP + 1\n1 DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT \"\", LOOP, 1, 1, 1, 1\nEND\n",
         "main.rc", 4, "undefined symbol \"LOOP\""},
        {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT \"\\xE9\", 1, 1, 1, 1, 1\nEND\n", "main.rc", 3,
         "invalid UTF-8 in string"},
        {"1 MENU\nBEGIN\n  POPUP 5\nEND\n", "main.rc", 3, "expected the pop-up text"},
        {"1 MENU\nBEGIN\n  MENUITEM 5\nEND\n", "main.rc", 3, "expected the menu item text"},
        {"1 MENU\nBEGIN\n  FOO\nEND\n", "main.rc", 3, "expected MENUITEM or POPUP"},
        {"1 MENU\nBEGIN\n  MENUITEM \"a\", 1\n", "main.rc", 3, "missing END"},
        {"#include \"part.rc\"\n", "part.rc", 4, "empty menu"},
        {"1 MENU BEGIN MENUITEM \"a\", 1 END\n\n1 MENU BEGIN MENUITEM \"b\", 2 END\n", "main.rc", 3,
         "duplicate resource 1"},
        {"STRINGTABLE\nBEGIN\n  70000 \"x\"\nEND\n", "main.rc", 3,
         "string identifier out of range"},
        {"STRINGTABLE\nBEGIN\n  1 \"x\"\n  1 \"y\"\nEND\n", "main.rc", 4,
         "duplicate string identifier 1"},
        {"STRINGTABLE\nBEGIN\n  1 2\nEND\n", "main.rc", 3, "expected a string"},
        {"1 FOO BAR\n", "main.rc", 1, "unknown resource type \"FOO\""},
        {"1\n", "main.rc", 1, "expected a resource type after \"1\""},
        {", x\n", "main.rc", 1, "expected a resource statement"},
        {"1 TEXTINCLUDE\nBEGIN\n  \"x\"\n", "main.rc", 3, "missing END"},
        {"1 ICON\n", "main.rc", 1, "expected a file name"},
        {"1 ICON \"absent.ico\"\n", "main.rc", 1, "cannot open \"absent.ico\""},
        {"\n1 ICON \"bad.ico\"\n", "main.rc", 2, "\"bad.ico\" is not an icon file"},
        {"1 ICON \"cut.ico\"\n", "main.rc", 1, "\"cut.ico\" is truncated"},
        {"1 BITMAP \"bad.bmp\"\n", "main.rc", 1, "\"bad.bmp\" is not a bitmap file"},
        {"1 DLGINIT\nBEGIN\n  1, 0x403,\n", "main.rc", 3, "missing END"},
        {"1 DLGINIT\nBEGIN\n  70000\nEND\n", "main.rc", 3, "does not fit in a word"},
        {"1 DLGINIT\n  1\nEND\n", "main.rc", 2, "expected BEGIN"},
    };
    for (const Case& c : cases) {
        try {
            Compile(c.script);
            // Reached only if nothing was thrown. The failure is non-fatal, so the remaining
            // scripts still run.
            ADD_FAILURE() << "no error for " << c.script;
        } catch (const CompileError& error) {
            EXPECT_EQ(error.file, dir_.File(c.file)) << c.script;
            EXPECT_EQ(error.line, c.line) << c.script;
            // Searches within the text because what() also carries the file and line in front of
            // the message.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
