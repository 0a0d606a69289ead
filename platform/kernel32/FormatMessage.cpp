// FormatMessageA for system texts (and plain source strings), with Windows' buffer
// rules, and the LocalAlloc/LocalFree pair its allocated buffers come from.
#include "platform/kernel32/SystemMessages.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsAcceptedLanguage(DWORD languageId)
{
    // The system's default search order and the neutral or English languages; this
    // system carries English texts only.
    return languageId == 0 || languageId == MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT) ||
           (languageId & 0x3FF) == 0x09;
}

// Applies FORMAT_MESSAGE_MAX_WIDTH_MASK: line breaks of the text become spaces, as
// Windows does when the caller asks for no line breaks.
std::string ApplyWidth(std::string text, DWORD flags)
{
    if ((flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) != FORMAT_MESSAGE_MAX_WIDTH_MASK)
        return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i] == '\n' ? ' ' : text[i];
    }
    return out;
}

}  // namespace

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    void* memory =
        (uFlags & LMEM_ZEROINIT) ? calloc(1, uBytes ? uBytes : 1) : malloc(uBytes ? uBytes : 1);
    if (!memory)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

HLOCAL WINAPI LocalFree(HLOCAL hMem)
{
    free(hMem);
    return nullptr;
}

DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPSTR lpBuffer, DWORD nSize, va_list* Arguments)
{
    const char* source = nullptr;
    if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
        source = static_cast<const char*>(lpSource);
    } else if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
        if (!IsAcceptedLanguage(dwLanguageId)) {
            SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
            return 0;
        }
        source = platform::SystemMessageText(dwMessageId);
        if (!source) {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!source || !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Inserts are copied literally: the system texts are used with IGNORE_INSERTS, and
    // no caller passes arguments.
    if (!(dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS) && Arguments == nullptr && strchr(source, '%')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text = ApplyWidth(source, dwFlags);
    DWORD length = static_cast<DWORD>(text.size());
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        SIZE_T bytes = (length + 1 > nSize ? length + 1 : nSize);
        char* allocated = static_cast<char*>(LocalAlloc(LMEM_FIXED, bytes));
        if (!allocated)
            return 0;
        memcpy(allocated, text.c_str(), length + 1);
        *reinterpret_cast<LPSTR*>(lpBuffer) = allocated;
        return length;
    }
    if (length + 1 > nSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(lpBuffer, text.c_str(), length + 1);
    return length;
}
