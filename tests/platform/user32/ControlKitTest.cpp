// The control kit on the headless display: notifications reach the parent as WM_COMMAND
// and as WM_NOTIFY with the NMHDR the parent reads and the result it answers (also through
// a dialog's DWLP_MSGRESULT), a control's record is freed exactly once when its window
// goes, and every standard control paints the same pixels for WM_PRINTCLIENT as for
// WM_PAINT.
#include "platform/user32/ControlKit.h"
#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "TemplateBuilder.h"

#include <string>
#include <vector>

namespace {

using platform::AttachState;
using platform::FreeState;
using platform::StateOf;

constexpr int kControlId = 42;

// What the parent window saw of its child's notifications.
struct ParentLog {
    std::vector<UINT> messages;
    WPARAM wParam = 0;
    NMHDR header{};
    int extra = 0;       // the field after the header, for a notification structure
    LRESULT answer = 0;  // what the parent answers WM_NOTIFY
    HWND commandFrom = nullptr;
};
ParentLog* g_parent = nullptr;

struct ExtendedNotify {
    NMHDR hdr;
    int extra;
};

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (g_parent != nullptr && (msg == WM_NOTIFY || msg == WM_COMMAND)) {
        g_parent->messages.push_back(msg);
        g_parent->wParam = wParam;
        if (msg == WM_NOTIFY) {
            g_parent->header = *reinterpret_cast<NMHDR*>(lParam);
            if (g_parent->header.code == 0x700)
                g_parent->extra = reinterpret_cast<ExtendedNotify*>(lParam)->extra;
            return g_parent->answer;
        }
        g_parent->commandFrom = reinterpret_cast<HWND>(lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void RegisterClassOnce(const char* name, WNDPROC proc)
{
    WNDCLASSA wc{};
    if (GetClassInfoA(nullptr, name, &wc))
        return;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    ASSERT_NE(RegisterClassA(&wc), 0);
}

HWND MakeParent()
{
    RegisterClassOnce("QuillonKitParent", ParentProc);
    HWND parent = CreateWindowExA(0, "QuillonKitParent", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  40, 40, 400, 300, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(parent, nullptr);
    headless::PumpMessages();
    return parent;
}

HWND MakeChild(HWND parent, const char* className, const char* text, DWORD style, int width = 120,
               int height = 24)
{
    HWND child = CreateWindowExA(
        0, className, text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kControlId)), nullptr, nullptr);
    EXPECT_NE(child, nullptr);
    return child;
}

class Notifications : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_parent = &log;
        parent = MakeParent();
        child = MakeChild(parent, "Static", "", SS_LEFT);
    }
    void TearDown() override
    {
        g_parent = nullptr;
        DestroyWindow(parent);
        headless::PumpMessages();
    }
    ParentLog log;
    HWND parent = nullptr;
    HWND child = nullptr;
};

TEST_F(Notifications, NotifyCarriesTheHeaderAndAnswersWhatTheParentReturns)
{
    struct Case {
        UINT code;
        LRESULT answer;
    };
    const Case cases[] = {
        {0xFFFFFFF4u /* a negative code, as the common controls use */, 1}, {5, 0}, {1234, -7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        log = ParentLog{};
        log.answer = c.answer;
        EXPECT_EQ(platform::NotifyParent(child, c.code), c.answer);
        ASSERT_EQ(log.messages, std::vector<UINT>{WM_NOTIFY});
        EXPECT_EQ(log.wParam, static_cast<WPARAM>(kControlId));
        EXPECT_EQ(log.header.hwndFrom, child);
        EXPECT_EQ(log.header.idFrom, static_cast<UINT_PTR>(kControlId));
        EXPECT_EQ(log.header.code, c.code);
    }
}

TEST_F(Notifications, NotifyFillsTheHeaderOfALargerStructureAndLeavesTheRest)
{
    ExtendedNotify notify{};
    notify.extra = 99;
    platform::NotifyParent(child, 0x700, &notify.hdr);
    EXPECT_EQ(log.header.hwndFrom, child);
    EXPECT_EQ(log.header.code, 0x700u);
    EXPECT_EQ(log.extra, 99);
}

TEST_F(Notifications, CommandCarriesIdentifierCodeAndHandle)
{
    platform::NotifyCommand(child, STN_DBLCLK);
    ASSERT_EQ(log.messages, std::vector<UINT>{WM_COMMAND});
    EXPECT_EQ(log.wParam, MAKEWPARAM(kControlId, STN_DBLCLK));
    EXPECT_EQ(log.commandFrom, child);
}

TEST_F(Notifications, AWindowWithoutParentNotifiesNobody)
{
    HWND alone = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(platform::NotifyParent(alone, 5), 0);
    platform::NotifyCommand(alone, STN_CLICKED);
    EXPECT_TRUE(log.messages.empty());
    DestroyWindow(alone);
}

// A dialog procedure answers WM_NOTIFY through DWLP_MSGRESULT, as the common controls'
// parents do.
INT_PTR CALLBACK AnsweringDialogProc(HWND dialog, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == 0x701) {
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 77);
        return TRUE;
    }
    return FALSE;
}

TEST(DialogNotifications, DialogAnswersThroughItsMessageResult)
{
    TemplateBuilder t(WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 60, "Notify");
    t.Control(0x82, "label", kControlId, SS_LEFT, 5, 5, 50, 8);
    HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, AnsweringDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND label = GetDlgItem(dialog, kControlId);
    EXPECT_EQ(platform::NotifyParent(label, 0x701), 77);
    EXPECT_EQ(platform::NotifyParent(label, 0x702), 0);  // not handled: the default answer
    DestroyWindow(dialog);
    headless::PumpMessages();
}

// A record that counts how often it is freed.
int g_freed = 0;
struct ProbeState : platform::WindowState {
    ~ProbeState() override { ++g_freed; }
    int value = 0;
};
struct OtherState : platform::WindowState {};

bool g_freeAtNcDestroy = true;
bool g_foundAtNcDestroy = false;

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NCCREATE:
        AttachState<ProbeState>(hwnd)->value = 5;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
        g_foundAtNcDestroy = StateOf<ProbeState>(hwnd) != nullptr;
        if (g_freeAtNcDestroy) {
            FreeState(hwnd);
            EXPECT_EQ(StateOf<ProbeState>(hwnd), nullptr);
        }
        return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

TEST(ControlState, FreedExactlyOnceWhenTheWindowGoes)
{
    RegisterClassOnce("QuillonKitProbe", ProbeProc);
    struct Case {
        bool freeAtNcDestroy;  // false: the record goes with the window's record
        bool asChild;          // destroyed with its parent
    };
    const Case cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.freeAtNcDestroy) + "/" + std::to_string(c.asChild));
        g_freed = 0;
        g_freeAtNcDestroy = c.freeAtNcDestroy;
        g_foundAtNcDestroy = false;
        HWND parent = c.asChild ? MakeParent() : nullptr;
        HWND probe = CreateWindowExA(0, "QuillonKitProbe", "", c.asChild ? WS_CHILD : WS_POPUP, 0,
                                     0, 20, 20, parent, nullptr, nullptr, nullptr);
        ASSERT_NE(probe, nullptr);
        ASSERT_NE(StateOf<ProbeState>(probe), nullptr);
        EXPECT_EQ(StateOf<ProbeState>(probe)->value, 5);
        EXPECT_EQ(StateOf<OtherState>(probe), nullptr);  // a record of another type is not this one
        EXPECT_TRUE(DestroyWindow(c.asChild ? parent : probe));
        EXPECT_TRUE(g_foundAtNcDestroy) << "the record is there until WM_NCDESTROY";
        EXPECT_EQ(g_freed, 1);
        EXPECT_EQ(StateOf<ProbeState>(probe), nullptr);
    }
    headless::PumpMessages();
}

TEST(ControlState, StandardControlsKeepARecordOfTheirOwnType)
{
    HWND parent = MakeParent();
    HWND button = MakeChild(parent, "Button", "OK", BS_PUSHBUTTON);
    EXPECT_EQ(StateOf<ProbeState>(button), nullptr);
    EXPECT_NE(StateOf<platform::ControlState>(button), nullptr);
    EXPECT_EQ(StateOf<platform::ControlState>(parent), nullptr);  // a window of no control class
    DestroyWindow(parent);
    headless::PumpMessages();
}

// The pixels of a window's client area as read through its own device context.
std::vector<COLORREF> ReadPixels(HDC hdc, SIZE size)
{
    std::vector<COLORREF> pixels;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            pixels.push_back(GetPixel(hdc, x, y));
    return pixels;
}

constexpr COLORREF kUnpainted = RGB(255, 0, 255);

// Paints the control for WM_PAINT over a known colour and answers what it drew.
std::vector<COLORREF> PaintedByWmPaint(HWND control, SIZE size)
{
    HDC hdc = GetDC(control);
    RECT all{0, 0, size.cx, size.cy};
    HBRUSH unpainted = CreateSolidBrush(kUnpainted);
    FillRect(hdc, &all, unpainted);
    ReleaseDC(control, hdc);
    InvalidateRect(control, nullptr, FALSE);
    UpdateWindow(control);
    hdc = GetDC(control);
    std::vector<COLORREF> pixels = ReadPixels(hdc, size);
    ReleaseDC(control, hdc);
    DeleteObject(unpainted);
    return pixels;
}

// The same for WM_PRINTCLIENT into a memory device context.
std::vector<COLORREF> PaintedByPrintClient(HWND control, SIZE size)
{
    HDC screen = GetDC(control);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size.cx, size.cy);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all{0, 0, size.cx, size.cy};
    HBRUSH unpainted = CreateSolidBrush(kUnpainted);
    FillRect(memory, &all, unpainted);
    SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    std::vector<COLORREF> pixels = ReadPixels(memory, size);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteObject(unpainted);
    DeleteDC(memory);
    ReleaseDC(control, screen);
    return pixels;
}

struct PaintCase {
    const char* className;
    const char* text;
    DWORD style;
    UINT setup;  // a message sent before painting (0: none)
    WPARAM setupWParam;
};

TEST(ControlPainting, PrintClientPaintsWhatPaintDraws)
{
    const PaintCase cases[] = {
        {"Button", "Push", BS_PUSHBUTTON, 0, 0},
        {"Button", "Default", BS_DEFPUSHBUTTON, 0, 0},
        {"Button", "Checked", BS_AUTOCHECKBOX, BM_SETCHECK, BST_CHECKED},
        {"Button", "Radio", BS_AUTORADIOBUTTON, BM_SETCHECK, BST_CHECKED},
        {"Button", "Group", BS_GROUPBOX, 0, 0},
        {"Static", "Some words of text", SS_LEFT, 0, 0},
        {"Static", "", SS_ETCHEDFRAME, 0, 0},
        {"Edit", "typed text", ES_AUTOHSCROLL | WS_BORDER, 0, 0},
        {"Edit", "read only", ES_READONLY, 0, 0},
        {"ComboBox", "", CBS_DROPDOWNLIST, CB_SETCURSEL, 0},
        {"ComboBox", "", CBS_DROPDOWN, 0, 0},
    };
    HWND parent = MakeParent();
    HFONT font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " \"" + c.text + "\"");
        HWND control = MakeChild(parent, c.className, c.text, c.style, 150, 120);
        ASSERT_NE(control, nullptr);
        if (std::string(c.className) == "ComboBox")
            SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("First item"));
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (c.setup != 0)
            SendMessageA(control, c.setup, c.setupWParam, 0);
        headless::PumpMessages();
        RECT client;
        GetClientRect(control, &client);
        SIZE size{client.right, client.bottom};
        std::vector<COLORREF> painted = PaintedByWmPaint(control, size);
        std::vector<COLORREF> printed = PaintedByPrintClient(control, size);
        size_t drawn = 0, differing = 0;
        for (size_t i = 0; i < painted.size(); ++i) {
            drawn += painted[i] != kUnpainted;
            differing += painted[i] != printed[i];
        }
        EXPECT_GT(drawn, 0u) << "WM_PAINT drew nothing";
        EXPECT_EQ(differing, 0u) << "of " << painted.size() << " pixels";
        DestroyWindow(control);
    }
    DestroyWindow(parent);
    headless::PumpMessages();
}

}  // namespace
