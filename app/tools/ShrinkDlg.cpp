// The shrink dialog: the open dialog of the Browse button, the first dropped file, and
// OK checking the path, saving the history and running the shrink in the progress
// dialog. Once a shrink has run the dialog closes: with OK after a success, else with
// Cancel.
#include "app/tools/ShrinkDlg.h"

#include "app/res/resource.h"

#include "app/tools/ProgressDlg.h"

#include <afxdlgs.h>
#include <shellapi.h>

namespace {

const char kHistoryPrefix[] = "Image File";
const char kHistoryKey[] = "Software\\%s\\%s\\Settings\\Shrink Image File";
const char kMaker[] = "Halvorsk";
const char kProduct[] = "Quillon";

const char kOpenFilter[] = "Image Files (*.img; *.ifu)|*.img;*.ifu|"
                           "Raw Image Files (*.img)|*.img|"
                           "Uncompressed Image Files (*.ifu)|*.ifu||";

}  // namespace

BEGIN_MESSAGE_MAP(CShrinkDlg, CMyDialog)
ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
ON_BN_CLICKED(IDOK, OnShrink)
ON_WM_DROPFILES()
END_MESSAGE_MAP()

CShrinkDlg::CShrinkDlg(CWnd* pParent) : CMyDialog(IDD_SHRINK, pParent) {}

void CShrinkDlg::DoDataExchange(CDataExchange* pDX)
{
    CMyDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_IMAGE_PATH, pathBox_);
}

BOOL CShrinkDlg::OnInitDialog()
{
    CMyDialog::OnInitDialog();
    pathBox_.LoadHistory(kHistoryPrefix, kHistoryKey, kMaker, kProduct);
    return TRUE;
}

void CShrinkDlg::OnBrowse()
{
    CFileDialog dialog(TRUE, "img", nullptr,
                       OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       kOpenFilter, this);
    dialog.m_ofn.lpstrTitle = "Shrink Image File";
    dialog.m_ofn.nFilterIndex = 1;
    if (dialog.DoModal() == IDOK)
        pathBox_.SetWindowText(dialog.GetPathName());
}

void CShrinkDlg::OnDropFiles(HDROP hDropInfo)
{
    char path[MAX_PATH] = "";
    if (::DragQueryFileA(hDropInfo, 0, path, sizeof(path)) > 0)
        pathBox_.SetWindowText(path);
    CMyDialog::OnDropFiles(hDropInfo);
    // The receiver of a drop frees its block; the default processing does not.
    ::DragFinish(hDropInfo);
}

void CShrinkDlg::OnShrink()
{
    CProgressDlg progress;
    UpdateData(TRUE);
    CString path;
    pathBox_.GetWindowText(path);
    if (path.IsEmpty())
        return;
    DWORD attributes = ::GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        CString message;
        message.Format(IDS_SHRINK_READ_ONLY, path.GetString());
        AfxMessageBox(message, MB_OK);
        return;
    }
    pathBox_.SaveHistory(kHistoryPrefix, kHistoryKey, kMaker, kProduct);
    progress.SetOperation(OPERATION_SHRINK, path);
    if (progress.DoModal() == IDOK)
        CMyDialog::OnOK();
    else
        CMyDialog::OnCancel();
}
