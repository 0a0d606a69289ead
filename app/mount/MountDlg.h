// CMountDlg: asks for what a mount needs: the image file (typed, browsed for, dropped or
// taken from the path history), a free drive letter and read-only mode. The main window
// runs it and hands the results to the mount sequence.
#pragma once

#include "app/ui/HistoryComboBox.h"
#include "app/ui/MyDialog.h"

#include <afxwin.h>

class CMountDlg : public CMyDialog {
public:
    explicit CMountDlg(CWnd* pParent = nullptr);

    CString m_imagePath;  // in: the initial path (may be empty); out: the path chosen
    CString m_drive;      // out: the drive name chosen, such as E:
    HistoryComboBox m_pathBox;
    HistoryComboBox m_driveBox;  // a plain drop-down list of the free drive letters
    BOOL m_readOnly;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnBrowse();
    afx_msg void OnDropFiles(HDROP hDropInfo);
    DECLARE_MESSAGE_MAP()

private:
    // Lists the drive letters not in use; FALSE when the letters in use cannot be read.
    BOOL FillDriveBox();
    // Asks whether to go on with an .ifu image that is not mounted read-only.
    BOOL ConfirmIfuImage() const;
};
