// CMainDlg: the program's main window. It lists the mounted drives (the list is the only
// record of what the program mounted), carries the buttons and menus of every command,
// lives on in the notification area while hidden, and owns the mount manager's state:
// the driver service, the error message record and the single-instance checker. Its
// initialisation starts the driver and mounts the previous drives; its destruction
// unmounts everything, writes "LastMounts" and removes the driver. It is also the user
// the operations talk to: their message boxes and the partition chooser.
#pragma once

#include "app/core/ErrorMessage.h"
#include "app/core/PartitionChooser.h"
#include "app/core/UserPrompt.h"
#include "app/mount/DriverService.h"
#include "app/mount/MountManager.h"
#include "app/shell/InstanceChecker.h"
#include "app/ui/MyButton.h"
#include "app/ui/MyDialog.h"
#include "app/ui/SortingListCtrl.h"

#include <afxwin.h>

class CMainDlg : public CMyDialog, private IUserPrompt, private IPartitionChooser {
public:
    explicit CMainDlg(CWnd* pParent = nullptr);
    ~CMainDlg() override;

    // Appends the row of a drive that MountImage has just mounted with record.
    void AddDriveRow(LPCSTR drive, LPCSTR imagePath, const MountRecord& record);
    // Mounts the drives of "LastMounts" again, one row per mount that succeeds.
    void RestoreLastMounts();

    ErrorMessage m_error;
    CInstanceChecker m_instanceChecker;
    HICON m_hIcon;
    CString m_pendingImagePath;     // a file dropped on the window, for the mount dialog
    DriverService m_driverService;  // the service control manager and service handles
    CSortingListCtrl m_driveList;
    CMyButton m_mountButton;
    CMyButton m_createButton;
    CMyButton m_unmountButton;
    CMyButton m_shrinkButton;
    MountManager m_mountManager;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;

    afx_msg void OnMountImage();
    afx_msg void OnUnmountImage();
    afx_msg void OnCreateImage();
    afx_msg void OnShrinkImage();
    afx_msg void OnSettings();
    afx_msg void OnAbout();
    afx_msg void OnRestoreWindow();
    afx_msg void OnMinimizeWindow();
    afx_msg void OnUpdateRestoreWindow(CCmdUI* pCmdUI);
    afx_msg void OnUpdateMinimizeWindow(CCmdUI* pCmdUI);
    afx_msg void OnUpdateUnmountImage(CCmdUI* pCmdUI);
    afx_msg void OnDriveListItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    afx_msg void OnEndSession(BOOL bEnding);
    // WM_DESTROY: unmounts every listed drive, writes "LastMounts", removes the driver.
    afx_msg void SaveLastMounts();
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    DECLARE_MESSAGE_MAP()

private:
    // IUserPrompt: an AfxMessageBox with the application title as caption.
    int MessageBox(const char* text, UINT type) override;
    // IPartitionChooser: the partition dialog, run without an owner.
    bool ChoosePartition(const std::string (&entryTexts)[4], int* chosenEntry) override;

    void SetUpResizer();
    void SetUpDriveList();
    void SetUpButtonIcons();
    void CreateTrayIcon();
    BOOL StartedHidden() const;
    BOOL FocusOnCommandButton() const;
    // Enabled exactly while a row is selected.
    void UpdateUnmountButton();
};
