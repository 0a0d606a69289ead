// The window placement kept in the registry, through RegistryKey.
#include "app/ui/WindowPlacement.h"

#include "app/core/RegistryKey.h"

#include <cstdarg>

namespace {

CString FormatKeyPath(LPCSTR keyFormat, va_list args)
{
    CString path;
    path.FormatV(keyFormat, args);
    return path;
}

DWORD AsRegistryDword(LONG value)
{
    return static_cast<DWORD>(value);
}

}  // namespace

void SaveWindowPlacement(CWnd* pWnd, BOOL savePosition, BOOL saveSize, LPCSTR keyFormat, ...)
{
    if (pWnd->IsIconic())
        return;
    va_list args;
    va_start(args, keyFormat);
    CString path = FormatKeyPath(keyFormat, args);
    va_end(args);
    CRect r;
    pWnd->GetWindowRect(&r);
    RegistryKey key;
    key.Create(HKEY_CURRENT_USER, "%s", static_cast<LPCSTR>(path));
    if (savePosition) {
        key.WriteDword("HorizPos", AsRegistryDword(r.left));
        key.WriteDword("VertPos", AsRegistryDword(r.top));
    }
    if (saveSize) {
        key.WriteDword("HorizSize", AsRegistryDword(r.right - r.left));
        key.WriteDword("VertSize", AsRegistryDword(r.bottom - r.top));
    }
    key.Close();
}

void LoadWindowPlacement(CWnd* pWnd, BOOL loadPosition, BOOL loadSize, LPCSTR keyFormat, ...)
{
    va_list args;
    va_start(args, keyFormat);
    CString path = FormatKeyPath(keyFormat, args);
    va_end(args);
    RegistryKey key;
    key.Create(HKEY_CURRENT_USER, "%s", static_cast<LPCSTR>(path));
    DWORD horizPos = 0, vertPos = 0, horizSize = 0, vertSize = 0;
    key.ReadDword("HorizPos", horizPos, 0);
    key.ReadDword("VertPos", vertPos, 0);
    key.ReadDword("HorizSize", horizSize, 0);
    key.ReadDword("VertSize", vertSize, 0);
    key.Close();
    if (loadPosition && horizPos != 0 && vertPos != 0)
        pWnd->SetWindowPos(nullptr, static_cast<int>(horizPos), static_cast<int>(vertPos), 0, 0,
                           SWP_NOSIZE);
    if (loadSize && horizSize != 0 && vertSize != 0)
        pWnd->SetWindowPos(nullptr, 0, 0, static_cast<int>(horizSize), static_cast<int>(vertSize),
                           SWP_NOMOVE);
}
