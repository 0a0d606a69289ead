// SaveWindowPlacement and LoadWindowPlacement: a window's position and size kept in a key
// under HKEY_CURRENT_USER as "HorizPos", "VertPos", "HorizSize" and "VertSize" (signed
// screen pixels in REG_DWORD values). A stored 0 counts as not stored.
#pragma once

#include <afxwin.h>

// Writes nothing for a minimised window. The key path is formatted printf style.
void SaveWindowPlacement(CWnd* pWnd, BOOL savePosition, BOOL saveSize, LPCSTR keyFormat, ...)
    __attribute__((format(printf, 4, 5)));
// Moves (when both coordinates are non-zero) and sizes (when both lengths are non-zero)
// the window to what the key holds.
void LoadWindowPlacement(CWnd* pWnd, BOOL loadPosition, BOOL loadSize, LPCSTR keyFormat, ...)
    __attribute__((format(printf, 4, 5)));
