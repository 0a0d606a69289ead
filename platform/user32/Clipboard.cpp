// Clipboard text and the open/empty/close calls around it.
#include "platform/user32/Clipboard.h"

#include <windows.h>

#include <mutex>

namespace platform {
namespace {

std::mutex g_clipboardLock;
std::string g_text;         // guarded by g_clipboardLock
bool g_hasText = false;     // guarded by g_clipboardLock
HWND g_openedBy = nullptr;  // guarded by g_clipboardLock
bool g_open = false;        // guarded by g_clipboardLock

}  // namespace

void SetClipboardText(const std::string& text)
{
    std::lock_guard lock(g_clipboardLock);
    g_text = text;
    g_hasText = true;
}

bool GetClipboardText(std::string* text)
{
    std::lock_guard lock(g_clipboardLock);
    if (!g_hasText)
        return false;
    *text = g_text;
    return true;
}

}  // namespace platform

using namespace platform;

BOOL WINAPI OpenClipboard(HWND hWndNewOwner)
{
    std::lock_guard lock(g_clipboardLock);
    if (g_open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    g_open = true;
    g_openedBy = hWndNewOwner;
    return TRUE;
}

BOOL WINAPI CloseClipboard(void)
{
    std::lock_guard lock(g_clipboardLock);
    if (!g_open)
        return FALSE;
    g_open = false;
    g_openedBy = nullptr;
    return TRUE;
}

BOOL WINAPI EmptyClipboard(void)
{
    std::lock_guard lock(g_clipboardLock);
    if (!g_open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    g_text.clear();
    g_hasText = false;
    return TRUE;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format)
{
    std::lock_guard lock(g_clipboardLock);
    return format == CF_TEXT && g_hasText;
}
