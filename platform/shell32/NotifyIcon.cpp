// Shell_NotifyIconA: adds, changes and deletes the program's icons in the notification
// area of the display's tray. An icon is its window and identifier; the record's flags say
// which of the callback message, the icon and the tip a call sets.
#include <shellapi.h>

#include "platform/user32/Display.h"
#include "platform/user32/NotificationArea.h"

#include <cstring>

namespace {

// The records of both versions; the first has a tip of 64 characters.
bool KnownSize(DWORD cbSize)
{
    return cbSize == NOTIFYICONDATAA_V1_SIZE || cbSize == NOTIFYICONDATAA_V2_SIZE;
}

std::string TipOf(const NOTIFYICONDATAA& data)
{
    size_t capacity = data.cbSize == NOTIFYICONDATAA_V1_SIZE ? 64 : sizeof data.szTip;
    return std::string(data.szTip, strnlen(data.szTip, capacity - 1));
}

// The record's flagged values laid over an icon.
void Apply(const NOTIFYICONDATAA& data, platform::TrayIcon* icon)
{
    if (data.uFlags & NIF_MESSAGE)
        icon->callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        icon->icon = data.hIcon;
    if (data.uFlags & NIF_TIP)
        icon->tip = TipOf(data);
}

bool Modify(platform::NotificationArea& tray, const NOTIFYICONDATAA& data)
{
    for (const platform::TrayIcon& known : tray.Icons())
        if (known.hwnd == data.hWnd && known.id == data.uID) {
            platform::TrayIcon icon = known;
            Apply(data, &icon);
            return tray.Modify(icon);
        }
    return false;
}

}  // namespace

BOOL WINAPI Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData)
{
    if (lpData == nullptr || !KnownSize(lpData->cbSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    platform::NotificationArea* tray = CurrentDisplay().Tray();
    if (tray == nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    switch (dwMessage) {
    case NIM_ADD: {
        if (!IsWindow(lpData->hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        platform::TrayIcon icon;
        icon.hwnd = lpData->hWnd;
        icon.id = lpData->uID;
        Apply(*lpData, &icon);
        return tray->Add(icon);
    }
    case NIM_MODIFY: return Modify(*tray, *lpData);
    case NIM_DELETE: return tray->Delete(lpData->hWnd, lpData->uID);
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
}
