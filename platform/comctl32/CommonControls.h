// What the common controls share inside the library: the version it reports (the
// installation's choice in platform.conf), the form of notifications a control's parent
// takes, and the class procedures that InitCommonControlsEx registers.
#pragma once

#include <windows.h>

#include <shlwapi.h>

namespace platform {

struct CommonControlsVersion {
    DWORD major = 6;
    DWORD minor = 0;
    DWORD build = 0;
};

// platform.conf's "common-controls = MAJOR.MINOR[.BUILD]"; 6.0 when the setting is
// missing or not a version.
CommonControlsVersion InstalledVersion();
// Version 6 and later draw the header's sort arrows and know HDF_SORTUP and HDF_SORTDOWN.
bool HasSortArrows(const CommonControlsVersion& version);

// DllGetVersion of the library: fills a DLLVERSIONINFO or DLLVERSIONINFO2.
HRESULT CALLBACK CommonControlsGetVersion(DLLVERSIONINFO* info);

// Asks the control's parent whether it takes Unicode notifications (WM_NOTIFYFORMAT with
// NF_QUERY); a parent that does not answer gets the 8-bit forms.
bool ParentTakesUnicode(HWND control);

}  // namespace platform

// The class procedures, defined with their controls outside the namespace.
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK HeaderProc(HWND, UINT, WPARAM, LPARAM);
