// The user script: one timer tick at a time, message boxes first, then the current step.
#include "tests/app/mount/dialogs/UserScript.h"

#include "platform/user32/HeadlessDisplay.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace mount_dialogs_test {

// A thread timer feeds a queue of steps, so the script goes on inside whatever modal loop is
// dispatching messages. A tick first looks for a message box to answer; if it finds none, it runs
// the front step, or watches the window that is still open once the queue is empty. A step leaves
// the queue when its callable returns true or its time is up, so one failed wait doesn't block the
// rest. The timer callback gets no context, so this static pointer leads it to the script
// constructed last.
UserScript* UserScript::current_ = nullptr;

UserScript::UserScript(std::deque<int> answerList) : answers(std::move(answerList))
{
    current_ = this;
    // A timer without a window gets its identifier from the system, so the result is kept for
    // KillTimer. Ticks arrive only while this thread dispatches messages.
    timer_ = ::SetTimer(nullptr, 0, 10, &UserScript::Tick);
}

UserScript::~UserScript()
{
    ::KillTimer(nullptr, timer_);
    // KillTimer doesn't remove a WM_TIMER already queued; with null here, such a late Tick does
    // nothing.
    current_ = nullptr;
}

void UserScript::Then(std::function<void()> step)
{
    // The wrapper reports the step as over after one run, so the timeout of 0 is never looked at.
    steps_.push_back({[step] {
                          step();
                          return true;
                      },
                      "a step", 0});
}

void UserScript::WaitUntil(std::function<bool()> condition, const char* what, DWORD timeoutMs)
{
    steps_.push_back({std::move(condition), what, timeoutMs});
}

void UserScript::OnDialog(const char* caption, std::function<void(HWND)> step)
{
    // The lambda runs long after this call, so it keeps its own copy of the caption.
    std::string name = caption;
    steps_.push_back({[name, step] {
                          // A dialog under a message box of its own is disabled.
                          HWND dialog = FindDialog(name.c_str());
                          if (dialog == nullptr || !::IsWindowEnabled(dialog))
                              return false;
                          step(dialog);
                          return true;
                      },
                      std::string("the dialog ") + caption, 15000});
}

std::vector<std::string> UserScript::Texts() const
{
    std::vector<std::string> texts;
    for (const SeenBox& box : seen)
        texts.push_back(box.text);
    return texts;
}

void CALLBACK UserScript::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    // A step or onShow may enter a modal loop that dispatches further ticks; without running_ they
    // would run the same front step again. So a step mustn't block on something a later step does.
    if (current_ != nullptr && !current_->running_)
        current_->RunTick();
}

void UserScript::RunTick()
{
    running_ = true;
    if (!AnswerMessageBoxes()) {
        if (steps_.empty())
            WatchIdleWindow();
        else
            RunStep();
    }
    running_ = false;
}

void UserScript::RunStep()
{
    idleSince_ = 0;
    // The reference stays valid if the step queues more steps, since push_back on a deque moves no
    // elements.
    Step& step = steps_.front();
    if (!step.started) {
        step.started = true;
        // Time counts from a step's first run, not from when it was queued, so slow earlier steps
        // don't use up its timeout.
        step.startedAt = ::GetTickCount();
    }
    if (step.run()) {
        // Unsigned subtraction survives the tick counter's wrap: a start at 0xFFFFFFF0 and a now
        // of 0x10 give 32 ms.
        steps_.pop_front();
    } else if (::GetTickCount() - step.startedAt > step.timeoutMs) {
        ADD_FAILURE() << "timed out waiting for " << step.what;
        steps_.pop_front();
    }
}

// The last step should have ended the window; a loop that goes on is ended here, so that
// a script gone wrong fails the test instead of hanging it.
void UserScript::WatchIdleWindow()
{
    if (idleSince_ == 0)
        idleSince_ = ::GetTickCount();
    if (!gaveUp_ && ::GetTickCount() - idleSince_ > kIdleLimitMs) {
        gaveUp_ = true;
        ADD_FAILURE() << "the script ended and the window is still open";
        ::PostQuitMessage(1);
    }
}

// Answers the first message box not answered yet; true when it found one.
bool UserScript::AnswerMessageBoxes()
{
    for (HWND box = ::FindWindowExA(nullptr, nullptr, "#32770", AfxGetAppName()); box != nullptr;
         box = ::FindWindowExA(nullptr, box, "#32770", AfxGetAppName())) {
        // The main window has the same class and caption; only a message box has its text
        // in a static of identifier 0xFFFF.
        if (!::IsWindowVisible(box) || ::GetDlgItem(box, 0xFFFF) == nullptr ||
            std::find(answered_.begin(), answered_.end(), box) != answered_.end())
            continue;
        // The answer is only posted, so the box can still be there at the next tick; remembering
        // its handle keeps it from taking a second answer.
        answered_.push_back(box);
        SeenBox record;
        record.text = WindowTextOf(::GetDlgItem(box, 0xFFFF));
        bool question = ::GetDlgItem(box, IDYES) != nullptr;
        record.buttons = question ? MB_YESNO : MB_OK;
        seen.push_back(record);
        if (onShow)
            onShow(record);
        int answer = IDOK;
        if (question) {
            // With answers {IDYES}, the first question gets Yes; a second gets No and sets the
            // flag, so the box closes and the test can still tell.
            if (answers.empty()) {
                unexpectedQuestion = true;
                answer = IDNO;
            } else {
                answer = answers.front();
                answers.pop_front();
            }
        }
        ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
        return true;
    }
    return false;
}

HWND FindDialog(const char* caption)
{
    for (HWND w = ::FindWindowExA(nullptr, nullptr, "#32770", caption); w != nullptr;
         w = ::FindWindowExA(nullptr, w, "#32770", caption))
        if (::IsWindowVisible(w))
            return w;
    return nullptr;
}

void ClickControl(HWND dialog, int id)
{
    RECT r;
    ::GetWindowRect(::GetDlgItem(dialog, id), &r);
    headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

std::string WindowTextOf(HWND window)
{
    char text[1024] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

void DropFiles(HWND window, const std::vector<std::string>& paths)
{
    // The list ends with an empty string, hence the starting 1: "a" and "bc" need 1 + 2 + 3 = 6
    // bytes.
    size_t listSize = 1;
    for (const std::string& path : paths)
        listSize += path.size() + 1;
    // Zeroed memory supplies that last terminator and leaves fWide false, which marks the paths as
    // ANSI. The block isn't freed here, because the posted message carries its address to the
    // window.
    auto* block = static_cast<DROPFILES*>(calloc(1, sizeof(DROPFILES) + listSize));
    block->pFiles = sizeof(DROPFILES);
    block->pt = {10, 10};
    char* at = reinterpret_cast<char*>(block) + sizeof(DROPFILES);
    for (const std::string& path : paths) {
        memcpy(at, path.c_str(), path.size() + 1);
        at += path.size() + 1;
    }
    ::PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
}

}  // namespace mount_dialogs_test
