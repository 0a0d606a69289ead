// The dialog base's drag fade on the X11 display: the test program's own Xvfb, a caption
// drag pressed and moved by XTest as a user would; the dialog's X window carries the
// opacity of each step, half (128) at the end of the fade and none again (opaque) once
// the drag has ended and the fade back is done.
#include "tests/app/ui/ToolkitFixture.h"

#include "platform/user32/Display.h"
#include "platform/user32/X11Display.h"

// Xlib last: its macros (None, Bool, Status...) would break the headers above.
#include "tests/support/XServer.h"

#define Window XWindow
#include <X11/extensions/XTest.h>
#undef Window

namespace {

using namespace toolkit_test;

testing_support::ProgramXServer* const g_server = &testing_support::ProgramXServer::Get();

platform::X11Display& Display11()
{
    return static_cast<platform::X11Display&>(::CurrentDisplay());
}

// The user, who also reads a window's opacity.
class XUser : public testing_support::XUser {
public:
    // The _NET_WM_WINDOW_OPACITY of the window, or -1 without one.
    long long Opacity(XWindow xwin)
    {
        Atom opacity = XInternAtom(display_, "_NET_WM_WINDOW_OPACITY", False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, xwin, opacity, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) != Success ||
            data == nullptr)
            return -1;
        long long value =
            count == 1
                ? static_cast<long long>(*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFF)
                : -1;
        XFree(data);
        return value;
    }
};

POINT CaptionPoint(HWND dialog)
{
    RECT r;
    ::GetWindowRect(dialog, &r);
    POINT p{(r.left + r.right) / 2, r.top};
    while (p.y < r.bottom &&
           ::SendMessageA(dialog, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)) != HTCAPTION)
        ++p.y;
    return p;
}

bool Settled(int alpha)
{
    return !LayeredFade::Fading() && LayeredFade::CurrentAlpha() == alpha;
}

class X11DragFade : public ToolkitTest {
protected:
    void SetUp() override
    {
        if (!g_server->Problem().empty())
            GTEST_SKIP() << g_server->Problem();
        ToolkitTest::SetUp();
        g_AlphaSwitch = TRUE;
    }
};

TEST_F(X11DragFade, ACaptionDragHalvesTheOpacityOfTheXWindowAndItsEndRestoresIt)
{
    XUser user;
    ASSERT_TRUE(user.Connected());
    CTestDialog dialog(IDD_TOOLKIT);
    Open(dialog, IDD_TOOLKIT);
    HWND hwnd = dialog.m_hWnd;
    XWindow xwin = Display11().XWindowOf(hwnd);
    ASSERT_NE(xwin, 0u);
    POINT caption = CaptionPoint(hwnd);
    RECT before;
    ::GetWindowRect(hwnd, &before);

    // The drag's own message loop runs while the button is down; a timer inside it lets
    // the fade finish before the user lets go.
    struct Drag {
        XUser* user;
        POINT caption;
        int phase = 0;
    };
    static Drag* drag = nullptr;
    Drag state{&user, caption};
    drag = &state;
    auto tick = [](HWND, UINT, UINT_PTR, DWORD) {
        if (drag->phase == 1 && LayeredFade::Fading()) {
            drag->user->MoveTo(POINT{drag->caption.x + 30, drag->caption.y + 20});
            drag->phase = 2;
        } else if (drag->phase == 2 && Settled(128)) {
            drag->user->Button(false);
            drag->phase = 3;
        }
    };
    UINT_PTR timer = ::SetTimer(nullptr, 0, 5, tick);
    user.MoveTo(caption);
    ASSERT_TRUE(PumpUntil([&] {
        POINT p;
        ::GetCursorPos(&p);
        return p.x == caption.x && p.y == caption.y;
    }));
    state.phase = 1;
    user.Button(true);
    ASSERT_TRUE(PumpUntil([&] { return state.phase == 3 && ::GetCapture() == nullptr; }, 10000))
        << "phase " << state.phase << ", alpha " << LayeredFade::CurrentAlpha();
    EXPECT_TRUE(PumpUntil([&] { return user.Opacity(xwin) == 0x80808080LL; }))
        << user.Opacity(xwin);
    RECT moved;
    ::GetWindowRect(hwnd, &moved);
    EXPECT_EQ(moved.left - before.left, 30);
    EXPECT_EQ(moved.top - before.top, 20);

    // Into the client area: the first WM_SETCURSOR after the drag starts the fade back.
    POINT inside{moved.left + 40, moved.top + 60};
    user.MoveTo(inside);
    ASSERT_TRUE(PumpUntil([] { return Settled(255); }, 10000))
        << "alpha " << LayeredFade::CurrentAlpha();
    EXPECT_TRUE(PumpUntil([&] { return user.Opacity(xwin) == -1; })) << user.Opacity(xwin);
    ::KillTimer(nullptr, timer);
    drag = nullptr;
    dialog.DestroyWindow();
}

}  // namespace
