// kernel32's string comparisons. Case is folded for ASCII letters; other bytes of the
// UTF-8 code page compare as they are.
#include <windows.h>

#include <cctype>
#include <cstring>

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2)
{
    int result = strcmp(lpString1 ? lpString1 : "", lpString2 ? lpString2 : "");
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2)
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(lpString1 ? lpString1 : "");
    const unsigned char* b = reinterpret_cast<const unsigned char*>(lpString2 ? lpString2 : "");
    for (;; ++a, ++b) {
        int ca = tolower(*a), cb = tolower(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int WINAPI lstrlenA(LPCSTR lpString)
{
    return lpString ? static_cast<int>(strlen(lpString)) : 0;
}
