// Shell functions: files dropped on windows (WM_DROPFILES). The window system makes the
// drop block with malloc; DragFinish frees it.
#pragma once

#include <windows.h>

typedef struct HDROP__* HDROP;

typedef struct _DROPFILES {
    DWORD pFiles;  // offset of the file list from the start of the block
    POINT pt;      // drop point, client coordinates of the target window
    BOOL fNC;      // dropped on the non-client area
    BOOL fWide;    // the list is in wide characters
} DROPFILES, *LPDROPFILES;

UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT ppt);
void WINAPI DragFinish(HDROP hDrop);
void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept);
