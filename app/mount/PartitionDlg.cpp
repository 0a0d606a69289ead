// CPartitionDlg: the partition list filled from the entry texts, empty entries left out.
#include "app/mount/PartitionDlg.h"

#include "app/res/resource.h"

CPartitionDlg::CPartitionDlg(CWnd* pParent) : CMyDialog(IDD_PARTITION, pParent), m_selectedEntry(0)
{
}

void CPartitionDlg::DoDataExchange(CDataExchange* pDX)
{
    CMyDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PARTITION, m_partitionBox);
}

BOOL CPartitionDlg::OnInitDialog()
{
    CMyDialog::OnInitDialog();
    for (int entry = 0; entry < 4; ++entry) {
        if (m_entryTexts[entry].CompareNoCase("Unallocated") != 0)
            m_partitionBox.AddItem(m_entryTexts[entry], entry);
    }
    m_partitionBox.SetCurSel(0);
    return TRUE;
}

void CPartitionDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    int line = m_partitionBox.GetCurSel();
    if (line == CB_ERR)
        return;  // nothing offered: only Cancel can end the dialog
    m_selectedEntry = static_cast<int>(m_partitionBox.GetItemData(line));
    CMyDialog::OnOK();
}
