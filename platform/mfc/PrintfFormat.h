// printf-style formatting with the Windows runtime's rules, for CString::Format and the
// other formatting members: "l" on an integer means 32 bits (long is 32-bit on Windows),
// "I64", "I32" and "I" give explicit widths, "%S", "%ls", "%C" and "%lc" take UTF-16
// text, "%p" prints the upper-case hexadecimal digits of a pointer's full width, and a
// null string prints "(null)".
#pragma once

#include <cstdarg>
#include <string>

namespace platform::mfc {

std::string FormatPrintf(const char* format, va_list arguments);

}  // namespace platform::mfc
