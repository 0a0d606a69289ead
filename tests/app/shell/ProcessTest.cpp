// The program as real processes, where its behaviour crosses them: a second start
// handing over to the first (bringing a hidden first instance back, bringing its modal
// dialog to the front) and ending; SIGTERM, as a logout sends it, ending the program
// cleanly with its drives unmounted and "LastMounts" written; the start after a SIGKILL
// releasing the drive left over and restoring the last clean end's mounts; and, on an X
// server of the test's own, a start with "/i" never mapping a window while a plain start
// does.
#include <windows.h>

#include "app/core/RegistryKey.h"
#include "app/res/resource.h"
#include "tests/support/TestSupport.h"

#include <afxres.h>

#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using testing_support::ChildProgram;
using Clock = std::chrono::steady_clock;

const char kMappingName[] = "CInstanceChecker_MMF_Quillon";

// The end a logout gives: the windows end the session, then the process ends, by
// returning from its start-up (0) or as the signal says, whichever comes first.
bool EndedByLogout(int status)
{
    return status == 0 || status == 128 + SIGTERM;
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds = 10000)
{
    auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The first instance's main window as it published it in the instance mapping.
HWND PublishedWindow()
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kMappingName);
    if (mapping == nullptr)
        return nullptr;
    HWND published = nullptr;
    if (void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4)) {
        DWORD value = 0;
        memcpy(&value, view, sizeof value);
        published = reinterpret_cast<HWND>(static_cast<UINT_PTR>(value));
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return published;
}

std::vector<std::pair<std::string, std::string>> Headless()
{
    return {{"QUILLON_DISPLAY", "headless"}};
}

// A program started as a user starts it: the first instance, up with its main window.
class FirstInstance {
public:
    FirstInstance() : program_({QUILLON_PROGRAM}, Headless())
    {
        WaitUntil([this] { return (window = PublishedWindow()) != nullptr; });
    }
    // Ends it as a logout does and answers whether it ended so.
    bool End()
    {
        kill(program_.Pid(), SIGTERM);
        return EndedByLogout(program_.Wait());
    }
    HWND window = nullptr;
    ChildProgram program_;
};

int SecondStart(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {QUILLON_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProgram second(argv, Headless());
    return second.Wait();
}

// The hand-off acts on the first instance's windows from another process.
#define SKIP_WITHOUT_WINDOWS_ACROSS_PROCESSES(window) \
    if (!IsWindow(window))                            \
    GTEST_SKIP() << "this session does not reach windows of other processes"

TEST(SecondStart, BringsBackTheHiddenFirstInstanceAndEnds)
{
    FirstInstance first;
    ASSERT_NE(first.window, nullptr) << "the first instance never published its window";
    SKIP_WITHOUT_WINDOWS_ACROSS_PROCESSES(first.window);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(first.window) != FALSE; }));
    PostMessageA(first.window, WM_COMMAND, ID_TRAY_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(first.window); }));

    EXPECT_EQ(SecondStart({"Z:\\images\\disc.iso"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(first.window) != FALSE; }))
        << "the hidden first instance did not come back";
    EXPECT_EQ(PublishedWindow(), first.window) << "the second start registered itself";
    EXPECT_TRUE(first.End());
    EXPECT_TRUE(WaitUntil([] { return PublishedWindow() == nullptr; }))
        << "the mapping outlived the first instance";
}

TEST(SecondStart, EndsAtOnceWithoutAWindowOfItsOwn)
{
    FirstInstance first;
    ASSERT_NE(first.window, nullptr);
    auto start = Clock::now();
    EXPECT_EQ(SecondStart({"Z:\\images\\disc.iso"}), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(PublishedWindow(), first.window) << "the second start registered itself";
    EXPECT_TRUE(first.End());
}

TEST(SecondStart, WithoutAFirstInstanceTheNextStartIsTheFirst)
{
    {
        FirstInstance first;
        ASSERT_NE(first.window, nullptr);
        EXPECT_TRUE(first.End());
    }
    // The host lets the mapping go when it sees the ended process's connection close.
    ASSERT_TRUE(WaitUntil([] { return PublishedWindow() == nullptr; }))
        << "the mapping outlived the first instance";
    FirstInstance next;
    EXPECT_NE(next.window, nullptr) << "a start after the first one's end did not run";
    EXPECT_TRUE(next.End());
}

// A floppy image remembered at E:, with remounting at start on.
std::string RememberOneDrive(const testing_support::TempDir& folder)
{
    std::string image = folder.File("floppy.img");
    EXPECT_TRUE(
        testing_support::Shell("/usr/sbin/mkfs.fat -C -F 12 '" + image + "' 1440 >/dev/null"));
    std::string data = std::string("E:") + '\0' + image + '\0' + "0" + '\0' + '\0';
    RegistryKey key;
    EXPECT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\%s\\%s\\Settings", "Halvorsk", "Quillon"),
              ERROR_SUCCESS);
    key.WriteDword("MountPrevious", 1);
    key.WriteValue("LastMounts", data.data(), static_cast<DWORD>(data.size()), REG_MULTI_SZ);
    key.Close();
    return image;
}

bool DriveDefined(const char* drive)
{
    char target[MAX_PATH];
    return QueryDosDeviceA(drive, target, sizeof target) != 0;
}

std::string LastMounts()
{
    RegistryKey key;
    key.Open(HKEY_CURRENT_USER, "Software\\%s\\%s\\Settings", "Halvorsk", "Quillon");
    BYTE* data = nullptr;
    DWORD size = 0;
    if (key.ReadValue("LastMounts", data, size) != ERROR_SUCCESS)
        return "(none)";
    std::string value(reinterpret_cast<char*>(data), size);
    free(data);
    return value;
}

TEST(Program, SigtermEndsItCleanlyWithTheDrivesUnmountedAndRemembered)
{
    testing_support::TempDir folder;
    RememberOneDrive(folder);
    ChildProgram program({QUILLON_PROGRAM}, Headless());
    ASSERT_TRUE(WaitUntil([] { return DriveDefined("E:"); })) << "E: was not mounted again";
    {
        RegistryKey key;  // what the end writes is what counts
        key.Open(HKEY_CURRENT_USER, "Software\\%s\\%s\\Settings", "Halvorsk", "Quillon");
        key.WriteValue("LastMounts", "", 0, REG_MULTI_SZ);
        key.Close();
    }

    kill(program.Pid(), SIGTERM);
    int status = program.Wait();
    EXPECT_TRUE(EndedByLogout(status)) << status;
    EXPECT_FALSE(DriveDefined("E:")) << "E: is still mounted";
    std::string written = LastMounts();
    EXPECT_NE(written.find(std::string("E:") + '\0'), std::string::npos) << written;
    EXPECT_NE(written.find("floppy.img"), std::string::npos) << written;
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = OpenServiceA(manager, "Tessaly", SERVICE_QUERY_STATUS);
    EXPECT_EQ(service, nullptr) << "the driver service was left behind";
    if (service != nullptr)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

// A program killed while its drive is mounted leaves the drive behind; the next start
// releases the left-over letter and, when MountPrevious is on, mounts again what the
// "LastMounts" of the last clean end name (the killed run wrote nothing).
TEST(Program, NextStartAfterSigkillReleasesTheLeftOverDriveAndRestoresTheLastMounts)
{
    for (bool mountPrevious : {false, true}) {
        SCOPED_TRACE(mountPrevious ? "MountPrevious on" : "MountPrevious off");
        testing_support::TempDir folder;
        RememberOneDrive(folder);
        std::string remembered = LastMounts();
        {
            ChildProgram killed({QUILLON_PROGRAM}, Headless());
            ASSERT_TRUE(WaitUntil([] { return DriveDefined("E:"); })) << "E: was not mounted";
            kill(killed.Pid(), SIGKILL);
            EXPECT_EQ(128 + SIGKILL, killed.Wait());
        }
        EXPECT_TRUE(DriveDefined("E:")) << "the killed program's drive should be left over";
        EXPECT_EQ(remembered, LastMounts()) << "a killed program writes nothing";
        ASSERT_TRUE(WaitUntil([] { return PublishedWindow() == nullptr; }))
            << "the killed instance's mapping stayed";
        {
            RegistryKey key;
            key.Open(HKEY_CURRENT_USER, "Software\\%s\\%s\\Settings", "Halvorsk", "Quillon");
            key.WriteDword("MountPrevious", mountPrevious ? 1 : 0);
            key.Close();
        }
        FirstInstance next;
        ASSERT_NE(next.window, nullptr) << "the next start did not come up";
        // The start-up goes on after the window is published; its drives follow soon.
        EXPECT_TRUE(WaitUntil([&] { return (DriveDefined("E:") != 0) == mountPrevious; }))
            << "the left-over drive was not released, or not mounted again";
        EXPECT_TRUE(next.End());
        EXPECT_FALSE(DriveDefined("E:")) << "E: is still mounted after a clean end";
        // The clean end remembers the drives the program held: the restored one only.
        EXPECT_EQ(mountPrevious, LastMounts().find("floppy.img") != std::string::npos)
            << LastMounts();
        ASSERT_TRUE(WaitUntil([] { return PublishedWindow() == nullptr; }));
    }
}

// ---- On an X server: what is mapped ----

testing_support::ProgramXServer& g_server = testing_support::ProgramXServer::Get();

// The X windows of a process that get mapped while it runs.
std::vector<std::string> MappedWindowsOf(const std::vector<std::string>& arguments)
{
    std::vector<std::string> mapped;
    // A start that finds the last one's mapping still there would hand off to it.
    if (!WaitUntil([] { return PublishedWindow() == nullptr; }))
        return {"(an earlier instance still runs)"};
    ::Display* display = XOpenDisplay(g_server.Name().c_str());
    if (display == nullptr)
        return {"(no display)"};
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::vector<std::string> argv = {QUILLON_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProgram program(argv, {{"QUILLON_DISPLAY", "x11"}});
    bool up = false;
    auto until = Clock::now() + std::chrono::seconds(15);
    // Watched until the program is up (its window published) and a second beyond.
    while (Clock::now() < until) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify)
                continue;
            std::vector<unsigned long> pid =
                testing_support::CardinalsOf(display, event.xmap.window, "_NET_WM_PID");
            if (!pid.empty() && static_cast<pid_t>(pid[0]) == program.Pid())
                mapped.push_back(testing_support::WmNameOf(display, event.xmap.window));
        }
        if (!up && PublishedWindow() != nullptr) {
            up = true;
            until = Clock::now() + std::chrono::seconds(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!up)
        mapped.push_back("(the program never came up)");
    kill(program.Pid(), SIGTERM);
    int status = program.Wait();
    if (!EndedByLogout(status))
        mapped.push_back("(the program ended with " + std::to_string(status) + ")");
    XCloseDisplay(display);
    return mapped;
}

// The X window of a process with this title, or 0.
XWindow XWindowOf(::Display* display, pid_t pid, const std::string& title)
{
    XWindow root, parent, *children = nullptr;
    unsigned count = 0;
    XWindow found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        std::vector<unsigned long> owner =
            testing_support::CardinalsOf(display, children[i], "_NET_WM_PID");
        if (!owner.empty() && static_cast<pid_t>(owner[0]) == pid &&
            testing_support::WmNameOf(display, children[i]) == title)
            found = children[i];
    }
    XFree(children);
    return found;
}

// On the X server: the first instance shows its settings dialog, another window of the
// desktop has the input focus; a second start brings the dialog to the front.
TEST(SecondStart, BringsTheFirstInstancesModalDialogToTheFront)
{
    if (!g_server.Problem().empty())
        GTEST_SKIP() << g_server.Problem();
    ASSERT_TRUE(WaitUntil([] { return PublishedWindow() == nullptr; }));
    ChildProgram first({QUILLON_PROGRAM}, {{"QUILLON_DISPLAY", "x11"}});
    HWND main = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (main = PublishedWindow()) != nullptr; }));
    SKIP_WITHOUT_WINDOWS_ACROSS_PROCESSES(main);
    PostMessageA(main, WM_COMMAND, ID_EDIT_SETTINGS, 0);
    ::Display* display = XOpenDisplay(g_server.Name().c_str());
    ASSERT_NE(display, nullptr);
    XWindow settings = 0;
    EXPECT_TRUE(WaitUntil([&] {
        return (settings = XWindowOf(display, first.Pid(), "设置")) != 0;
    })) << "the settings dialog did not show";
    // Another program's window takes the focus.
    XWindow other =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    XMapRaised(display, other);
    XSync(display, False);
    WaitUntil([&] { return testing_support::MapStateOf(display, other) == IsViewable; });
    XSetInputFocus(display, other, RevertToParent, CurrentTime);
    XSync(display, False);

    EXPECT_EQ(SecondStart({}), 0);
    XWindow focus = 0;
    EXPECT_TRUE(WaitUntil([&] {
        int revert;
        XGetInputFocus(display, &focus, &revert);
        return settings != 0 && focus == settings;
    })) << "the focus is on "
        << focus << ", not on the settings dialog " << settings;
    XDestroyWindow(display, other);
    XCloseDisplay(display);
    kill(first.Pid(), SIGTERM);
    EXPECT_TRUE(EndedByLogout(first.Wait()));
}

TEST(X11Start, WithSlashINoWindowIsEverMappedAndWithoutItTheMainWindowIs)
{
    if (!g_server.Problem().empty())
        GTEST_SKIP() << g_server.Problem();
    EXPECT_EQ(MappedWindowsOf({"/i"}), std::vector<std::string>{});
    EXPECT_EQ(MappedWindowsOf({}), std::vector<std::string>{"Quillon"});
}

// ---- On an X server with a tray (trayer), driven with xdotool as a user would ----

class TrayDesktop {
public:
    TrayDesktop()
    {
        if (testing_support::ProgramPath("trayer").empty() ||
            testing_support::ProgramPath("xdotool").empty()) {
            problem = "trayer or xdotool is not installed";
            return;
        }
        if (!server_.Start()) {
            problem = server_.Problem();
            return;
        }
        tray_ = std::make_unique<ChildProgram>(
            std::vector<std::string>{testing_support::ProgramPath("trayer"), "--edge", "bottom",
                                     "--align", "right", "--widthtype", "request", "--height", "24",
                                     "--SetDockType", "true"},
            std::vector<std::pair<std::string, std::string>>{{"DISPLAY", server_.Name()}});
    }
    // xdotool's output lines for its arguments, on this server.
    std::vector<std::string> Xdotool(const std::string& arguments)
    {
        testing_support::ProcessResult result = testing_support::RunProgram(
            {"/bin/sh", "-c", "DISPLAY=" + server_.Name() + " xdotool " + arguments});
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < result.out.size()) {
            size_t end = result.out.find('\n', start);
            if (end == std::string::npos)
                end = result.out.size();
            if (end > start)
                lines.push_back(result.out.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    const std::string& Name() const { return server_.Name(); }
    std::string problem;

private:
    testing_support::XServer server_;
    std::unique_ptr<ChildProgram> tray_;
};

TEST(X11Tray, DoubleClicksHideAndRestoreAndTheMenuEndsTheProgram)
{
    TrayDesktop desktop;
    if (!desktop.problem.empty())
        GTEST_SKIP() << desktop.problem;
    ASSERT_TRUE(WaitUntil([] { return PublishedWindow() == nullptr; }));
    ChildProgram program({QUILLON_PROGRAM},
                         {{"QUILLON_DISPLAY", "x11"}, {"DISPLAY", desktop.Name()}});
    ::Display* display = XOpenDisplay(desktop.Name().c_str());
    ASSERT_NE(display, nullptr);
    // The main window and the icon the tray docked: the program's windows named Quillon,
    // the icon the small one.
    XWindow main = 0, icon = 0;
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& line : desktop.Xdotool("search --onlyvisible --name '^Quillon$'")) {
            XWindow w = std::stoul(line);
            XWindowAttributes a;
            if (!XGetWindowAttributes(display, w, &a))
                continue;
            (a.width > 64 ? main : icon) = w;
        }
        return main != 0 && icon != 0;
    })) << "no main window and tray icon";
    const std::string onIcon = "mousemove --window " + std::to_string(icon) + " 8 8 ";
    desktop.Xdotool(onIcon + "click --repeat 2 --delay 80 1");
    EXPECT_TRUE(WaitUntil([&] { return testing_support::MapStateOf(display, main) == IsUnmapped; }))
        << "a double click did not hide the main window";
    desktop.Xdotool(onIcon + "click --repeat 2 --delay 80 1");
    EXPECT_TRUE(WaitUntil([&] { return testing_support::MapStateOf(display, main) == IsViewable; }))
        << "a double click did not bring the main window back";

    // The icon's menu: Up from the first item goes round to Exit.
    desktop.Xdotool(onIcon + "click 3");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    desktop.Xdotool("key --delay 100 Up Return");
    EXPECT_EQ(program.Wait(), 0) << "Exit in the icon's menu did not end the program";
    XCloseDisplay(display);
}

}  // namespace
