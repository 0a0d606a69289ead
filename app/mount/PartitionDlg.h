// CPartitionDlg: the partition chooser. It offers the typed entries of an MBR partition
// table in a sorted drop-down list, each line carrying its entry's index, and returns the
// index of the line chosen. The main window runs it for the image analysis.
#pragma once

#include "app/ui/HistoryComboBox.h"
#include "app/ui/MyDialog.h"

#include <afxwin.h>

class CPartitionDlg : public CMyDialog {
public:
    explicit CPartitionDlg(CWnd* pParent = nullptr);

    CString m_entryTexts[4];  // in: one text per MBR entry, in entry order
    int m_selectedEntry;      // out: the index (0 to 3) of the chosen entry
    HistoryComboBox m_partitionBox;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};
