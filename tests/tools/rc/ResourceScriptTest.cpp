// The resource compiler end to end: a script compiled at build time and linked into this
// test (dialogs, menus and strings read through the window system's calls), scripts
// compiled at run time with icons and bitmaps made here, error reports with file and line
// from the real rc program, and the dialog preview tool.
#include "tools/rc/ResourceCompiler.h"
#include "tools/rc/ResourceRegistration.h"

#include "platform/user32/Menu.h"
#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/MessageLog.h"
#include "tests/support/TestSupport.h"

#include "tests/tools/rc/scripts/resource.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testing_support::ReadWholeFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteTestFile;

const char* const kMountTip = "\xE5\x8A\xA0\xE8\xBD\xBD\xE4\xB8\x80\xE4\xB8\xAA\xE6\x98\xA0\xE5\x83"
                              "\x8F\xE6\x96\x87\xE4\xBB\xB6\xE5\x88\xB0"
                              "\xE4\xB8\x80\xE4\xB8\xAA\xE8\x99\x9A\xE6\x8B\x9F\xE9\xA9\xB1\xE5\x8A"
                              "\xA8\xE5\x99\xA8\xE4\xB8\xAD.";
const char* const kCaption =
    "\xE5\x8A\xA0\xE8\xBD\xBD\xE6\x98\xA0\xE5\x83\x8F\xE6\x96\x87\xE4\xBB\xB6";

TEST(LinkedResources, StringsReadBackInUtf8)
{
    char text[256];
    ASSERT_GT(LoadStringA(nullptr, IDS_MOUNT_TIP, text, sizeof text), 0);
    EXPECT_STREQ(text, kMountTip);
    ASSERT_GT(LoadStringA(nullptr, IDS_QUESTION, text, sizeof text), 0);
    EXPECT_STREQ(text, "IFU image files can currently only be mounted in read-only mode.\nDo you "
                       "want to continue?");
    LoadStringA(nullptr, 7, text, sizeof text);
    EXPECT_STREQ(text, "say \"hello\"");
    // Truncation keeps whole characters; a missing string is empty.
    char small[5];
    EXPECT_EQ(LoadStringA(nullptr, IDS_MOUNT_TIP, small, sizeof small), 3);
    EXPECT_EQ(LoadStringA(nullptr, 999, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

INT_PTR CALLBACK CloseOnCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

TEST(LinkedResources, DialogTemplateCreatesItsControls)
{
    HWND dialog =
        CreateDialogParamA(nullptr, MAKEINTRESOURCE(IDD_MOUNT), nullptr, CloseOnCommand, 0);
    ASSERT_NE(dialog, nullptr);
    char text[64];
    GetWindowTextA(dialog, text, sizeof text);
    EXPECT_STREQ(text, kCaption);
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    for (int id : {IDC_GROUP, IDC_PATH, IDC_BROWSE, IDC_READONLY, IDOK, IDCANCEL})
        EXPECT_NE(GetDlgItem(dialog, id), nullptr) << id;
    char className[32];
    GetClassNameA(GetDlgItem(dialog, IDC_PATH), className, sizeof className);
    EXPECT_STREQ(className, "Edit");
    // Keyword defaults: EDITTEXT and PUSHBUTTON are tab stops, NOT removes one.
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, IDC_PATH), GWL_STYLE) & WS_TABSTOP);
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, IDC_BROWSE), GWL_STYLE) & WS_TABSTOP);
    EXPECT_FALSE(GetWindowLongA(GetDlgItem(dialog, IDCANCEL), GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDC_READONLY), GWL_STYLE) & BS_TYPEMASK,
              BS_AUTOCHECKBOX);
    DestroyWindow(dialog);
}

testing_support::MessageLog* g_menuCommands = nullptr;

// Records menu commands (those without a control window).
INT_PTR CALLBACK RecordCommands(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && lParam == 0 && g_menuCommands != nullptr)
        g_menuCommands->Record(dialog, message, wParam, lParam);
    return message == WM_COMMAND;
}

TEST(LinkedResources, DialogTemplateMenuBecomesTheMenuBarAndCombosAreComboBoxes)
{
    testing_support::MessageLog commands;
    g_menuCommands = &commands;
    HWND dialog =
        CreateDialogParamA(nullptr, MAKEINTRESOURCE(IDD_WITHMENU), nullptr, RecordCommands, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    HMENU bar = GetMenu(dialog);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    // The client area keeps the template's size; the bar is added above it.
    RECT client, window, units{0, 0, 200, 60};
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &window);
    MapDialogRect(dialog, &units);
    EXPECT_EQ(client.bottom, units.bottom);
    RECT expected = units;
    AdjustWindowRectEx(&expected, GetWindowLongA(dialog, GWL_STYLE), TRUE,
                       GetWindowLongA(dialog, GWL_EXSTYLE));
    EXPECT_EQ(window.bottom - window.top, expected.bottom - expected.top);
    char className[32];
    GetClassNameA(GetDlgItem(dialog, IDC_PATH), className, sizeof className);
    EXPECT_STREQ(className, "ComboBox");
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDC_PATH), GWL_STYLE) & 3, CBS_DROPDOWN);
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDC_UNIT), GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    // Alt+F opens the first pop-up with its first item lit; Enter chooses it.
    headless::Key(VK_MENU, true);
    headless::PressKey('F');
    headless::Key(VK_MENU, false);
    headless::PressKey(VK_RETURN);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    EXPECT_TRUE(testing_support::MatchesSequence(commands,
                                                 {{WM_COMMAND, MAKEWPARAM(ID_FILE_MOUNT, 0), 0}}));
    DestroyWindow(dialog);
    EXPECT_FALSE(IsMenu(bar));  // the dialog's menu goes with it
    g_menuCommands = nullptr;
}

TEST(LinkedResources, ModalDialogByResourceId)
{
    headless::PressKey(VK_RETURN);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_MOUNT), nullptr, CloseOnCommand, 0),
              IDOK);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(4242), nullptr, CloseOnCommand, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST(LinkedResources, MenuTemplateLoads)
{
    HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCE(IDR_MAINMENU));
    ASSERT_NE(menu, nullptr);
    MenuObject* bar = LookupMenu(menu);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->items.size(), 2u);
    EXPECT_EQ(bar->items[0].text, "\xE6\x96\x87\xE4\xBB\xB6(&F)");
    ASSERT_NE(bar->items[0].popup, nullptr);
    const auto& file = bar->items[0].popup->items;
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[0].id, static_cast<UINT>(ID_FILE_MOUNT));
    EXPECT_EQ(file[1].id, 0u);  // separator
    EXPECT_EQ(file[2].id, static_cast<UINT>(ID_APP_EXIT));
    EXPECT_TRUE(file[2].flags & 0x0001);  // GRAYED
    EXPECT_EQ(bar->items[1].popup->items[0].id, 57664u);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(DestroyMenu(menu));
}

// A 16x16 32-bit icon file with one image, red with a transparent corner.
std::vector<uint8_t> MakeIcon(int size)
{
    std::vector<uint8_t> dib(40 + size * size * 4 + size * ((size + 31) / 32 * 4), 0);
    auto put32 = [&](std::vector<uint8_t>& v, size_t at, uint32_t value) {
        memcpy(&v[at], &value, 4);
    };
    auto put16 = [&](std::vector<uint8_t>& v, size_t at, uint16_t value) {
        memcpy(&v[at], &value, 2);
    };
    put32(dib, 0, 40);
    put32(dib, 4, size);
    put32(dib, 8, size * 2);
    put16(dib, 12, 1);
    put16(dib, 14, 32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            size_t at = 40 + ((size - 1 - y) * size + x) * 4;
            bool corner = x < 4 && y < 4;
            dib[at + 2] = 255;               // red
            dib[at + 3] = corner ? 0 : 255;  // alpha
        }
    std::vector<uint8_t> file(6 + 16 + dib.size(), 0);
    put16(file, 2, 1);
    put16(file, 4, 1);
    file[6] = static_cast<uint8_t>(size);
    file[7] = static_cast<uint8_t>(size);
    put16(file, 10, 1);
    put16(file, 12, 32);
    put32(file, 14, static_cast<uint32_t>(dib.size()));
    put32(file, 18, 22);
    memcpy(&file[22], dib.data(), dib.size());
    return file;
}

// A 4x2 24-bit bitmap file, blue on the top row and green below.
std::vector<uint8_t> MakeBitmap()
{
    std::vector<uint8_t> file(14 + 40 + 2 * 12, 0);
    auto put32 = [&](size_t at, uint32_t value) { memcpy(&file[at], &value, 4); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 4);
    put32(22, 2);
    file[26] = 1;
    file[28] = 24;
    for (int x = 0; x < 4; ++x) {
        file[54 + x * 3 + 1] = 255;       // bottom row (first in the file): green
        file[54 + 12 + x * 3 + 0] = 255;  // top row: blue
    }
    return file;
}

TEST(RuntimeScripts, IconsAndBitmapsFromFiles)
{
    TempDir dir;
    WriteTestFile(dir.File("app.ico"), MakeIcon(16));
    WriteTestFile(dir.File("strip.bmp"), MakeBitmap());
    WriteTestFile(dir.File("images.rc"),
                  std::string("128 ICON \"app.ico\"\nSTRIP BITMAP DISCARDABLE \"strip.bmp\"\n"));
    rc::ResourceCompiler compiler;
    compiler.CompileFile(dir.File("images.rc"));
    rc::ResourceRegistration registration(compiler.Resources());

    HICON icon =
        static_cast<HICON>(LoadImageA(nullptr, MAKEINTRESOURCE(128), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(icon, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(dc, 16, 16);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, 16, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));  // transparent corner
    HICON copy = CopyIcon(icon);
    EXPECT_NE(copy, nullptr);
    EXPECT_TRUE(DestroyIcon(copy));

    HBITMAP strip = LoadBitmapA(nullptr, "strip");
    ASSERT_NE(strip, nullptr);
    BITMAP bm{};
    GetObjectA(strip, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 2);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ oldSource = SelectObject(source, strip);
    EXPECT_EQ(GetPixel(source, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(source, 3, 1), RGB(0, 255, 0));
    SelectObject(source, oldSource);
    DeleteDC(source);
    DeleteObject(strip);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    DestroyIcon(icon);
}

// The combo box type is one value in the style's low bits: the statement's default
// (CBS_SIMPLE) holds only when the style names no type.
TEST(RuntimeScripts, ComboBoxStatementTakesTheTypeItsStyleNames)
{
    struct Case {
        const char* style;  // after the position, with its comma
        LONG type;
        bool tabStop;
    } cases[] = {
        {"", CBS_SIMPLE, true},
        {", CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP", CBS_DROPDOWN,
         true},
        {", CBS_DROPDOWNLIST | WS_VSCROLL", CBS_DROPDOWNLIST, true},
        {", CBS_SIMPLE | WS_VSCROLL", CBS_SIMPLE, true},
        {", WS_VSCROLL", CBS_SIMPLE, true},
        {", CBS_DROPDOWN | NOT WS_TABSTOP", CBS_DROPDOWN, false},
    };
    // The window and combo box styles as winuser.h defines them (the script includes no
    // header).
    std::string script = "#define WS_TABSTOP 0x00010000L\n#define WS_VSCROLL 0x00200000L\n"
                         "#define CBS_SIMPLE 0x0001L\n#define CBS_DROPDOWN 0x0002L\n"
                         "#define CBS_DROPDOWNLIST 0x0003L\n#define CBS_AUTOHSCROLL 0x0040L\n"
                         "#define CBS_SORT 0x0100L\n"
                         "300 DIALOGEX 0, 0, 200, 100\nBEGIN\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        script += "  COMBOBOX " + std::to_string(400 + i) + ", 5, " + std::to_string(5 + 12 * i) +
                  ", 100, 60" + cases[i].style + "\n";
    script += "END\n";
    TempDir dir;
    WriteTestFile(dir.File("combos.rc"), script);
    rc::ResourceCompiler compiler;
    compiler.CompileFile(dir.File("combos.rc"));
    rc::ResourceRegistration registration(compiler.Resources());
    HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCE(300), nullptr, CloseOnCommand, 0);
    ASSERT_NE(dialog, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        HWND combo = GetDlgItem(dialog, (int)(400 + i));
        ASSERT_NE(combo, nullptr) << cases[i].style;
        LONG style = GetWindowLongA(combo, GWL_STYLE);
        EXPECT_EQ(style & 3, cases[i].type) << cases[i].style;
        EXPECT_EQ((style & WS_TABSTOP) != 0, cases[i].tabStop) << cases[i].style;
        // An editable type has its edit part; a drop-down list has none.
        EXPECT_EQ(GetWindow(combo, GW_CHILD) != nullptr, cases[i].type != CBS_DROPDOWNLIST)
            << cases[i].style;
    }
    DestroyWindow(dialog);
}

TEST(RuntimeScripts, ErrorsNameFileAndLine)
{
    struct Case {
        const char* script;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"#define A 1\n\n1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  PUSHBUTTON \"x\", UNDEFINED_ID, 1, 1, "
         "1, 1\nEND\n",
         5, "undefined symbol \"UNDEFINED_ID\""},
        {"STRINGTABLE\nBEGIN\n  1 \"unterminated\nEND\n", 3, "unterminated string"},
        {"#include \"missing.h\"\n", 1, "cannot find include file"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  WIDGET \"x\", 1, 1, 1, 1, 1\nEND\n", 3,
         "unknown control"},
        {"1 ICON \"absent.ico\"\n", 1, "cannot open"},
        {"#ifdef X\n1 MENU BEGIN END\n", 2, "missing #endif"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteTestFile(dir.File("bad.rc"), std::string(c.script));
        rc::ResourceCompiler compiler;
        try {
            compiler.CompileFile(dir.File("bad.rc"));
            ADD_FAILURE() << "no error for: " << c.script;
        } catch (const rc::CompileError& error) {
            EXPECT_EQ(error.line, c.line) << c.script;
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_EQ(error.file, dir.File("bad.rc"));
        }
    }
}

TEST(RcProgram, FailsTheBuildWithFileAndLine)
{
    TempDir dir;
    WriteTestFile(dir.File("bad.rc"),
                  std::string("STRINGTABLE\nBEGIN\n  1, \"ok\"\n  2 oops\nEND\n"));
    auto result = RunProgram({RC_PROGRAM, dir.File("bad.rc"), dir.File("out.cpp")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(dir.File("bad.rc") + ":4: error:"), std::string::npos) << result.err;

    WriteTestFile(dir.File("good.rc"), std::string("STRINGTABLE\nBEGIN\n  1, \"ok\"\nEND\n"));
    result = RunProgram({RC_PROGRAM, dir.File("good.rc"), dir.File("out.cpp")});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<uint8_t> cpp = ReadWholeFile(dir.File("out.cpp"));
    EXPECT_NE(std::string(cpp.begin(), cpp.end()).find("RegisterResourceTable"), std::string::npos);
}

TEST(RcPreview, RendersADialogToPng)
{
    TempDir dir;
    std::string png = dir.File("mount.png");
    const char* keep = getenv("QUILLON_SNAPSHOT_DIR");
    if (keep != nullptr)
        png = std::string(keep) + "/rcpreview-mount.png";
    auto result =
        RunProgram({RCPREVIEW_PROGRAM, "-I", QUILLON_SOURCE_DIR "/platform/include",
                    QUILLON_SOURCE_DIR "/tests/tools/rc/scripts/test.rc", "IDD_MOUNT", png});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<uint8_t> data = ReadWholeFile(png);
    ASSERT_GT(data.size(), 1000u);
    EXPECT_EQ(std::string(data.begin() + 1, data.begin() + 4), "PNG");
    result = RunProgram(
        {RCPREVIEW_PROGRAM, QUILLON_SOURCE_DIR "/tests/tools/rc/scripts/test.rc", "999", png});
    EXPECT_EQ(result.status, 1);
    // A template with a list view and a progress bar: the common controls are there.
    result = RunProgram({RCPREVIEW_PROGRAM, "-I", QUILLON_SOURCE_DIR "/platform/include",
                         QUILLON_SOURCE_DIR "/tests/tools/rc/scripts/test.rc", "IDD_COMMON", png});
    EXPECT_EQ(result.status, 0) << result.err;
}

}  // namespace
