// The window manager's services the class library leans on, on the headless display:
// thread messages posted to the identifier kernel32 gives a thread, the last active pop-up
// of an owner (where a message box or a modal loop finds its real parent), ModifyMenu by
// command and by position, and queued mouse input that a PeekMessage leaving it in the
// queue does not turn into a different message (a click peeked is no double click).
#include <afxwin.h>

#include "platform/user32/HeadlessDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT kThreadMessage = WM_APP + 7;

HWND MakeWindow(UINT classStyle, DWORD style, HWND owner, const RECT& r)
{
    return ::CreateWindowExA(0, AfxRegisterWndClass(classStyle), "test", style, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, owner, nullptr,
                             AfxGetInstanceHandle(), nullptr);
}

// Dispatches what is queued; returns the mouse button messages seen for hwnd, in order.
std::vector<UINT> DrainButtonMessages(HWND hwnd)
{
    std::vector<UINT> seen;
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.hwnd == hwnd && msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MBUTTONDBLCLK)
            seen.push_back(msg.message);
        ::DispatchMessageA(&msg);
    }
    return seen;
}

TEST(ThreadMessages, PostedToGetCurrentThreadIdTheyReachThisThreadsQueue)
{
    MSG msg;
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists
    ASSERT_TRUE(::PostThreadMessageA(::GetCurrentThreadId(), kThreadMessage, 1, 2));
    ASSERT_TRUE(::PeekMessageA(&msg, nullptr, kThreadMessage, kThreadMessage, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 2);
}

DWORD WINAPI PostToCreator(LPVOID creator)
{
    DWORD id = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(creator));
    return ::PostThreadMessageA(id, kThreadMessage, 3, 4) ? 0 : ::GetLastError();
}

TEST(ThreadMessages, AnotherThreadPostsByTheIdentifierOfTheWindowsThread)
{
    HWND hwnd = MakeWindow(0, WS_POPUP, nullptr, RECT{0, 0, 50, 50});
    ASSERT_NE(hwnd, nullptr);
    DWORD process = 0;
    DWORD windowThread = ::GetWindowThreadProcessId(hwnd, &process);
    EXPECT_EQ(windowThread, ::GetCurrentThreadId());

    HANDLE worker =
        ::CreateThread(nullptr, 0, PostToCreator,
                       reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(windowThread)), 0, nullptr);
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(::WaitForSingleObject(worker, 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeThread(worker, &code);
    ::CloseHandle(worker);
    EXPECT_EQ(code, 0u) << "PostThreadMessage failed with error " << code;

    MSG msg;
    ASSERT_TRUE(::PeekMessageA(&msg, nullptr, kThreadMessage, kThreadMessage, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    ::DestroyWindow(hwnd);
}

TEST(ThreadMessages, AnUnknownThreadIsRefused)
{
    ::SetLastError(0);
    EXPECT_FALSE(::PostThreadMessageA(0xFFFFFFF0u, kThreadMessage, 0, 0));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

class LastActivePopup : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = MakeWindow(0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, RECT{10, 10, 300, 200});
        popup = MakeWindow(0, WS_POPUP | WS_CAPTION | WS_VISIBLE, owner, RECT{40, 40, 200, 150});
        nested = MakeWindow(0, WS_POPUP | WS_CAPTION | WS_VISIBLE, popup, RECT{60, 60, 180, 140});
        ASSERT_NE(nested, nullptr);
        ASSERT_EQ(::GetWindow(nested, GW_OWNER), popup);
        ASSERT_EQ(::GetWindow(popup, GW_OWNER), owner);
    }
    void TearDown() override
    {
        for (HWND hwnd : {nested, popup, owner})
            if (::IsWindow(hwnd))
                ::DestroyWindow(hwnd);
        DrainButtonMessages(nullptr);
    }

    HWND owner = nullptr;
    HWND popup = nullptr;
    HWND nested = nullptr;
};

TEST_F(LastActivePopup, IsTheOwnedWindowMostRecentlyActiveOrTheWindowItself)
{
    ::SetActiveWindow(popup);
    EXPECT_EQ(::GetLastActivePopup(owner), popup);
    EXPECT_EQ(::GetLastActivePopup(popup), popup);

    ::SetActiveWindow(nested);  // a pop-up of a pop-up counts for every owner above it
    EXPECT_EQ(::GetLastActivePopup(owner), nested);
    EXPECT_EQ(::GetLastActivePopup(popup), nested);

    ::SetActiveWindow(owner);  // the owner itself was active last
    EXPECT_EQ(::GetLastActivePopup(owner), owner);
    EXPECT_EQ(::GetLastActivePopup(nested), nested);
}

TEST_F(LastActivePopup, AWindowThatOwnsNothingOrLostItsPopupGivesItself)
{
    HWND lone = MakeWindow(0, WS_OVERLAPPED | WS_VISIBLE, nullptr, RECT{0, 0, 80, 80});
    EXPECT_EQ(::GetLastActivePopup(lone), lone);
    ::DestroyWindow(lone);

    ::SetActiveWindow(nested);
    ::DestroyWindow(nested);
    EXPECT_EQ(::GetLastActivePopup(owner), owner);
    EXPECT_EQ(::GetLastActivePopup(nullptr), nullptr);
}

class ModifyMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bar.CreateMenu());
        ASSERT_TRUE(popup.CreatePopupMenu());
        popup.AppendMenu(MF_STRING | MF_CHECKED | MF_GRAYED, 11, "&Mount");
        popup.AppendMenu(MF_STRING, 12, "&Eject");
        bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), "&Drive");
        bar.AppendMenu(MF_STRING, 20, "&Help");
        drive = ::GetSubMenu(bar.m_hMenu, 0);
    }

    std::string TextOf(HMENU menu, UINT item, UINT flags)
    {
        char text[64] = "";
        ::GetMenuStringA(menu, item, text, sizeof text, flags);
        return text;
    }

    CMenu bar;
    CMenu popup;
    HMENU drive = nullptr;
};

TEST_F(ModifyMenu, ByCommandReachesAnItemInAPopupAndTakesItsStateFromTheFlags)
{
    ASSERT_TRUE(bar.ModifyMenu(11, MF_BYCOMMAND | MF_STRING, 13, "&Unmount"));
    EXPECT_EQ(TextOf(drive, 0, MF_BYPOSITION), "&Unmount");
    EXPECT_EQ(::GetMenuItemID(drive, 0), 13u);
    EXPECT_EQ(::GetMenuState(drive, 0, MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED), 0u)
        << "states not given are cleared";
    EXPECT_EQ(::GetMenuItemCount(drive), 2);

    ASSERT_TRUE(::ModifyMenuA(drive, 1, MF_BYPOSITION | MF_STRING | MF_CHECKED, 12, "E&ject all"));
    EXPECT_EQ(TextOf(drive, 12, MF_BYCOMMAND), "E&ject all");
    EXPECT_EQ(::GetMenuState(drive, 12, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
}

TEST_F(ModifyMenu, APopupItemReplacedByAStringDestroysThePopup)
{
    ASSERT_TRUE(::ModifyMenuA(bar.m_hMenu, 0, MF_BYPOSITION | MF_STRING, 30, "&Tools"));
    EXPECT_FALSE(::IsMenu(drive));
    EXPECT_EQ(::GetSubMenu(bar.m_hMenu, 0), nullptr);
    EXPECT_EQ(::GetMenuItemID(bar.m_hMenu, 0), 30u);
}

TEST_F(ModifyMenu, APopupGivenAgainIsKeptWithItsNewText)
{
    ASSERT_TRUE(::ModifyMenuA(bar.m_hMenu, 0, MF_BYPOSITION | MF_POPUP,
                              reinterpret_cast<UINT_PTR>(drive), "&Drives"));
    EXPECT_TRUE(::IsMenu(drive));
    EXPECT_EQ(::GetSubMenu(bar.m_hMenu, 0), drive);
    EXPECT_EQ(TextOf(bar.m_hMenu, 0, MF_BYPOSITION), "&Drives");
}

TEST_F(ModifyMenu, AMissingItemOrMenuFailsWithItsError)
{
    ::SetLastError(0);
    EXPECT_FALSE(::ModifyMenuA(bar.m_hMenu, 99, MF_BYCOMMAND | MF_STRING, 99, "x"));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
    EXPECT_FALSE(::ModifyMenuA(bar.m_hMenu, 5, MF_BYPOSITION | MF_STRING, 99, "x"));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
    EXPECT_FALSE(::ModifyMenuA(reinterpret_cast<HMENU>(0x1234), 0, MF_BYPOSITION, 1, "x"));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    EXPECT_EQ(TextOf(drive, 11, MF_BYCOMMAND), "&Mount");
}

struct PeekCase {
    const char* name;
    UINT first, last;
    UINT flags;
    bool seesButton;  // the peek returns the button message
};

TEST(PeekedInput, AClickPeekedAndLeftInTheQueueIsRetrievedUnchanged)
{
    const PeekCase cases[] = {
        {"any message, left in the queue", 0, 0, PM_NOREMOVE, true},
        {"mouse messages, left in the queue", WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE, true},
        {"keys only, nothing matches", WM_KEYFIRST, WM_KEYLAST, PM_REMOVE, false},
    };
    for (const PeekCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case, so that no click of the case before counts.
        HWND hwnd =
            MakeWindow(CS_DBLCLKS, WS_POPUP | WS_VISIBLE, nullptr, RECT{100, 100, 300, 250});
        ASSERT_NE(hwnd, nullptr);
        ::SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        headless::MoveMouse(200, 175);
        DrainButtonMessages(hwnd);

        headless::MouseButton(VK_LBUTTON, true);
        headless::MouseButton(VK_LBUTTON, false);
        for (int look = 0; look < 2; ++look) {  // an idle loop looks more than once
            MSG peeked{};
            BOOL got = ::PeekMessageA(&peeked, nullptr, c.first, c.last, c.flags);
            EXPECT_EQ(got != FALSE, c.seesButton);
            if (got) {
                EXPECT_EQ(peeked.message, static_cast<UINT>(WM_LBUTTONDOWN));
            }
        }
        EXPECT_EQ(DrainButtonMessages(hwnd), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));

        // The click still counts once: a quick second one is the double click.
        headless::MouseButton(VK_LBUTTON, true);
        headless::MouseButton(VK_LBUTTON, false);
        EXPECT_EQ(DrainButtonMessages(hwnd), (std::vector<UINT>{WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
        ::DestroyWindow(hwnd);
    }
}

}  // namespace
