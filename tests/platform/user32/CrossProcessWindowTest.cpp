// Windows across two real processes of one session: this test's process and a peer
// program (window_peer) it starts in the test's own session. The peer's window is found
// by class and title, its text read and set, sent WM_COPYDATA (its bytes arrive intact
// and only the peer's result comes back), sent a message that it answers by sending
// back to us while we wait, and timed out when it hangs (given up on at once with
// SMTO_ABORTIFHUNG once it has left a message waiting five seconds); a registered
// message has one number in both, and a broadcast reaches both; the peer's minimised
// window is restored and its pop-up brought to the front, also while it sits in a
// message box's modal loop; and once the peer is killed its window is gone, also for a
// sender that was waiting for it.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/XServer.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace testing_support;

namespace {

constexpr UINT kPeerHang = WM_USER + 1;
constexpr UINT kPeerCallBack = WM_USER + 2;
constexpr UINT kPeerCalledBack = WM_USER + 3;
constexpr UINT kPeerPosted = WM_USER + 4;
constexpr UINT kPeerMinimize = WM_USER + 5;
constexpr UINT kPeerForeground = WM_USER + 6;
constexpr UINT kPeerOpenPopup = WM_USER + 7;
constexpr UINT kPeerActivateOther = WM_USER + 8;
constexpr UINT kPeerModal = WM_USER + 9;

const char kPeerClass[] = "QuillonPeerWindow";

// What the peer answers WM_COPYDATA with: the FNV-1a hash of the bytes it got.
LRESULT BytesHash(const std::vector<unsigned char>& bytes)
{
    uint32_t hash = 2166136261u;
    for (unsigned char b : bytes)
        hash = (hash ^ b) * 16777619u;
    return static_cast<LRESULT>(hash);
}

bool Eventually(const std::function<bool()>& predicate)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// This process's own window: it records the registered message and answers the peer's
// call back with twice its lParam.
std::vector<WPARAM> g_pings;
UINT g_ping = 0;

LRESULT CALLBACK OwnProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == g_ping && g_ping != 0) {
        g_pings.push_back(wParam);
        return 0;
    }
    if (message == kPeerCalledBack)
        return lParam * 2;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The peer as started: its window, its number for "QuillonPeerPing" and its pid.
struct Peer {
    explicit Peer(const char* title)
        : program({WINDOW_PEER, title}, {{"QUILLON_DISPLAY", "headless"}})
    {
        if (!program.WaitForLine("ready "))
            return;
        for (const std::string& line : program.Lines()) {
            if (line.rfind("ready ", 0) != 0)
                continue;
            unsigned long window = 0;
            unsigned ping = 0;
            int id = 0;
            if (sscanf(line.c_str(), "ready %lx %x %d", &window, &ping, &id) == 3) {
                hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
                pingMessage = ping;
                pid = id;
            }
        }
    }
    bool Said(const std::string& line)
    {
        return program.WaitFor([&](const std::vector<std::string>& lines) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        });
    }
    void Kill()
    {
        kill(program.Pid(), SIGKILL);
        program.Wait();
    }

    ChildProgram program;
    HWND hwnd = nullptr;
    UINT pingMessage = 0;
    pid_t pid = 0;
};

class CrossProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnProc;
        wc.lpszClassName = "CrossProcessOwn";
        RegisterClassA(&wc);
        // Made first, so this process joins the session (and starts its host) itself.
        own = CreateWindowExA(0, "CrossProcessOwn", "Own window", WS_OVERLAPPEDWINDOW, 10, 10, 200,
                              150, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(own, nullptr);
        g_pings.clear();
        g_ping = RegisterWindowMessageA("QuillonPeerPing");
    }
    void TearDown() override
    {
        if (IsWindow(own))
            DestroyWindow(own);
        g_ping = 0;
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }

    HWND own = nullptr;
};

TEST_F(CrossProcess, PeerWindowIsFoundAndItsHandleIsItsOwn)
{
    Peer peer("Peer one");
    ASSERT_NE(peer.hwnd, nullptr);
    // Both processes' first windows: handles that once collided now name one window each.
    EXPECT_NE(peer.hwnd, own);
    EXPECT_EQ(FindWindowA(kPeerClass, "Peer one"), peer.hwnd);
    EXPECT_EQ(FindWindowA(nullptr, "Peer one"), peer.hwnd);
    EXPECT_EQ(FindWindowA("quillonpeerwindow", nullptr), peer.hwnd);  // class names ignore case
    EXPECT_EQ(FindWindowA(kPeerClass, "Peer two"), nullptr);
    EXPECT_EQ(FindWindowA("CrossProcessOwn", nullptr), own);
    EXPECT_TRUE(IsWindow(peer.hwnd));
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(peer.hwnd, &pid), 0u);
    EXPECT_EQ(pid, static_cast<DWORD>(peer.pid));
    // The title the peer's window gets later is the one found.
    EXPECT_TRUE(SetWindowTextA(own, "Own renamed"));
    EXPECT_EQ(FindWindowA(nullptr, "Own renamed"), own);
}

TEST_F(CrossProcess, TextOfThePeersWindowCrossesBothWays)
{
    Peer peer("Text peer");
    ASSERT_NE(peer.hwnd, nullptr);
    char text[64] = "unchanged";
    EXPECT_EQ(GetWindowTextA(peer.hwnd, text, sizeof text), 9);
    EXPECT_STREQ(text, "Text peer");
    EXPECT_TRUE(SetWindowTextA(peer.hwnd, "加载映像文件"));
    EXPECT_EQ(GetWindowTextLengthA(peer.hwnd), 18);
    EXPECT_EQ(GetWindowTextA(peer.hwnd, text, sizeof text), 18);
    EXPECT_STREQ(text, "加载映像文件");
    // Found by the title the peer's window has now.
    EXPECT_EQ(FindWindowA(kPeerClass, "加载映像文件"), peer.hwnd);
    EXPECT_EQ(FindWindowA(kPeerClass, "Text peer"), nullptr);
    // A short buffer gets what fits, with its zero, and nothing beyond it.
    EXPECT_TRUE(SetWindowTextA(peer.hwnd, "Renamed peer"));
    char shortBuffer[8];
    memset(shortBuffer, 'x', sizeof shortBuffer);
    EXPECT_EQ(GetWindowTextA(peer.hwnd, shortBuffer, 5), 4);
    EXPECT_EQ(std::string(shortBuffer, 8), std::string("Rena\0xxx", 8));
}

struct CopyCase {
    const char* name;
    ULONG_PTR dwData;
    std::vector<unsigned char> bytes;
    bool noData;
    const char* said;
};

TEST_F(CrossProcess, CopyDataArrivesIntactAndThePeersResultComesBack)
{
    Peer peer("Copy peer");
    ASSERT_NE(peer.hwnd, nullptr);
    std::vector<unsigned char> large(100000);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<unsigned char>(i * 7);
    const CopyCase cases[] = {
        {"a text with its zero",
         0,
         {'D', ':', '\\', 'a', '.', 'i', 's', 'o', 0},
         false,
         "copydata 0 9 443a5c612e69736f00"},
        {"bytes with zeros inside", 42, {1, 0, 2, 0, 255}, false, "copydata 42 5 01000200ff"},
        {"no data at all", 7, {}, true, "copydata 7 0 -"},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        COPYDATASTRUCT copy{c.dwData, static_cast<DWORD>(c.bytes.size()),
                            c.noData ? nullptr : const_cast<unsigned char*>(c.bytes.data())};
        EXPECT_EQ(SendMessageA(peer.hwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(own),
                               reinterpret_cast<LPARAM>(&copy)),
                  BytesHash(c.bytes));
        EXPECT_TRUE(peer.Said(c.said));
    }
    // A large block crosses whole, byte for byte.
    COPYDATASTRUCT copy{1, static_cast<DWORD>(large.size()), large.data()};
    EXPECT_EQ(SendMessageA(peer.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)),
              BytesHash(large));
    EXPECT_TRUE(peer.Said("copydata 1 100000 ..."));
    // Its bytes live only as long as a send: it cannot be posted.
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(peer.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
}

TEST_F(CrossProcess, SenderAnswersThePeersSendWhileItWaits)
{
    Peer peer("Calling peer");
    ASSERT_NE(peer.hwnd, nullptr);
    // The peer sends back to our window before it answers: we run that send meanwhile.
    EXPECT_EQ(SendMessageA(peer.hwnd, kPeerCallBack, reinterpret_cast<WPARAM>(own), 21), 43);
}

TEST_F(CrossProcess, PostedMessagesArriveInOrder)
{
    Peer peer("Posted peer");
    ASSERT_NE(peer.hwnd, nullptr);
    for (WPARAM i = 1; i <= 3; ++i)
        EXPECT_TRUE(PostMessageA(peer.hwnd, kPeerPosted, i, 0));
    ASSERT_TRUE(peer.Said("posted 3"));
    std::vector<std::string> posted;
    for (const std::string& line : peer.program.Lines())
        if (line.rfind("posted ", 0) == 0)
            posted.push_back(line);
    EXPECT_EQ(posted, (std::vector<std::string>{"posted 1", "posted 2", "posted 3"}));
}

TEST_F(CrossProcess, HungPeerTimesOutTheSenderAndNothingElse)
{
    Peer peer("Hung peer");
    ASSERT_NE(peer.hwnd, nullptr);
    EXPECT_TRUE(PostMessageA(peer.hwnd, kPeerHang, 0, 0));
    ASSERT_TRUE(peer.Said("hanging"));
    DWORD_PTR result = 12345;
    auto start = std::chrono::steady_clock::now();
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeoutA(peer.hwnd, peer.pingMessage, 1, 0, SMTO_NORMAL, 300, &result), 0);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(result, 12345u);  // untouched
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(5));
    // The blocking form times out the same way.
    EXPECT_EQ(SendMessageTimeoutA(peer.hwnd, peer.pingMessage, 2, 0, SMTO_BLOCK, 100, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    // The session goes on: the hung window is still there and answers for its process.
    EXPECT_TRUE(IsWindow(peer.hwnd));
    EXPECT_TRUE(IsWindowVisible(peer.hwnd));
    EXPECT_EQ(FindWindowA(kPeerClass, "Hung peer"), peer.hwnd);
    Peer other("Second peer");
    ASSERT_NE(other.hwnd, nullptr);
    EXPECT_EQ(SendMessageTimeoutA(other.hwnd, other.pingMessage, 4, 0, SMTO_NORMAL, 5000, &result),
              1);
    EXPECT_EQ(result, 12u);
    // Once the hung peer has left a message waiting for five seconds it counts as hung:
    // SMTO_ABORTIFHUNG gives up at once there, and not with a window that answers.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(5200));
    auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(
        SendMessageTimeoutA(peer.hwnd, peer.pingMessage, 3, 0, SMTO_ABORTIFHUNG, 4000, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(2000));
    EXPECT_EQ(
        SendMessageTimeoutA(other.hwnd, other.pingMessage, 5, 0, SMTO_ABORTIFHUNG, 4000, &result),
        1);
    EXPECT_EQ(result, 15u);
}

TEST_F(CrossProcess, RegisteredMessageHasOneNumberAndABroadcastReachesBoth)
{
    Peer peer("Broadcast peer");
    ASSERT_NE(peer.hwnd, nullptr);
    EXPECT_EQ(peer.pingMessage, g_ping);
    EXPECT_GE(g_ping, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("quillonpeerping"), g_ping);
    EXPECT_NE(RegisterWindowMessageA("QuillonPeerOther"), g_ping);
    EXPECT_EQ(SendMessageA(peer.hwnd, g_ping, 5, 0), 15);
    // Sent to every top-level window of the session: ours at once, the peer's before the
    // call returns.
    SendMessageA(HWND_BROADCAST, g_ping, 7, 0);
    EXPECT_EQ(g_pings, std::vector<WPARAM>{7});
    EXPECT_TRUE(peer.Said("ping 7"));
    // Posted to every one: the peer's arrives in its queue, ours in ours.
    EXPECT_TRUE(PostMessageA(HWND_BROADCAST, g_ping, 8, 0));
    EXPECT_TRUE(peer.Said("ping 8"));
    Pump();
    EXPECT_EQ(g_pings, (std::vector<WPARAM>{7, 8}));
}

TEST_F(CrossProcess, MinimisedPeerIsRestoredAndItsPopupBroughtToTheFront)
{
    Peer peer("Iconic peer");
    ASSERT_NE(peer.hwnd, nullptr);
    EXPECT_FALSE(IsIconic(peer.hwnd));
    EXPECT_EQ(GetLastActivePopup(peer.hwnd), peer.hwnd);
    EXPECT_EQ(SendMessageA(peer.hwnd, kPeerMinimize, 0, 0), TRUE);
    EXPECT_TRUE(IsIconic(peer.hwnd));
    HWND popup = reinterpret_cast<HWND>(SendMessageA(peer.hwnd, kPeerOpenPopup, 0, 0));
    ASSERT_NE(popup, nullptr);
    HWND other = reinterpret_cast<HWND>(SendMessageA(peer.hwnd, kPeerActivateOther, 0, 0));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(reinterpret_cast<HWND>(SendMessageA(peer.hwnd, kPeerForeground, 0, 0)), other);
    // What a second instance does with the first one's window.
    EXPECT_EQ(GetLastActivePopup(peer.hwnd), popup);
    EXPECT_TRUE(ShowWindow(peer.hwnd, SW_RESTORE));  // it was visible, minimised
    EXPECT_FALSE(IsIconic(peer.hwnd));
    EXPECT_TRUE(IsWindowVisible(peer.hwnd));
    EXPECT_TRUE(SetForegroundWindow(popup));
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(peer.hwnd, kPeerForeground, 0, 0)), popup);
    EXPECT_TRUE(ShowWindow(popup, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(popup));
}

TEST_F(CrossProcess, PeerInAModalLoopAnswersAndItsDialogComesToTheFront)
{
    Peer peer("Modal peer");
    ASSERT_NE(peer.hwnd, nullptr);
    ASSERT_TRUE(PostMessageA(peer.hwnd, kPeerModal, 0, 0));
    ASSERT_TRUE(peer.Said("modal"));
    HWND box = nullptr;
    ASSERT_TRUE(Eventually([&] {
        box = GetLastActivePopup(peer.hwnd);
        return box != nullptr && box != peer.hwnd;
    }));
    // The hand-off still goes to the main window, answered from the message box's loop.
    const std::vector<unsigned char> bytes{'x', 0};
    COPYDATASTRUCT copy{0, 2, const_cast<unsigned char*>(bytes.data())};
    EXPECT_EQ(SendMessageA(peer.hwnd, WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&copy)),
              BytesHash(bytes));
    EXPECT_TRUE(SetForegroundWindow(box));
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(peer.hwnd, kPeerForeground, 0, 0)), box);
    EXPECT_TRUE(PostMessageA(box, WM_COMMAND, IDOK, 0));
    EXPECT_TRUE(peer.Said("modal ended 1"));
    EXPECT_TRUE(Eventually([&] { return !IsWindow(box); }));
}

TEST_F(CrossProcess, KilledPeersWindowIsGoneAlsoForASenderWaitingForIt)
{
    Peer peer("Doomed peer");
    ASSERT_NE(peer.hwnd, nullptr);
    HWND doomed = peer.hwnd;
    std::atomic<bool> returned{false};
    LRESULT result = -1;
    std::thread sender([&] {
        result = SendMessageA(doomed, kPeerHang, 0, 0);
        returned.store(true);
    });
    EXPECT_TRUE(peer.Said("hanging"));
    EXPECT_FALSE(returned.load());
    peer.Kill();
    sender.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Eventually([&] { return !IsWindow(doomed); }));
    EXPECT_EQ(FindWindowA(kPeerClass, "Doomed peer"), nullptr);
    SetLastError(0);
    DWORD_PTR answer = 0;
    EXPECT_EQ(SendMessageTimeoutA(doomed, g_ping, 0, 0, SMTO_NORMAL, 1000, &answer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostMessageA(doomed, kPeerPosted, 0, 0));
    EXPECT_FALSE(IsIconic(doomed));
    EXPECT_FALSE(IsWindowVisible(doomed));
    EXPECT_FALSE(ShowWindow(doomed, SW_RESTORE));
    EXPECT_FALSE(SetForegroundWindow(doomed));
    EXPECT_EQ(GetLastActivePopup(doomed), nullptr);
}

}  // namespace
