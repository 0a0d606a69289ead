// The clipboard inside the platform: text only, shared by every window of the process.
#pragma once

#include <string>

namespace platform {

// Puts text on the clipboard (the edit control's copy and cut).
void SetClipboardText(const std::string& text);
// The clipboard's text; false when it holds none.
bool GetClipboardText(std::string* text);

}  // namespace platform
