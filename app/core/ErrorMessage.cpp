// FormatError: the message line, then the system text looked up with FormatMessageA.
#include "app/core/ErrorMessage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::string FormatLine(const char* format, va_list args)
{
    // The line grows with its arguments (a very long path is never cut or overrun).
    char small[1024];
    va_list copy;
    va_copy(copy, args);
    int needed = vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (needed < 0)
        return std::string();
    if (static_cast<size_t>(needed) < sizeof(small))
        return std::string(small, static_cast<size_t>(needed));
    std::vector<char> large(static_cast<size_t>(needed) + 1);
    vsnprintf(large.data(), large.size(), format, args);
    return std::string(large.data(), static_cast<size_t>(needed));
}

std::string SystemText(DWORD code)
{
    LPSTR buffer = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                      FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                  nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr)
        return "No additional error message.";
    std::string text(buffer, length);
    LocalFree(buffer);
    while (!text.empty() && strchr(" \t\r\n\v\f", text.back()))
        text.pop_back();
    return text;
}

}  // namespace

void FormatError(ErrorMessage* record, DWORD code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatErrorV(record, code, format, args);
    va_end(args);
}

void FormatErrorV(ErrorMessage* record, DWORD code, const char* format, va_list args)
{
    std::string line = FormatLine(format, args);
    record->code = code;
    if (code == 0) {
        record->text = line;
        return;
    }
    char codeText[32];
    snprintf(codeText, sizeof(codeText), " (error: 0x%08X)", static_cast<unsigned>(code));
    record->text = line + "\n\n" + SystemText(code) + codeText;
}
