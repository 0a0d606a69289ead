// CMainDlg: the initialisation in its seventeen steps, the commands and their update
// handlers, the keyboard rules, the drive rows and their "LastMounts" persistence, the
// notification-area moves and the end of the window.
#include "app/mount/MainDlg.h"

#include "app/mount/LastMountsReader.h"
#include "app/mount/LastMountsWriter.h"
#include "app/mount/MountDlg.h"
#include "app/mount/PartitionDlg.h"
#include "app/res/resource.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/AppSettings.h"
#include "app/shell/ProcessObjects.h"
#include "app/shell/SettingsDlg.h"
#include "app/shell/SystemTray.h"
#include "app/tools/CreateDlg.h"
#include "app/tools/ShrinkDlg.h"
#include "app/tools/SizeFormat.h"
#include "app/ui/WindowPlacement.h"

#include <afxres.h>
#include <commctrl.h>
#include <runtimeargs.h>

#include <cstdlib>

namespace {

const char kPlacementKey[] = "Software\\%s\\%s\\Init";
const UINT kTrayCallbackMessage = WM_APP + 1;
const char kTrayTip[] = "Quillon";

// The design size against which the list's columns are scaled.
const int kDesignWidth = 586;
const int kDesignHeight = 287;

enum DriveColumn { kDriveColumn = 0, kImageFileColumn = 1, kSizeColumn = 2 };
const int kReadOnlyFlag = 0;         // per-row flag 0 of the drive list
const int kReadOnlyImageOffset = 5;  // the read-only icons follow the five kinds

// The icon of a row: the kind's icon, or its read-only form.
int RowImage(const MountRecord& record)
{
    return record.DriveKind + (record.ReadOnly ? kReadOnlyImageOffset : 0);
}

std::string RowSizeText(const MountRecord& record)
{
    SizeMode mode = record.DriveKind == Floppy ? SizeMode::WholeKilobyte : SizeMode::Ordinary;
    return FormatSize(static_cast<uint64_t>(record.DiskLength), mode);
}

// Sends a key straight to its window, past the dialog manager, so that it cannot end
// the dialog.
BOOL DispatchDirectly(MSG* pMsg)
{
    ::TranslateMessage(pMsg);
    ::DispatchMessageA(pMsg);
    return TRUE;
}

}  // namespace

// WM_DESTROY to a handler named for what it does rather than OnDestroy.
#define ON_WM_DESTROY_TO(memberFxn) AFX_WM(WM_DESTROY, AfxSig_v_v, void (CWnd::*)(), memberFxn)

BEGIN_MESSAGE_MAP(CMainDlg, CMyDialog)
ON_BN_CLICKED(IDC_MOUNT, OnMountImage)
ON_COMMAND(ID_FILE_MOUNT, OnMountImage)
ON_BN_CLICKED(IDC_UNMOUNT, OnUnmountImage)
ON_COMMAND(ID_FILE_UNMOUNT, OnUnmountImage)
ON_BN_CLICKED(IDC_CREATE, OnCreateImage)
ON_COMMAND(ID_FILE_CREATE, OnCreateImage)
ON_BN_CLICKED(IDC_SHRINK, OnShrinkImage)
ON_COMMAND(ID_FILE_SHRINK, OnShrinkImage)
ON_COMMAND(ID_EDIT_SETTINGS, OnSettings)
ON_COMMAND(ID_APP_ABOUT, OnAbout)
ON_COMMAND(ID_TRAY_RESTORE, OnRestoreWindow)
ON_COMMAND(ID_TRAY_MINIMIZE, OnMinimizeWindow)
ON_UPDATE_COMMAND_UI(ID_TRAY_RESTORE, OnUpdateRestoreWindow)
ON_UPDATE_COMMAND_UI(ID_TRAY_MINIMIZE, OnUpdateMinimizeWindow)
ON_UPDATE_COMMAND_UI(ID_FILE_UNMOUNT, OnUpdateUnmountImage)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_DRIVE_LIST, OnDriveListItemChanged)
ON_WM_SYSCOMMAND()
ON_WM_INITMENUPOPUP()
ON_WM_DROPFILES()
ON_WM_COPYDATA()
ON_WM_ENDSESSION()
ON_WM_DESTROY_TO(SaveLastMounts)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

CMainDlg::CMainDlg(CWnd* pParent)
    : CMyDialog(IDD_QUILLON_DIALOG, pParent), m_instanceChecker("QLN"),
      m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)), m_driverService(m_error, *this),
      m_mountManager(m_error, *this, *this)
{
}

CMainDlg::~CMainDlg() = default;

void CMainDlg::DoDataExchange(CDataExchange* pDX)
{
    CMyDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DRIVE_LIST, m_driveList);
    DDX_Control(pDX, IDC_MOUNT, m_mountButton);
    DDX_Control(pDX, IDC_CREATE, m_createButton);
    DDX_Control(pDX, IDC_UNMOUNT, m_unmountButton);
    DDX_Control(pDX, IDC_SHRINK, m_shrinkButton);
}

// ---- The operations' user ----

int CMainDlg::MessageBox(const char* text, UINT type)
{
    return AfxMessageBox(text, type);
}

bool CMainDlg::ChoosePartition(const std::string (&entryTexts)[4], int* chosenEntry)
{
    CPartitionDlg dialog(nullptr);
    for (int entry = 0; entry < 4; ++entry)
        dialog.m_entryTexts[entry] = entryTexts[entry].c_str();
    if (dialog.DoModal() != IDOK)
        return false;
    *chosenEntry = dialog.m_selectedEntry;
    return true;
}

// ---- Initialisation ----

BOOL CMainDlg::OnInitDialog()
{
    CMyDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    m_instanceChecker.RegisterAsFirstInstance();
    ComputeSizeRatio(kDesignWidth, kDesignHeight);
    SetUpResizer();
    CenterWindow();
    SetUpDriveList();
    SetUpButtonIcons();
    LoadWindowPlacement(this, TRUE, TRUE, kPlacementKey, kRegistryMaker, kRegistryProduct);
    if (m_driverService.InstallDriver(g_Settings.IsWow64) != INSTALL_OK) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_mountManager.UnmountLeftoverDrives();
    if (g_Settings.MountPrevious)
        RestoreLastMounts();
    CreateTrayIcon();
    if (StartedHidden()) {
        g_SystemTray.SetDefaultCommand(ID_TRAY_RESTORE);
        CSystemTray::DetachFromTaskbar(this);
        PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
    return TRUE;
}

void CMainDlg::SetUpResizer()
{
    m_resizer.SetActive(TRUE);
    m_resizer.AddControl(IDC_DETAILS, 0, 0, 100, 100);
    m_resizer.AddControl(IDC_DRIVE_LIST, 0, 0, 100, 100);
    for (int button : {IDC_MOUNT, IDC_UNMOUNT, IDC_CREATE, IDC_SHRINK})
        m_resizer.AddControl(button, 0, 100, 0, 0);
}

void CMainDlg::SetUpDriveList()
{
    DWORD styles = LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP | LVS_EX_HEADERDRAGDROP;
    if (g_Settings.GridlinesList)
        styles |= LVS_EX_GRIDLINES;
    m_driveList.SetExtendedStyle(m_driveList.GetExtendedStyle() | styles);
    m_driveList.InsertColumn(kDriveColumn, "Drive", LVCFMT_LEFT,
                             static_cast<int>(75 * m_sizeRatioX));
    m_driveList.InsertColumn(kImageFileColumn, "Image File", LVCFMT_LEFT,
                             static_cast<int>(369 * m_sizeRatioX));
    m_driveList.InsertColumn(kSizeColumn, "Size", LVCFMT_LEFT, static_cast<int>(75 * m_sizeRatioX));
    m_driveList.SetColumnTypes(0, 0, 1);
    m_driveList.SetColumnStretch(kImageFileColumn, 100);
    m_driveList.SetSmallIcons(IDI_DRIVE_UNKNOWN, IDI_DRIVE_FIXED, IDI_DRIVE_REMOVABLE,
                              IDI_DRIVE_FLOPPY, IDI_DRIVE_CDROM, IDI_DRIVE_RAM, IDI_DRIVE_FIXED_RO,
                              IDI_DRIVE_REMOVABLE_RO, IDI_DRIVE_FLOPPY_RO, IDI_DRIVE_CDROM,
                              IDI_DRIVE_RAM_RO, -1);
    m_driveList.SortByColumn(kDriveColumn, true);
}

void CMainDlg::SetUpButtonIcons()
{
    m_mountButton.SetIcons(0, 0, 0, 2, 0, IDI_MOUNT, 0, 0, 0, 0, 0);
    m_unmountButton.SetIcons(0, 0, 0, 2, 0, IDI_UNMOUNT, 0, 0, IDI_UNMOUNT_DISABLED, 0, 0);
    m_createButton.SetIcons(0, 0, 0, 2, 0, IDI_CREATE, 0, 0, 0, 0, 0);
    m_shrinkButton.SetIcons(0, 0, 0, 2, 0, IDI_SHRINK, 0, 0, 0, 0, 0);
}

void CMainDlg::CreateTrayIcon()
{
    g_SystemTray.CreateTrayIcon(kTrayCallbackMessage, kTrayTip,
                                CSystemTray::LoadTrayIcon(IDR_MAINFRAME), IDR_TRAYMENU);
    g_SystemTray.SetDefaultCommand(ID_TRAY_MINIMIZE);
}

BOOL CMainDlg::StartedHidden() const
{
    return __argc == 2 && lstrcmpiA(__argv[1], "/i") == 0;
}

// ---- Keyboard ----

BOOL CMainDlg::FocusOnCommandButton() const
{
    CWnd* focus = GetFocus();
    if (focus == nullptr)
        return FALSE;
    for (const CMyButton* button :
         {&m_mountButton, &m_unmountButton, &m_createButton, &m_shrinkButton}) {
        if (focus->m_hWnd == button->m_hWnd)
            return TRUE;
    }
    return FALSE;
}

BOOL CMainDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        switch (pMsg->wParam) {
        case VK_ESCAPE: return DispatchDirectly(pMsg);
        case VK_RETURN:
            if (!FocusOnCommandButton())
                return DispatchDirectly(pMsg);
            break;
        case VK_DELETE: OnUnmountImage(); break;
        default: break;
        }
    }
    return CMyDialog::PreTranslateMessage(pMsg);
}

// ---- The drive list ----

void CMainDlg::AddDriveRow(LPCSTR drive, LPCSTR imagePath, const MountRecord& record)
{
    int row = m_driveList.InsertItem(m_driveList.GetItemCount(), drive, RowImage(record));
    m_driveList.SetItemKeyText(drive, -1, kDriveColumn);
    m_driveList.SetItemFlag(record.ReadOnly != 0, kReadOnlyFlag, row);
    m_driveList.SetItemText(row, kImageFileColumn, imagePath);
    m_driveList.SetItemKeyText(imagePath, row, kImageFileColumn);
    m_driveList.SetItemText(row, kSizeColumn, RowSizeText(record).c_str());
    m_driveList.SetItemKeyValue(record.DiskLength, row, kSizeColumn);
}

void CMainDlg::RestoreLastMounts()
{
    BYTE* data = nullptr;
    DWORD size = 0;
    LastMountsReader::Load(data, size);
    if (size != 0 && data[0] != 0) {
        // The reader stops at the end of the data, also inside an entry.
        LastMountsReader reader(data, size);
        LastMountEntry entry;
        while (reader.Next(entry)) {
            MountRecord record = {};
            if (m_mountManager.MountImage(entry.Drive.c_str(), entry.ImagePath.c_str(), &record,
                                          entry.ReadOnly) == MOUNT_OK)
                AddDriveRow(entry.Drive.c_str(), entry.ImagePath.c_str(), record);
        }
        m_driveList.SortByColumn(-1, true);
    }
    free(data);
}

void CMainDlg::SaveLastMounts()
{
    CMyDialog::OnDestroy();
    SaveWindowPlacement(this, TRUE, TRUE, kPlacementKey, kRegistryMaker, kRegistryProduct);
    LastMountsWriter writer;
    for (int row = 0; row < m_driveList.GetItemCount(); ++row) {
        CString drive = m_driveList.GetItemText(row, kDriveColumn);
        CString imagePath = m_driveList.GetItemText(row, kImageFileColumn);
        writer.Append(drive, imagePath, m_driveList.GetItemFlag(kReadOnlyFlag, row));
        m_mountManager.UnmountDrive(drive);
    }
    m_driveList.RemoveAllItems();
    writer.Store();
    m_driverService.RemoveDriver();
}

// ---- Commands ----

void CMainDlg::OnMountImage()
{
    CMountDlg dialog(nullptr);
    dialog.m_imagePath = m_pendingImagePath;
    INT_PTR result = dialog.DoModal();
    m_pendingImagePath.Empty();
    if (result != IDOK)
        return;
    MountRecord record = {};
    if (m_mountManager.MountImage(dialog.m_drive, dialog.m_imagePath, &record, dialog.m_readOnly) !=
        MOUNT_OK)
        return;
    AddDriveRow(dialog.m_drive, dialog.m_imagePath, record);
    m_driveList.SortByColumn(-1, true);
}

void CMainDlg::OnUnmountImage()
{
    if (m_driveList.GetSelectedCount() != 1)
        return;
    POSITION position = m_driveList.GetFirstSelectedItemPosition();
    int row = m_driveList.GetNextSelectedItem(position);
    CString drive = m_driveList.GetItemText(row, kDriveColumn);
    CString question;
    question.Format("Are you sure you want to unmount drive %s?", static_cast<LPCSTR>(drive));
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    if (m_mountManager.UnmountDrive(drive) != UNMOUNT_OK)
        return;
    // Deleting a row is no item change to the list, so the button is updated here.
    m_driveList.DeleteItem(row);
    UpdateUnmountButton();
}

// Both tools run without a parent and leave the list as it is: nothing is mounted.
void CMainDlg::OnCreateImage()
{
    CCreateDlg dialog;
    dialog.DoModal();
}

void CMainDlg::OnShrinkImage()
{
    CShrinkDlg dialog;
    dialog.DoModal();
}

void CMainDlg::OnSettings()
{
    RunSettingsCommand(this, &m_driveList);
}

void CMainDlg::OnAbout()
{
    CAboutDlg dialog(nullptr);
    dialog.DoModal();
}

void CMainDlg::OnRestoreWindow()
{
    CSystemTray::RestoreFromTray(this);
    g_SystemTray.SetDefaultCommand(ID_TRAY_MINIMIZE);
}

void CMainDlg::OnMinimizeWindow()
{
    CSystemTray::HideToTray(this);
    g_SystemTray.SetDefaultCommand(ID_TRAY_RESTORE);
}

void CMainDlg::OnUpdateRestoreWindow(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!IsIconic() && !IsWindowVisible());
}

void CMainDlg::OnUpdateMinimizeWindow(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsWindowVisible() && !IsIconic());
}

void CMainDlg::OnUpdateUnmountImage(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_driveList.GetSelectedCount() == 1);
}

void CMainDlg::OnDriveListItemChanged(NMHDR*, LRESULT* pResult)
{
    UpdateUnmountButton();
    *pResult = 0;
}

void CMainDlg::UpdateUnmountButton()
{
    m_unmountButton.EnableWindow(m_driveList.GetSelectedCount() > 0);
}

// ---- Window messages ----

void CMainDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    UINT command = nID & 0xFFF0;
    if (command == SC_MINIMIZE || (command == SC_CLOSE && !g_Settings.XbtnQuit)) {
        CSystemTray::HideToTray(this);
        g_SystemTray.SetDefaultCommand(ID_TRAY_RESTORE);
        return;
    }
    CMyDialog::OnSysCommand(nID, lParam);
}

void CMainDlg::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CMyDialog::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    AfxUpdateMenuPopup(this, pPopupMenu, bSysMenu);
}

void CMainDlg::OnDropFiles(HDROP hDropInfo)
{
    CHAR path[MAX_PATH + 1] = "";
    DragQueryFileA(hDropInfo, 0, path, sizeof(path));
    m_pendingImagePath = path;
    OnMountImage();
    CMyDialog::OnDropFiles(hDropInfo);
    DragFinish(hDropInfo);  // the drop block is ours to free once it has been read
}

BOOL CMainDlg::OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct)
{
    if (!IsWindowVisible()) {
        CSystemTray::RestoreFromTray(this);
        g_SystemTray.SetDefaultCommand(ID_TRAY_MINIMIZE);
    }
    return CMyDialog::OnCopyData(pWnd, pCopyDataStruct);
}

void CMainDlg::OnEndSession(BOOL bEnding)
{
    CMyDialog::OnEndSession(bEnding);
    if (bEnding)
        DestroyWindow();
}

void CMainDlg::OnPaint()
{
    if (!IsIconic()) {
        CMyDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    int iconWidth = ::GetSystemMetrics(SM_CXICON);
    int iconHeight = ::GetSystemMetrics(SM_CYICON);
    CRect client;
    GetClientRect(&client);
    int x = (client.Width() - iconWidth + 1) / 2;
    int y = (client.Height() - iconHeight + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CMainDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}
