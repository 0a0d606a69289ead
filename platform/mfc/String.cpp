// CString's members. Comparisons without case fold bytes with the C library's tolower
// under the current locale, as the runtime's _stricmp does; Collate compares under the
// locale's collation (strcoll).
#include "platform/mfc/String.h"

#include "platform/mfc/Module.h"
#include "platform/mfc/PrintfFormat.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

LPCTSTR OrEmpty(LPCTSTR psz)
{
    return psz != nullptr ? psz : "";
}

int FoldedCompare(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int ca = tolower(static_cast<unsigned char>(*a));
        int cb = tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0)
            return Sign(ca - cb);
    }
}

bool IsSpace(char ch)
{
    return isspace(static_cast<unsigned char>(ch)) != 0;
}

}  // namespace

CString::CString(LPCTSTR psz)
{
    if (psz != nullptr && IS_INTRESOURCE(psz))
        LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(psz)));
    else if (psz != nullptr)
        m_data = psz;
}

CString::CString(LPCTSTR pch, int nLength)
{
    if (pch != nullptr && nLength > 0)
        m_data.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(TCHAR ch, int nRepeat)
{
    if (nRepeat > 0)
        m_data.assign(static_cast<size_t>(nRepeat), ch);
}

CString& CString::operator=(LPCTSTR psz)
{
    if (psz != nullptr && IS_INTRESOURCE(psz)) {
        LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(psz)));
        return *this;
    }
    m_data = OrEmpty(psz);  // std::string copes with psz pointing into m_data
    return *this;
}

CString& CString::operator=(TCHAR ch)
{
    m_data.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const CString& string)
{
    m_data += string.m_data;
    return *this;
}

CString& CString::operator+=(LPCTSTR psz)
{
    m_data += OrEmpty(psz);
    return *this;
}

CString& CString::operator+=(TCHAR ch)
{
    m_data.push_back(ch);
    return *this;
}

int CString::Compare(LPCTSTR psz) const
{
    return Sign(strcmp(m_data.c_str(), OrEmpty(psz)));
}

int CString::CompareNoCase(LPCTSTR psz) const
{
    return FoldedCompare(m_data.c_str(), OrEmpty(psz));
}

int CString::Collate(LPCTSTR psz) const
{
    return Sign(strcoll(m_data.c_str(), OrEmpty(psz)));
}

int CString::CollateNoCase(LPCTSTR psz) const
{
    CString a(*this), b(psz);
    return a.MakeLower().Collate(b.MakeLower());
}

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    nFirst = std::max(nFirst, 0);
    nCount = std::max(nCount, 0);
    if (nFirst >= GetLength())
        return CString();
    nCount = std::min(nCount, GetLength() - nFirst);
    return CString(m_data.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Left(int nCount) const
{
    return Mid(0, nCount);
}

CString CString::Right(int nCount) const
{
    nCount = std::clamp(nCount, 0, GetLength());
    return Mid(GetLength() - nCount, nCount);
}

CString CString::SpanIncluding(LPCTSTR pszCharSet) const
{
    return Left(static_cast<int>(strspn(m_data.c_str(), OrEmpty(pszCharSet))));
}

CString CString::SpanExcluding(LPCTSTR pszCharSet) const
{
    return Left(static_cast<int>(strcspn(m_data.c_str(), OrEmpty(pszCharSet))));
}

int CString::Find(TCHAR ch, int nStart) const
{
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    size_t at = m_data.find(ch, static_cast<size_t>(nStart));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(LPCTSTR pszSub, int nStart) const
{
    if (nStart < 0 || nStart > GetLength())
        return -1;
    size_t at = m_data.find(OrEmpty(pszSub), static_cast<size_t>(nStart));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(TCHAR ch) const
{
    size_t at = m_data.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(LPCTSTR pszCharSet) const
{
    size_t at = m_data.find_first_of(OrEmpty(pszCharSet));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString& CString::MakeUpper()
{
    for (char& ch : m_data)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    return *this;
}

CString& CString::MakeLower()
{
    for (char& ch : m_data)
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_data.begin(), m_data.end());
    return *this;
}

int CString::Replace(TCHAR chOld, TCHAR chNew)
{
    int count = 0;
    for (char& ch : m_data)
        if (ch == chOld) {
            ch = chNew;
            ++count;
        }
    return count;
}

int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew)
{
    std::string from = OrEmpty(pszOld), to = OrEmpty(pszNew);
    if (from.empty())
        return 0;
    int count = 0;
    std::string result;
    size_t at = 0;
    for (size_t found; (found = m_data.find(from, at)) != std::string::npos;
         at = found + from.size()) {
        result.append(m_data, at, found - at).append(to);
        ++count;
    }
    result.append(m_data, at, std::string::npos);
    m_data = std::move(result);
    return count;
}

int CString::Remove(TCHAR ch)
{
    size_t before = m_data.size();
    m_data.erase(std::remove(m_data.begin(), m_data.end(), ch), m_data.end());
    return static_cast<int>(before - m_data.size());
}

int CString::Insert(int nIndex, TCHAR ch)
{
    return Insert(nIndex, CString(ch));
}

int CString::Insert(int nIndex, LPCTSTR psz)
{
    nIndex = std::clamp(nIndex, 0, GetLength());
    m_data.insert(static_cast<size_t>(nIndex), OrEmpty(psz));
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    nIndex = std::max(nIndex, 0);
    if (nCount > 0 && nIndex < GetLength())
        m_data.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
    return GetLength();
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}
CString& CString::Trim(TCHAR chTarget)
{
    return TrimRight(chTarget).TrimLeft(chTarget);
}
CString& CString::Trim(LPCTSTR pszTargets)
{
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

CString& CString::TrimLeft()
{
    m_data.erase(m_data.begin(), std::find_if_not(m_data.begin(), m_data.end(), IsSpace));
    return *this;
}

CString& CString::TrimLeft(TCHAR chTarget)
{
    m_data.erase(0, m_data.find_first_not_of(chTarget));
    return *this;
}

CString& CString::TrimLeft(LPCTSTR pszTargets)
{
    m_data.erase(0, m_data.find_first_not_of(OrEmpty(pszTargets)));
    return *this;
}

CString& CString::TrimRight()
{
    m_data.erase(std::find_if_not(m_data.rbegin(), m_data.rend(), IsSpace).base(), m_data.end());
    return *this;
}

CString& CString::TrimRight(TCHAR chTarget)
{
    size_t last = m_data.find_last_not_of(chTarget);
    m_data.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

CString& CString::TrimRight(LPCTSTR pszTargets)
{
    size_t last = m_data.find_last_not_of(OrEmpty(pszTargets));
    m_data.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

CString CString::Tokenize(LPCTSTR pszTokens, int& iStart) const
{
    if (iStart < 0 || iStart >= GetLength()) {
        iStart = -1;
        return CString();
    }
    size_t begin = m_data.find_first_not_of(OrEmpty(pszTokens), static_cast<size_t>(iStart));
    if (begin == std::string::npos) {
        iStart = -1;
        return CString();
    }
    size_t end = m_data.find_first_of(OrEmpty(pszTokens), begin);
    if (end == std::string::npos)
        end = m_data.size();
    iStart = static_cast<int>(end) + 1;
    return CString(m_data.substr(begin, end - begin));
}

void CString::FormatArguments(LPCTSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCTSTR pszFormat, va_list args)
{
    m_data = platform::mfc::FormatPrintf(OrEmpty(pszFormat), args);
}

void CString::AppendFormatArguments(LPCTSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormatV(LPCTSTR pszFormat, va_list args)
{
    m_data += platform::mfc::FormatPrintf(OrEmpty(pszFormat), args);
}

BOOL CString::LoadString(UINT nID)
{
    return LoadString(AfxGetResourceHandle(), nID);
}

BOOL CString::LoadString(HINSTANCE hInstance, UINT nID)
{
    // A string resource holds at most 65535 characters; grow until the text fits.
    std::string buffer(256, '\0');
    for (;;) {
        int length = LoadStringA(hInstance, nID, buffer.data(), static_cast<int>(buffer.size()));
        if (length <= 0) {
            m_data.clear();
            return FALSE;
        }
        if (static_cast<size_t>(length) < buffer.size() - 1 || buffer.size() > 4 * 65536) {
            m_data.assign(buffer.data(), static_cast<size_t>(length));
            return TRUE;
        }
        buffer.assign(buffer.size() * 4, '\0');
    }
}

LPTSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength > GetLength())
        m_data.resize(static_cast<size_t>(nMinBufLength));
    return m_data.data();
}

LPTSTR CString::GetBufferSetLength(int nNewLength)
{
    m_data.resize(static_cast<size_t>(std::max(nNewLength, 0)));
    return m_data.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = static_cast<int>(strnlen(m_data.c_str(), m_data.size()));
    m_data.resize(static_cast<size_t>(std::min(nNewLength, GetLength())));
}

CString operator+(const CString& a, const CString& b)
{
    return CString(a.str() + b.str());
}
CString operator+(const CString& a, LPCTSTR b)
{
    return CString(a.str() + OrEmpty(b));
}
CString operator+(LPCTSTR a, const CString& b)
{
    return CString(OrEmpty(a) + b.str());
}
CString operator+(const CString& a, TCHAR b)
{
    return CString(a.str() + b);
}
CString operator+(TCHAR a, const CString& b)
{
    return CString(std::string(1, a) + b.str());
}
