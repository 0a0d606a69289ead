// Generic-text mappings for 8-bit programs: TCHAR and its pointer types, the _T and TEXT
// literal macros, the _tcs* names of the C string functions, and the runtime library's
// case-blind comparisons and 64-bit conversion that those names map to.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

typedef char TCHAR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;

#ifndef _T
#define _T(x) x
#endif
#ifndef _TEXT
#define _TEXT(x) x
#endif
#ifndef TEXT
#define TEXT(x) x
#endif

#define _tcslen strlen
#define _tcscpy strcpy
#define _tcsncpy strncpy
#define _tcscat strcat
#define _tcscmp strcmp
#define _tcsncmp strncmp
#define _tcschr strchr
#define _tcsrchr strrchr
#define _tcsstr strstr
#define _tcstol strtol
#define _tcstoul strtoul
#define _ttoi atoi
#define _stprintf sprintf
#define _sntprintf snprintf
#define _vsntprintf vsnprintf
#define _istspace isspace
#define _istdigit isdigit
#define _tcsicmp _stricmp
#define _tcsnicmp _strnicmp
#define _ttoi64 _atoi64
#define _tstoi64 _atoi64

// Compares without regard to case, byte by byte under the current locale.
inline int _strnicmp(const char* a, const char* b, size_t count)
{
    for (; count > 0; --count, ++a, ++b) {
        int ca = tolower(static_cast<unsigned char>(*a)),
            cb = tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}
inline int _stricmp(const char* a, const char* b)
{
    return _strnicmp(a, b, static_cast<size_t>(-1));
}
// Leading white space and a sign are accepted, reading stops at the first non-digit, no
// digits give 0, and a number beyond the range gives the nearest limit.
inline long long _atoi64(const char* text)
{
    return strtoll(text, nullptr, 10);
}
