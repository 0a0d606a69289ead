// CCreateDlg: the dialog that makes a new blank raw image file: the path with its
// history of created paths, the size as a number and a unit, and whether the whole
// space is allocated now. ImageCreator does the work and asks the questions.
#pragma once

#include "app/core/ErrorMessage.h"
#include "app/ui/HistoryComboBox.h"
#include "app/ui/MyDialog.h"

class CCreateDlg : public CMyDialog {
public:
    explicit CCreateDlg(CWnd* pParent = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnBrowse();
    afx_msg void OnCreate();

    DECLARE_MESSAGE_MAP()

private:
    ErrorMessage error_;  // the last failure
    HistoryComboBox pathBox_;
    CString sizeText_;
    int allocateAll_ = FALSE;  // also set by a yes to allocating on a volume without sparse files
    HistoryComboBox unitBox_;  // "kB", "MB", "GB"; no stored history
};
