// Dropped files: reading the paths and the point of a WM_DROPFILES block, freeing it,
// and switching a window's WS_EX_ACCEPTFILES.
#include <shellapi.h>

#include <cstdlib>
#include <cstring>

namespace {

const char* FileList(HDROP drop)
{
    auto* header = reinterpret_cast<const DROPFILES*>(drop);
    return reinterpret_cast<const char*>(drop) + header->pFiles;
}

}  // namespace

UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch)
{
    if (hDrop == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    UINT index = 0;
    for (const char* name = FileList(hDrop); *name != '\0'; name += strlen(name) + 1, ++index) {
        if (index != iFile)
            continue;
        UINT length = (UINT)strlen(name);
        if (lpszFile == nullptr)
            return length;
        if (cch == 0)
            return 0;
        UINT copied = length < cch ? length : cch - 1;
        memcpy(lpszFile, name, copied);
        lpszFile[copied] = '\0';
        return copied;
    }
    // 0xFFFFFFFF asks for the number of files.
    return iFile == 0xFFFFFFFF ? index : 0;
}

BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT ppt)
{
    if (hDrop == nullptr || ppt == nullptr)
        return FALSE;
    auto* header = reinterpret_cast<const DROPFILES*>(hDrop);
    *ppt = header->pt;
    return !header->fNC;
}

void WINAPI DragFinish(HDROP hDrop)
{
    free(hDrop);
}

void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept)
{
    LONG exStyle = GetWindowLongA(hWnd, GWL_EXSTYLE);
    SetWindowLongA(hWnd, GWL_EXSTYLE,
                   fAccept ? (exStyle | WS_EX_ACCEPTFILES) : (exStyle & ~WS_EX_ACCEPTFILES));
}
