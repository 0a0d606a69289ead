// CSystemTray: the icon record and its registration with the shell, the icon's menu and
// default command, the object's window procedure, and the moves of a window into the
// notification area and back.
#include "app/shell/SystemTray.h"

#include "app/shell/ProcessObjects.h"

#include <cstring>

namespace {

const UINT kAllIconFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
const int kClassNameLength = 256;
const int kClockBesideMargin = 5;
const int kAppBarStripLength = 100;
const int kAppBarStripEnd = 16;
const int kWorkAreaTrayWidth = 150;
const int kWorkAreaTrayHeight = 30;
const UINT kFullRedraw =
    RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME;  // 0x585

BOOL CALLBACK NarrowToNotifyArea(HWND child, LPARAM param)
{
    RECT* rect = reinterpret_cast<RECT*>(param);
    char className[kClassNameLength] = {};
    ::GetClassNameA(child, className, kClassNameLength - 1);
    if (strcmp(className, "TrayNotifyWnd") == 0) {
        ::GetWindowRect(child, rect);
        return TRUE;
    }
    if (strcmp(className, "TrayClockWClass") == 0) {
        RECT clock;
        ::GetWindowRect(child, &clock);
        if (clock.bottom < rect->bottom - kClockBesideMargin)
            rect->top = clock.bottom;  // the clock sits above the icons
        else
            rect->right = clock.left;  // the clock sits beside them
        return FALSE;
    }
    return TRUE;
}

BOOL TaskbarStrip(LPRECT rect)
{
    APPBARDATA bar{};
    bar.cbSize = sizeof bar;
    if (!::SHAppBarMessage(ABM_GETTASKBARPOS, &bar))
        return FALSE;
    switch (bar.uEdge) {
    case ABE_LEFT:
    case ABE_RIGHT:
        *rect = RECT{bar.rc.left, bar.rc.bottom - kAppBarStripLength, bar.rc.right,
                     bar.rc.bottom - kAppBarStripEnd};
        break;
    case ABE_TOP:
    case ABE_BOTTOM:
        *rect = RECT{bar.rc.right - kAppBarStripLength, bar.rc.top, bar.rc.right - kAppBarStripEnd,
                     bar.rc.bottom};
        break;
    default: break;
    }
    return TRUE;
}

BOOL MinimizeIsAnimated()
{
    ANIMATIONINFO animation{};
    animation.cbSize = sizeof animation;
    return ::SystemParametersInfoA(SPI_GETANIMATION, sizeof animation, &animation, 0) &&
           animation.iMinAnimate != 0;
}

void SetVisibleBit(CWnd* window, BOOL visible)
{
    if (visible)
        CWnd::ModifyStyle(window->GetSafeHwnd(), 0, WS_VISIBLE, 0);
    else
        CWnd::ModifyStyle(window->GetSafeHwnd(), WS_VISIBLE, 0, 0);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSystemTray, CWnd)
ON_REGISTERED_MESSAGE(g_TaskbarCreatedMessage, OnTaskbarCreated)
ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

CSystemTray::CSystemTray()
{
    memset(&m_iconData, 0, sizeof m_iconData);
}

CSystemTray::~CSystemTray()
{
    RemoveTrayIcon();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CSystemTray::CreateTrayIcon(UINT callbackMessage, LPCTSTR tip, HICON icon, UINT identifier)
{
    m_enabled = LOBYTE(LOWORD(::GetVersion())) >= 4;
    if (!m_enabled)
        return FALSE;
    if (m_hWnd == nullptr &&
        !CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr))
        return FALSE;
    m_iconData.cbSize = sizeof m_iconData;
    m_iconData.hWnd = m_hWnd;
    m_iconData.uID = identifier;
    m_iconData.hIcon = icon;
    m_iconData.uCallbackMessage = callbackMessage;
    m_iconData.uFlags = kAllIconFlags;
    strncpy(m_iconData.szTip, tip != nullptr ? tip : "", sizeof m_iconData.szTip - 1);
    m_iconData.szTip[sizeof m_iconData.szTip - 1] = '\0';
    BOOL added = ::Shell_NotifyIconA(NIM_ADD, &m_iconData);
    m_removed = !added;
    return added;
}

BOOL CSystemTray::RemoveTrayIcon()
{
    if (!m_enabled || m_removed)
        return TRUE;
    m_iconData.uFlags = 0;
    if (::Shell_NotifyIconA(NIM_DELETE, &m_iconData))
        m_removed = TRUE;
    return m_removed;
}

BOOL CSystemTray::AddTrayIcon()
{
    if (!m_removed)
        RemoveTrayIcon();
    if (m_enabled) {
        m_iconData.uFlags = kAllIconFlags;
        if (!::Shell_NotifyIconA(NIM_ADD, &m_iconData))
            return !m_removed;
        m_removed = FALSE;
    }
    return !m_removed;
}

BOOL CSystemTray::SetDefaultCommand(UINT command)
{
    if (command == m_defaultCommand)
        return TRUE;
    m_defaultCommand = command;
    CMenu menu;
    if (!menu.LoadMenu(m_iconData.uID))
        return FALSE;
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr) {
        menu.DestroyMenu();
        return FALSE;
    }
    ::SetMenuDefaultItem(popup->GetSafeHmenu(), command, FALSE);
    menu.DestroyMenu();
    return TRUE;
}

LRESULT CSystemTray::HandleIconMessage(WPARAM wParam, LPARAM lParam)
{
    if (wParam != m_iconData.uID)
        return 0;
    CWnd* target = AfxGetMainWnd();
    if (target == nullptr)
        return 0;
    switch (LOWORD(lParam)) {
    case WM_RBUTTONUP: ShowIconMenu(target); return 1;
    case WM_LBUTTONDBLCLK:
        target->SetForegroundWindow();
        target->SendMessage(WM_COMMAND, m_defaultCommand, 0);
        return 1;
    default: return 1;
    }
}

void CSystemTray::ShowIconMenu(CWnd* target)
{
    CMenu menu;
    if (!menu.LoadMenu(m_iconData.uID))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr) {
        menu.DestroyMenu();
        return;
    }
    ::SetMenuDefaultItem(popup->GetSafeHmenu(), m_defaultCommand, FALSE);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    target->SetForegroundWindow();
    ::TrackPopupMenu(popup->GetSafeHmenu(), 0, cursor.x, cursor.y, 0, target->GetSafeHwnd(),
                     nullptr);
    // Lets the menu close when the user clicks elsewhere (the menu needs a message after
    // the foreground change).
    target->PostMessage(WM_NULL, 0, 0);
    menu.DestroyMenu();
}

LRESULT CSystemTray::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENDSESSION) {
        // A main window reparented under the hidden owner gets no WM_ENDSESSION itself.
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_ENDSESSION, wParam, lParam);
    } else if (m_iconData.uCallbackMessage != 0 && message == m_iconData.uCallbackMessage) {
        return HandleIconMessage(wParam, lParam);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CSystemTray::OnTaskbarCreated(WPARAM, LPARAM)
{
    AddTrayIcon();
    return 0;
}

void CSystemTray::OnSettingChange(UINT, LPCTSTR) {}

HICON CSystemTray::LoadTrayIcon(UINT iconId)
{
    DWORD version = ::GetVersion();
    BOOL windows2000 = LOBYTE(LOWORD(version)) == 5 && HIBYTE(LOWORD(version)) == 0;
    // Shared: the icon lives as long as the process, as the icon in the notification area
    // does, and nobody destroys it.
    UINT colours = windows2000 ? LR_VGACOLOR : LR_DEFAULTCOLOR;
    return static_cast<HICON>(::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCE(iconId),
                                           IMAGE_ICON, 16, 16, colours | LR_SHARED));
}

void CSystemTray::FindTrayArea(LPRECT rect)
{
    HWND taskbar = ::FindWindowA("Shell_TrayWnd", nullptr);
    if (taskbar != nullptr) {
        ::GetWindowRect(taskbar, rect);
        ::EnumChildWindows(taskbar, NarrowToNotifyArea, reinterpret_cast<LPARAM>(rect));
        return;
    }
    if (TaskbarStrip(rect))
        return;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, rect, 0);
    rect->left = rect->right - kWorkAreaTrayWidth;
    rect->top = rect->bottom - kWorkAreaTrayHeight;
}

BOOL CSystemTray::DetachFromTaskbar(CWnd* window)
{
    if (!::IsWindow(g_HiddenOwnerWindow.GetSafeHwnd())) {
        if (g_HiddenOwnerWindow.GetSafeHwnd() != nullptr)
            g_HiddenOwnerWindow.Detach();  // a window that went without telling its object
        if (!g_HiddenOwnerWindow.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CW_USEDEFAULT,
                                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                                          nullptr))
            return FALSE;
    }
    ::SetParent(window->GetSafeHwnd(), g_HiddenOwnerWindow.GetSafeHwnd());
    return TRUE;
}

void CSystemTray::HideToTray(CWnd* window)
{
    if (MinimizeIsAnimated()) {
        RECT from, to;
        window->GetWindowRect(&from);
        FindTrayArea(&to);
        ::DrawAnimatedRects(window->GetSafeHwnd(), IDANI_CAPTION, &from, &to);
    }
    DetachFromTaskbar(window);
    SetVisibleBit(window, FALSE);
}

void CSystemTray::RestoreFromTray(CWnd* window)
{
    if (MinimizeIsAnimated()) {
        RECT from, to;
        window->GetWindowRect(&to);
        FindTrayArea(&from);
        ::SetParent(window->GetSafeHwnd(), nullptr);
        ::DrawAnimatedRects(window->GetSafeHwnd(), IDANI_CAPTION, &from, &to);
    } else {
        ::SetParent(window->GetSafeHwnd(), nullptr);
    }
    SetVisibleBit(window, TRUE);
    ::RedrawWindow(window->GetSafeHwnd(), nullptr, nullptr, kFullRedraw);
    if (::IsWindow(g_HiddenOwnerWindow.GetSafeHwnd()))
        g_HiddenOwnerWindow.SetActiveWindow();
    window->SetActiveWindow();
    window->SetForegroundWindow();
}
