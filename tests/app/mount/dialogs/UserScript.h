// What the mount dialog tests drive the program's windows with: a script of user steps
// run on a thread timer, so that it goes on inside every modal loop (the dialogs', the
// message boxes' and the open-file dialog's); each step waits until what it needs is on
// the screen, as a user waits. Message boxes with the application's caption are read and
// answered as they appear. Plus the virtual input of a click on a control and a drop of
// files on a window.
#pragma once

#include <afxwin.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace mount_dialogs_test {

// A message box as the script found it.
struct SeenBox {
    std::string text;
    UINT buttons = 0;  // MB_OK or MB_YESNO, from the buttons it has
};

class UserScript {
public:
    // answers: the buttons that the questions (boxes with Yes and No) get, in order.
    explicit UserScript(std::deque<int> answers = {});
    ~UserScript();
    UserScript(const UserScript&) = delete;
    UserScript& operator=(const UserScript&) = delete;

    // Runs step once, when the steps before it are done.
    void Then(std::function<void()> step);
    // Waits until condition holds, then goes on; after timeoutMs the test fails and the
    // script goes on with the next step.
    void WaitUntil(std::function<bool()> condition, const char* what, DWORD timeoutMs = 15000);
    // Waits for a visible top-level dialog with this caption, then runs step with it.
    void OnDialog(const char* caption, std::function<void(HWND)> step);

    bool Done() const { return steps_.empty(); }
    std::vector<SeenBox> seen;
    // Runs as each message box is found, before it is answered.
    std::function<void(const SeenBox&)> onShow;
    std::deque<int> answers;
    bool unexpectedQuestion = false;
    std::vector<std::string> Texts() const;

private:
    struct Step {
        std::function<bool()> run;  // true when the step is over
        std::string what;
        DWORD timeoutMs;
        DWORD startedAt = 0;
        bool started = false;
    };
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void RunTick();
    void RunStep();
    void WatchIdleWindow();
    bool AnswerMessageBoxes();

    std::deque<Step> steps_;
    std::vector<HWND> answered_;
    UINT_PTR timer_ = 0;
    bool running_ = false;
    DWORD idleSince_ = 0;  // when the steps ran out
    bool gaveUp_ = false;
    static constexpr DWORD kIdleLimitMs = 20000;
    static UserScript* current_;
};

// The visible top-level dialog with this caption, or null.
HWND FindDialog(const char* caption);
// A left click at the centre of a dialog's control.
void ClickControl(HWND dialog, int id);
std::string WindowTextOf(HWND window);
// Posts WM_DROPFILES with the paths to window, as the window system delivers a drop.
void DropFiles(HWND window, const std::vector<std::string>& paths);

}  // namespace mount_dialogs_test
