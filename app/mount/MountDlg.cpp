// CMountDlg: the path box with its history under "Settings\Mount Image File", the free
// drive letters, the open-file dialog, dropped files and the checks of OK.
#include "app/mount/MountDlg.h"

#include "app/res/resource.h"

#include <commdlg.h>
#include <shellapi.h>

namespace {

const char kHistoryPrefix[] = "Image File";
const char kHistoryKey[] = "Software\\%s\\%s\\Settings\\Mount Image File";
const char kMaker[] = "Halvorsk";
const char kProduct[] = "Quillon";

// Six pairs of description and pattern, the list ended by an empty pair.
const char kImageFilter[] = "Image Files (*.img; *.ifu; *.bin; *.iso; *.nrg)\0"
                            "*.img;*.ifu;*.bin;*.iso;*.nrg\0"
                            "Raw Image Files (*.img)\0*.img\0"
                            "Uncompressed Image Files (*.ifu)\0*.ifu\0"
                            "CUE/BIN Files (*.bin)\0*.bin\0"
                            "ISO Files (*.iso)\0*.iso\0"
                            "Nero Files (*.nrg)\0*.nrg\0";

const char kNoFreeLetter[] = "Every drive letter is in use.\n"
                             "Please free a drive letter to mount the image.";

BOOL EndsWithIfu(const CString& path)
{
    int length = path.GetLength();
    return length >= 4 && lstrcmpiA(static_cast<LPCSTR>(path) + length - 4, ".IFU") == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMountDlg, CMyDialog)
ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
ON_WM_DROPFILES()
END_MESSAGE_MAP()

CMountDlg::CMountDlg(CWnd* pParent) : CMyDialog(IDD_MOUNT, pParent), m_readOnly(FALSE) {}

void CMountDlg::DoDataExchange(CDataExchange* pDX)
{
    CMyDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_IMAGE_PATH, m_pathBox);
    DDX_Control(pDX, IDC_DRIVE, m_driveBox);
    DDX_Check(pDX, IDC_READ_ONLY, m_readOnly);
}

BOOL CMountDlg::OnInitDialog()
{
    CMyDialog::OnInitDialog();
    m_pathBox.LoadHistory(kHistoryPrefix, kHistoryKey, kMaker, kProduct);
    if (!FillDriveBox()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (!m_imagePath.IsEmpty())
        m_pathBox.SetWindowText(m_imagePath);
    return TRUE;
}

BOOL CMountDlg::FillDriveBox()
{
    DWORD inUse = GetLogicalDrives();
    if (inUse == 0)
        return FALSE;
    m_driveBox.ResetContent();
    for (int letter = 0; letter < 26; ++letter) {
        if (inUse & (1u << letter))
            continue;
        CString drive;
        drive.Format("%c:", 'A' + letter);
        m_driveBox.AddString(drive);
    }
    m_driveBox.SetCurSel(0);
    return TRUE;
}

void CMountDlg::OnBrowse()
{
    CHAR fileName[MAX_PATH + 1] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = kImageFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = fileName;
    ofn.nMaxFile = sizeof(fileName);
    ofn.lpstrTitle = "Open Image File";
    ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING;
    ofn.lpstrDefExt = "img";
    if (GetOpenFileNameA(&ofn))
        m_pathBox.SetWindowText(fileName);
}

void CMountDlg::OnDropFiles(HDROP hDropInfo)
{
    CHAR path[MAX_PATH + 1] = "";
    if (DragQueryFileA(hDropInfo, 0, path, sizeof(path)) != 0)
        m_pathBox.SetWindowText(path);
    CMyDialog::OnDropFiles(hDropInfo);
    DragFinish(hDropInfo);  // the drop block is ours to free once it has been read
}

BOOL CMountDlg::ConfirmIfuImage() const
{
    return AfxMessageBox("IFU image files can currently only be mounted in read-only mode.\n"
                         "Do you want to continue?",
                         MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CMountDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    m_pathBox.GetWindowText(m_imagePath);
    m_driveBox.GetWindowText(m_drive);
    if (m_imagePath.IsEmpty())
        return;
    if (m_drive.IsEmpty()) {
        // No letter is free: the mount could not succeed, so the dialog stays and says why.
        AfxMessageBox(kNoFreeLetter, MB_OK | MB_ICONWARNING);
        return;
    }
    if (EndsWithIfu(m_imagePath) && !m_readOnly && !ConfirmIfuImage())
        return;
    m_pathBox.SaveHistory(kHistoryPrefix, kHistoryKey, kMaker, kProduct);
    CMyDialog::OnOK();
}
