// CString, the class library's 8-bit string: construction (also from a string resource
// given as MAKEINTRESOURCE), printf-style formatting with the Windows conversions,
// comparisons with and without case, searching, extraction, editing, trimming, string
// resources, and the writable buffer of GetBuffer and ReleaseBuffer.
#pragma once

#include <windows.h>
#include <tchar.h>

#include <cstdarg>
#include <string>
#include <type_traits>
#include <utility>

class CString {
public:
    CString() = default;
    CString(const CString& source) = default;
    CString(CString&& source) noexcept = default;
    CString(LPCTSTR psz);  // a MAKEINTRESOURCE value loads that string resource
    CString(LPCTSTR pch, int nLength);
    CString(TCHAR ch, int nRepeat = 1);
    explicit CString(const std::string& text) : m_data(text) {}

    CString& operator=(const CString& source) = default;
    CString& operator=(CString&& source) noexcept = default;
    CString& operator=(LPCTSTR psz);
    CString& operator=(TCHAR ch);

    int GetLength() const { return static_cast<int>(m_data.size()); }
    BOOL IsEmpty() const { return m_data.empty(); }
    void Empty() { m_data.clear(); }
    TCHAR GetAt(int nIndex) const { return m_data[static_cast<size_t>(nIndex)]; }
    void SetAt(int nIndex, TCHAR ch) { m_data[static_cast<size_t>(nIndex)] = ch; }
    TCHAR operator[](int nIndex) const { return GetAt(nIndex); }
    operator LPCTSTR() const { return m_data.c_str(); }
    LPCTSTR GetString() const { return m_data.c_str(); }
    const std::string& str() const { return m_data; }

    CString& operator+=(const CString& string);
    CString& operator+=(LPCTSTR psz);
    CString& operator+=(TCHAR ch);
    void Append(LPCTSTR psz) { *this += psz; }
    void AppendChar(TCHAR ch) { *this += ch; }

    int Compare(LPCTSTR psz) const;
    int CompareNoCase(LPCTSTR psz) const;
    int Collate(LPCTSTR psz) const;
    int CollateNoCase(LPCTSTR psz) const;

    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCTSTR pszCharSet) const;
    CString SpanExcluding(LPCTSTR pszCharSet) const;

    int Find(TCHAR ch, int nStart = 0) const;
    int Find(LPCTSTR pszSub, int nStart = 0) const;
    int ReverseFind(TCHAR ch) const;
    int FindOneOf(LPCTSTR pszCharSet) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    int Replace(TCHAR chOld, TCHAR chNew);
    int Replace(LPCTSTR pszOld, LPCTSTR pszNew);
    int Remove(TCHAR ch);
    int Insert(int nIndex, TCHAR ch);
    int Insert(int nIndex, LPCTSTR psz);
    int Delete(int nIndex, int nCount = 1);
    CString& Trim();
    CString& Trim(TCHAR chTarget);
    CString& Trim(LPCTSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(TCHAR chTarget);
    CString& TrimLeft(LPCTSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(TCHAR chTarget);
    CString& TrimRight(LPCTSTR pszTargets);
    CString Tokenize(LPCTSTR pszTokens, int& iStart) const;

    // The arguments as printf takes them; a CString argument stands for its text, as the
    // class library allows (it is passed on as its LPCTSTR).
    template <typename... Args> void Format(LPCTSTR pszFormat, Args&&... args)
    {
        FormatArguments(pszFormat, TextOrValue(std::forward<Args>(args))...);
    }
    template <typename... Args> void Format(UINT nFormatID, Args&&... args)
    {
        CString format;
        format.LoadString(nFormatID);
        FormatArguments(format, TextOrValue(std::forward<Args>(args))...);
    }
    template <typename... Args> void AppendFormat(LPCTSTR pszFormat, Args&&... args)
    {
        AppendFormatArguments(pszFormat, TextOrValue(std::forward<Args>(args))...);
    }
    void FormatV(LPCTSTR pszFormat, va_list args);
    void AppendFormatV(LPCTSTR pszFormat, va_list args);

    // The string resource of the program's module; FALSE (and empty) when there is none.
    BOOL LoadString(UINT nID);
    BOOL LoadString(HINSTANCE hInstance, UINT nID);

    // A buffer of at least nMinBufLength characters plus the terminator, holding the
    // current text; the length is fixed again by ReleaseBuffer (-1: up to the first zero).
    LPTSTR GetBuffer(int nMinBufLength);
    LPTSTR GetBuffer() { return GetBuffer(0); }
    LPTSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);
    void FreeExtra() { m_data.shrink_to_fit(); }
    LPTSTR LockBuffer() { return GetBuffer(0); }
    void UnlockBuffer() {}

private:
    template <typename T> static decltype(auto) TextOrValue(T&& value)
    {
        if constexpr (std::is_same_v<std::decay_t<T>, CString>)
            return static_cast<LPCTSTR>(value);
        else
            return std::forward<T>(value);
    }
    void FormatArguments(LPCTSTR pszFormat, ...);
    void AppendFormatArguments(LPCTSTR pszFormat, ...);

    std::string m_data;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCTSTR b);
CString operator+(LPCTSTR a, const CString& b);
CString operator+(const CString& a, TCHAR b);
CString operator+(TCHAR a, const CString& b);

inline bool operator==(const CString& a, const CString& b)
{
    return a.Compare(b) == 0;
}
inline bool operator==(const CString& a, LPCTSTR b)
{
    return a.Compare(b) == 0;
}
inline bool operator==(LPCTSTR a, const CString& b)
{
    return b.Compare(a) == 0;
}
inline bool operator!=(const CString& a, const CString& b)
{
    return a.Compare(b) != 0;
}
inline bool operator!=(const CString& a, LPCTSTR b)
{
    return a.Compare(b) != 0;
}
inline bool operator!=(LPCTSTR a, const CString& b)
{
    return b.Compare(a) != 0;
}
inline bool operator<(const CString& a, const CString& b)
{
    return a.Compare(b) < 0;
}
inline bool operator<(const CString& a, LPCTSTR b)
{
    return a.Compare(b) < 0;
}
inline bool operator<(LPCTSTR a, const CString& b)
{
    return b.Compare(a) > 0;
}
inline bool operator>(const CString& a, const CString& b)
{
    return a.Compare(b) > 0;
}
inline bool operator>(const CString& a, LPCTSTR b)
{
    return a.Compare(b) > 0;
}
inline bool operator>(LPCTSTR a, const CString& b)
{
    return b.Compare(a) < 0;
}
inline bool operator<=(const CString& a, const CString& b)
{
    return a.Compare(b) <= 0;
}
inline bool operator<=(const CString& a, LPCTSTR b)
{
    return a.Compare(b) <= 0;
}
inline bool operator<=(LPCTSTR a, const CString& b)
{
    return b.Compare(a) >= 0;
}
inline bool operator>=(const CString& a, const CString& b)
{
    return a.Compare(b) >= 0;
}
inline bool operator>=(const CString& a, LPCTSTR b)
{
    return a.Compare(b) >= 0;
}
inline bool operator>=(LPCTSTR a, const CString& b)
{
    return b.Compare(a) <= 0;
}
