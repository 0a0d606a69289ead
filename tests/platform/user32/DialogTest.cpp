// Dialogs from templates on the headless display: layout in dialog units, a click, typing
// into edits (ES_NUMBER refusing letters), Tab order, Enter and Escape, check boxes,
// statics with SS_NOTIFY and reflected colours, owner drawing, snapshots with the
// Chinese captions, and message boxes answering the pressed button.
#include "TemplateBuilder.h"
#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/MessageLog.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// The program's texts: "加载映像文件" (load image file), "只读模式" (read-only mode),
// "详细信息" (details), "确定" (OK), "取消" (cancel), "映像文件位置" (image file location).
const char* const kCaption =
    "\xE5\x8A\xA0\xE8\xBD\xBD\xE6\x98\xA0\xE5\x83\x8F\xE6\x96\x87\xE4\xBB\xB6";
const char* const kReadOnly = "\xE5\x8F\xAA\xE8\xAF\xBB\xE6\xA8\xA1\xE5\xBC\x8F";
const char* const kDetails = "\xE8\xAF\xA6\xE7\xBB\x86\xE4\xBF\xA1\xE6\x81\xAF";
const char* const kOk = "\xE7\xA1\xAE\xE5\xAE\x9A";
const char* const kCancel = "\xE5\x8F\x96\xE6\xB6\x88";
const char* const kLocation =
    "\xE6\x98\xA0\xE5\x83\x8F\xE6\x96\x87\xE4\xBB\xB6\xE4\xBD\x8D\xE7\xBD\xAE";

// The template, the dialog procedure and the tests all find controls by these ids, so each must
// stay distinct within the dialog. The closing buttons use the system's IDOK and IDCANCEL instead.
enum : int {
    kPath = 1030,
    kBrowse = 1010,
    kNumber = 1011,
    kCheck = 1027,
    kGroup = 1019,
    kLabel = 1040,
    kLink = 1041,
    kDrawn = 1042,
    kDisabled = 1043,
    kInfo = 1044,
    kIcon = 1045,
    kNotes = 1046,
};

// The pixel test counts points with blue above 150 and red and green below 100, so a new colour
// here has to stay within those limits.
constexpr COLORREF kLinkColor = RGB(0, 0, 255);

// What RecordingProc writes and the tests read back. Each test gets its own, as a member of the
// fixture.
struct Recorder {
    testing_support::MessageLog commands;  // the dialog's WM_COMMANDs
    int drawItems = 0;
    HBRUSH linkBrush = nullptr;
    bool initDone = false;
};
// A window procedure has no fixture to refer to, so it reaches the current test's recorder through
// this pointer. It must be set while a window using RecordingProc can still receive messages.
Recorder* g_recorder = nullptr;

// Serves modeless and modal dialogs alike. TRUE marks a message as handled, and FALSE leaves it to
// the dialog manager's default handling.
INT_PTR CALLBACK RecordingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        g_recorder->initDone = true;
        // The template gives this static no icon, so it is set before the dialog is first shown. A
        // system icon loaded with a null instance is shared and must not be destroyed.
        SendDlgItemMessageA(dlg, kIcon, STM_SETICON, (WPARAM)LoadIconA(nullptr, IDI_INFORMATION),
                            0);
        // TRUE lets the dialog manager put the focus on the first tab stop, which is kPath in the
        // mount layout.
        return TRUE;
    case WM_COMMAND:
        // Recording comes before EndDialog, so the log also holds the command that closed the
        // dialog, and a test can read it after the modal call returns.
        g_recorder->commands.Record(dlg, msg, wParam, lParam);
        // The low word is the control id and the high word the notification code. The id becomes
        // the modal result, so a command with IDCANCEL makes DialogBoxIndirectParamA return
        // IDCANCEL.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        ++g_recorder->drawItems;
        // The brush belongs to this one drawing and is deleted once the fill is done. A test
        // compares a pixel with exactly this green, so the two values must change together.
        HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
        FillRect(dis->hDC, &dis->rcItem, green);
        DeleteObject(green);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
        // For this message lParam is the static's window and wParam its device context. Other
        // statics fall through to FALSE and keep the default colours.
        if (GetDlgCtrlID((HWND)lParam) == kLink) {
            SetTextColor((HDC)wParam, kLinkColor);
            SetBkMode((HDC)wParam, TRANSPARENT);
            // The returned brush paints the control's background, and the transparent mode above
            // keeps the text from painting its own over it. A system colour brush is owned by the
            // system, so nobody deletes it.
            return (INT_PTR)GetSysColorBrush(COLOR_BTNFACE);
        }
        return FALSE;
    default: return FALSE;
    }
}

// A dialog with every control the program's dialogs use, laid out like the mount dialog.
TemplateBuilder MountLikeTemplate(DWORD extraStyle = 0)
{
    TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | extraStyle,
                      WS_EX_ACCEPTFILES, 0, 0, 313, 122, kCaption);
    // The class numbers are the standard template atoms: 0x80 for a button, 0x81 for an edit, 0x82
    // for a static. Positions and sizes are in dialog units. The order of the calls is also the
    // tab order, so moving an entry changes what TabOrderFollowsTheTemplate must expect; the link
    // and the owner-drawn button carry no WS_TABSTOP and are passed over.
    t.Control(0x80, kDetails, kGroup, BS_GROUPBOX, 7, 7, 299, 86)
        .Control(0x82, kLocation, kLabel, SS_LEFT, 21, 20, 60, 8)
        .Control(0x81, "", kPath, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 21, 30, 210, 14)
        .Control(0x80, "Browse...", kBrowse, BS_PUSHBUTTON | WS_TABSTOP, 241, 30, 50, 14)
        .Control(0x81, "", kNumber, ES_NUMBER | WS_BORDER | WS_TABSTOP, 21, 49, 40, 14)
        .Control(0x80, kReadOnly, kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 22, 71, 78, 10)
        .Control(0x82, "www.example.org", kLink, SS_NOTIFY | SS_LEFT, 110, 71, 80, 10)
        .Control(0x80, "", kDrawn, BS_OWNERDRAW, 200, 66, 20, 20)
        .Control(0x80, "Off", kDisabled, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 230, 66, 30, 14)
        .Control(0x82, "C:\\Images\\A rather long folder name\\disk.img", kInfo, SS_PATHELLIPSIS,
                 70, 49, 160, 8)
        .Control(0x82, "", kIcon, SS_ICON | SS_CENTERIMAGE, 272, 46, 20, 20)
        .Control(0x81, "A read-only note that wraps over two lines of the box.", kNotes,
                 ES_MULTILINE | ES_READONLY | WS_BORDER | WS_TABSTOP, 7, 96, 170, 22)
        .Control(0x80, kOk, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 182, 101, 50, 14)
        .Control(0x80, kCancel, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 241, 101, 50, 14);
    return t;
}

// Holds the modeless dialog and its recorder for one test. Tests that run modal dialogs leave the
// dialog handle null and use only the recorder.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { g_recorder = &recorder; }
    void TearDown() override
    {
        // The handle is null after a purely modal test, and a dialog may already be gone, so both
        // are checked before destroying it.
        if (dialog != nullptr && IsWindow(dialog))
            DestroyWindow(dialog);
        // Messages left in the queue could still reach RecordingProc, so they are drained before
        // the recorder pointer is cleared.
        headless::PumpMessages();
        g_recorder = nullptr;
    }
    // Creates and shows the dialog, then drains the queue, so a test starts with a painted dialog
    // and no leftover messages. The check is an EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    HWND Open(DWORD extraStyle = 0)
    {
        TemplateBuilder t = MountLikeTemplate(extraStyle);
        dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, RecordingProc, 0);
        EXPECT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        // Sends any pending paint to the dialog at once instead of waiting for the queue to run
        // empty.
        UpdateWindow(dialog);
        headless::PumpMessages();
        return dialog;
    }
    // Works in screen coordinates, which is what the simulated mouse is given. Edges at 100 and
    // 150 give 125.
    POINT CentreOf(int id)
    {
        RECT r;
        GetWindowRect(GetDlgItem(dialog, id), &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Goes through the simulated mouse rather than sending BN_CLICKED, so hit testing and the
    // disabled state take part in the result.
    void ClickOn(int id)
    {
        POINT p = CentreOf(id);
        headless::Click(p.x, p.y);
        headless::PumpMessages();
    }
    // Holds at most 255 characters and the terminator; longer text comes back cut off.
    std::string TextOf(int id)
    {
        char text[256];
        GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }
    // Used after keyboard input. IsDialogMessageA gives Tab, Enter, Escape and the arrow keys
    // their dialog meaning and dispatches what it handles, so only the remaining messages are
    // translated and dispatched here. Characters posted by the translation are picked up by the
    // same loop.
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
    }
    Recorder recorder;
    HWND dialog = nullptr;
};

TEST_F(Dialogs, LayoutFollowsDialogUnitsOfTheDialogFont)
{
    Open();
    ASSERT_TRUE(recorder.initDone);
    // The same place and size as kPath in the template: left 21, top 30, width 210, height 14.
    // MapDialogRect turns the rectangle into pixels in place.
    RECT r{21, 30, 21 + 210, 30 + 14};
    ASSERT_TRUE(MapDialogRect(dialog, &r));
    RECT edit;
    GetWindowRect(GetDlgItem(dialog, kPath), &edit);
    POINT topLeft{edit.left, edit.top};
    // GetWindowRect answers in screen coordinates, while the mapped rectangle is relative to the
    // client area.
    ScreenToClient(dialog, &topLeft);
    EXPECT_EQ(topLeft.x, r.left);
    EXPECT_EQ(topLeft.y, r.top);
    EXPECT_EQ(edit.right - edit.left, r.right - r.left);
    RECT client;
    GetClientRect(dialog, &client);
    // The template size describes the client area; the caption and the frame are added outside it.
    RECT whole{0, 0, 313, 122};
    MapDialogRect(dialog, &whole);
    EXPECT_EQ(client.right, whole.right);
    EXPECT_EQ(client.bottom, whole.bottom);
    // The dialog font reaches every control, and an 8-point font gives Windows-like units.
    HFONT font = (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ((HFONT)SendDlgItemMessageA(dialog, IDOK, WM_GETFONT, 0, 0), font);
    // Horizontal units are quarters of the font's base width and vertical units eighths of its
    // base height, so 4 by 8 maps to exactly one base unit. A font with a 6 by 13 base gives right
    // 6 and bottom 13, inside the limits below.
    RECT unit{0, 0, 4, 8};
    MapDialogRect(dialog, &unit);
    EXPECT_GE(unit.right, 5);
    EXPECT_LE(unit.right, 8);
    EXPECT_GE(unit.bottom, 11);
    EXPECT_LE(unit.bottom, 16);
    // Edits in dialogs get the sunken border.
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, kPath), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST_F(Dialogs, ClickSendsBnClicked)
{
    Open();
    ClickOn(kBrowse);
    ASSERT_FALSE(recorder.commands.Empty());
    // Only the last entry is compared, because the focus leaving the edit can log a notification
    // before the click.
    EXPECT_EQ(recorder.commands.Commands().back(), (std::pair<int, int>{kBrowse, BN_CLICKED}));
    recorder.commands.Clear();
    // A press released outside the button is no click.
    POINT p = CentreOf(kBrowse);
    headless::MoveMouse(p.x, p.y);
    headless::MouseButton(VK_LBUTTON, true);
    // The release point lies far outside: at the widest base unit accepted above, 8 pixels, the
    // 50-unit button is 100 pixels wide, so its edge is 50 from the centre.
    headless::MoveMouse(p.x + 300, p.y + 200);
    headless::MouseButton(VK_LBUTTON, false);
    headless::PumpMessages();
    EXPECT_TRUE(recorder.commands.Empty());
    // A disabled button takes no click.
    ClickOn(kDisabled);
    EXPECT_TRUE(recorder.commands.Empty());
}

TEST_F(Dialogs, TypingFillsEditsAndNumberEditRefusesLetters)
{
    Open();
    SetFocus(GetDlgItem(dialog, kPath));
    headless::TypeText("C:\\disk.img");
    Pump();
    EXPECT_EQ(TextOf(kPath), "C:\\disk.img");
    // Backspace removes the final g, Home moves the caret to the front, and X goes in there, which
    // turns C:\disk.img into XC:\disk.im.
    headless::PressKey(VK_BACK);
    headless::PressKey(VK_HOME);
    headless::TypeText("X");
    Pump();
    EXPECT_EQ(TextOf(kPath), "XC:\\disk.im");

    SetFocus(GetDlgItem(dialog, kNumber));
    // The counter keeps running across tests, so only the difference counts. Of "12ab3" the
    // letters a and b are refused with one beep each, and the three digits each cause one
    // EN_CHANGE.
    int beeps = headless::BeepCount();
    headless::TypeText("12ab3");
    Pump();
    EXPECT_EQ(TextOf(kNumber), "123");
    EXPECT_EQ(headless::BeepCount(), beeps + 2);
    std::vector<int> codes = recorder.commands.NotificationCodes(kNumber);
    auto changes = std::count(codes.begin(), codes.end(), EN_CHANGE);
    EXPECT_EQ(changes, 3);
}

TEST_F(Dialogs, SelectionCopyAndPaste)
{
    Open();
    HWND path = GetDlgItem(dialog, kPath);
    SetFocus(path);
    headless::TypeText("abcdef");
    Pump();
    // Shift+Home selects back to the start; Ctrl+C copies, End and Ctrl+V pastes.
    headless::Key(VK_SHIFT, true);
    // Each press with Shift held extends the selection by one character to the left, from the
    // caret at 6 down to 4, so "ef" is selected.
    headless::PressKey(VK_LEFT);
    headless::PressKey(VK_LEFT);
    headless::Key(VK_SHIFT, false);
    // Queued keys have no effect until they are dispatched, so the pump must come before the
    // selection is read.
    Pump();
    DWORD start = 0, end = 0;
    SendMessageA(path, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(start, 4u);
    EXPECT_EQ(end, 6u);
    headless::Key(VK_CONTROL, true);
    headless::PressKey('C');
    headless::Key(VK_CONTROL, false);
    // Home drops the selection and puts the caret at 0, so the paste inserts "ef" before "abcdef"
    // instead of replacing the selected text.
    headless::PressKey(VK_HOME);
    headless::Key(VK_CONTROL, true);
    headless::PressKey('V');
    headless::Key(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(TextOf(kPath), "efabcdef");
}

TEST_F(Dialogs, TabOrderFollowsTheTemplate)
{
    Open();
    // The first tab stop has the focus after WM_INITDIALOG returned TRUE.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kPath));
    // Each entry is the control expected after one more Tab. The last step shows the wrap from the
    // cancel button back to the first tab stop.
    const int order[] = {kBrowse, kNumber,  kCheck, kNotes,
                         IDOK,    IDCANCEL, kPath};  // kDisabled is skipped
    for (int id : order) {
        headless::PressKey(VK_TAB);
        Pump();
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, id)) << id;
    }
    headless::Key(VK_SHIFT, true);
    // The focus is on kPath again, so one step backwards wraps to the last tab stop.
    headless::PressKey(VK_TAB);
    headless::Key(VK_SHIFT, false);
    Pump();
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDCANCEL));
    // Tabbing into an edit selects its text.
    SetDlgItemTextA(dialog, kPath, "abc");
    headless::PressKey(VK_TAB);
    Pump();
    // The start values match neither expected result, so a message that fills in nothing cannot
    // pass.
    DWORD start = 9, end = 9;
    SendDlgItemMessageA(dialog, kPath, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);
}

TEST_F(Dialogs, FocusedPushButtonBecomesTheDefaultLook)
{
    Open();
    HWND browse = GetDlgItem(dialog, kBrowse);
    HWND ok = GetDlgItem(dialog, IDOK);
    EXPECT_TRUE(SendMessageA(ok, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
    // One Tab from kPath reaches kBrowse. The default state moves along with the focus, and the OK
    // button has to give it up.
    headless::PressKey(VK_TAB);
    Pump();
    ASSERT_EQ(GetFocus(), browse);
    EXPECT_TRUE(SendMessageA(browse, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
    EXPECT_TRUE(SendMessageA(ok, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON);
    // Enter on a focused button presses that button.
    headless::PressKey(VK_RETURN);
    Pump();
    ASSERT_FALSE(recorder.commands.Empty());
    EXPECT_EQ(recorder.commands.Commands().back().first, kBrowse);
}

TEST_F(Dialogs, CheckBoxToggles)
{
    Open();
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), (UINT)BST_UNCHECKED);
    ClickOn(kCheck);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), (UINT)BST_CHECKED);
    SetFocus(GetDlgItem(dialog, kCheck));
    // BS_AUTOCHECKBOX makes the control flip its own state; RecordingProc only logs the command.
    // The click, the space bar and CheckDlgButton are three separate ways to reach that state.
    headless::PressKey(VK_SPACE);
    Pump();
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), (UINT)BST_UNCHECKED);
    CheckDlgButton(dialog, kCheck, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), (UINT)BST_CHECKED);
}

TEST_F(Dialogs, NotifyStaticReportsClicksAndPlainStaticIsTransparent)
{
    Open();
    ClickOn(kLink);
    ASSERT_FALSE(recorder.commands.Empty());
    EXPECT_EQ(recorder.commands.Commands().back(), (std::pair<int, int>{kLink, STN_CLICKED}));
    // A static without SS_NOTIFY lets the click through to the dialog behind it.
    recorder.commands.Clear();
    ClickOn(kLabel);
    EXPECT_TRUE(recorder.commands.Empty());
}

TEST_F(Dialogs, ReflectedColourAndOwnerDrawReachThePixels)
{
    Open();
    // A lower bound only, since the number of repaints is not fixed.
    EXPECT_GE(recorder.drawItems, 1);
    HWND link = GetDlgItem(dialog, kLink);
    HDC hdc = GetDC(link);
    RECT r;
    GetClientRect(link, &r);
    int blue = 0;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x) {
            COLORREF c = GetPixel(hdc, x, y);
            // A range rather than an exact match, so that blended glyph edges count too: RGB(60,
            // 60, 230) counts, while a light grey such as RGB(192, 192, 192) fails on red and
            // green.
            if (GetBValue(c) > 150 && GetRValue(c) < 100 && GetGValue(c) < 100)
                ++blue;
        }
    ReleaseDC(link, hdc);
    EXPECT_GT(blue, 10);
    HWND drawn = GetDlgItem(dialog, kDrawn);
    hdc = GetDC(drawn);
    EXPECT_EQ(GetPixel(hdc, 5, 5), RGB(0, 160, 0));
    ReleaseDC(drawn, hdc);
}

TEST_F(Dialogs, IconStaticAndReadOnlyNotes)
{
    Open();
    HWND icon = GetDlgItem(dialog, kIcon);
    EXPECT_NE((HICON)SendMessageA(icon, STM_GETICON, 0, 0), nullptr);
    HDC hdc = GetDC(icon);
    RECT r;
    GetClientRect(icon, &r);
    // SS_CENTERIMAGE centres the 32-pixel icon: its blue disc covers the middle.
    COLORREF middle = GetPixel(hdc, r.right / 2 - 6, r.bottom / 2 - 6);
    EXPECT_GT(GetBValue(middle), 150);
    EXPECT_LT(GetRValue(middle), 100);
    ReleaseDC(icon, hdc);

    SetFocus(GetDlgItem(dialog, kNotes));
    // The letter and the backspace are both refused, with one beep each, and the text stays as it
    // was.
    int beeps = headless::BeepCount();
    headless::TypeText("x");
    headless::PressKey(VK_BACK);
    Pump();
    EXPECT_EQ(TextOf(kNotes), "A read-only note that wraps over two lines of the box.");
    EXPECT_EQ(headless::BeepCount(), beeps + 2);
}

TEST_F(Dialogs, SnapshotShowsTheChineseCaptions)
{
    Open();
    // QUILLON_SNAPSHOT_DIR keeps the picture for a person to look at.
    testing_support::TempDir dir;
    // With the variable unset, the picture goes into the test's temporary directory.
    const char* keep = getenv("QUILLON_SNAPSHOT_DIR");
    std::string png = (keep != nullptr ? std::string(keep) : dir.Path()) + "/quillon-dialog.png";
    ASSERT_TRUE(headless::Snapshot(dialog, png.c_str()));
    std::vector<uint8_t> data = testing_support::ReadWholeFile(png);
    // The picture is not decoded; the size only rules out an empty or stunted file.
    ASSERT_GT(data.size(), 1000u);
    // The caption bar holds caption-text pixels where the title is drawn.
    HDC hdc = GetWindowDC(dialog);
    int white = 0;
    // The scan covers 90 by 16 pixels, 1440 in all, of which more than 20 must be pure white.
    for (int y = 4; y < 20; ++y)
        for (int x = 10; x < 100; ++x)
            if (GetPixel(hdc, x, y) == RGB(255, 255, 255))
                ++white;
    ReleaseDC(dialog, hdc);
    EXPECT_GT(white, 20);
}

TEST_F(Dialogs, ModalEnterPressesTheDefaultButtonAndEscapeCancels)
{
    struct Case {
        UINT key;
        INT_PTR expected;
    };
    for (Case c : {Case{VK_RETURN, IDOK}, Case{VK_ESCAPE, IDCANCEL}}) {
        // Without this, commands from the Enter pass would still be in the log when the Escape
        // pass searches it.
        recorder.commands.Clear();
        TemplateBuilder t = MountLikeTemplate();
        // The keys wait in the queue until the modal loop reads them.
        headless::PressKey(c.key);
        // The call runs its own message loop and returns what RecordingProc passed to EndDialog.
        // Enter yields IDOK because the focus is in the edit, so the key goes to the default
        // button.
        INT_PTR result = DialogBoxIndirectParamA(nullptr, t.Get(), nullptr, RecordingProc, 0);
        EXPECT_EQ(result, c.expected);
        auto pressed = std::pair<int, int>{(int)c.expected, BN_CLICKED};
        std::vector<std::pair<int, int>> commands = recorder.commands.Commands();
        // The command is searched for anywhere in the log, since edit notifications may be
        // recorded around it.
        EXPECT_NE(std::find(commands.begin(), commands.end(), pressed), commands.end());
    }
}

TEST_F(Dialogs, ModalDialogDisablesItsOwner)
{
    HWND owner = CreateWindowExA(0, "Static", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                 nullptr, nullptr, nullptr);
    // Written by the watcher thread and read by the test thread, hence atomic.
    std::atomic<bool> ownerDisabled{false};
    // The modal call below blocks this thread, so another one has to look at the owner and close
    // the dialog. It polls up to 500 times, 10 milliseconds apart, or about five seconds.
    std::thread watcher([&] {
        for (int i = 0; i < 500; ++i) {
            HWND box = FindWindowA("#32770", kCaption);
            if (box != nullptr && IsWindowVisible(box)) {
                // Sampled before the cancel is posted, because the owner is enabled again when the
                // dialog ends.
                ownerDisabled = !IsWindowEnabled(owner);
                PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    TemplateBuilder t = MountLikeTemplate();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t.Get(), owner, RecordingProc, 0), IDCANCEL);
    // The lambda refers to locals of this test, so the thread must finish before they are read or
    // the owner is destroyed.
    watcher.join();
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

// After a modal dialog ends, its owner is the active window again with the keyboard in
// one of its controls, also when the owner lost its focus by being disabled for the run:
// the ended dialog's hidden controls never take the activation back.
TEST_F(Dialogs, OwnerGetsTheActivationAndTheFocusBackAfterAModalDialog)
{
    TemplateBuilder ownerTemplate = MountLikeTemplate();
    HWND owner =
        CreateDialogIndirectParamA(nullptr, ownerTemplate.Get(), nullptr, RecordingProc, 0);
    ASSERT_NE(owner, nullptr);
    ShowWindow(owner, SW_SHOW);
    SetActiveWindow(owner);
    // The test proves something only if the keyboard was in one of the owner's controls
    // beforehand.
    ASSERT_TRUE(IsChild(owner, GetFocus()));
    std::thread closer([owner] {
        for (int i = 0; i < 500; ++i) {
            HWND box = nullptr;
            // The owner has the same class and caption as the modal dialog, so a plain FindWindowA
            // could return the owner. This walks all matches and takes the visible one owned by
            // the owner; a null at the end means another try after the sleep.
            while ((box = FindWindowExA(nullptr, box, "#32770", kCaption)) != nullptr)
                if (IsWindowVisible(box) && GetWindow(box, GW_OWNER) == owner)
                    break;
            if (box != nullptr) {
                PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    TemplateBuilder t = MountLikeTemplate();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t.Get(), owner, RecordingProc, 0), IDCANCEL);
    closer.join();
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_TRUE(IsChild(owner, GetFocus())) << "the keyboard reaches nothing of the owner";
    // This window was never stored in the fixture's dialog member, so TearDown would not destroy
    // it.
    DestroyWindow(owner);
}

// Clicks a message box button from another thread, as a user would.
void ClickMessageBoxButton(const char* caption, int id)
{
    for (int i = 0; i < 500; ++i) {
        HWND box = FindWindowA("#32770", caption);
        HWND button = box != nullptr ? GetDlgItem(box, id) : nullptr;
        // The box and its button can exist before they are shown, and a click at their position
        // would then miss, so visibility is awaited too.
        if (button != nullptr && IsWindowVisible(box)) {
            RECT r;
            GetWindowRect(button, &r);
            headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(Dialogs, AutoRadioButtonsCheckOneOfTheirGroup)
{
    TemplateBuilder t(WS_POPUP | WS_CAPTION, 0, 0, 0, 160, 60, "radio");
    // WS_GROUP opens a group that runs to the next control with that style: 11 to 13 form one, 14
    // stands alone, and the OK button ends it.
    t.Control(0x80, "KB", 11, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 5, 5, 40, 10)
        .Control(0x80, "MB", 12, BS_AUTORADIOBUTTON, 5, 18, 40, 10)
        .Control(0x80, "GB", 13, BS_AUTORADIOBUTTON, 5, 31, 40, 10)
        .Control(0x80, "Other", 14, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 60, 5, 40, 10)
        .Control(0x80, kOk, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 100, 40, 50, 14);
    // Stored in the fixture's member so that ClickOn, Pump and TearDown work on this dialog.
    dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, RecordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    // Checked in advance so that the clicks in the first group can show they leave the second
    // group alone.
    CheckDlgButton(dialog, 14, BST_CHECKED);
    ClickOn(12);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 12), (UINT)BST_CHECKED);
    ClickOn(11);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 11), (UINT)BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 12), (UINT)BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 14), (UINT)BST_CHECKED);  // another group
    // Arrow keys move within the group and check the button they reach.
    SetFocus(GetDlgItem(dialog, 11));
    headless::PressKey(VK_DOWN);
    Pump();
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 12));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 12), (UINT)BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 11), (UINT)BST_UNCHECKED);
    // The first press goes from 12 to 11, the second from 11 past the start of the group to 13.
    headless::PressKey(VK_UP);
    headless::PressKey(VK_UP);
    Pump();
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 13));  // wraps inside the group
}

TEST(MessageBoxes, ReturnThePressedButton)
{
    struct Case {
        UINT type;
        int press;
    };
    // Buttons other than the default are pressed as well, so a box that always returned its
    // default would fail.
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION, IDNO},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, IDCANCEL},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_ABORTRETRYIGNORE, IDRETRY},
    };
    for (const Case& c : cases) {
        // Started before MessageBoxA, which blocks until a button is pressed.
        std::thread user(ClickMessageBoxButton, "Quillon", c.press);
        int result = MessageBoxA(nullptr,
                                 "IFU image files can currently only be mounted in read-only "
                                 "mode.\nDo you want to continue?",
                                 "Quillon", c.type);
        // All boxes share one caption, so the clicking thread must be finished before the next box
        // opens, or it could press a button there.
        user.join();
        EXPECT_EQ(result, c.press) << c.type;
    }
}

TEST(MessageBoxes, EscapeAnswersCancelOrOkButNotYesNo)
{
    // Queued before the box exists; the box's own message loop reads it.
    headless::PressKey(VK_ESCAPE);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "Quillon", MB_OKCANCEL), IDCANCEL);
    headless::PressKey(VK_ESCAPE);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "Quillon", MB_OK), IDOK);
    // With Yes and No only, Escape does nothing; Enter takes the default (second) button.
    headless::PressKey(VK_ESCAPE);
    headless::PressKey(VK_RETURN);
    // Both keys are waiting, and the box must still be open after the Escape for the Enter to
    // answer it. MB_DEFBUTTON2 makes No the default, so Enter yields IDNO and not IDYES.
    EXPECT_EQ(MessageBoxA(nullptr, "text", "Quillon", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

}  // namespace
