// Shell_NotifyIconA on the headless display's tray: icons added, changed and deleted by
// window and identifier, the record sizes accepted, the mouse messages a click brings to
// the callback message, and a tray that ends and starts again, after which NIM_ADD works
// again and every top-level window has heard "TaskbarCreated".
#include <windows.h>
#include <shellapi.h>

#include "platform/user32/Display.h"
#include "platform/user32/HeadlessDisplay.h"

#include <gtest/gtest.h>

#include "tests/support/MessageLog.h"

#include <cstring>

using namespace testing_support;

namespace {

constexpr UINT kCallback = WM_APP + 1;
constexpr UINT kIconId = 137;

MessageLog* g_log = nullptr;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (g_log != nullptr && (msg == kCallback || msg >= 0xC000))
        g_log->Record(hwnd, msg, wParam, lParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class NotifyIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &log_;
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "TrayOwner";
        RegisterClassA(&wc);
        owner_ = CreateWindowExA(0, "TrayOwner", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
        log_.Name(owner_, "owner");
        icon_ = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));
    }
    void TearDown() override
    {
        for (const platform::TrayIcon& icon : headless::TrayIcons())
            RemoveIcon(icon.hwnd, icon.id);
        if (!CurrentDisplay().Tray()->Running())
            headless::StartTray();
        DestroyWindow(owner_);
        headless::PumpMessages();
        g_log = nullptr;
    }

    NOTIFYICONDATAA Record(UINT flags, const char* tip = "Quillon") const
    {
        NOTIFYICONDATAA data{};
        data.cbSize = sizeof data;
        data.hWnd = owner_;
        data.uID = kIconId;
        data.uFlags = flags;
        data.uCallbackMessage = kCallback;
        data.hIcon = icon_;
        strncpy(data.szTip, tip, sizeof data.szTip - 1);
        return data;
    }
    BOOL Add(UINT flags = NIF_MESSAGE | NIF_ICON | NIF_TIP)
    {
        NOTIFYICONDATAA data = Record(flags);
        return Shell_NotifyIconA(NIM_ADD, &data);
    }
    static void RemoveIcon(HWND hwnd, UINT id)
    {
        NOTIFYICONDATAA data{};
        data.cbSize = sizeof data;
        data.hWnd = hwnd;
        data.uID = id;
        Shell_NotifyIconA(NIM_DELETE, &data);
    }
    MessageLog CallbackMessages()
    {
        headless::PumpMessages();
        return log_.Only({kCallback});
    }

    MessageLog log_;
    HWND owner_ = nullptr;
    HICON icon_ = nullptr;
};

TEST_F(NotifyIconTest, AddModifyDeleteKeepTheTraysIcon)
{
    ASSERT_TRUE(Add());
    auto icons = headless::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].hwnd, owner_);
    EXPECT_EQ(icons[0].id, kIconId);
    EXPECT_EQ(icons[0].callbackMessage, kCallback);
    EXPECT_EQ(icons[0].icon, icon_);
    EXPECT_EQ(icons[0].tip, "Quillon");
    // The same window and identifier cannot be added twice.
    EXPECT_FALSE(Add());

    // A change sets what its flags name and keeps the rest.
    NOTIFYICONDATAA change = Record(NIF_TIP, "Two images mounted");
    change.hIcon = nullptr;
    change.uCallbackMessage = 0;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &change));
    icons = headless::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].tip, "Two images mounted");
    EXPECT_EQ(icons[0].icon, icon_);
    EXPECT_EQ(icons[0].callbackMessage, kCallback);

    NOTIFYICONDATAA other = Record(0);
    other.uID = kIconId + 1;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &other));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &other));

    NOTIFYICONDATAA gone = Record(0);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &gone));
    EXPECT_TRUE(headless::TrayIcons().empty());
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &gone));
}

TEST_F(NotifyIconTest, RecordSizesAndTipLengths)
{
    struct Case {
        DWORD cbSize;
        BOOL added;
        size_t tipLength;  // of a tip of 200 characters
    };
    const Case cases[] = {
        {NOTIFYICONDATAA_V1_SIZE, TRUE, 63},
        {sizeof(NOTIFYICONDATAA), TRUE, 127},
        {0, FALSE, 0},
        {NOTIFYICONDATAA_V1_SIZE + 4, FALSE, 0},
        {sizeof(NOTIFYICONDATAA) + 8, FALSE, 0},
    };
    const std::string longTip(200, 'q');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cbSize);
        NOTIFYICONDATAA data = Record(NIF_TIP | NIF_MESSAGE);
        memset(data.szTip, 'q', sizeof data.szTip);  // no terminating zero within the field
        data.cbSize = c.cbSize;
        EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), c.added);
        auto icons = headless::TrayIcons();
        ASSERT_EQ(icons.size(), c.added ? 1u : 0u);
        if (c.added) {
            EXPECT_EQ(icons[0].tip, longTip.substr(0, c.tipLength));
            RemoveIcon(owner_, kIconId);
        }
    }
    EXPECT_EQ(NOTIFYICONDATAA_V2_SIZE, sizeof(void*) == 4 ? 488u : 504u);
}

TEST_F(NotifyIconTest, AddFailsForNoWindowAndUnknownMessages)
{
    NOTIFYICONDATAA data = Record(NIF_MESSAGE);
    data.hWnd = reinterpret_cast<HWND>(0x7777);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
    data.hWnd = owner_;
    EXPECT_FALSE(Shell_NotifyIconA(9, &data));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, nullptr));
    EXPECT_TRUE(headless::TrayIcons().empty());
}

TEST_F(NotifyIconTest, ClicksReachTheCallbackMessage)
{
    ASSERT_TRUE(Add());
    ASSERT_TRUE(headless::HoverTrayIcon(owner_, kIconId));
    ASSERT_TRUE(headless::ClickTrayIcon(owner_, kIconId, VK_RBUTTON));
    ASSERT_TRUE(headless::DoubleClickTrayIcon(owner_, kIconId));
    EXPECT_TRUE(
        MatchesSequence(CallbackMessages(), {
                                                {"owner", kCallback, kIconId, WM_MOUSEMOVE},
                                                {"owner", kCallback, kIconId, WM_RBUTTONDOWN},
                                                {"owner", kCallback, kIconId, WM_RBUTTONUP},
                                                {"owner", kCallback, kIconId, WM_LBUTTONDOWN},
                                                {"owner", kCallback, kIconId, WM_LBUTTONUP},
                                                {"owner", kCallback, kIconId, WM_LBUTTONDBLCLK},
                                                {"owner", kCallback, kIconId, WM_LBUTTONUP},
                                            }));
    EXPECT_FALSE(headless::ClickTrayIcon(owner_, kIconId + 1, VK_LBUTTON));
}

TEST_F(NotifyIconTest, IconWithoutCallbackMessageSendsNothing)
{
    ASSERT_TRUE(Add(NIF_ICON | NIF_TIP));
    ASSERT_TRUE(headless::ClickTrayIcon(owner_, kIconId, VK_LBUTTON));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, owner_, 0, 0, PM_NOREMOVE)) << "message " << msg.message;
}

TEST_F(NotifyIconTest, RestartedTrayForgetsIconsAndAnnouncesItself)
{
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    HWND second = CreateWindowExA(0, "TrayOwner", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
    log_.Name(second, "second");
    ASSERT_TRUE(Add());

    headless::StopTray();
    EXPECT_TRUE(headless::TrayIcons().empty());
    EXPECT_FALSE(Add()) << "no tray runs";
    headless::PumpMessages();
    EXPECT_TRUE(log_.Only({taskbarCreated}).Empty());

    headless::StartTray();
    headless::PumpMessages();
    MessageLog announced = log_.Only({taskbarCreated});
    EXPECT_EQ(announced.Size(), 2u) << announced.Describe();
    EXPECT_EQ(announced.Where([&](const LoggedMessage& m) { return m.hwnd == owner_; }).Size(), 1u);
    EXPECT_EQ(announced.Where([&](const LoggedMessage& m) { return m.hwnd == second; }).Size(), 1u);
    // The new tray knows no icons until the program adds its own again.
    NOTIFYICONDATAA change = Record(NIF_TIP);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &change));
    EXPECT_TRUE(Add());

    log_.Clear();
    headless::RestartTray();
    headless::PumpMessages();
    EXPECT_EQ(log_.Only({taskbarCreated}).Size(), 2u);
    EXPECT_TRUE(headless::TrayIcons().empty());

    // A tray that takes over from a running one knows none of its icons either.
    ASSERT_TRUE(Add());
    log_.Clear();
    headless::StartTray();
    headless::PumpMessages();
    EXPECT_EQ(log_.Only({taskbarCreated}).Size(), 2u);
    EXPECT_TRUE(headless::TrayIcons().empty());
    DestroyWindow(second);
}

}  // namespace
