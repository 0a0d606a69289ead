// The X11 display on a real X server: each test process starts its own Xvfb on a free
// display number and picks the display as a program does at start (DISPLAY set). The
// part-one test dialog gets the headless layout in an undecorated X window; XTest drives
// a click, typing (UTF-8 included) and a caption drag; capture, cursors, activation
// without a window manager, minimise and layered opacity reach the X side; a file list
// dropped by an XDND source arrives as WM_DROPFILES. A path typed into an editable combo
// box that comes first in its dialog lands in its edit part. Tooltips and the other
// captionless pop-up tool windows are override-redirect windows, which no window manager
// places. The X windows follow the window state (parked under an invisible owner,
// WS_VISIBLE set by a style change, SetForegroundWindow) and carry what desktops read: the
// title (found by xdotool), the program, the type, the owner, the taskbar entry and the
// icons.
#include "PathDialog.h"
#include "TemplateBuilder.h"
#include "platform/user32/Display.h"
#include "platform/user32/HeadlessDisplay.h"
#include "platform/user32/X11Display.h"
#include "platform/user32/X11DropTarget.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "platform/comctl32/TooltipAndProgress.h"

#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/Prefix.h"

#include <gtest/gtest.h>

#include "tests/support/MessageLog.h"
#include "tests/support/TestSupport.h"

#include <cairo.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Xlib last: its macros (None, Bool, Status...) would break the headers above.
#define Window XWindow
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#undef Window

#include "tests/support/XServer.h"

using namespace testing_support;

namespace {

// ---- The X server of this test process ----

testing_support::ProgramXServer* const g_server = &testing_support::ProgramXServer::Get();

// The cast is unchecked, so it is valid only while the current display really is the X11 one. The
// fixture's SetUp asserts the name "x11" before a test body runs; a test outside the fixture has
// to make that check itself.
platform::X11Display& Display11()
{
    return static_cast<platform::X11Display&>(CurrentDisplay());
}

// ---- The part-one test dialog ----

const char* const kCaption =
    "\xE5\x8A\xA0\xE8\xBD\xBD\xE6\x98\xA0\xE5\x83\x8F\xE6\x96\x87\xE4\xBB\xB6";

// The ids must stay distinct, because the tests reach each control through GetDlgItem and sort the
// recorded WM_COMMANDs by id.
enum : int {
    kPath = 1030,
    kBrowse = 1010,
    kNumber = 1011,
    kCheck = 1027,
    kGroup = 1019,
    kLabel = 1040,
    kLink = 1041
};

// One control of the dialog template. The position and size are in dialog units relative to the
// client area, not in pixels, so a comparison with a real window needs MapDialogRect first. The
// class ordinal has to agree with the style: the table pairs 0x80 with BS_ styles, 0x81 with ES_
// styles and 0x82 with SS_ styles.
struct ControlRow {
    WORD classOrdinal;
    const char* text;
    int id;
    DWORD style;
    short x, y, cx, cy;
};

// OpenDialog adds the rows to the template in this order, and the layout test walks the same table
// to compute what it expects. The order is also the tab order: kPath is the first row with
// WS_TABSTOP, so it is the control the dialog manager focuses at start.
const ControlRow kControls[] = {
    {0x80, "Details", kGroup, BS_GROUPBOX, 7, 7, 299, 86},
    {0x82, "Image file location", kLabel, SS_LEFT, 21, 20, 60, 8},
    {0x81, "", kPath, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 21, 30, 210, 14},
    {0x80, "Browse...", kBrowse, BS_PUSHBUTTON | WS_TABSTOP, 241, 30, 50, 14},
    {0x81, "", kNumber, ES_NUMBER | WS_BORDER | WS_TABSTOP, 21, 49, 40, 14},
    {0x80, "Read-only", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 22, 71, 78, 10},
    {0x82, "www.example.org", kLink, SS_NOTIFY | SS_LEFT, 110, 71, 80, 10},
    {0x80, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 182, 101, 50, 14},
    {0x80, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 241, 101, 50, 14},
};

// What RecordingProc saw. The fixture holds it as a member, so each test starts with empty lists
// and a zero dropCount. It is written while the test thread dispatches messages and read by the
// same thread afterwards, so it needs no lock.
struct Recorder {
    testing_support::MessageLog commands;  // the dialog's WM_COMMANDs
    std::vector<std::string> droppedFiles;
    POINT dropPoint{};
    UINT dropCount = 0;
    // The first dropped name as a five-byte buffer receives it.
    std::string truncated;
};
// A dialog procedure has no access to the fixture, so it finds the recorder here. SetUp sets the
// pointer and TearDown clears it after the windows are gone; a WM_COMMAND or WM_DROPFILES arriving
// outside that span would dereference null.
Recorder* g_recorder = nullptr;

// The procedure of every dialog the fixture's tests create. Returning TRUE for WM_INITDIALOG lets
// the dialog manager focus the first tab stop, which the typing tests build on.
INT_PTR CALLBACK RecordingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        g_recorder->commands.Record(dlg, msg, wParam, lParam);
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    case WM_DROPFILES: {
        HDROP drop = (HDROP)wParam;
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        g_recorder->dropCount = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < g_recorder->dropCount; ++i) {
            char name[MAX_PATH];
            UINT length = DragQueryFileA(drop, i, name, sizeof name);
            // With a null buffer the call returns the length the name needs, without the
            // terminator. It must match the number of characters just copied.
            EXPECT_EQ(length, DragQueryFileA(drop, i, nullptr, 0));
            g_recorder->droppedFiles.push_back(name);
        }
        // Five bytes hold four characters and the terminator, so a name such as "X:\abc" must come
        // back as "X:\a". The drop test compares this with the first four characters of the full
        // path.
        char small[5];
        DragQueryFileA(drop, 0, small, sizeof small);
        g_recorder->truncated = small;
        // The point has to be read before DragFinish, which releases the drop handle. It is in
        // client coordinates of the window that got the message.
        DragQueryPoint(drop, &g_recorder->dropPoint);
        DragFinish(drop);
        return TRUE;
    }
    default: return FALSE;
    }
}

// ---- Driving the server as a user would ----

class XUser : public testing_support::XUser {
public:
    // One notch of the wheel: button 4 turns it away from the user, 5 towards.
    void Wheel(unsigned button)
    {
        // X has no wheel event in its core protocol: a notch is a press and release of a numbered
        // button. The XSync makes sure that the server has handled both before the caller goes on
        // to wait for messages.
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
        XSync(display_, False);
    }
    // Types UTF-8 text. Characters without a key get spare key codes first, and the
    // clients get a moment to learn the new keyboard map, as xdotool does.
    void Type(const std::string& text)
    {
        // Works in two passes: first every character without a key is given one, then the whole
        // text is typed. Changing the map between key strokes would need a pause for each new
        // character, and a client could still read a key with the old map.
        std::vector<unsigned> points = CodePoints(text);
        bool remapped = false;
        for (unsigned cp : points)
            if (cp >= 0x80 && XKeysymToKeycode(display_, 0x01000000 + cp) == 0) {
                // Characters beyond ASCII use the Unicode keysym range, 0x01000000 plus the code
                // point: U+6620 becomes 0x01006620. TypeCodePoint must form the keysym the same
                // way, or it would not find the key mapped here.
                KeySym sym = 0x01000000 + cp;
                // The new keysym goes to the server before the next character looks for a spare
                // code. SpareKeyCode reads the map back from the server, where this code is no
                // longer empty, so two new characters do not share a key.
                XChangeKeyboardMapping(display_, SpareKeyCode(), 1, &sym, 1);
                XSync(display_, False);
                remapped = true;
            }
        if (remapped)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (unsigned cp : points)
            TypeCodePoint(cp);
    }

private:
    static std::vector<unsigned> CodePoints(const std::string& text)
    {
        std::vector<unsigned> points;
        // Decodes UTF-8 one sequence at a time and expects valid input: the length comes from the
        // lead byte alone, and continuation bytes are not checked. A sequence cut off by the end
        // of the text stops at the last byte there is.
        for (size_t i = 0; i < text.size();) {
            unsigned char c = (unsigned char)text[i];
            unsigned cp = c;
            int length = c < 0x80 ? 1 : (c < 0xE0 ? 2 : (c < 0xF0 ? 3 : 4));
            if (length > 1) {
                // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two,
                // three or four bytes. For E6 98 A0 the value starts as 0x6, becomes 0x198 with
                // the second byte and 0x6620 with the third.
                cp = c & (0x3F >> (length - 1));
                for (int k = 1; k < length && i + k < text.size(); ++k)
                    cp = (cp << 6) | ((unsigned char)text[i + k] & 0x3F);
            }
            i += length;
            points.push_back(cp);
        }
        return points;
    }
    void TypeCodePoint(unsigned cp)
    {
        // Printable ASCII characters are their own keysyms; the others use the Unicode range that
        // Type mapped.
        KeySym sym = cp < 0x80 ? (KeySym)cp : (KeySym)(0x01000000 + cp);
        KeyCode code = XKeysymToKeycode(display_, sym);
        bool shift = false;
        if (code != 0) {
            int per = 0;
            KeySym* syms = XGetKeyboardMapping(display_, code, 1, &per);
            // A key lists its unshifted symbol first and its shifted one second. For "D" the key
            // holds "d" and then "D", so Shift is needed. A character placed on a spare key stands
            // first and is typed without it.
            shift = per > 1 && syms[0] != sym && syms[1] == sym;
            XFree(syms);
        }
        // Shift is pressed and released around this one key, so it never carries over to the next
        // character.
        KeyCode shiftCode = XKeysymToKeycode(display_, XK_Shift_L);
        if (shift)
            XTestFakeKeyEvent(display_, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(display_, shiftCode, False, CurrentTime);
        XSync(display_, False);
    }
    KeyCode SpareKeyCode()
    {
        int low, high, per;
        XDisplayKeycodes(display_, &low, &high);
        // The table is flat: each key code has a run of per symbols, and the run of a code starts
        // at (code - low) * per.
        KeySym* map = XGetKeyboardMapping(display_, (KeyCode)low, high - low + 1, &per);
        KeyCode spare = 0;
        // Searches from the highest key code down and stops at the first one whose symbols are all
        // NoSymbol, so no key that already types something is overwritten. The result is 0 when
        // there is none.
        for (int code = high; code >= low && spare == 0; --code) {
            bool empty = true;
            for (int k = 0; k < per; ++k)
                empty = empty && map[(code - low) * per + k] == NoSymbol;
            if (empty)
                spare = (KeyCode)code;
        }
        XFree(map);
        return spare;
    }
};

// The position of an X window on the screen and its size.
RECT XRectOf(::Display* display, XWindow xwin)
{
    XWindow root, child;
    int x, y;
    unsigned width, height, border, depth;
    // A failed query gives an empty rectangle, which makes a comparison inside WaitUntil false and
    // lets it try again.
    if (!XGetGeometry(display, xwin, &root, &x, &y, &width, &height, &border, &depth))
        return RECT{};
    // XGetGeometry counts x and y from the parent window, so they are replaced by the place of the
    // window's own origin on the root. That keeps the result in screen coordinates whatever the
    // parent is.
    XTranslateCoordinates(display, xwin, root, 0, 0, &x, &y, &child);
    return RECT{x, y, x + (LONG)width, y + (LONG)height};
}

// RECT has no comparison operator, and text also makes a failed expectation readable: {100, 120,
// 400, 320} becomes "100,120-400,320".
std::string RectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Tests open windows with OpenDialog or OpenWindow, act on the server through user, and wait with
// WaitUntil. The waiting matters: input and window changes pass through the X server, and our
// windows learn of them only when this thread pumps its messages.
class X11Displays : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a usable server the test is skipped rather than failed. TearDown still runs
        // after a skip, so it has to cope with a fixture that opened nothing.
        if (!g_server->Problem().empty())
            GTEST_SKIP() << g_server->Problem();
        ASSERT_STREQ(CurrentDisplay().Name(), "x11");
        ASSERT_NE(user.Get(), nullptr);
        g_recorder = &recorder;
    }
    void TearDown() override
    {
        // A test may have destroyed a window itself, and an owned window goes with its owner, so
        // each handle is checked before it is used.
        for (HWND hwnd : windows)
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
        if (dialog != nullptr && IsWindow(dialog))
            DestroyWindow(dialog);
        // Pumped before g_recorder is cleared, because a message that still reaches RecordingProc
        // would use the pointer.
        headless::PumpMessages();
        g_recorder = nullptr;
    }
    // Creates the dialog from kControls without an owner and with WS_EX_ACCEPTFILES, which the
    // file drop test needs. The handle is stored before the first Pump, so that Pump treats it as
    // a dialog. The paint is forced and the queue emptied before returning, so the caller starts
    // with a drawn window.
    HWND OpenDialog()
    {
        TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_ACCEPTFILES, 0,
                          0, 313, 122, kCaption);
        for (const ControlRow& row : kControls)
            t.Control(row.classOrdinal, row.text, row.id, row.style, row.x, row.y, row.cx, row.cy);
        dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, RecordingProc, 0);
        EXPECT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
        Pump();
        return dialog;
    }
    // Opens a shown window whose outer rectangle, frame included, is r. Its procedure records
    // mouse moves and wheel turns while a test asks for them.
    HWND OpenWindow(const char* cursor, DWORD style, DWORD exStyle, RECT r)
    {
        // Each call registers a class of its own, because the cursor belongs to the class and a
        // second registration under the same name would fail. The counter is static since the
        // classes outlive a single test in this process.
        static int counter = 0;
        std::string name = "X11TestWindow" + std::to_string(++counter);
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingWindowProc;
        wc.hCursor = LoadCursorA(nullptr, cursor);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = name.c_str();
        RegisterClassA(&wc);
        HWND hwnd =
            CreateWindowExA(exStyle, name.c_str(), "X11 test", style, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        windows.push_back(hwnd);
        ShowWindow(hwnd, SW_SHOW);
        UpdateWindow(hwnd);
        Pump();
        return hwnd;
    }
    // Records on the side and still passes each message on, so the window behaves like a plain
    // one. The two pointers are null except while a test collects.
    static LRESULT CALLBACK RecordingWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // The coordinates are relative to the client area and signed: with the mouse captured they
        // can be negative or lie beyond the window's size.
        if (msg == WM_MOUSEMOVE && g_mouseMoves != nullptr)
            g_mouseMoves->push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (msg == WM_MOUSEWHEEL && g_wheelTurns != nullptr)
            g_wheelTurns->push_back(GET_WHEEL_DELTA_WPARAM(wParam));
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    void Pump()
    {
        MSG msg;
        // IsDialogMessageA comes first, as in a program's own loop: it turns Tab, Escape and Enter
        // into dialog actions. A message it has handled must not be dispatched again. Tests that
        // leave dialog null get the plain loop.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (dialog == nullptr || !IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
    }
    // Pumps this thread's messages (and runs extra, e.g. an XDND source) until done()
    // holds; false after five seconds.
    bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& extra = nullptr)
    {
        // Each round pumps, runs extra and then tests done, so the condition sees the effect of
        // the latest messages. It may be called many times; tests use that to leave the last value
        // in a local variable for the failure text. The short sleep keeps the loop from spinning.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            if (extra)
                extra();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    POINT CentreOf(HWND hwnd)
    {
        RECT r;
        GetWindowRect(hwnd, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The tests compare the result with UTF-8 literals, so they also check that the text comes
    // back from the A function as UTF-8. Text longer than 255 bytes is cut.
    std::string TextOf(int id)
    {
        char text[256];
        GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }
    // Looks through everything recorded for the control since the recorder was last cleared, not
    // just the latest notification.
    bool HasCommand(int id, int code)
    {
        std::vector<int> codes = recorder.commands.NotificationCodes(id);
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    // Asks the server which window has the keyboard. That can differ from GetActiveWindow, and the
    // activation tests check both sides. The answer can also be a special value that is not a
    // window.
    XWindow FocusedXWindow()
    {
        XWindow focus;
        int revert;
        XGetInputFocus(user.Get(), &focus, &revert);
        return focus;
    }

    XUser user;
    Recorder recorder;
    HWND dialog = nullptr;
    std::vector<HWND> windows;
    // Static because the window procedure is a static callback. They point at local vectors of a
    // test, so the test has to set them back to null before it returns.
    static std::vector<POINT>* g_mouseMoves;
    static std::vector<int>* g_wheelTurns;
};
std::vector<POINT>* X11Displays::g_mouseMoves = nullptr;
std::vector<int>* X11Displays::g_wheelTurns = nullptr;

TEST_F(X11Displays, DialogKeepsTheHeadlessLayoutInAnUndecoratedXWindowOfItsOwn)
{
    OpenDialog();
    XWindow xwin = Display11().XWindowOf(dialog);
    ASSERT_NE(xwin, 0u);
    // Laid out in dialog units exactly as on the headless display.
    for (const ControlRow& row : kControls) {
        // The expected rectangle goes from dialog units to client pixels, the actual one from
        // screen to client pixels. Both then count from the dialog's client origin, so the frame
        // and the dialog's place on the screen do not matter.
        RECT expected{row.x, row.y, row.x + row.cx, row.y + row.cy};
        MapDialogRect(dialog, &expected);
        RECT actual;
        GetWindowRect(GetDlgItem(dialog, row.id), &actual);
        // A RECT is laid out as two POINTs, so one call with a count of two moves both corners.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(RectText(actual), RectText(expected)) << row.text;
    }
    // The X window covers the window rectangle, frame and caption that we draw.
    RECT window;
    GetWindowRect(dialog, &window);
    EXPECT_TRUE(WaitUntil([&] { return RectText(XRectOf(user.Get(), xwin)) == RectText(window); }))
        << RectText(XRectOf(user.Get(), xwin)) << " vs " << RectText(window);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(user.Get(), xwin, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Xlib hands back 32-bit property items as an array of C long, whatever the size of long,
    // which is why the fields are read through a long pointer below.
    ASSERT_EQ(XGetWindowProperty(user.Get(), xwin,
                                 XInternAtom(user.Get(), "_MOTIF_WM_HINTS", False), 0, 5, False,
                                 AnyPropertyType, &type, &format, &count, &after, &data),
              Success);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(reinterpret_cast<long*>(data)[0] & 2, 2);  // decorations given...
    EXPECT_EQ(reinterpret_cast<long*>(data)[2], 0);      // ...and none wanted
    XFree(data);
    // The UTF-8 caption names the X window too.
    data = nullptr;
    XGetWindowProperty(user.Get(), xwin, XInternAtom(user.Get(), "_NET_WM_NAME", False), 0, 256,
                       False, AnyPropertyType, &type, &format, &count, &after, &data);
    ASSERT_NE(data, nullptr);
    // The items of this property are bytes, so count is the length of the title in bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), kCaption);
    XFree(data);

    // The pixels on the server are the ones painted into the window's surface.
    TempDir dir;
    std::string png = dir.Path() + "/dialog.png";
    // The painted surface is saved once, and the loop below then compares the server's picture
    // with it until they agree, since the drawing may still be on its way to the server.
    ASSERT_TRUE(headless::Snapshot(dialog, png.c_str()));
    cairo_surface_t* painted = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(painted), CAIRO_STATUS_SUCCESS);
    int width = cairo_image_surface_get_width(painted),
        height = cairo_image_surface_get_height(painted);
    // If no image can be read, differing stays -1 and would pass its own check, but distinct stays
    // 0 and fails the last one.
    int differing = -1, distinct = 0;
    WaitUntil([&] {
        XImage* image = XGetImage(user.Get(), xwin, 0, 0, width, height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        cairo_surface_flush(painted);
        const unsigned char* pixels = cairo_image_surface_get_data(painted);
        int stride = cairo_image_surface_get_stride(painted);
        differing = 0;
        unsigned long first = XGetPixel(image, 0, 0);
        distinct = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The top byte is masked off on both sides: it is alpha in the painted image and
                // carries no colour in the server's pixel.
                unsigned long shown = XGetPixel(image, x, y) & 0xFFFFFF;
                // Rows are found through the stride, because cairo may pad them.
                uint32_t mine =
                    reinterpret_cast<const uint32_t*>(pixels + y * stride)[x] & 0xFFFFFF;
                differing += shown != mine;
                distinct += shown != (first & 0xFFFFFF);
            }
        XDestroyImage(image);
        return differing <= 32;  // a blinking caret may differ
    });
    cairo_surface_destroy(painted);
    EXPECT_LE(differing, 32);
    // distinct counts the pixels that differ from the top-left one. More than a twentieth of the
    // window must do so, which rules out two equally blank pictures passing as a match.
    EXPECT_GT(distinct, width * height / 20);  // a drawn dialog, not a blank window

    // Shown without a window manager, the dialog is active and has the X input focus.
    EXPECT_EQ(GetActiveWindow(), dialog);
    EXPECT_TRUE(WaitUntil([&] { return FocusedXWindow() == xwin; }));
}

TEST_F(X11Displays, XEventsClickTypeAndDragTheDialog)
{
    OpenDialog();
    ASSERT_NE(Display11().XWindowOf(dialog), 0u);

    // A click on Browse... sends BN_CLICKED.
    user.Click(CentreOf(GetDlgItem(dialog, kBrowse)));
    EXPECT_TRUE(WaitUntil([&] { return HasCommand(kBrowse, BN_CLICKED); }));

    // Typing, with Shift for capitals, and characters that have no key of their own:
    // "映像" (image).
    user.Click(CentreOf(GetDlgItem(dialog, kPath)));
    ASSERT_TRUE(WaitUntil([&] { return GetFocus() == GetDlgItem(dialog, kPath); }));
    const std::string typed = "Disk 7 \xE6\x98\xA0\xE5\x83\x8F.img";
    user.Type(typed);
    EXPECT_TRUE(WaitUntil([&] { return TextOf(kPath) == typed; })) << TextOf(kPath);

    // The number field takes digits only, from real key events too.
    user.Click(CentreOf(GetDlgItem(dialog, kNumber)));
    ASSERT_TRUE(WaitUntil([&] { return GetFocus() == GetDlgItem(dialog, kNumber); }));
    // The beep count keeps running for the process, so the test compares with its value before
    // typing. The refused "x" must raise it, while "4" and "2" go into the field.
    int beeps = headless::BeepCount();
    user.Type("4x2");
    EXPECT_TRUE(WaitUntil([&] { return TextOf(kNumber) == "42"; })) << TextOf(kNumber);
    EXPECT_GT(headless::BeepCount(), beeps);

    // Dragging the caption moves the dialog, and its X window with it.
    RECT before;
    GetWindowRect(dialog, &before);
    POINT client{0, 0};
    ClientToScreen(dialog, &client);
    // Half a caption height above the client area is the middle of the caption, however thick the
    // frame is. Half the width keeps the grab point away from the caption's ends.
    POINT grab{(before.left + before.right) / 2, client.y - GetSystemMetrics(SM_CYCAPTION) / 2};
    // The move loop runs in this thread while the mouse is held, so the hand on the
    // mouse is another thread.
    std::atomic<bool> released{false};
    // While this thread runs it is the one that uses the user connection, so the condition waited
    // for below calls only GetWindowRect. The XRectOf check comes after the join.
    std::thread hand([&] {
        user.MoveTo(grab.x, grab.y);
        user.Button(true);
        // Six steps of 10 by 7 pixels add up to a move of 60 by 42, which is what the wait below
        // expects. The pauses give the move loop time to follow each step.
        for (int step = 1; step <= 6; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            user.MoveTo(grab.x + 10 * step, grab.y + 7 * step);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        user.Button(false);
        released = true;
    });
    RECT after{};
    bool moved = WaitUntil([&] {
        GetWindowRect(dialog, &after);
        return released && after.left == before.left + 60 && after.top == before.top + 42;
    });
    // The join has to come before any check that could leave the test: destroying a thread that is
    // still joinable ends the process.
    hand.join();
    EXPECT_TRUE(moved) << RectText(after);
    EXPECT_TRUE(WaitUntil([&] {
        return RectText(XRectOf(user.Get(), Display11().XWindowOf(dialog))) == RectText(after);
    }));
}

// As a user types a path into a dialog whose first control is an editable combo box (the
// program's path fields): from an in-memory template and from a resource script.
TEST_F(X11Displays, TypedPathGoesIntoTheEditPartOfTheDialogsFirstComboBox)
{
    for (PathDialogSource source :
         {PathDialogSource::InMemoryTemplate, PathDialogSource::ResourceScript}) {
        SCOPED_TRACE(PathDialogSourceName(source));
        // The counts below are exact, so notifications from the previous round must be gone before
        // the new dialog is made.
        recorder.commands.Clear();
        dialog = CreatePathDialog(source, RecordingProc);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
        Pump();
        XWindow xwin = Display11().XWindowOf(dialog);
        ASSERT_TRUE(WaitUntil([&] { return FocusedXWindow() == xwin; }));
        HWND path = GetDlgItem(dialog, IDC_PATH);
        HWND edit = GetWindow(path, GW_CHILD);
        ASSERT_NE(edit, nullptr) << "the editable box has no edit part";
        // The focus belongs to the edit part inside the combo box, not to the box itself;
        // otherwise the typed keys would not reach the text.
        EXPECT_EQ(GetFocus(), edit);

        const std::string typed = "C:\\images\\disk.img";
        user.Type(typed);
        EXPECT_TRUE(WaitUntil([&] { return TextOf(IDC_PATH) == typed; })) << TextOf(IDC_PATH);
        auto count = [&](int code) {
            std::vector<int> codes = recorder.commands.NotificationCodes(IDC_PATH);
            return std::count(codes.begin(), codes.end(), code);
        };
        // One change and one update notification for each typed character: 18 of each for this
        // path.
        EXPECT_EQ(count(CBN_EDITCHANGE), (long)typed.size());
        EXPECT_EQ(count(CBN_EDITUPDATE), (long)typed.size());

        // A click in the text places the caret; only the button and F4 open the list.
        auto selection = [&] { return (DWORD)SendMessageA(path, CB_GETEDITSEL, 0, 0); };
        auto dropped = [&] { return SendMessageA(path, CB_GETDROPPEDSTATE, 0, 0) != 0; };
        user.Click(PointBeforeCharacter(edit, 3));
        EXPECT_TRUE(WaitUntil([&] { return selection() == MAKELONG(3, 3); }))
            << std::hex << selection();
        EXPECT_FALSE(dropped());
        EXPECT_EQ(count(CBN_DROPDOWN), 0);
        user.Click(DropButtonPoint(path));
        EXPECT_TRUE(WaitUntil(dropped));
        EXPECT_EQ(count(CBN_DROPDOWN), 1);
        user.Press(XK_Escape);
        EXPECT_TRUE(WaitUntil([&] { return !dropped(); }));
        user.Press(XK_F4);
        EXPECT_TRUE(WaitUntil(dropped));
        user.Press(XK_F4);
        EXPECT_TRUE(WaitUntil([&] { return !dropped(); }));
        // Two openings in total: the click on the button and the first F4. Escape and the second
        // F4 close the list and add nothing.
        EXPECT_EQ(count(CBN_DROPDOWN), 2);
        // Pump passes keys through IsDialogMessageA, where Escape normally means Cancel. With the
        // list open it must close the list and go no further.
        EXPECT_FALSE(HasCommand(IDCANCEL, BN_CLICKED));

        // Tab goes on to the edit control, and what is typed then goes there.
        user.Press(XK_Tab);
        EXPECT_TRUE(WaitUntil([&] { return GetFocus() == GetDlgItem(dialog, IDC_NAME); }));
        user.Type("disk");
        EXPECT_TRUE(WaitUntil([&] { return TextOf(IDC_NAME) == "disk"; })) << TextOf(IDC_NAME);
        EXPECT_EQ(TextOf(IDC_PATH), typed);
        EXPECT_TRUE(HasCommand(IDC_PATH, CBN_KILLFOCUS));
        DestroyWindow(dialog);
        // Cleared before the Pump, so that the destroyed dialog is neither offered to
        // IsDialogMessageA nor destroyed again by TearDown.
        dialog = nullptr;
        Pump();
    }
}

TEST_F(X11Displays, WindowFollowsItsXWindowMovedByAnotherClient)
{
    HWND hwnd = OpenWindow(IDC_ARROW, WS_POPUP | WS_THICKFRAME, 0, RECT{100, 120, 400, 320});
    XWindow xwin = Display11().XWindowOf(hwnd);
    ASSERT_NE(xwin, 0u);
    // As a window manager places and sizes a window.
    XMoveResizeWindow(user.Get(), xwin, 250, 200, 360, 240);
    XSync(user.Get(), False);
    RECT r{};
    EXPECT_TRUE(WaitUntil([&] {
        GetWindowRect(hwnd, &r);
        // The request gives a position and a size: 250 + 360 is 610 and 200 + 240 is 440. The
        // window rectangle must take over both, as it covers the whole X window.
        return RectText(r) == RectText(RECT{250, 200, 610, 440});
    })) << RectText(r);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_LT(client.right, 360);  // the frame is ours, inside the X window
    EXPECT_GT(client.right, 300);
}

TEST_F(X11Displays, CapturedWindowGetsTheMouseOutsideItself)
{
    HWND hwnd = OpenWindow(IDC_ARROW, WS_POPUP | WS_BORDER, 0, RECT{100, 100, 300, 250});
    std::vector<POINT> moves;
    g_mouseMoves = &moves;
    // The window starts at (100, 100), so the pointer at (700, 600) is about (600, 500) in client
    // coordinates. The limits of 550 and 450 allow for the border and can only be passed by a move
    // outside the window.
    SetCapture(hwnd);
    user.MoveTo(700, 600);  // over the bare screen, outside every window of ours
    EXPECT_TRUE(WaitUntil([&] {
        for (POINT p : moves)
            if (p.x > 550 && p.y > 450)
                return true;
        return false;
    }));
    ReleaseCapture();
    // Has to happen before moves goes out of scope, as the window lives on until TearDown and
    // could still get a mouse message.
    g_mouseMoves = nullptr;
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(X11Displays, TheWheelTurnsForTheFocusWindow)
{
    HWND hwnd = OpenWindow(IDC_ARROW, WS_POPUP | WS_BORDER, 0, RECT{100, 100, 300, 250});
    SetFocus(hwnd);
    std::vector<int> turns;
    g_wheelTurns = &turns;
    user.MoveTo(200, 170);
    user.Wheel(4);
    user.Wheel(5);
    EXPECT_TRUE(WaitUntil([&] { return turns.size() >= 2; }));
    g_wheelTurns = nullptr;
    // Button 4 gives a positive turn and button 5 a negative one, in the order they were sent.
    EXPECT_EQ(turns, (std::vector<int>{WHEEL_DELTA, -WHEEL_DELTA}));
}

// A place for the pointer and the X cursor font shape that has to show there. In the two edge
// cases the class cursor is the arrow, so a sizing shape can only come from the frame.
struct CursorCase {
    const char* name;
    LPCSTR cursor;  // the class cursor
    int x, y;       // pointer position relative to the window's top-left
    unsigned shape;
};

TEST_F(X11Displays, CursorsOfClassesAndFrameEdgesShowOnTheServer)
{
    const CursorCase cases[] = {
        {"hand", IDC_HAND, 100, 80, XC_hand2},
        {"text beam", IDC_IBEAM, 100, 80, XC_xterm},
        {"arrow", IDC_ARROW, 100, 80, XC_left_ptr},
        {"left-right sizing edge", IDC_ARROW, 1, 80, XC_sb_h_double_arrow},
        {"up-down sizing edge", IDC_ARROW, 100, 1, XC_sb_v_double_arrow},
    };
    int row = 0;
    for (const CursorCase& c : cases) {
        // Each window is 200 by 160 pixels, so (100, 80) is its middle, while an offset of 1 from
        // the left or top lies on the sizing frame.
        RECT r{60 + 10 * row, 60 + 10 * row, 260 + 10 * row, 220 + 10 * row};
        ++row;
        HWND hwnd = OpenWindow(c.cursor, WS_POPUP | WS_THICKFRAME, 0, r);
        // The windows start at 60, so (5, 5) is outside them all. Each case thus sees the pointer
        // come into its window anew.
        user.MoveTo(5, 5);
        user.MoveTo(r.left + c.x, r.top + c.y);
        EXPECT_TRUE(WaitUntil([&] { return Display11().ShownCursorShape() == c.shape; }))
            << c.name << ": " << Display11().ShownCursorShape();
        DestroyWindow(hwnd);
    }
}

TEST_F(X11Displays, ActivationFollowsShowAndClicksWithoutAWindowManager)
{
    HWND first = OpenWindow(IDC_ARROW, WS_POPUP | WS_BORDER, 0, RECT{50, 50, 250, 200});
    HWND second = OpenWindow(IDC_ARROW, WS_POPUP | WS_BORDER, 0, RECT{400, 300, 600, 450});
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_TRUE(WaitUntil([&] { return FocusedXWindow() == Display11().XWindowOf(second); }));
    // The point lies inside the first window and outside the second, which starts at x 400.
    user.Click(POINT{150, 120});
    EXPECT_TRUE(WaitUntil([&] { return GetActiveWindow() == first; }));
    EXPECT_TRUE(WaitUntil([&] { return FocusedXWindow() == Display11().XWindowOf(first); }));
    // Keys now come to the newly active window's thread.
    EXPECT_NE(Display11().XWindowOf(first), Display11().XWindowOf(second));
}

TEST_F(X11Displays, MinimiseAsksForTheIconicStateAndRestoreMapsTheWindowBack)
{
    HWND hwnd = OpenWindow(IDC_ARROW, WS_OVERLAPPEDWINDOW, 0, RECT{120, 100, 520, 400});
    XWindow xwin = Display11().XWindowOf(hwnd);
    ASSERT_NE(xwin, 0u);
    RECT normal;
    GetWindowRect(hwnd, &normal);
    // A window manager hears the request as WM_CHANGE_STATE sent to the root window.
    ::Display* d = user.Get();
    // The selection has to be in place before the window is minimised, or the message sent to the
    // root could pass unseen.
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(hwnd));
    Atom changeState = XInternAtom(d, "WM_CHANGE_STATE", False);
    bool asked = false;
    EXPECT_TRUE(
        WaitUntil([&] { return asked; },
                  [&] {
                      // Takes every waiting event off the connection each round and keeps the one
                      // that names our X window and asks for the iconic state. Other events on the
                      // root window are dropped.
                      while (XPending(d)) {
                          XEvent e;
                          XNextEvent(d, &e);
                          if (e.type == ClientMessage && e.xclient.message_type == changeState &&
                              e.xclient.window == xwin && e.xclient.data.l[0] == IconicState)
                              asked = true;
                      }
                  }));
    // Without a window manager the minimised caption stays on the screen where we put it.
    RECT minimised;
    GetWindowRect(hwnd, &minimised);
    EXPECT_TRUE(WaitUntil([&] { return RectText(XRectOf(d, xwin)) == RectText(minimised); }));
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_FALSE(IsIconic(hwnd));
    // Restoring must bring back the rectangle from before the minimise, not the small caption's
    // place.
    EXPECT_TRUE(WaitUntil([&] { return RectText(XRectOf(d, xwin)) == RectText(normal); }));
    XWindowAttributes attributes;
    XGetWindowAttributes(d, xwin, &attributes);
    EXPECT_EQ(attributes.map_state, IsViewable);
}

TEST_F(X11Displays, TooltipsAndOtherCaptionlessToolPopupsAreOverrideRedirect)
{
    // A real tooltip, shown at the pointer over a window of ours.
    HWND owner = OpenWindow(IDC_ARROW, WS_POPUP, 0, RECT{100, 100, 400, 300});
    platform::RegisterTooltipAndProgressClasses();
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, owner, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    windows.push_back(tip);
    // The tool does not ask the tooltip to watch its window, so the test relays the mouse move
    // itself. The rectangle is in client coordinates and covers the owner's full 300 by 200
    // pixels.
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = owner;
    ti.uId = 1;
    ti.rect = RECT{0, 0, 300, 200};
    ti.lpszText = const_cast<char*>("A tip on the X server");
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    user.MoveTo(150, 150);
    // Our side learns of the pointer only after the motion event has come back from the server.
    // Without this wait the tip could be placed by an old position.
    ASSERT_TRUE(WaitUntil([] {
        POINT p;
        GetCursorPos(&p);
        return p.x == 150 && p.y == 150;
    }));
    // The owner has no frame and starts at (100, 100), so the client point (50, 50) in the message
    // is the same place as the screen point (150, 150).
    MSG move{owner, WM_MOUSEMOVE, 0, MAKELPARAM(50, 50), GetTickCount(), {150, 150}};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
    // Shows the tip at once, so the test does not depend on the tooltip's delay.
    SendMessageA(tip, TTM_POPUP, 0, 0);
    ASSERT_TRUE(IsWindowVisible(tip));
    // Has the tool window style like other pop-up tools, but also a caption, which keeps it in the
    // window manager's hands.
    HWND palette =
        OpenWindow(IDC_ARROW, WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, RECT{450, 100, 650, 200});
    struct Case {
        const char* name;
        HWND hwnd;
        Bool overrideRedirect;
    };
    const Case cases[] = {{"tooltip", tip, True},
                          {"palette with a caption", palette, False},
                          {"plain pop-up", owner, False}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XWindow xwin = Display11().XWindowOf(c.hwnd);
        ASSERT_NE(xwin, 0u);
        EXPECT_TRUE(WaitUntil([&] {
            XWindowAttributes attributes;
            return XGetWindowAttributes(user.Get(), xwin, &attributes) &&
                   attributes.map_state == IsViewable;
        }));
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(user.Get(), xwin, &attributes));
        EXPECT_EQ(attributes.override_redirect, c.overrideRedirect);
    }
    // The tip lies below the pointer on the server too.
    RECT placed = XRectOf(user.Get(), Display11().XWindowOf(tip));
    EXPECT_EQ(placed.left, 150);
    EXPECT_GT(placed.top, 150);
}

TEST_F(X11Displays, LayeredWindowOpacityBecomesTheWindowOpacityProperty)
{
    HWND layered = OpenWindow(IDC_ARROW, WS_POPUP, WS_EX_LAYERED, RECT{200, 200, 400, 300});
    HWND plain = OpenWindow(IDC_ARROW, WS_POPUP, 0, RECT{500, 200, 700, 300});
    ::Display* d = user.Get();
    Atom opacity = XInternAtom(d, "_NET_WM_WINDOW_OPACITY", False);
    // Returns -1 when the property is missing or does not hold exactly one value, so one number
    // can stand for both states. The value is cut to 32 bits because Xlib stores each item in a
    // long, which may be wider.
    auto read = [&](XWindow xwin) -> long long {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, xwin, opacity, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) != Success ||
            data == nullptr)
            return -1;
        long long value =
            count == 1 ? (long long)(*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFF) : -1;
        XFree(data);
        return value;
    };
    XWindow xwin = Display11().XWindowOf(layered);
    ASSERT_TRUE(SetLayeredWindowAttributes(layered, 0, 128, LWA_ALPHA));
    // The 8-bit alpha is spread over 32 bits by repeating it: 128 is 0x80, so the property reads
    // 0x80808080.
    EXPECT_TRUE(WaitUntil([&] { return read(xwin) == 0x80808080LL; })) << read(xwin);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(layered, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 128);
    EXPECT_EQ(flags, (DWORD)LWA_ALPHA);
    // Fully opaque again: the property goes away.
    ASSERT_TRUE(SetLayeredWindowAttributes(layered, 0, 255, LWA_ALPHA));
    EXPECT_TRUE(WaitUntil([&] { return read(xwin) == -1; }));
    // Only layered windows take the attributes.
    SetLastError(0);
    EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 128, LWA_ALPHA));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // The refused call must leave no trace on the server either.
    EXPECT_EQ(read(Display11().XWindowOf(plain)), -1);
}

// The dragging side of XDND, as a file manager does it.
class DragSource {
public:
    // The source window is never mapped; it serves as the sender of the messages and as owner of
    // the selection. Ownership is taken before any message goes out, because the target asks the
    // owner for the file list.
    DragSource(::Display* d, std::string uriList) : d_(d), uriList_(std::move(uriList))
    {
        window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        selection_ = XInternAtom(d, "XdndSelection", False);
        XSetSelectionOwner(d, selection_, window_, CurrentTime);
        XSync(d, False);
    }
    ~DragSource() { XDestroyWindow(d_, window_); }

    void Enter(XWindow target)
    {
        // The second item carries the protocol version 5 in its top byte. Its lowest bit is clear,
        // which says that the offered types are in the message itself; the one type here is the
        // third item.
        Send(target, "XdndEnter", {(long)window_, 5L << 24, (long)Atom("text/uri-list"), 0, 0});
    }
    void Position(XWindow target, POINT p)
    {
        // The point is in root coordinates with x in the upper 16 bits and y in the lower: (400,
        // 350) is sent as 0x0190015E.
        Send(target, "XdndPosition",
             {(long)window_, 0, (p.x << 16) | p.y, CurrentTime, (long)Atom("XdndActionCopy")});
    }
    void Drop(XWindow target) { Send(target, "XdndDrop", {(long)window_, 0, CurrentTime, 0, 0}); }

    // Answers the target: status, finish and the request for the data.
    void Service()
    {
        // Takes what is waiting and never blocks, because source and target share one thread.
        // Tests pass this method to WaitUntil as the extra step, so the two sides take turns.
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type == ClientMessage && e.xclient.message_type == Atom("XdndStatus")) {
                statusSeen = true;
                // The lowest bit of the second item tells whether the target would take the drop;
                // in XdndFinished the same bit tells whether it did.
                accepted = e.xclient.data.l[1] & 1;
            } else if (e.type == ClientMessage && e.xclient.message_type == Atom("XdndFinished")) {
                finished = true;
                finishedOk = e.xclient.data.l[1] & 1;
            } else if (e.type == SelectionRequest) {
                XSelectionRequestEvent& r = e.xselectionrequest;
                // The data must be in the requestor's property before the notification is sent,
                // because the requestor reads it as soon as it is told. The list is given out
                // whatever target was asked for.
                XChangeProperty(d_, r.requestor, r.property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uriList_.data()),
                                (int)uriList_.size());
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = r.requestor;
                reply.xselection.selection = r.selection;
                reply.xselection.target = r.target;
                reply.xselection.property = r.property;
                reply.xselection.time = r.time;
                XSendEvent(d_, r.requestor, False, NoEventMask, &reply);
                XFlush(d_);
            }
        }
    }

    // statusSeen and finished tell that an answer came, the other two what it said. Tests wait for
    // the first kind before they read the second, since false alone could also mean that nothing
    // has arrived.
    bool statusSeen = false, accepted = false, finished = false, finishedOk = false;

private:
    ::Atom Atom(const char* name) { return XInternAtom(d_, name, False); }
    void Send(XWindow target, const char* type, std::vector<long> data)
    {
        // data has to hold five items, as the loop copies all five; unused ones are passed as 0.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = Atom(type);
        e.xclient.format = 32;
        for (size_t i = 0; i < 5; ++i)
            e.xclient.data.l[i] = data[i];
        // With an empty event mask the server delivers the message to the client that created the
        // target window, so nobody has to select for it.
        XSendEvent(d_, target, False, NoEventMask, &e);
        XSync(d_, False);
    }
    ::Display* d_;
    std::string uriList_;
    XWindow window_;
    ::Atom selection_;
};

TEST_F(X11Displays, FilesDroppedByAnXdndSourceArriveAsWmDropFiles)
{
    OpenDialog();
    XWindow xwin = Display11().XWindowOf(dialog);
    ASSERT_NE(xwin, 0u);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(user.Get(), xwin, XInternAtom(user.Get(), "XdndAware", False), 0, 1, False,
                       XA_ATOM, &type, &format, &count, &after, &data);
    ASSERT_NE(data, nullptr);
    // The value is the protocol version the window supports, the same one that DragSource
    // announces on entering.
    EXPECT_EQ(*reinterpret_cast<long*>(data), 5);
    XFree(data);

    TempDir dir;
    std::string first = dir.Path() + "/disk one.img";
    std::string second = dir.Path() + "/\xE6\x98\xA0\xE5\x83\x8F.iso";
    WriteTestFile(first, "x");
    WriteTestFile(second, "y");
    std::string expectedFirst, expectedSecond;
    ASSERT_TRUE(platform::UnixPathToDos(first, &expectedFirst));
    ASSERT_TRUE(platform::UnixPathToDos(second, &expectedSecond));
    // Four lines, two of them usable: the comment and the web address must be skipped, and the
    // escapes %20 and %E6%98%A0%E5%83%8F must turn back into the space and the UTF-8 bytes of the
    // names written above.
    std::string list = "# dragged from a file manager\r\nfile://" + dir.Path() +
                       "/disk%20one.img\r\nfile://" + dir.Path() +
                       "/%E6%98%A0%E5%83%8F.iso\r\nhttp://example.org/x.img\r\n";
    DragSource source(user.Get(), list);
    POINT over = CentreOf(GetDlgItem(dialog, kPath));
    source.Enter(xwin);
    source.Position(xwin, over);
    ASSERT_TRUE(WaitUntil([&] { return source.statusSeen; }, [&] { source.Service(); }));
    EXPECT_TRUE(source.accepted);
    source.Drop(xwin);
    EXPECT_TRUE(WaitUntil([&] { return source.finished; }, [&] { source.Service(); }));
    EXPECT_TRUE(source.finishedOk);
    ASSERT_TRUE(WaitUntil([&] { return recorder.dropCount != 0; }));
    EXPECT_EQ(recorder.dropCount, 2u);
    EXPECT_EQ(recorder.droppedFiles, (std::vector<std::string>{expectedFirst, expectedSecond}));
    EXPECT_EQ(recorder.truncated, expectedFirst.substr(0, 4));
    // The source sent the point in screen coordinates over the path field. The message must carry
    // it relative to the dialog, the window that accepts files, not relative to the child under
    // the pointer.
    POINT client = over;
    ScreenToClient(dialog, &client);
    EXPECT_EQ(recorder.dropPoint.x, client.x);
    EXPECT_EQ(recorder.dropPoint.y, client.y);
}

TEST_F(X11Displays, WindowsWithoutAcceptFilesRefuseTheDrop)
{
    HWND hwnd = OpenWindow(IDC_ARROW, WS_POPUP | WS_BORDER, 0, RECT{300, 300, 500, 400});
    XWindow xwin = Display11().XWindowOf(hwnd);
    ASSERT_NE(xwin, 0u);
    DragSource source(user.Get(), "file:///tmp/x.img\r\n");
    source.Enter(xwin);
    source.Position(xwin, POINT{400, 350});
    ASSERT_TRUE(WaitUntil([&] { return source.statusSeen; }, [&] { source.Service(); }));
    EXPECT_FALSE(source.accepted);
    // The drop is sent in spite of the refusal, to check that the target still closes the
    // exchange. Its answer must report failure, so that a source does not wait for ever.
    source.Drop(xwin);
    EXPECT_TRUE(WaitUntil([&] { return source.finished; }, [&] { source.Service(); }));
    EXPECT_FALSE(source.finishedOk);
    // Nothing arrives meanwhile.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // A message that must not come can only be ruled out by pumping for a while, so this loop
    // always runs its full 300 milliseconds.
    while (std::chrono::steady_clock::now() < end) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(recorder.dropCount, 0u);
}

// ---- The window's state and what desktops read, without a window manager ----

// A window of a class of its own, not shown; the fixture destroys it.
HWND MakeWindow(std::vector<HWND>* windows, DWORD style, DWORD exStyle, RECT r,
                HWND owner = nullptr, const char* className = nullptr, HICON classIcon = nullptr)
{
    // Without a class name each call registers a new class, under a prefix that OpenWindow does
    // not use. With a given name the result of the registration is not checked, and the window is
    // made from the class found under that name.
    static int counter = 0;
    std::string name =
        className != nullptr ? className : "X11StateWindow" + std::to_string(++counter);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.hIcon = classIcon;
    wc.lpszClassName = name.c_str();
    RegisterClassA(&wc);
    HWND hwnd =
        CreateWindowExA(exStyle, name.c_str(), "state", style, r.left, r.top, r.right - r.left,
                        r.bottom - r.top, owner, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    windows->push_back(hwnd);
    return hwnd;
}

// What the main window goes through when it hides in the notification area and comes
// back: SetParent under the invisible owner and WS_VISIBLE cleared by a style change, then
// SetParent back to the desktop and WS_VISIBLE set the same way.
TEST_F(X11Displays, WindowParkedUnderAnInvisibleOwnerLeavesTheTaskbarAndComesBack)
{
    ::Display* d = user.Get();
    // This window is never shown, so whatever is parked under it cannot be visible either.
    HWND owner = MakeWindow(&windows, WS_POPUP, 0, RECT{0, 0, 10, 10});
    HWND main = OpenWindow(IDC_ARROW, WS_OVERLAPPEDWINDOW, 0, RECT{150, 120, 550, 420});
    RECT placed;
    GetWindowRect(main, &placed);
    XWindow xwin = Display11().XWindowOf(main);
    ASSERT_NE(xwin, 0u);
    ASSERT_TRUE(WaitUntil([&] { return MapStateOf(d, xwin) == IsViewable; }));
    auto skipsTaskbar = [&] {
        return HasAtom(d, xwin, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR");
    };
    EXPECT_FALSE(skipsTaskbar());

    ASSERT_NE(SetParent(main, owner), nullptr);
    // Moving the window under the owner and back must not replace its X window: the checks below
    // read the same id to the end.
    EXPECT_EQ(Display11().XWindowOf(main), xwin);  // the same X window, kept
    EXPECT_TRUE(WaitUntil(skipsTaskbar));
    EXPECT_TRUE(HasAtom(d, xwin, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_PAGER"));
    // Under an invisible window it is not on the screen, as on Windows.
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_TRUE(WaitUntil([&] { return MapStateOf(d, xwin) == IsUnmapped; }));
    XWindow ownerX = Display11().XWindowOf(owner);
    EXPECT_NE(ownerX, 0u);
    EXPECT_EQ(WindowPropertyOf(d, xwin, "WM_TRANSIENT_FOR"), ownerX);
    EXPECT_EQ(MapStateOf(d, ownerX), IsUnmapped);  // the owner stays invisible
    // Read while parked: the window's own WS_VISIBLE bit is still set here, although
    // IsWindowVisible is false because of the owner. This line and the next clear it, and the
    // saved value serves to set it again later.
    LONG style = GetWindowLongA(main, GWL_STYLE);
    SetWindowLongA(main, GWL_STYLE, style & ~WS_VISIBLE);

    SetParent(main, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return !skipsTaskbar(); }));
    EXPECT_EQ(WindowPropertyOf(d, xwin, "WM_TRANSIENT_FOR"), 0u);
    // Back under the desktop nothing hides the window any more but its own cleared bit, so it has
    // to stay unmapped until the style change below.
    EXPECT_EQ(MapStateOf(d, xwin), IsUnmapped);  // WS_VISIBLE is still clear
    SetWindowLongA(main, GWL_STYLE, style | WS_VISIBLE);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_TRUE(WaitUntil([&] { return MapStateOf(d, xwin) == IsViewable; }));
    EXPECT_EQ(Display11().XWindowOf(main), xwin);
    EXPECT_EQ(RectText(XRectOf(d, xwin)), RectText(placed));
}

TEST_F(X11Displays, StyleChangesOfWsVisibleUnmapAndMapTheXWindow)
{
    ::Display* d = user.Get();
    HWND hwnd = OpenWindow(IDC_ARROW, WS_POPUP | WS_BORDER, 0, RECT{300, 200, 500, 350});
    XWindow xwin = Display11().XWindowOf(hwnd);
    ASSERT_NE(xwin, 0u);
    ASSERT_TRUE(WaitUntil([&] { return MapStateOf(d, xwin) == IsViewable; }));
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    // The second round starts from the state the first one left, which shows that mapping by style
    // change works repeatedly. The saved style already includes WS_VISIBLE, as the window was
    // shown.
    for (int round = 0; round < 2; ++round) {
        SetWindowLongA(hwnd, GWL_STYLE, style & ~WS_VISIBLE);
        EXPECT_TRUE(WaitUntil([&] { return MapStateOf(d, xwin) == IsUnmapped; })) << round;
        SetWindowLongA(hwnd, GWL_STYLE, style);
        EXPECT_TRUE(WaitUntil([&] { return MapStateOf(d, xwin) == IsViewable; })) << round;
    }
}

TEST_F(X11Displays, DesktopToolsFindTheWindowByItsChineseTitleAndKnowItsProgram)
{
    ::Display* d = user.Get();
    HWND hwnd = OpenWindow(IDC_ARROW, WS_OVERLAPPEDWINDOW, 0, RECT{100, 100, 400, 300});
    XWindow xwin = Display11().XWindowOf(hwnd);
    ASSERT_NE(xwin, 0u);
    SetWindowTextA(hwnd, kCaption);
    EXPECT_TRUE(WaitUntil([&] { return WmNameOf(d, xwin) == kCaption; })) << WmNameOf(d, xwin);
    EXPECT_EQ(Utf8PropertyOf(d, xwin, "_NET_WM_NAME"), kCaption);
    XTextProperty name{};
    ASSERT_TRUE(XGetWMName(d, xwin, &name));
    // The Chinese title does not fit into Latin-1, so this older property has to use the compound
    // text encoding.
    EXPECT_EQ(name.encoding, XInternAtom(d, "COMPOUND_TEXT", False));
    XFree(name.value);
    std::string xdotool = ProgramPath("xdotool");
    if (xdotool.empty()) {
        // A missing tool counts as a failure, not a skip, so that this check cannot drop out
        // unnoticed.
        ADD_FAILURE() << "xdotool is not installed (scripts/deps.sh test)";
    } else {
        ProcessResult found = RunProgram({xdotool, "search", "--name", kCaption});
        // xdotool prints the ids of the windows it finds in decimal, so the X window id is looked
        // for in the same form.
        EXPECT_NE(found.out.find(std::to_string(xwin)), std::string::npos)
            << found.out << found.err;
    }
    // A title Latin-1 holds stays a plain STRING.
    SetWindowTextA(hwnd, "Quillon");
    EXPECT_TRUE(WaitUntil([&] { return WmNameOf(d, xwin) == "Quillon"; }));
    ASSERT_TRUE(XGetWMName(d, xwin, &name));
    EXPECT_EQ(name.encoding, XA_STRING);
    XFree(name.value);

    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(d, xwin, &hint));
    // Both names are those of this test program, the class with a capital first letter. Renaming
    // the program means changing them here.
    EXPECT_STREQ(hint.res_name, "user32_x11_tests");
    EXPECT_STREQ(hint.res_class, "User32_x11_tests");
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_EQ(CardinalsOf(d, xwin, "_NET_WM_PID"),
              (std::vector<unsigned long>{(unsigned long)getpid()}));
    char host[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte ends the name even if it
    // is cut.
    gethostname(host, sizeof host - 1);
    XTextProperty machine{};
    ASSERT_TRUE(XGetWMClientMachine(d, xwin, &machine));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
    XFree(machine.value);
}

struct TypeCase {
    const char* name;
    const char* type;  // the _NET_WM_WINDOW_TYPE atom
    bool owned;        // WM_TRANSIENT_FOR names the owner
    bool skipsTaskbar;
};

TEST_F(X11Displays, WindowTypesOwnersAndTaskbarEntriesFollowTheWindows)
{
    ::Display* d = user.Get();
    HWND main = OpenWindow(IDC_ARROW, WS_OVERLAPPEDWINDOW, 0, RECT{100, 100, 600, 500});
    XWindow mainX = Display11().XWindowOf(main);
    // The ASSERT inside leaves only this lambda, so a window without an X window fails its own
    // case and the others still run. The wait is for the type; the owner and the taskbar state are
    // then read once.
    auto check = [&](const TypeCase& c, HWND hwnd) {
        SCOPED_TRACE(c.name);
        XWindow xwin = Display11().XWindowOf(hwnd);
        ASSERT_NE(xwin, 0u);
        EXPECT_TRUE(WaitUntil([&] { return HasAtom(d, xwin, "_NET_WM_WINDOW_TYPE", c.type); }));
        EXPECT_EQ(AtomsOf(d, xwin, "_NET_WM_WINDOW_TYPE").size(), 1u);
        EXPECT_EQ(WindowPropertyOf(d, xwin, "WM_TRANSIENT_FOR"), c.owned ? mainX : 0);
        EXPECT_EQ(HasAtom(d, xwin, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"), c.skipsTaskbar);
    };
    check({"overlapped window", "_NET_WM_WINDOW_TYPE_NORMAL", false, false}, main);

    TemplateBuilder owned(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 10, 10, 120, 60,
                          "Owned");
    HWND dialog = CreateDialogIndirectParamA(nullptr, owned.Get(), main, RecordingProc, 0);
    windows.push_back(dialog);
    ShowWindow(dialog, SW_SHOW);
    check({"owned dialog", "_NET_WM_WINDOW_TYPE_DIALOG", true, true}, dialog);

    // A dialog too, but without an owner and with the application window style: it has to count as
    // a normal window with a taskbar entry, unlike the owned one above.
    TemplateBuilder app(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_EX_APPWINDOW, 10,
                        10, 120, 60, "App");
    HWND mainDialog = CreateDialogIndirectParamA(nullptr, app.Get(), nullptr, RecordingProc, 0);
    windows.push_back(mainDialog);
    ShowWindow(mainDialog, SW_SHOW);
    check({"dialog as the main window", "_NET_WM_WINDOW_TYPE_NORMAL", false, false}, mainDialog);

    HWND tool =
        MakeWindow(&windows, WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW, RECT{50, 50, 150, 100});
    ShowWindow(tool, SW_SHOWNOACTIVATE);
    check({"tool window", "_NET_WM_WINDOW_TYPE_NORMAL", false, true}, tool);

    // The type is expected from the class name, since the window otherwise resembles the tool
    // window above. It is topmost as well, which has to show as the "above" state.
    HWND tip = MakeWindow(&windows, WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                          RECT{60, 60, 160, 80}, main, "tooltips_class32");
    ShowWindow(tip, SW_SHOWNOACTIVATE);
    check({"tooltip", "_NET_WM_WINDOW_TYPE_TOOLTIP", true, true}, tip);
    EXPECT_TRUE(HasAtom(d, Display11().XWindowOf(tip), "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));

    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10,
                                 10, 150, 200, main, (HMENU)(INT_PTR)7, nullptr, nullptr);
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "one");
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // The dropped list is a top-level window of its own, not a child of the combo box, so
    // FindWindowA can find it and it has an X window with a type and an owner.
    HWND list = FindWindowA("ComboLBox", nullptr);
    ASSERT_NE(list, nullptr);
    check({"combo box list", "_NET_WM_WINDOW_TYPE_COMBO", true, true}, list);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);

    // The menu's window exists while its loop runs: a timer looks at it and ends the loop.
    // (The properties are on the server once the X window exists: the display synchronises
    // after making one.)
    static ::Display* reader;
    // Static because the timer callback is a plain function pointer and cannot capture locals.
    // They are set anew before the timer starts.
    static bool menuIsPopupMenu, menuSeen;
    reader = d;
    menuIsPopupMenu = menuSeen = false;
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "One");
    SetTimer(main, 77, 20, [](HWND hwnd, UINT, UINT_PTR id, DWORD) {
        HWND popup = FindWindowA("#32768", nullptr);
        XWindow xwin = popup != nullptr ? Display11().XWindowOf(popup) : 0;
        // If the menu has no X window yet, the timer is left running and looks again 20
        // milliseconds later.
        if (xwin == 0)
            return;
        menuSeen = true;
        menuIsPopupMenu =
            HasAtom(reader, xwin, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_POPUP_MENU");
        KillTimer(hwnd, id);
        EndMenu();
    });
    TrackPopupMenu(menu, TPM_RETURNCMD, 200, 200, 0, main, nullptr);
    // The callback normally stops the timer itself. This call covers a menu loop that ended before
    // the callback had found the window.
    KillTimer(main, 77);
    DestroyMenu(menu);
    EXPECT_TRUE(menuSeen);
    EXPECT_TRUE(menuIsPopupMenu);
}

// An icon of one colour, with a half-transparent pixel at (1, 0) and a clear one at
// (2, 0), as the 32-bit (premultiplied) pixels the display draws with.
HICON MakeIcon(int size, uint32_t colour)
{
    // The size must be at least 3, so that indices 1 and 2 lie in the first row and the corner
    // pixels keep the plain colour that ExpectIconImage looks for.
    std::vector<uint32_t> pixels(size * size, colour);
    pixels[1] = 0x80402000;  // alpha 0x80 over red 0x40, green 0x20: 0x80, 0x40 unpremultiplied
    pixels[2] = 0;
    HBITMAP color = CreateBitmap(size, size, 1, 32, pixels.data());
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copies of the bitmaps, so both are deleted here and the
    // caller owns just the icon.
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

// Checks one image of _NET_WM_ICON starting at data[at]; returns the index after it.
size_t ExpectIconImage(const std::vector<unsigned long>& data, size_t at, int size, uint32_t colour)
{
    // An image takes two items for width and height and then size * size pixels, 258 items for
    // size 16. The length is tested again below because EXPECT does not stop the function, and
    // reading on would go past the end.
    EXPECT_GE(data.size(), at + 2 + size * size) << "image of " << size;
    if (data.size() < at + 2 + size * size)
        return data.size();
    EXPECT_EQ(data[at], (unsigned long)size);
    EXPECT_EQ(data[at + 1], (unsigned long)size);
    const unsigned long* pixels = &data[at + 2];
    EXPECT_EQ(pixels[0], colour);
    EXPECT_EQ(pixels[size * size - 1], colour);
    EXPECT_EQ(pixels[2], 0u);
    unsigned long half = pixels[1];
    // Allows a difference of one for rounding: red 0x40 under alpha 0x80 is 127.5 when
    // unpremultiplied, green 0x20 is 63.75. The sums avoid a subtraction that could wrap below
    // zero.
    auto near = [](unsigned long value, unsigned long want) {
        return value + 1 >= want && value <= want + 1;
    };
    EXPECT_EQ(half >> 24, 0x80u);
    EXPECT_TRUE(near((half >> 16) & 0xFF, 0x80) && near((half >> 8) & 0xFF, 0x40) &&
                (half & 0xFF) == 0)
        << std::hex << half;
    return at + 2 + size * size;
}

TEST_F(X11Displays, IconsOfTheWindowAndOfItsClassBecomeNetWmIcon)
{
    ::Display* d = user.Get();
    HICON classIcon = MakeIcon(32, 0xFF3366CC);
    HICON big = MakeIcon(48, 0xFF10A050);
    HICON small = MakeIcon(16, 0xFFE0C020);
    HWND hwnd = MakeWindow(&windows, WS_OVERLAPPEDWINDOW, 0, RECT{100, 100, 300, 250}, nullptr,
                           nullptr, classIcon);
    ShowWindow(hwnd, SW_SHOW);
    XWindow xwin = Display11().XWindowOf(hwnd);
    ASSERT_NE(xwin, 0u);
    std::vector<unsigned long> data;
    EXPECT_TRUE(WaitUntil([&] { return !(data = CardinalsOf(d, xwin, "_NET_WM_ICON")).empty(); }));
    // The index after the image equals the size of the data when nothing follows it.
    EXPECT_EQ(ExpectIconImage(data, 0, 32, 0xFF3366CC), data.size());  // the class icon alone

    SendMessageA(hwnd, WM_SETICON, ICON_BIG, (LPARAM)big);
    SendMessageA(hwnd, WM_SETICON, ICON_SMALL, (LPARAM)small);
    EXPECT_TRUE(WaitUntil(
        [&] { return (data = CardinalsOf(d, xwin, "_NET_WM_ICON")).size() > 2 && data[0] == 48; }));
    // The big image takes 2 + 48 * 48 = 2306 items, so the small one starts at index 2306. The
    // class icon must no longer be there, or the data would be longer than both.
    size_t next = ExpectIconImage(data, 0, 48, 0xFF10A050);
    EXPECT_EQ(ExpectIconImage(data, next, 16, 0xFFE0C020), data.size());
    // The window goes first, because it still refers to the icons destroyed below.
    DestroyWindow(hwnd);
    for (HICON icon : {classIcon, big, small})
        DestroyIcon(icon);
}

// Another program's window comes in front of ours and takes the keyboard; our window,
// still our active window, is brought back by SetForegroundWindow.
TEST_F(X11Displays, SetForegroundWindowRaisesAndFocusesOurActiveWindowWithoutAWindowManager)
{
    ::Display* d = user.Get();
    HWND hwnd = OpenWindow(IDC_ARROW, WS_POPUP | WS_BORDER, 0, RECT{200, 200, 500, 400});
    XWindow xwin = Display11().XWindowOf(hwnd);
    ASSERT_TRUE(WaitUntil([&] { return FocusedXWindow() == xwin; }));
    // The foreign window spans (150, 150) to (550, 450) and so covers ours completely. It is
    // created on the user's connection, so our display sees it as another program's window.
    XWindow other = XCreateSimpleWindow(d, DefaultRootWindow(d), 150, 150, 400, 300, 0, 0, 0);
    XMapRaised(d, other);
    XSync(d, False);
    // The focus can only be given to a viewable window, so this has to come after the mapping.
    XSetInputFocus(d, other, RevertToParent, CurrentTime);
    XSync(d, False);
    auto topOfOurTwo = [&] {
        XWindow root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
        XWindow top = 0;
        // XQueryTree lists the children from the bottom of the stack to the top, so the last match
        // is the upper of the two. Any other window on the root is passed over.
        for (unsigned i = 0; i < count; ++i)
            if (children[i] == xwin || children[i] == other)
                top = children[i];
        XFree(children);
        return top;
    };
    ASSERT_EQ(topOfOurTwo(), other);
    // Our side still takes its window for the active one. SetForegroundWindow therefore has to act
    // on the server even though nothing changes in our own state.
    ASSERT_EQ(GetActiveWindow(), hwnd);
    EXPECT_TRUE(SetForegroundWindow(hwnd));
    EXPECT_TRUE(WaitUntil([&] { return FocusedXWindow() == xwin; }));
    EXPECT_TRUE(WaitUntil([&] { return topOfOurTwo() == xwin; }));
    XDestroyWindow(d, other);
    XSync(d, False);
}

// The choice at start, in a fresh process each time: DISPLAY, the QUILLON_DISPLAY
// variable and the "display" platform setting.
TEST(DisplayChoice, FollowsDisplayTheVariableAndTheSetting)
{
    // This test does not use the fixture, so it has to check for the server itself.
    if (!g_server->Problem().empty())
        GTEST_SKIP() << g_server->Problem();
    struct Case {
        const char* display;   // DISPLAY, or null for unset
        const char* variable;  // QUILLON_DISPLAY, or null for unset
        const char* setting;   // "display" in platform.conf, or null for none
        const char* chosen;
    };
    // Kept in a variable for the whole test, because the table below holds pointers into it.
    const std::string server = g_server->Name();
    const Case cases[] = {
        {server.c_str(), nullptr, nullptr, "x11"},
        {nullptr, nullptr, nullptr, "headless"},
        {server.c_str(), "headless", nullptr, "headless"},
        {server.c_str(), nullptr, "headless", "headless"},
        {server.c_str(), "auto", "headless", "x11"},  // the variable wins over the setting
        {nullptr, "x11", nullptr, "headless"},        // no server to use
        {":97", nullptr, nullptr, "headless"},        // a server that is not there
    };
    std::string conf = platform::PrefixDirectory() + "/platform.conf";
    for (const Case& c : cases) {
        // The variables are changed in this process and the probe inherits them when it is
        // started.
        if (c.display != nullptr)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        if (c.variable != nullptr)
            setenv("QUILLON_DISPLAY", c.variable, 1);
        else
            unsetenv("QUILLON_DISPLAY");
        // Removed before every case, so a setting written for one case does not leak into the
        // next.
        unlink(conf.c_str());
        if (c.setting != nullptr)
            WriteTestFile(conf, std::string("display = ") + c.setting + "\n");
        ProcessResult run = RunProgram({DISPLAY_PROBE});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string(c.chosen) + "\n")
            << "DISPLAY=" << (c.display ? c.display : "(unset)")
            << " QUILLON_DISPLAY=" << (c.variable ? c.variable : "(unset)")
            << " setting=" << (c.setting ? c.setting : "(none)");
    }
    unlink(conf.c_str());
    // The choice for the tests that follow in this process: the server's display name again, and
    // "auto" for the variable.
    setenv("DISPLAY", server.c_str(), 1);
    setenv("QUILLON_DISPLAY", "auto", 1);
}

TEST(XdndUriLists, LocalFilesBecomeWindowsPathsAndTheRestIsSkipped)
{
    // The expected paths come from the platform's own conversion, so the table tests how the list
    // is read and not how a path is mapped. In the second one "%20" has to become the space and
    // "%25" the percent sign.
    std::string root, spaced;
    ASSERT_TRUE(platform::UnixPathToDos("/tmp/a", &root));
    ASSERT_TRUE(platform::UnixPathToDos("/tmp/a b%", &spaced));
    struct Case {
        const char* list;
        std::vector<std::string> paths;
    } cases[] = {
        {"file:///tmp/a\r\n", {root}},
        {"file:///tmp/a", {root}},                        // last line without an end
        {"file://localhost/tmp/a\n", {root}},             // a host part
        {"file:///tmp/a%20b%25\r\n", {spaced}},           // escapes
        {"# comment\r\nfile:///tmp/a\r\n\r\n", {root}},   // comments and empty lines
        {"http://example.org/a\r\nfile:/tmp/a\r\n", {}},  // not local file URIs
        {"file:///tmp/a%00b\r\n", {}},                    // a zero byte never names a file
        {"file:///tmp/a%2\r\n", {root + "%2"}},           // a cut escape stays as text
    };
    // Each list is passed straight to the parser, so this test needs neither a window nor the X
    // server.
    for (const Case& c : cases)
        EXPECT_EQ(platform::X11DropTarget::DosPathsOfUriList(c.list), c.paths) << c.list;
}

}  // namespace
