// CShrinkDlg: the dialog that picks an image file to shrink, by its path with the
// history of shrunk paths, the open dialog or a file dropped on it, and runs the
// shrink in a progress dialog.
#pragma once

#include "app/ui/HistoryComboBox.h"
#include "app/ui/MyDialog.h"

class CShrinkDlg : public CMyDialog {
public:
    explicit CShrinkDlg(CWnd* pParent = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnBrowse();
    afx_msg void OnShrink();
    afx_msg void OnDropFiles(HDROP hDropInfo);

    DECLARE_MESSAGE_MAP()

private:
    HistoryComboBox pathBox_;
};
