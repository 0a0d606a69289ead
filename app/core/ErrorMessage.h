// The record of an operation's last error message, and FormatError, which composes a
// message line with the system's text for a Win32 error code.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>

struct ErrorMessage {
    DWORD code = 0;    // Win32 error code; 0 when no system error belongs to the text
    std::string text;  // the composed message, ready for a message box
};

// Fills record: the printf-style line alone for code 0, else the line, an empty line,
// the system's text (or "No additional error message.") and "(error: 0x%08X)".
void FormatError(ErrorMessage* record, DWORD code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// FormatError with the format's arguments in a va_list.
void FormatErrorV(ErrorMessage* record, DWORD code, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
