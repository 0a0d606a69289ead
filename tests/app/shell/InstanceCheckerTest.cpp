// CInstanceChecker in one process, with windows of the test standing in for the main
// windows of two instances: what registration publishes and when it refuses, what the
// hand-off sends and activates, the start-up mutex holding a second start until the
// first has published its window, and the two failures a Part leaves open (a mapping
// whose view cannot be mapped, on either side).
#include "app/shell/InstanceChecker.h"

#include "platform/kernel32/FaultSwitches.h"
#include "platform/user32/HeadlessDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::faults::Fault;

struct CopyData {
    HWND hwnd;
    WPARAM wParam;
    ULONG_PTR dwData;
    DWORD cbData;
    bool hasData;
    std::string text;
};
std::vector<CopyData> g_copies;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        CopyData copy{hwnd, wParam, data->dwData, data->cbData, data->lpData != nullptr, ""};
        if (data->lpData != nullptr && data->cbData > 0)
            copy.text.assign(static_cast<const char*>(data->lpData), data->cbData);
        g_copies.push_back(copy);
        return TRUE;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

const char* RecordingClass()
{
    static const char* name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "InstanceCheckerTestWindow";
        RegisterClassA(&wc);
        return wc.lpszClassName;
    }();
    return name;
}

// A checker whose published window is chosen by the test.
class TestChecker : public CInstanceChecker {
public:
    explicit TestChecker(HWND published = nullptr) : CInstanceChecker("QLN"), published(published)
    {
    }
    HWND WindowToPublish() override { return published; }
    HWND published;
};

class InstanceChecker : public testing::Test {
protected:
    void SetUp() override { g_copies.clear(); }
    void TearDown() override
    {
        CInstanceChecker::MappingHolder::Close();  // the first instance's process ends
        platform::faults::ClearFaults();
        for (HWND hwnd : windows)
            DestroyWindow(hwnd);
    }
    HWND MainWindow(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, HWND owner = nullptr)
    {
        HWND hwnd = CreateWindowExA(0, RecordingClass(), "Quillon", style, 10, 10, 300, 200, owner,
                                    nullptr, GetModuleHandleA(nullptr), nullptr);
        windows.push_back(hwnd);
        return hwnd;
    }

    CWinApp app{"QuillonCheckerTest"};
    std::vector<HWND> windows;
};

TEST_F(InstanceChecker, TheMappingIsNamedAfterTheApplication)
{
    TestChecker checker;
    EXPECT_STREQ(checker.MappingName(), "CInstanceChecker_MMF_QuillonCheckerTest");
}

TEST_F(InstanceChecker, RegistrationPublishesTheWindowAndASecondStartHandsOffToIt)
{
    HWND first = MainWindow();
    TestChecker firstChecker(first);
    firstChecker.LockStartup();
    EXPECT_FALSE(firstChecker.IsAnotherInstanceRunning());
    ASSERT_TRUE(firstChecker.RegisterAsFirstInstance());
    EXPECT_NE(CInstanceChecker::MappingHandle(), nullptr);

    struct Case {
        const char* argument;
        DWORD cbData;
        bool hasData;
        std::string text;
    } cases[] = {
        {"Z:\\images\\disc.iso", 19, true, std::string("Z:\\images\\disc.iso", 19)},
        {"", 1, true, std::string("\0", 1)},
        {nullptr, 0, false, ""},
    };
    for (const Case& c : cases) {
        g_copies.clear();
        TestChecker second;
        second.LockStartup();
        EXPECT_TRUE(second.IsAnotherInstanceRunning());
        EXPECT_FALSE(second.RegisterAsFirstInstance()) << "only one first instance";
        EXPECT_EQ(second.HandOffToFirstInstance(c.argument), first);
        ASSERT_EQ(g_copies.size(), 1u) << (c.argument ? c.argument : "(none)");
        EXPECT_EQ(g_copies[0].hwnd, first);
        EXPECT_EQ(g_copies[0].wParam, 1u);
        EXPECT_EQ(g_copies[0].dwData, 0u);
        EXPECT_EQ(g_copies[0].cbData, c.cbData);
        EXPECT_EQ(g_copies[0].hasData, c.hasData);
        EXPECT_EQ(g_copies[0].text, c.text);
    }
}

TEST_F(InstanceChecker, TheEndOfTheFirstInstanceMakesTheNextStartAFirstInstance)
{
    TestChecker first(MainWindow());
    first.LockStartup();
    ASSERT_TRUE(first.RegisterAsFirstInstance());
    CInstanceChecker::MappingHolder::Close();
    TestChecker next(MainWindow());
    next.LockStartup();
    EXPECT_FALSE(next.IsAnotherInstanceRunning());
    EXPECT_EQ(next.HandOffToFirstInstance("x"), nullptr);
    EXPECT_TRUE(next.RegisterAsFirstInstance());
    EXPECT_TRUE(g_copies.empty());
}

TEST_F(InstanceChecker, AMinimisedFirstInstanceIsRestoredAndItsModalDialogComesToTheFront)
{
    HWND first = MainWindow();
    HWND modal = MainWindow(WS_POPUP | WS_CAPTION | WS_VISIBLE, first);
    SetActiveWindow(modal);  // the dialog was the last active pop-up of the main window
    ShowWindow(first, SW_MINIMIZE);
    HWND other = MainWindow();
    SetForegroundWindow(other);
    ASSERT_TRUE(IsIconic(first));
    ASSERT_EQ(GetLastActivePopup(first), modal);

    TestChecker firstChecker(first);
    firstChecker.LockStartup();
    ASSERT_TRUE(firstChecker.RegisterAsFirstInstance());
    TestChecker second;
    second.LockStartup();
    EXPECT_EQ(second.HandOffToFirstInstance(nullptr), first);
    EXPECT_FALSE(IsIconic(first));
    EXPECT_EQ(GetForegroundWindow(), modal);
    ASSERT_EQ(g_copies.size(), 1u);
    EXPECT_EQ(g_copies[0].hwnd, first) << "the message goes to the main window, not the dialog";
}

TEST_F(InstanceChecker, ANullPublishedWindowActivatesAndSendsNothing)
{
    HWND foreground = MainWindow();
    SetForegroundWindow(foreground);
    TestChecker first(nullptr);
    first.LockStartup();
    ASSERT_TRUE(first.RegisterAsFirstInstance());
    TestChecker second;
    second.LockStartup();
    EXPECT_EQ(second.HandOffToFirstInstance("arg"), nullptr);
    EXPECT_TRUE(g_copies.empty());
    EXPECT_EQ(GetForegroundWindow(), foreground);
}

TEST_F(InstanceChecker, ASecondStartWaitsUntilTheFirstHasPublishedItsWindow)
{
    HWND first = MainWindow();
    TestChecker firstChecker(first);
    firstChecker.LockStartup();
    std::atomic<bool> secondLocked{false};
    std::atomic<bool> secondSawFirst{false};
    std::thread second([&] {
        TestChecker checker;
        checker.LockStartup();
        secondLocked = true;
        secondSawFirst = checker.IsAnotherInstanceRunning() != FALSE;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(secondLocked) << "the second start ran while the first was starting";
    ASSERT_TRUE(firstChecker.RegisterAsFirstInstance());
    second.join();
    EXPECT_TRUE(secondLocked);
    EXPECT_TRUE(secondSawFirst);
}

TEST_F(InstanceChecker, TheSecondStartHoldsTheStartUpMutexUntilItsCheckerGoes)
{
    TestChecker first(MainWindow());
    first.LockStartup();
    ASSERT_TRUE(first.RegisterAsFirstInstance());
    auto second = std::make_unique<TestChecker>();
    second->LockStartup();
    second->HandOffToFirstInstance(nullptr);
    std::atomic<bool> thirdLocked{false};
    std::thread third([&] {
        TestChecker checker;
        checker.LockStartup();
        thirdLocked = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(thirdLocked) << "a third start ran before the second had ended";
    second.reset();
    third.join();
    EXPECT_TRUE(thirdLocked);
}

TEST_F(InstanceChecker, RegistrationWhoseViewCannotBeMappedFailsAndLeavesNoMapping)
{
    auto first = std::make_unique<TestChecker>(MainWindow());
    first->LockStartup();
    platform::faults::InjectFault(Fault::MapView);
    EXPECT_FALSE(first->RegisterAsFirstInstance());
    EXPECT_EQ(CInstanceChecker::MappingHandle(), nullptr);
    // Nobody is announced, so a later start cannot hand off to a window never published;
    // and the start-up mutex stays held: a start on another thread waits.
    EXPECT_FALSE(TestChecker().IsAnotherInstanceRunning());
    std::atomic<bool> otherLocked{false};
    std::thread other([&] {
        TestChecker checker;
        checker.LockStartup();
        otherLocked = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(otherLocked);
    first.reset();  // the main window object goes: the mutex is released
    other.join();
    EXPECT_TRUE(otherLocked);
}

TEST_F(InstanceChecker, AHandOffWhoseViewCannotBeMappedSendsNothingAndReleasesTheStartUpMutex)
{
    TestChecker first(MainWindow());
    first.LockStartup();
    ASSERT_TRUE(first.RegisterAsFirstInstance());
    TestChecker second;
    second.LockStartup();
    platform::faults::InjectFault(Fault::MapView);
    EXPECT_EQ(second.HandOffToFirstInstance("arg"), nullptr);
    EXPECT_TRUE(g_copies.empty());
    std::atomic<bool> thirdLocked{false};
    std::thread third([&] {
        TestChecker checker;
        checker.LockStartup();
        thirdLocked = true;
    });
    third.join();
    EXPECT_TRUE(thirdLocked);
}

}  // namespace
