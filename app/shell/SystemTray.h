// CSystemTray: the program's icon in the notification area, with its tooltip, its pop-up
// menu on a right click and its default command on a double click, both going to the
// application's main window; and the moves of a top-level window into the notification
// area and back, with the caption animation and without a taskbar button while hidden
// (the window is reparented under the process's hidden owner window).
#pragma once

#include <afxwin.h>

#include <shellapi.h>

class CSystemTray : public CWnd {
public:
    CSystemTray();
    ~CSystemTray() override;

    // Creates the object's invisible window and adds the icon; false when the system has
    // no notification icons or the shell refused the icon (the next "TaskbarCreated"
    // then tries again).
    BOOL CreateTrayIcon(UINT callbackMessage, LPCTSTR tip, HICON icon, UINT identifier);
    // Adds the icon again after the shell restarted; true when it is registered.
    BOOL AddTrayIcon();
    // Deletes the icon; true when it is not registered afterwards.
    BOOL RemoveTrayIcon();
    // Makes command the menu's default item (bold; what a double click sends). False when
    // the menu resource has no pop-up.
    BOOL SetDefaultCommand(UINT command);
    UINT DefaultCommand() const { return m_defaultCommand; }
    // True while the shell knows the icon.
    BOOL IsIconRegistered() const { return !m_removed; }
    const NOTIFYICONDATAA& IconData() const { return m_iconData; }

    // The callback message: the menu on a right click, the default command on a double
    // click. Answers 1 for the icon's mouse messages, 0 for another icon's.
    virtual LRESULT HandleIconMessage(WPARAM wParam, LPARAM lParam);

    // The program's icon for the notification area: iconId at 16 by 16 pixels, in the
    // VGA colours on Windows 2000 and in its own colours later.
    static HICON LoadTrayIcon(UINT iconId);
    // The screen rectangle of the notification area, the caption animation's end.
    static void FindTrayArea(LPRECT rect);
    // Reparents window under the hidden owner window (created on first need), so it has
    // no taskbar button. False when the owner window cannot be created.
    static BOOL DetachFromTaskbar(CWnd* window);
    // Animates window into the notification area and hides it.
    static void HideToTray(CWnd* window);
    // Animates window out of the notification area, shows and activates it.
    static void RestoreFromTray(CWnd* window);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg LRESULT OnTaskbarCreated(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    DECLARE_MESSAGE_MAP()

private:
    void ShowIconMenu(CWnd* target);

    NOTIFYICONDATAA m_iconData;  // what Shell_NotifyIcon is given
    BOOL m_enabled = FALSE;      // the system has notification icons
    BOOL m_removed = TRUE;       // the shell does not know the icon
    UINT m_defaultCommand = 0;   // the menu's default item, by command
};
