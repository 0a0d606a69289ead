// Shell functions: opening files and addresses with the desktop's programs
// (ShellExecute), and files dropped on windows (WM_DROPFILES). The window system makes the
// drop block with malloc; DragFinish frees it.
#pragma once

#include <windows.h>

// ShellExecute's results: above 32 on success, one of these (or 0, out of memory or
// resources, or ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_BAD_FORMAT) on failure.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_DLLNOTFOUND 32
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31

HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                               LPCSTR lpDirectory, INT nShowCmd);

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
