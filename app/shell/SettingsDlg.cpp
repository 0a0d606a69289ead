// CSettingsDlg and the settings command.
#include "app/shell/SettingsDlg.h"

#include "app/res/resource.h"
#include "app/shell/ProcessObjects.h"
#include "app/ui/DialogSettings.h"

namespace {

// The dialog base's translucency set-up (moving alpha, normal alpha, step delay).
const int kMovingAlpha = 128;
const int kNormalAlpha = 255;
const int kFadeStepDelay = 10;

void ApplyLayering(CMyDialog* mainWindow)
{
    BOOL layered = (mainWindow->GetExStyle() & WS_EX_LAYERED) != 0;
    if (g_Settings.AlphaBlending && !layered)
        mainWindow->m_layeredFade.Enable(mainWindow, kMovingAlpha, kNormalAlpha, kFadeStepDelay);
    else if (!g_Settings.AlphaBlending && layered)
        mainWindow->ModifyStyleEx(WS_EX_LAYERED, 0);
}

void ApplyGridlines(CListCtrl* driveList)
{
    DWORD style = driveList->GetExtendedStyle();
    if (g_Settings.GridlinesList)
        style |= LVS_EX_GRIDLINES;
    else
        style &= ~static_cast<DWORD>(LVS_EX_GRIDLINES);
    driveList->SetExtendedStyle(style);
}

}  // namespace

CSettingsDlg::CSettingsDlg(CWnd* pParent)
    : CMyDialog(IDD_SETTINGS, pParent), m_autostart(g_Settings.Autostart),
      m_mountPrevious(g_Settings.MountPrevious), m_gridlinesList(g_Settings.GridlinesList),
      m_alphaBlending(g_Settings.AlphaBlending), m_xbtnQuit(g_Settings.XbtnQuit),
      m_tooltipDelay(g_Settings.TooltipDelay)
{
}

void CSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    CMyDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_AUTOSTART, m_autostart);
    DDX_Check(pDX, IDC_MOUNT_PREVIOUS, m_mountPrevious);
    DDX_Check(pDX, IDC_GRIDLINES, m_gridlinesList);
    DDX_Check(pDX, IDC_ALPHA_BLENDING, m_alphaBlending);
    DDX_Check(pDX, IDC_XBTN_QUIT, m_xbtnQuit);
    DDX_Text(pDX, IDC_TOOLTIP_DELAY, m_tooltipDelay);
}

void CSettingsDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    g_Settings.Autostart = m_autostart;
    g_Settings.MountPrevious = m_mountPrevious;
    g_Settings.GridlinesList = m_gridlinesList;
    g_Settings.AlphaBlending = m_alphaBlending;
    g_Settings.XbtnQuit = m_xbtnQuit;
    g_Settings.TooltipDelay = m_tooltipDelay;
    CMyDialog::OnOK();
}

void RunSettingsCommand(CMyDialog* mainWindow, CListCtrl* driveList)
{
    CSettingsDlg dialog;
    if (dialog.DoModal() == IDCANCEL)
        return;
    g_Settings.SaveSettings();
    g_TooltipDelay = g_Settings.TooltipDelay;
    g_AlphaSwitch = g_Settings.AlphaBlending;
    ApplyLayering(mainWindow);
    ApplyGridlines(driveList);
}
