// The code-page conversions of the common controls: UTF-8 to UTF-16 through
// MultiByteToWideChar, UTF-16 to UTF-8 here, and the copying of texts into callers'
// buffers as the controls' GET messages do.
#include "platform/comctl32/WideText.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(char32_t c, std::string* out)
{
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::u16string Widen(const std::string& text)
{
    if (text.empty())
        return std::u16string();
    int length = static_cast<int>(text.size());
    int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    std::u16string wide(std::max(needed, 0), u'\0');
    if (needed > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), needed);
    return wide;
}

std::string Narrow(const WCHAR* text)
{
    std::string narrow;
    if (text == nullptr)
        return narrow;
    for (size_t i = 0; text[i] != 0; ++i) {
        char16_t c = text[i];
        if (IsHighSurrogate(c) && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00), &narrow);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendUtf8(kReplacement, &narrow);
        } else {
            AppendUtf8(c, &narrow);
        }
    }
    return narrow;
}

int CopyText(const std::string& text, LPSTR buffer, int capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return 0;
    int copied = std::min(static_cast<int>(text.size()), capacity - 1);
    memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    return copied;
}

int CopyText(const std::u16string& text, LPWSTR buffer, int capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return 0;
    int copied = std::min(static_cast<int>(text.size()), capacity - 1);
    std::copy_n(text.data(), copied, buffer);
    buffer[copied] = 0;
    return copied;
}

}  // namespace platform
