// The clipboard inside the platform: text only, shared by every window of the process.
#pragma once

#include <string>

void SetClipboardText(const std::string& text);
bool GetClipboardText(std::string* text);
