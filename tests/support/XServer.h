// An X server of a test's own: Xvfb on a free display number (it names the number once
// it listens), optionally with the small window manager openbox on it, both ended with
// the object or with the test process; the server of a whole test program, started
// before its first test and named in DISPLAY; a child program whose output lines a test
// reads as they come; and readers of X window properties for the tests' checks. Include
// it after the Windows headers: it brings Xlib, whose macros (None, Bool, Status...)
// would break them.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#define Window XWindow
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Window

namespace testing_support {

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb (1024x768x24); false with Problem() saying why.
    bool Start();
    // Starts openbox on the server and waits until it manages the screen.
    bool StartWindowManager();
    // Ends the server at once, as a crash or a logout takes it away.
    void Kill();

    const std::string& Name() const { return name_; }  // ":N"
    const std::string& Problem() const { return problem_; }

private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string name_;
    std::string problem_;
    std::string managerHome_;
};

// The X server of a test program: started before its first test (a global test
// environment) and named in DISPLAY, with QUILLON_DISPLAY=auto, as a program started on
// that desktop sees it. It is never destroyed: it ends with the process (its parent-death
// signal), so the display's connection stays open to the very end (a server gone earlier
// would end the session, and the process with status 1). Tests skip with Problem() when
// it could not start.
class ProgramXServer : public ::testing::Environment {
public:
    // The one server of the program, registered with the test framework on first use;
    // call it at namespace scope so the server starts before the tests.
    static ProgramXServer& Get();

    void SetUp() override;
    XServer& Server() { return *server_; }
    const std::string& Name() const { return server_->Name(); }
    const std::string& Problem() const { return server_->Problem(); }

private:
    ProgramXServer();
    XServer* server_;
};

// Drives the test program's X server (ProgramXServer) as a user would, through XTest on a
// connection of its own. Points are anything with x and y (a POINT).
class XUser {
public:
    XUser();
    ~XUser();
    XUser(const XUser&) = delete;
    XUser& operator=(const XUser&) = delete;

    ::Display* Get() { return display_; }
    bool Connected() const { return display_ != nullptr; }
    void MoveTo(int x, int y);
    template <typename Point> void MoveTo(const Point& p) { MoveTo(p.x, p.y); }
    // The first button pressed or released.
    void Button(bool down);
    template <typename Point> void Click(const Point& p)
    {
        MoveTo(p);
        Button(true);
        Button(false);
    }
    // Presses and releases one key, such as XK_Tab or XK_F4.
    void Press(KeySym sym);

protected:
    ::Display* display_;
};

// A program of the build run as a child with some environment variables set, its
// standard output read line by line; killed at the end if it still runs.
class ChildProgram {
public:
    ChildProgram(const std::vector<std::string>& argv,
                 const std::vector<std::pair<std::string, std::string>>& environment);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits (ten seconds at most) for a line that starts with prefix; true when it came.
    bool WaitForLine(const std::string& prefix);
    // Reads output until done holds for the lines so far; false after ten seconds.
    bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& done);
    // Reads the output to its end and waits for the program: its exit status, or 128 +
    // the signal that ended it; -1 when it has not ended in ten seconds.
    int Wait();
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    bool ReadSome(int timeoutMs);  // false at the end of the output

    pid_t pid_ = -1;
    int out_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
};

// The full path of a program on PATH, or empty.
std::string ProgramPath(const char* name);

// Property readers over a connection of the test's own; empty or -1 when absent.
std::vector<unsigned long> CardinalsOf(::Display* d, XWindow xwin, const char* property);
std::vector<Atom> AtomsOf(::Display* d, XWindow xwin, const char* property);
std::string Utf8PropertyOf(::Display* d, XWindow xwin, const char* property);
XWindow WindowPropertyOf(::Display* d, XWindow xwin, const char* property);
bool HasAtom(::Display* d, XWindow xwin, const char* property, const char* atom);
// WM_NAME decoded to UTF-8 as desktop tools decode it.
std::string WmNameOf(::Display* d, XWindow xwin);
int MapStateOf(::Display* d, XWindow xwin);  // IsUnmapped, IsViewable...

}  // namespace testing_support
