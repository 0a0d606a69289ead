// The progress dialog's window side: the worker thread started through the class
// library with the dialog as its parameter, the events posted to the window and the
// texts pushed to the controls. The worker touches the dialog only while its running
// flag is set; its last event goes through a sink of its own to the window handle,
// which is then gone if a cancel closed the dialog first.
#include "app/tools/ProgressDlg.h"

#include "app/res/resource.h"

#include "app/core/ErrorMessage.h"
#include "app/core/UserPrompt.h"

#include <memory>

namespace {

// Events to the dialog's window; a window that has gone takes nothing.
class WindowProgressSink : public IProgressSink {
public:
    explicit WindowProgressSink(HWND window) : window_(window) {}

    void PostProgress(UINT event) override
    {
        ::PostMessageA(window_, WM_OPERATION_PROGRESS, event, 0);
    }

private:
    HWND window_;
};

// The operation's messages, shown by the class library from the worker thread.
class MessageBoxPrompt : public IUserPrompt {
public:
    int MessageBox(const char* text, UINT type) override { return AfxMessageBox(text, type); }
};

}  // namespace

BEGIN_MESSAGE_MAP(CProgressDlg, CMyDialog)
ON_MESSAGE(WM_OPERATION_PROGRESS, OnOperationProgress)
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(CWnd* pParent) : CMyDialog(IDD_PROGRESS, pParent) {}

void CProgressDlg::SetOperation(int kind, const char* path)
{
    task_.SetOperation(kind, path);
}

void CProgressDlg::DoDataExchange(CDataExchange* pDX)
{
    CMyDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS, progressBar_);
    DDX_Text(pDX, IDC_DONE, doneText_);
    DDX_Text(pDX, IDC_RATE, rateText_);
    DDX_Text(pDX, IDC_ACTION, actionText_);
    DDX_Text(pDX, IDC_TIME, timeText_);
}

BOOL CProgressDlg::OnInitDialog()
{
    CMyDialog::OnInitDialog();
    progressBar_.SetRange(0, 100);
    if (AfxBeginThread(RunWorker, this, THREAD_PRIORITY_NORMAL, 0, 0, nullptr) == nullptr) {
        // Without its worker the dialog would wait for events that never come.
        ErrorMessage error;
        FormatError(&error, GetLastError(), "Failed to start the worker thread.");
        AfxMessageBox(error.text.c_str(), MB_OK);
        EndDialog(-1);
    }
    return TRUE;
}

IProgressSink* CProgressDlg::CreateWorkerSink()
{
    return new WindowProgressSink(m_hWnd);
}

UINT CProgressDlg::RunWorker(LPVOID parameter)
{
    auto* dialog = static_cast<CProgressDlg*>(parameter);
    std::unique_ptr<IProgressSink> sink(dialog->CreateWorkerSink());
    MessageBoxPrompt prompt;
    // Returns right after the last event is posted; the dialog may be gone by then.
    dialog->task_.RunWorker(prompt, *sink);
    return 0;
}

LRESULT CProgressDlg::OnOperationProgress(WPARAM wParam, LPARAM)
{
    ProgressReaction reaction = task_.OnProgress(wParam, GetTickCount());
    if (reaction.pushTexts)
        PushTexts();
    if (reaction.endDialog)
        EndDialog(static_cast<int>(reaction.result));
    return 0;
}

void CProgressDlg::PushTexts()
{
    doneText_ = task_.DoneText().c_str();
    rateText_ = task_.RateText().c_str();
    actionText_ = task_.ActionText().c_str();
    timeText_ = task_.TimeText().c_str();
    UpdateData(FALSE);
    // The title and the bar follow the figures, which the first update sets.
    if (!task_.Title().empty()) {
        progressBar_.SetPos(task_.BarPosition());
        SetWindowText(task_.Title().c_str());
    }
}

void CProgressDlg::OnCancel()
{
    WindowProgressSink self(m_hWnd);
    if (task_.RequestCancel(self))
        CMyDialog::OnCancel();
}
