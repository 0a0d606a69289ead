// Starting and ending the tests' own X servers and window managers, the server of a test
// program, the user's input through XTest, child programs and the property readers.
// Children get their environment built before the fork, so only exec runs in them (the
// test process has threads).
#include "tests/support/XServer.h"

#define Window XWindow
#include <X11/extensions/XTest.h>
#undef Window

#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace testing_support {

std::string ProgramPath(const char* name)
{
    const char* path = getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        std::string folder = folders.substr(start, end == std::string::npos ? end : end - start);
        std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return std::string();
}

namespace {

// The environment with some variables replaced.
std::vector<std::string>
EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& set)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (auto& [name, value] : set)
            replaced = replaced || entry.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            env.push_back(entry);
    }
    for (auto& [name, value] : set)
        env.push_back(name + "=" + value);
    return env;
}

void EndChild(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

XWindow CheckWindowOf(::Display* d, XWindow on)
{
    return WindowPropertyOf(d, on, "_NET_SUPPORTING_WM_CHECK");
}

}  // namespace

XServer::~XServer()
{
    Kill();
    if (!managerHome_.empty())
        RemoveTree(managerHome_);
}

bool XServer::Start()
{
    std::string xvfb = ProgramPath("Xvfb");
    if (xvfb.empty()) {
        problem_ = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        problem_ = "no pipe";
        return false;
    }
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {xvfb.c_str(),  "-displayfd", fd.c_str(), "-screen",  "0",
                          "1024x768x24", "-nolisten",  "tcp",      "-noreset", nullptr};
    int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    server_ = fork();
    if (server_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        dup2(devnull, 2);
        execv(argv[0], const_cast<char**>(argv));
        _exit(127);
    }
    close(devnull);
    close(fds[1]);
    // Xvfb writes its display number once it listens.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 15000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        problem_ = "Xvfb did not start";
        return false;
    }
    name_ = ":" + number;
    return true;
}

bool XServer::StartWindowManager()
{
    std::string openbox = ProgramPath("openbox");
    if (openbox.empty()) {
        problem_ = "openbox is not installed";
        return false;
    }
    char pattern[] = "/tmp/quillon-test-wm.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        problem_ = "no folder for the window manager";
        return false;
    }
    managerHome_ = pattern;
    std::vector<std::string> env = EnvironmentWith({{"DISPLAY", name_},
                                                    {"HOME", managerHome_},
                                                    {"XDG_CONFIG_HOME", managerHome_},
                                                    {"XDG_CACHE_HOME", managerHome_},
                                                    {"XDG_DATA_HOME", managerHome_}});
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const char* argv[] = {openbox.c_str(), "--sm-disable", nullptr};
    int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    manager_ = fork();
    if (manager_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execve(argv[0], const_cast<char**>(argv), envp.data());
        _exit(127);
    }
    close(devnull);
    // It manages the screen once its check window names itself.
    ::Display* d = XOpenDisplay(name_.c_str());
    if (d == nullptr) {
        problem_ = "no connection to " + name_;
        return false;
    }
    // It runs once it names its check window, and it manages windows once a window
    // mapped then gets its WM_STATE.
    bool running = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!running && std::chrono::steady_clock::now() < end) {
        XWindow check = CheckWindowOf(d, DefaultRootWindow(d));
        running = check != 0 && CheckWindowOf(d, check) == check;
        if (!running)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A map request made while it is still starting may go unanswered: a new probe
    // window is mapped every half second until one is managed.
    bool managing = false;
    while (running && !managing && std::chrono::steady_clock::now() < end) {
        XWindow probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(d, probe);
        XSync(d, False);
        auto retry = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (!managing && std::chrono::steady_clock::now() < retry) {
            managing = !CardinalsOf(d, probe, "WM_STATE").empty();
            if (!managing)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XDestroyWindow(d, probe);
        XSync(d, False);
    }
    XCloseDisplay(d);
    if (!managing)
        problem_ = "openbox did not take the screen";
    return managing;
}

void XServer::Kill()
{
    EndChild(manager_);
    EndChild(server_);
}

namespace {

// Held here, not by the environment, which the test framework deletes at the end while
// the server must stay to the very end of the process.
XServer& TheProgramServer()
{
    static XServer* const server = new XServer;
    return *server;
}

}  // namespace

ProgramXServer::ProgramXServer() : server_(&TheProgramServer()) {}

ProgramXServer& ProgramXServer::Get()
{
    static ProgramXServer* const environment = [] {
        auto* made = new ProgramXServer;
        ::testing::AddGlobalTestEnvironment(made);
        return made;
    }();
    return *environment;
}

void ProgramXServer::SetUp()
{
    if (!server_->Start())
        return;
    setenv("DISPLAY", server_->Name().c_str(), 1);
    setenv("QUILLON_DISPLAY", "auto", 1);  // as a program starts: X11 because DISPLAY is set
}

ChildProgram::ChildProgram(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& environment)
{
    std::vector<std::string> env = EnvironmentWith(environment);
    std::vector<char*> envp, args;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], 1);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
}

ChildProgram::~ChildProgram()
{
    EndChild(pid_);
    if (out_ >= 0)
        close(out_);
}

bool ChildProgram::ReadSome(int timeoutMs)
{
    pollfd p{out_, POLLIN, 0};
    if (out_ < 0 || poll(&p, 1, timeoutMs) <= 0)
        return out_ >= 0;
    char buffer[4096];
    ssize_t got = read(out_, buffer, sizeof buffer);
    if (got <= 0) {
        close(out_);
        out_ = -1;
        return false;
    }
    partial_.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, end));
        partial_.erase(0, end + 1);
    }
    return true;
}

bool ChildProgram::WaitFor(const std::function<bool(const std::vector<std::string>&)>& done)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (done(lines_))
            return true;
        if (std::chrono::steady_clock::now() >= end || !ReadSome(100))
            return false;
    }
}

bool ChildProgram::WaitForLine(const std::string& prefix)
{
    return WaitFor([&](const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            if (line.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    });
}

int ChildProgram::Wait()
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end && ReadSome(100)) {
    }
    if (pid_ <= 0)
        return -1;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<unsigned long> CardinalsOf(::Display* d, XWindow xwin, const char* property)
{
    std::vector<unsigned long> values;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, xwin, XInternAtom(d, property, False), 0, 1 << 20, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32)
            for (unsigned long i = 0; i < count; ++i)
                values.push_back(reinterpret_cast<unsigned long*>(data)[i] & 0xFFFFFFFFUL);
        XFree(data);
    }
    return values;
}

std::vector<Atom> AtomsOf(::Display* d, XWindow xwin, const char* property)
{
    std::vector<Atom> atoms;
    for (unsigned long value : CardinalsOf(d, xwin, property))
        atoms.push_back(value);
    return atoms;
}

std::string Utf8PropertyOf(::Display* d, XWindow xwin, const char* property)
{
    std::string text;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, xwin, XInternAtom(d, property, False), 0, 1 << 16, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 8)
            text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return text;
}

XWindow WindowPropertyOf(::Display* d, XWindow xwin, const char* property)
{
    std::vector<unsigned long> values = CardinalsOf(d, xwin, property);
    return values.size() == 1 ? values[0] : 0;
}

bool HasAtom(::Display* d, XWindow xwin, const char* property, const char* atom)
{
    Atom wanted = XInternAtom(d, atom, False);
    for (Atom a : AtomsOf(d, xwin, property))
        if (a == wanted)
            return true;
    return false;
}

std::string WmNameOf(::Display* d, XWindow xwin)
{
    XTextProperty property{};
    if (!XGetWMName(d, xwin, &property) || property.value == nullptr)
        return std::string();
    char** list = nullptr;
    int count = 0;
    std::string name;
    if (Xutf8TextPropertyToTextList(d, &property, &list, &count) == Success && count > 0)
        name = list[0];
    if (list != nullptr)
        XFreeStringList(list);
    XFree(property.value);
    return name;
}

int MapStateOf(::Display* d, XWindow xwin)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, xwin, &attributes))
        return -1;
    return attributes.map_state;
}

XUser::XUser() : display_(XOpenDisplay(ProgramXServer::Get().Name().c_str())) {}

XUser::~XUser()
{
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

void XUser::MoveTo(int x, int y)
{
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

void XUser::Button(bool down)
{
    XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
    XSync(display_, False);
}

void XUser::Press(KeySym sym)
{
    KeyCode code = XKeysymToKeycode(display_, sym);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
}

}  // namespace testing_support
