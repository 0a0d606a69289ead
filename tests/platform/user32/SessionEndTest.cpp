// The session's end and settings changes: the test hook on the headless display asks
// every top-level window (and only those) in z-order and then tells them, stops at a
// refusal unless the end is forced, and reaches windows of other threads on their own
// threads; a real child program with a window gets WM_QUERYENDSESSION then
// WM_ENDSESSION and ends when it is sent SIGTERM, and when its X server is killed; and
// it hears WM_SETTINGCHANGE when platform.conf is rewritten while it runs.
#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include "platform/ntdll/Prefix.h"

#include <gtest/gtest.h>

#include "tests/support/MessageLog.h"
#include "tests/support/TestSupport.h"

#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/XServer.h"

using namespace testing_support;

namespace {

// ---- The test hook, in this process ----

MessageLog* g_log = nullptr;
HWND g_refuser = nullptr;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (g_log != nullptr && (msg == WM_QUERYENDSESSION || msg == WM_ENDSESSION))
        g_log->Record(hwnd, msg, wParam, lParam);
    if (msg == WM_QUERYENDSESSION)
        return hwnd != g_refuser;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Two shown windows, a hidden owner, a window parked under it (as a program hides its
// main window in the notification area) and a child: in z-order the tops are B, A, Owner.
class SessionEnds : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "SessionEndsWindow";
        RegisterClassA(&wc);
        a = Make("A", WS_OVERLAPPEDWINDOW, nullptr);
        b = Make("B", WS_OVERLAPPEDWINDOW, nullptr);
        owner = Make("Owner", WS_POPUP, nullptr);
        parked = Make("Parked", WS_OVERLAPPEDWINDOW, nullptr);
        child = Make("Child", WS_CHILD | WS_VISIBLE, a);
        ShowWindow(a, SW_SHOW);
        ShowWindow(b, SW_SHOW);
        ASSERT_NE(SetParent(parked, owner), nullptr);
        g_log = &log;
    }
    void TearDown() override
    {
        g_log = nullptr;
        g_refuser = nullptr;
        for (HWND hwnd : {child, parked, owner, b, a})
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
    }
    HWND Make(const char* name, DWORD style, HWND parent)
    {
        HWND hwnd = CreateWindowExA(0, "SessionEndsWindow", name, style, 10, 10, 200, 150, parent,
                                    nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr) << name;
        log.Name(hwnd, name);
        return hwnd;
    }
    HWND Named(const char* name)
    {
        for (HWND hwnd : {a, b, owner, parked, child}) {
            char text[32];
            GetWindowTextA(hwnd, text, sizeof text);
            if (std::string(text) == name)
                return hwnd;
        }
        return nullptr;
    }

    MessageLog log;
    HWND a = nullptr, b = nullptr, owner = nullptr, parked = nullptr, child = nullptr;
};

struct EndCase {
    const char* name;
    LPARAM reason;
    const char* refuser;  // the window that answers FALSE, or null
    bool ends;
    std::vector<ExpectedMessage> sequence;
};

TEST_F(SessionEnds, TopLevelWindowsAreAskedInZOrderThenToldTheOutcome)
{
    const EndCase cases[] = {
        {"everyone agrees",
         ENDSESSION_LOGOFF,
         nullptr,
         true,
         {{"B", WM_QUERYENDSESSION, 0},
          {"A", WM_QUERYENDSESSION, 0},
          {"Owner", WM_QUERYENDSESSION, 0},
          {"B", WM_ENDSESSION, TRUE},
          {"A", WM_ENDSESSION, TRUE},
          {"Owner", WM_ENDSESSION, TRUE}}},
        {"a refusal stops the asking and cancels the end",
         ENDSESSION_LOGOFF,
         "A",
         false,
         {{"B", WM_QUERYENDSESSION, 0},
          {"A", WM_QUERYENDSESSION, 0},
          {"B", WM_ENDSESSION, FALSE},
          {"A", WM_ENDSESSION, FALSE}}},
        {"a forced end asks everyone and ends despite the refusal",
         ENDSESSION_LOGOFF | ENDSESSION_CRITICAL,
         "A",
         true,
         {{"B", WM_QUERYENDSESSION, 0},
          {"A", WM_QUERYENDSESSION, 0},
          {"Owner", WM_QUERYENDSESSION, 0},
          {"B", WM_ENDSESSION, TRUE},
          {"A", WM_ENDSESSION, TRUE},
          {"Owner", WM_ENDSESSION, TRUE}}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        g_refuser = c.refuser != nullptr ? Named(c.refuser) : nullptr;
        EXPECT_EQ(headless::EndSession(c.reason), c.ends);
        // The parked window and the child are no top-level windows: they hear nothing.
        EXPECT_TRUE(MatchesSequence(log, c.sequence));
        for (const LoggedMessage& m : log)
            EXPECT_EQ(m.lParam, c.reason) << MessageName(m.message) << " to " << m.window;
    }
}

TEST(SessionEndThreads, WindowsOfAnotherThreadAnswerOnTheirOwnThread)
{
    struct Seen {
        UINT message;
        WPARAM wParam;
        std::thread::id thread;
    };
    static std::mutex lock;
    static std::vector<Seen> seen;  // guarded by lock
    seen.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_QUERYENDSESSION || msg == WM_ENDSESSION) {
            std::lock_guard guard(lock);
            seen.push_back(Seen{msg, wParam, std::this_thread::get_id()});
        }
        return msg == WM_QUERYENDSESSION ? TRUE : DefWindowProcA(hwnd, msg, wParam, lParam);
    };
    wc.lpszClassName = "SessionEndOtherThread";
    RegisterClassA(&wc);
    std::mutex readyLock;
    std::condition_variable readyChanged;
    HWND window = nullptr;  // guarded by readyLock
    std::thread::id windowThread;
    std::thread owner([&] {
        HWND hwnd = CreateWindowExA(0, "SessionEndOtherThread", "other thread", WS_OVERLAPPEDWINDOW,
                                    0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        {
            std::lock_guard guard(readyLock);
            window = hwnd;
            windowThread = std::this_thread::get_id();
        }
        readyChanged.notify_all();
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        DestroyWindow(hwnd);
    });
    std::unique_lock guard(readyLock);
    ASSERT_TRUE(
        readyChanged.wait_for(guard, std::chrono::seconds(10), [&] { return window != nullptr; }));
    guard.unlock();
    EXPECT_TRUE(headless::EndSession(ENDSESSION_LOGOFF));
    PostThreadMessageA(GetWindowThreadProcessId(window, nullptr), WM_QUIT, 0, 0);
    owner.join();
    std::lock_guard seenGuard(lock);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, (UINT)WM_QUERYENDSESSION);
    EXPECT_EQ(seen[1].message, (UINT)WM_ENDSESSION);
    EXPECT_EQ(seen[1].wParam, (WPARAM)TRUE);
    for (const Seen& s : seen)
        EXPECT_EQ(s.thread, windowThread);
}

// ---- A real program with a window ----

const std::string kQuery =
    "WM_QUERYENDSESSION c0000000";  // ENDSESSION_LOGOFF | ENDSESSION_CRITICAL
const std::string kEnd = "WM_ENDSESSION 1 c0000000";

std::vector<std::string> SessionLines(const ChildProgram& child)
{
    std::vector<std::string> lines;
    for (const std::string& line : child.Lines())
        if (line.rfind("WM_", 0) == 0 && line.rfind("WM_SETTINGCHANGE", 0) != 0)
            lines.push_back(line);
    return lines;
}

struct SignalCase {
    const char* name;
    const char* argument;  // for the probe: "" or "refuse"
};

TEST(SessionEndProcess, SigtermBringsQueryThenEndAndTheProgramEndsBySigterm)
{
    // What a desktop sends at logout cannot be refused: the program ends either way.
    const SignalCase cases[] = {{"agreeing window", ""}, {"refusing window", "refuse"}};
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProgram child({SESSION_PROBE, c.argument}, {{"QUILLON_DISPLAY", "headless"}});
        ASSERT_TRUE(child.WaitForLine("ready headless"));
        ASSERT_EQ(kill(child.Pid(), SIGTERM), 0);
        EXPECT_EQ(child.Wait(), 128 + SIGTERM);
        EXPECT_EQ(SessionLines(child), (std::vector<std::string>{kQuery, kEnd}));
    }
}

TEST(SessionEndProcess, KilledXServerBringsEndSessionAndTheProgramEndsWithStatusOne)
{
    XServer server;
    if (!server.Start())
        GTEST_SKIP() << server.Problem();
    ChildProgram child({SESSION_PROBE}, {{"DISPLAY", server.Name()}, {"QUILLON_DISPLAY", "x11"}});
    ASSERT_TRUE(child.WaitForLine("ready x11"));
    server.Kill();
    EXPECT_EQ(child.Wait(), 1);
    EXPECT_EQ(SessionLines(child), (std::vector<std::string>{kQuery, kEnd}));
}

TEST(SettingsChange, RewritingPlatformConfWhileTheProgramRunsBringsWmSettingChange)
{
    std::string conf = platform::PrefixDirectory() + "/platform.conf";
    WriteTestFile(conf, "windows-version = 6.1.7601\n");
    ChildProgram child({SESSION_PROBE}, {{"QUILLON_DISPLAY", "headless"}});
    ASSERT_TRUE(child.WaitForLine("ready headless"));
    auto changes = [](const std::vector<std::string>& lines) {
        return std::count(lines.begin(), lines.end(), "WM_SETTINGCHANGE platform.conf");
    };
    auto replace = [&](const std::string& text) {
        // As an editor saves: a new file renamed over the old one.
        WriteTestFile(conf + ".new", text);
        ASSERT_EQ(rename((conf + ".new").c_str(), conf.c_str()), 0);
    };
    replace("windows-version = 5.1.2600\n");
    EXPECT_TRUE(child.WaitFor([&](const auto& lines) { return changes(lines) == 1; }));
    // The same contents again is no change; new contents written in place are one.
    replace("windows-version = 5.1.2600\n");
    WriteTestFile(conf, "windows-version = 6.0.6002\n");
    EXPECT_TRUE(child.WaitFor([&](const auto& lines) { return changes(lines) >= 2; }));
    kill(child.Pid(), SIGTERM);
    EXPECT_EQ(child.Wait(), 128 + SIGTERM);
    EXPECT_EQ(changes(child.Lines()), 2);
}

}  // namespace
