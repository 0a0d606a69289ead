// The create dialog: the save dialog of the Browse button, and OK running the create,
// which keeps the dialog open after every failure or No and closes it with OK after a
// success, once the path has joined the history.
#include "app/tools/CreateDlg.h"

#include "app/res/resource.h"

#include "app/core/UserPrompt.h"
#include "app/tools/ImageCreator.h"

#include <afxdlgs.h>

namespace {

const char kHistoryPrefix[] = "Image File";
const char kHistoryKey[] = "Software\\%s\\%s\\Settings\\Create Image File";
const char kMaker[] = "Halvorsk";
const char kProduct[] = "Quillon";

const char kSaveFilter[] = "Raw Image File (*.img)|*.img||";

// ImageCreator's messages and questions, in the class library's message boxes.
class MessageBoxPrompt : public IUserPrompt {
public:
    int MessageBox(const char* text, UINT type) override { return AfxMessageBox(text, type); }
};

}  // namespace

BEGIN_MESSAGE_MAP(CCreateDlg, CMyDialog)
ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
ON_BN_CLICKED(IDOK, OnCreate)
END_MESSAGE_MAP()

CCreateDlg::CCreateDlg(CWnd* pParent) : CMyDialog(IDD_CREATE, pParent) {}

void CCreateDlg::DoDataExchange(CDataExchange* pDX)
{
    CMyDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_IMAGE_PATH, pathBox_);
    DDX_Text(pDX, IDC_SIZE, sizeText_);
    DDX_Check(pDX, IDC_ALLOCATE_ALL, allocateAll_);
    DDX_Control(pDX, IDC_SIZE_UNIT, unitBox_);
}

BOOL CCreateDlg::OnInitDialog()
{
    CMyDialog::OnInitDialog();
    pathBox_.LoadHistory(kHistoryPrefix, kHistoryKey, kMaker, kProduct);
    unitBox_.SetCurSel(0);
    return TRUE;
}

void CCreateDlg::OnBrowse()
{
    CFileDialog dialog(FALSE, "img", nullptr,
                       OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                       kSaveFilter, this);
    dialog.m_ofn.lpstrTitle = "Create Image File";
    dialog.m_ofn.nFilterIndex = 1;
    if (dialog.DoModal() == IDOK)
        pathBox_.SetWindowText(dialog.GetPathName());
}

void CCreateDlg::OnCreate()
{
    UpdateData(TRUE);
    CString path;
    pathBox_.GetWindowText(path);
    if (path.IsEmpty())
        return;
    CString unit;
    unitBox_.GetWindowText(unit);
    MessageBoxPrompt prompt;
    ImageCreator creator(error_, prompt);
    if (creator.CreateImage(path, sizeText_, unit, &allocateAll_) != CREATE_OK)
        return;
    pathBox_.SaveHistory(kHistoryPrefix, kHistoryKey, kMaker, kProduct);
    creator.ShowCreated();
    CMyDialog::OnOK();
}
