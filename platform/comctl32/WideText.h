// Conversions between the 8-bit texts of the system code page (UTF-8 here) and the wide
// texts of the controls' Unicode notifications and messages.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

// The text in wide characters (ill-formed bytes become U+FFFD).
std::u16string Widen(const std::string& text);
// A zero-terminated wide text in 8-bit characters (an unpaired surrogate becomes U+FFFD).
std::string Narrow(const WCHAR* text);
// Copies text into a caller's buffer of capacity characters, cut to fit and always
// terminated; answers the characters copied (0 when there is no room at all).
int CopyText(const std::string& text, LPSTR buffer, int capacity);
int CopyText(const std::u16string& text, LPWSTR buffer, int capacity);

}  // namespace platform
