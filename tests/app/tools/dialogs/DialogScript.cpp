// The scripted steps, the message box answerer and the click.
#include "tests/app/tools/dialogs/DialogScript.h"

#include "platform/user32/HeadlessDisplay.h"

#include <dlgs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

namespace tools_dialogs_test {

namespace {

const int kMessageBoxIcon = 20;
const int kMessageBoxText = 0xFFFF;
const UINT_PTR kAnswerTimer = 1;
const UINT_PTR kDeadlineTimer = 2;
const UINT kDeadlineMs = 90000;

LPCSTR IconKind(HWND box)
{
    HICON icon =
        reinterpret_cast<HICON>(::SendDlgItemMessageA(box, kMessageBoxIcon, STM_GETICON, 0, 0));
    if (icon == nullptr)
        return nullptr;
    for (LPCSTR kind : {IDI_ASTERISK, IDI_EXCLAMATION, IDI_QUESTION, IDI_HAND})
        if (icon == ::LoadIconA(nullptr, kind))
            return kind;
    return nullptr;
}

}  // namespace

std::string MixedContents(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    const size_t runs[] = {1, 300, 511, 512, 513, 4096, 5000, 65536, 1048576, 2100000};
    std::string bytes(size, '\0');
    size_t at = 0;
    while (at < size) {
        size_t data = std::min<size_t>(1 + random() % 70000, size - at);
        for (size_t i = 0; i < data; ++i)
            bytes[at + i] = static_cast<char>(1 + random() % 255);
        at += data;
        at += std::min(runs[random() % std::size(runs)], size - at);
    }
    return bytes;
}

std::string WindowTextOf(HWND window)
{
    char text[2048] = "";
    ::GetWindowTextA(window, text, sizeof(text));
    return text;
}

std::string ControlText(CWnd* dialog, int id)
{
    return WindowTextOf(::GetDlgItem(dialog->m_hWnd, id));
}

void ClickControl(CWnd* dialog, int id)
{
    RECT r;
    ::GetWindowRect(::GetDlgItem(dialog->m_hWnd, id), &r);
    headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// ---- CScriptApp ----

CScriptApp::CScriptApp() : CWinApp("Quillon") {}

void CScriptApp::Then(std::function<void()> step)
{
    steps_.push_back({[step] {
                          step();
                          return true;
                      },
                      "", 0});
}

void CScriptApp::WaitUntil(std::function<bool()> condition, const char* what, DWORD timeoutMs)
{
    steps_.push_back({std::move(condition), what, timeoutMs});
}

BOOL CScriptApp::OnIdle(LONG lCount)
{
    CWinApp::OnIdle(lCount);
    if (steps_.empty())
        return FALSE;
    Step& step = steps_.front();
    if (!step.started) {
        step.started = true;
        step.startedAt = ::GetTickCount();
    }
    bool over = step.run();
    if (!over && ::GetTickCount() - step.startedAt >= step.timeoutMs) {
        ADD_FAILURE() << "timed out waiting until " << step.what;
        over = true;
    }
    if (over)
        steps_.pop_front();
    else
        ::Sleep(1);  // a wait: the worker runs meanwhile
    // Wakes the loop, so the step's input is handled before the next step.
    ::PostMessageA(nullptr, WM_NULL, 0, 0);
    return FALSE;
}

// ---- TimerScript ----

namespace {

TimerScript* g_runningScript = nullptr;  // the interface thread's

}  // namespace

TimerScript::TimerScript(std::deque<Step> steps) : steps_(std::move(steps))
{
    g_runningScript = this;
    timer_ = ::SetTimer(nullptr, 0, 2, &Tick);
}

TimerScript::~TimerScript()
{
    ::KillTimer(nullptr, timer_);
    g_runningScript = nullptr;
}

void CALLBACK TimerScript::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    TimerScript* self = g_runningScript;
    if (self == nullptr || self->steps_.empty() || !self->steps_.front().first())
        return;
    std::function<void()> action = std::move(self->steps_.front().second);
    self->steps_.pop_front();
    action();
}

POINT CaptionPoint(HWND window)
{
    RECT r;
    ::GetWindowRect(window, &r);
    POINT p{(r.left + r.right) / 2, r.top};
    while (p.y < r.bottom &&
           ::SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)) != HTCAPTION)
        ++p.y;
    return p;
}

// ---- CBoxAnswerer ----

BEGIN_MESSAGE_MAP(CBoxAnswerer, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

CBoxAnswerer::CBoxAnswerer(std::deque<int> answerList) : answers(std::move(answerList))
{
    VERIFY(CreateEx(0, AfxRegisterWndClass(0), "answerer", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr));
    SetTimer(kAnswerTimer, 5, nullptr);
    SetTimer(kDeadlineTimer, kDeadlineMs, nullptr);
}

CBoxAnswerer::~CBoxAnswerer()
{
    DestroyWindow();
}

std::vector<std::string> CBoxAnswerer::Texts() const
{
    std::vector<std::string> texts;
    for (const SeenBox& box : seen)
        texts.push_back(box.text);
    return texts;
}

// The open or save dialog on the screen, known by its file list, or null.
static HWND FileDialogWindow()
{
    for (HWND w = ::FindWindowExA(nullptr, nullptr, "#32770", nullptr); w != nullptr;
         w = ::FindWindowExA(nullptr, w, "#32770", nullptr))
        if (::GetDlgItem(w, lst1) != nullptr && ::IsWindowVisible(w))
            return w;
    return nullptr;
}

void CBoxAnswerer::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kDeadlineTimer) {
        // A script that went wrong ends every loop of the thread instead of hanging.
        KillTimer(kDeadlineTimer);
        ADD_FAILURE() << "the dialogs were still running after " << kDeadlineMs << " ms";
        ::PostQuitMessage(1);
        return;
    }
    // A message box, unlike a main window of the same caption, has the text control.
    for (HWND box = ::FindWindowExA(nullptr, nullptr, "#32770", AfxGetAppName()); box != nullptr;
         box = ::FindWindowExA(nullptr, box, "#32770", AfxGetAppName())) {
        if (::IsWindowVisible(box) && ::GetDlgItem(box, kMessageBoxText) != nullptr &&
            std::find(answered_.begin(), answered_.end(), box) == answered_.end()) {
            answered_.push_back(box);
            AnswerMessageBox(box);
            break;
        }
    }
    HWND fileDialog = FileDialogWindow();
    if (fileDialog != nullptr &&
        std::find(answered_.begin(), answered_.end(), fileDialog) == answered_.end()) {
        answered_.push_back(fileDialog);
        AnswerFileDialog(fileDialog);
    }
}

void CBoxAnswerer::AnswerFileDialog(HWND dialog)
{
    fileDialogCaptions.push_back(WindowTextOf(dialog));
    if (fileDialogName.empty()) {
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    }
    HWND edit = ::GetDlgItem(dialog, edt1);
    ::SetFocus(edit);
    ::SetWindowTextA(edit, fileDialogName.c_str());
    headless::PressKey(VK_RETURN);
}

void CBoxAnswerer::AnswerMessageBox(HWND box)
{
    SeenBox record;
    record.text = WindowTextOf(::GetDlgItem(box, kMessageBoxText));
    record.question = ::GetDlgItem(box, IDYES) != nullptr;
    record.icon = IconKind(box);
    record.thread = ::GetWindowThreadProcessId(box, nullptr);
    seen.push_back(record);
    if (onShow)
        onShow(record);
    int answer = IDOK;
    if (record.question) {
        if (answers.empty()) {
            unexpectedQuestion = true;
            answer = IDNO;
        } else {
            answer = answers.front();
            answers.pop_front();
        }
    }
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
}

}  // namespace tools_dialogs_test
