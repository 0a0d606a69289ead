// The visual-styles library: IsThemeActive and IsAppThemed report user32's theme switch,
// EnableTheming turns it (every window of the process then gets WM_THEMECHANGED), and
// IsThemeActive is found by GetProcAddress, as programs look it up at run time.
#include <windows.h>
#include <uxtheme.h>

#include "platform/user32/Theme.h"

BOOL WINAPI IsThemeActive(void)
{
    return platform::ThemeActive() ? TRUE : FALSE;
}

BOOL WINAPI IsAppThemed(void)
{
    return IsThemeActive();
}

HRESULT WINAPI EnableTheming(BOOL fEnable)
{
    platform::SetThemeActive(fEnable != FALSE);
    return S_OK;
}

extern "C" FARPROC QuillonExport_IsThemeActive()
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&IsThemeActive));
}
