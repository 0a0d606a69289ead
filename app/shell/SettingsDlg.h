// CSettingsDlg: the settings dialog (template 130) with its six values copied from the
// settings record at construction and back into it on a confirmed OK; and the settings
// command of the main window, which runs the dialog and puts a confirmed change into
// effect at once (saved, the dialogs' tooltip delay and translucency, the main window's
// layering and the drive list's grid lines).
#pragma once

#include "app/ui/MyDialog.h"

#include <afxcmn.h>

class CSettingsDlg : public CMyDialog {
public:
    explicit CSettingsDlg(CWnd* pParent = nullptr);

    int m_autostart;
    int m_mountPrevious;
    int m_gridlinesList;
    int m_alphaBlending;
    int m_xbtnQuit;
    int m_tooltipDelay;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Copies the values into the settings record only when the exchange succeeds.
    void OnOK() override;
};

// The main window's settings command (32772): runs CSettingsDlg without a parent and,
// unless it was cancelled, saves the settings and applies them to the running program.
void RunSettingsCommand(CMyDialog* mainWindow, CListCtrl* driveList);
