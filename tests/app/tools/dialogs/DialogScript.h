// What the dialog tests of the image file tools drive the dialogs with: an application
// whose idle time runs scripted user steps (a step may wait for a condition, as a user
// waits for what the screen shows), an answerer that reads and answers the program's
// message boxes from whichever thread shows them, and the virtual input of a click on
// a control.
#pragma once

#include <afxwin.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tools_dialogs_test {

class CScriptApp : public CWinApp {
public:
    CScriptApp();

    // Runs the step once at idle time, after the steps before it.
    void Then(std::function<void()> step);
    // Waits (the dialogs running meanwhile) until condition holds, then goes on with the
    // next step; a failure after timeoutMs, and the script goes on.
    void WaitUntil(std::function<bool()> condition, const char* what, DWORD timeoutMs = 20000);
    bool Done() const { return steps_.empty(); }

    BOOL OnIdle(LONG lCount) override;

private:
    struct Step {
        std::function<bool()> run;  // true when the step is over
        std::string what;
        DWORD timeoutMs;
        DWORD startedAt = 0;
        bool started = false;
    };
    std::deque<Step> steps_;
};

// Steps run from a thread timer, each once its condition holds: they run inside the
// modal loops that give no idle time too (a caption drag, a message box).
class TimerScript {
public:
    using Step = std::pair<std::function<bool()>, std::function<void()>>;
    explicit TimerScript(std::deque<Step> steps);
    ~TimerScript();
    bool Done() const { return steps_.empty(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);

    std::deque<Step> steps_;
    UINT_PTR timer_;
};

// A point of a window's caption, found by hit-testing down from its top edge.
POINT CaptionPoint(HWND window);

// A message box as the answerer found it.
struct SeenBox {
    std::string text;
    bool question = false;  // Yes and No buttons
    LPCSTR icon = nullptr;  // IDI_ASTERISK, IDI_EXCLAMATION, IDI_QUESTION, IDI_HAND or null
    DWORD thread = 0;       // the thread that shows it
};

// Answers the boxes whose caption is the application's title: an OK box with OK, a
// question with the next of the answers (IDYES or IDNO), or with No once they have run
// out, which counts as an unexpected question. onShow runs first, while the box is up.
class CBoxAnswerer : public CWnd {
public:
    explicit CBoxAnswerer(std::deque<int> answers = {});
    ~CBoxAnswerer() override;

    std::vector<SeenBox> seen;
    std::deque<int> answers;
    bool unexpectedQuestion = false;
    std::function<void(const SeenBox&)> onShow;
    // The open or save dialog, when one comes up: its caption is recorded, and the name is
    // typed into its file name field and confirmed with Enter (or Escape pressed when
    // the name is empty).
    std::string fileDialogName;
    std::vector<std::string> fileDialogCaptions;

    std::vector<std::string> Texts() const;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    void AnswerMessageBox(HWND box);
    void AnswerFileDialog(HWND dialog);

    std::vector<HWND> answered_;
};

// Image contents of data pieces and zero runs of many lengths (below and above 512
// bytes, across block boundaries), the same for the same seed.
std::string MixedContents(size_t size, unsigned seed);

// A left click at the centre of the dialog's control.
void ClickControl(CWnd* dialog, int id);
std::string ControlText(CWnd* dialog, int id);
std::string WindowTextOf(HWND window);

}  // namespace tools_dialogs_test
