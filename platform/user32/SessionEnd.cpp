// The session's end and the settings watch. Shutdown rule: the SIGTERM handler and
// DisplayLost only write one byte into the wake pipe (never user32 calls, never a lock);
// the watcher thread alone reads it, sends the end-session messages to the windows'
// threads and ends the process. Once an end has begun, later wake-ups are ignored, and a
// watchdog ends the process if the windows have not answered within kGraceSeconds (a
// hung window never keeps a logged-off program alive). platform.conf is watched with
// inotify on the prefix folder from the same thread; once the file has been left alone
// for a moment after an event about it, a change of its contents posts WM_SETTINGCHANGE
// to every top-level window.
#include "platform/user32/SessionEnd.h"

#include "platform/ntdll/Prefix.h"
#include "platform/ntdll/Trace.h"
#include "platform/user32/Window.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// What the wake pipe carries.
constexpr char kTerminated = 'T';
constexpr char kDisplayLost = 'X';

// How long the windows get to answer before the process ends anyway (Windows waits
// about as long for programs at logoff).
constexpr int kGraceSeconds = 20;

// The settings file in the prefix, which is also the area WM_SETTINGCHANGE names in
// lParam.
const char kSettingsFile[] = "platform.conf";
const char* const kSettingsArea = kSettingsFile;
// How long the file must be left alone before it is read after a change.
constexpr int kSettleMs = 100;

// Set once by WatchSession before the handler is installed and the thread started.
int g_wakeRead = -1;
int g_wakeWrite = -1;
pid_t g_watchingProcess = 0;
std::atomic<bool> g_ending{false};

void Wake(char cause)
{
    int saved = errno;
    if (g_wakeWrite >= 0)
        (void)!write(g_wakeWrite, &cause, 1);
    errno = saved;
}

void OnTerminateSignal(int)
{
    // A child between fork and exec shares the handler and the pipe, never the session.
    if (getpid() == g_watchingProcess)
        Wake(kTerminated);
}

std::vector<HWND> TopLevelWindowsNow()
{
    std::lock_guard lock(UserLock());
    std::vector<HWND> tops;
    for (HWND top : TopLevelWindows())
        if (Window* w = LookupWindow(top); w != nullptr && !w->destroying)
            tops.push_back(top);
    return tops;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The settings file and what it held when last read; used by the watcher thread only.
struct SettingsWatch {
    int inotify = -1;
    std::string path;
    std::string contents;
};

SettingsWatch OpenSettingsWatch()
{
    SettingsWatch watch;
    std::string prefix = PrefixDirectory();
    if (prefix.empty())
        return watch;
    watch.path = prefix + "/" + kSettingsFile;
    watch.contents = FileText(watch.path);
    watch.inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch.inotify >= 0 && inotify_add_watch(watch.inotify, prefix.c_str(),
                                                IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO |
                                                    IN_MOVED_FROM | IN_CREATE | IN_DELETE) < 0) {
        close(watch.inotify);
        watch.inotify = -1;
    }
    return watch;
}

void AnnounceSettingChange()
{
    PLATFORM_TRACE(Msg, "platform.conf changed: WM_SETTINGCHANGE to the top-level windows");
    for (HWND top : TopLevelWindowsNow())
        SendNotifyMessageA(top, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(kSettingsArea));
}

// Reads the pending events; true when one of them is about the settings file.
bool TakeEvents(int inotify)
{
    bool aboutFile = false;
    alignas(inotify_event) char events[4096];
    ssize_t got;
    while ((got = read(inotify, events, sizeof events)) > 0)
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len > 0 && strcmp(event->name, kSettingsFile) == 0)
                aboutFile = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    return aboutFile;
}

void CheckSettings(SettingsWatch& watch)
{
    if (!TakeEvents(watch.inotify))
        return;
    // A writer that rewrites the file in place leaves it short for a moment: it is read
    // once nothing has happened to it for kSettleMs (an end of the session goes first).
    auto quietAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            quietAt - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fds[2] = {{watch.inotify, POLLIN, 0}, {g_wakeRead, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0)
            continue;
        if (fds[1].revents & POLLIN)
            return;
        if (TakeEvents(watch.inotify))
            quietAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleMs);
    }
    std::string now = FileText(watch.path);
    if (now == watch.contents)
        return;
    watch.contents = now;
    AnnounceSettingChange();
}

[[noreturn]] void EndProcess(char cause)
{
    fflush(nullptr);
    if (cause == kTerminated) {
        // Ended as the signal asked: the parent sees the program end by SIGTERM.
        signal(SIGTERM, SIG_DFL);
        raise(SIGTERM);
        _exit(128 + SIGTERM);
    }
    const char* display = getenv("DISPLAY");
    fprintf(stderr, "the X server at %s went away; the session ended\n",
            display != nullptr ? display : "(none)");
    fflush(stderr);
    _exit(1);
}

void EndSessionAndProcess(char cause)
{
    if (g_ending.exchange(true))
        return;
    PLATFORM_TRACE(Msg, "the session ends (%s)",
                   cause == kTerminated ? "SIGTERM" : "the X server went away");
    std::thread([cause] {
        std::this_thread::sleep_for(std::chrono::seconds(kGraceSeconds));
        fprintf(stderr, "the windows did not answer the end of the session in %d s\n",
                kGraceSeconds);
        _exit(cause == kTerminated ? 128 + SIGTERM : 1);
    }).detach();
    EndSession(ENDSESSION_LOGOFF | ENDSESSION_CRITICAL);
    EndProcess(cause);
}

[[noreturn]] void RunWatcher(SettingsWatch watch)
{
    for (;;) {
        pollfd fds[2] = {{g_wakeRead, POLLIN, 0}, {watch.inotify, POLLIN, 0}};
        int count = watch.inotify >= 0 ? 2 : 1;
        if (poll(fds, count, -1) < 0)
            continue;
        if (fds[0].revents & POLLIN) {
            char cause;
            if (read(g_wakeRead, &cause, 1) == 1)
                EndSessionAndProcess(cause);
        }
        if (count == 2 && (fds[1].revents & POLLIN))
            CheckSettings(watch);
    }
}

void StartWatch()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // The thread blocks in poll; only the writing end stays non-blocking for the handler.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) & ~O_NONBLOCK);
    g_wakeRead = fds[0];
    g_wakeWrite = fds[1];
    g_watchingProcess = getpid();
    std::thread(RunWatcher, OpenSettingsWatch()).detach();
    struct sigaction action = {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

void WatchSession()
{
    static std::once_flag once;
    std::call_once(once, StartWatch);
}

bool EndSession(LPARAM reason)
{
    bool forced = (reason & ENDSESSION_CRITICAL) != 0;
    std::vector<HWND> asked;
    bool ending = true;
    for (HWND top : TopLevelWindowsNow()) {
        if (!IsWindow(top))
            continue;
        asked.push_back(top);
        if (!SendMessageA(top, WM_QUERYENDSESSION, 0, reason) && !forced) {
            PLATFORM_TRACE(Msg, "window %p refused the end of the session", (void*)top);
            ending = false;
            break;
        }
    }
    for (HWND top : asked)
        if (IsWindow(top))
            SendMessageA(top, WM_ENDSESSION, ending, reason);
    return ending;
}

void DisplayLost()
{
    WatchSession();
    Wake(kDisplayLost);
}

}  // namespace platform
