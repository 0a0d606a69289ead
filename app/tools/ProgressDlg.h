// CProgressDlg: the modal dialog that runs one long file operation on a worker thread
// of the class library and shows its progress (action, bytes done of the total, rate,
// elapsed and remaining time, a bar and the percentage in the title); Cancel asks the
// worker to stop at its next block. The event protocol, the throttle and the figures
// are ProgressTask's; this class binds them to the window.
#pragma once

#include "app/core/ProgressSink.h"
#include "app/tools/ProgressTask.h"
#include "app/ui/MyDialog.h"

#include <afxcmn.h>

class CProgressDlg : public CMyDialog {
public:
    explicit CProgressDlg(CWnd* pParent = nullptr);

    // Before DoModal; the path stays the caller's and must outlive the modal run.
    void SetOperation(int kind, const char* path);

    // DoModal gives IDOK after success, IDCANCEL after a cancel and -1 after a failure.

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    afx_msg LRESULT OnOperationProgress(WPARAM wParam, LPARAM lParam);

    // The sink the worker posts its events through, made on the worker thread as it
    // starts and deleted by it as it ends: it posts to this dialog's window and holds
    // nothing of the dialog, because the worker's last event may come after the
    // dialog has gone (a cancel once the worker has cleared its running flag).
    virtual IProgressSink* CreateWorkerSink();

    ProgressTask& Task() { return task_; }

    DECLARE_MESSAGE_MAP()

private:
    static UINT RunWorker(LPVOID parameter);
    void PushTexts();

    ProgressTask task_;  // kind, path, running and cancel flags, meter, error record
    CProgressCtrl progressBar_;
    CString doneText_;
    CString rateText_;
    CString actionText_;
    CString timeText_;
};
