// The visual-styles library (uxtheme.h): whether visual styles are active, and switching
// them for the session.
#pragma once

#include <windows.h>

// True while visual styles are on.
BOOL WINAPI IsThemeActive(void);
// True while visual styles are on and this program draws with them.
BOOL WINAPI IsAppThemed(void);
// Turns visual styles on or off; every window of the process gets WM_THEMECHANGED.
HRESULT WINAPI EnableTheming(BOOL fEnable);
