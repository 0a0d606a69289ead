// Generic-text mappings for 8-bit programs: TCHAR and its pointer types, the _T and TEXT
// literal macros and the _tcs* names of the C string functions.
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
