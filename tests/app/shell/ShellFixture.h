// What the shell's dialog tests share: steps that run one after another from a timer
// while a modal dialog (or a message box) runs its own loop, real clicks and typing on
// a dialog's controls on the headless display, and the message boxes that are open.
#pragma once

#include <afxwin.h>

#include <deque>
#include <functional>
#include <string>

namespace shell_test {

// Runs its steps one per tick of a thread timer, in the message loop that happens to run
// (a dialog's modal loop, a message box's); a step may wait by returning false, and is
// then offered the next tick again. When the steps run out while a modal loop waits for
// them, the test fails by its own time limit.
class ScriptedSteps {
public:
    ScriptedSteps();
    ~ScriptedSteps();
    ScriptedSteps(const ScriptedSteps&) = delete;
    ScriptedSteps& operator=(const ScriptedSteps&) = delete;

    void Add(std::function<void()> step);
    void AddWaiting(std::function<bool()> step);  // true when done
    bool Done() const { return steps_.empty(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    std::deque<std::function<bool()>> steps_;
    UINT_PTR timer_;
};

// The visible top-level dialog with this caption, or null.
HWND FindDialog(const char* caption);
// The open message box (caption: the application name), or null; its text.
HWND FindMessageBox();
std::string MessageBoxText(HWND box);
// A left click in the middle of a dialog's control.
void ClickControl(HWND dialog, int id);
// Replaces an edit control's text as a user would: a click, End, Backspace over the old
// text, then the new text typed.
void TypeInto(HWND dialog, int id, const char* text);

}  // namespace shell_test
