// MultiByteToWideChar for the system code page, which is UTF-8 here: well-formed UTF-8
// only (no overlong forms, no surrogates, nothing beyond U+10FFFF). An ill-formed
// sequence fails the call with MB_ERR_INVALID_CHARS and becomes U+FFFD without it, one
// for each maximal part of a sequence, as Windows converts UTF-8.
#include <windows.h>

#include <cstring>
#include <string>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The range a sequence's second byte must lie in, by its lead byte; the later bytes
// take 0x80..0xBF.
struct LeadByte {
    int extra;  // continuation bytes after the lead; -1 for a byte that cannot lead
    unsigned char low, high;
};

LeadByte Classify(unsigned char lead)
{
    if (lead < 0x80)
        return {0, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {1, 0x80, 0xBF};
    if (lead == 0xE0)
        return {2, 0xA0, 0xBF};
    if (lead == 0xED)
        return {2, 0x80, 0x9F};  // U+D800..U+DFFF are not characters
    if (lead >= 0xE1 && lead <= 0xEF)
        return {2, 0x80, 0xBF};
    if (lead == 0xF0)
        return {3, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {3, 0x80, 0xBF};
    if (lead == 0xF4)
        return {3, 0x80, 0x8F};  // nothing beyond U+10FFFF
    return {-1, 0, 0};
}

// Decodes text into out; false on the first ill-formed sequence when strict.
bool DecodeUtf8(const unsigned char* text, size_t length, bool strict, std::u16string* out)
{
    size_t i = 0;
    while (i < length) {
        LeadByte lead = Classify(text[i]);
        if (lead.extra == 0) {
            out->push_back(text[i++]);
            continue;
        }
        bool wellFormed = lead.extra > 0;
        char32_t c = wellFormed ? text[i] & (0x3F >> lead.extra) : 0;
        size_t taken = 1;
        for (int k = 0; wellFormed && k < lead.extra; ++k) {
            unsigned char low = k == 0 ? lead.low : 0x80, high = k == 0 ? lead.high : 0xBF;
            if (i + taken >= length || text[i + taken] < low || text[i + taken] > high)
                wellFormed = false;
            else
                c = (c << 6) | (text[i + taken++] & 0x3F);
        }
        if (!wellFormed) {
            if (strict)
                return false;
            out->push_back(kReplacement);
            i += taken;  // the byte that broke the sequence starts the next one
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(c));
        }
        i += taken;
    }
    return true;
}

bool IsUtf8CodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_UTF8;
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar)
{
    if (!IsUtf8CodePage(CodePage) || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD allowed =
        CodePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : MB_ERR_INVALID_CHARS | MB_PRECOMPOSED;
    if (dwFlags & ~allowed) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    size_t length =
        cbMultiByte == -1 ? strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::u16string wide;
    if (!DecodeUtf8(reinterpret_cast<const unsigned char*>(lpMultiByteStr), length,
                    dwFlags & MB_ERR_INVALID_CHARS, &wide)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (cchWideChar == 0)
        return static_cast<int>(wide.size());
    if (wide.size() > static_cast<size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(WCHAR));
    return static_cast<int>(wide.size());
}
