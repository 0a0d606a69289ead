// RegistryKey: each operation makes one registry call (two for the reads that size
// their buffer first) and records its result.
#include "app/core/RegistryKey.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const DWORD kFirstStringSize = 1024;
const LONG kSubKeyErrorMarker = 0x0F000000;

// printf-style formatting into a string of any length.
std::string FormatPath(LPCSTR format, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    vsnprintf(buffer.data(), buffer.size(), format, arguments);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

}  // namespace

RegistryKey::RegistryKey() : key_(nullptr), lastResult_(ERROR_SUCCESS), access_(KEY_ALL_ACCESS) {}

RegistryKey::~RegistryKey() {}

LONG RegistryKey::Record(LONG result)
{
    lastResult_ = result;
    return result;
}

LONG RegistryKey::Create(HKEY root, LPCSTR format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string path = FormatPath(format, arguments);
    va_end(arguments);
    return Record(RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_,
                                  nullptr, &key_, nullptr));
}

LONG RegistryKey::Open(HKEY root, LPCSTR format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string path = FormatPath(format, arguments);
    va_end(arguments);
    return Record(RegOpenKeyExA(root, path.c_str(), 0, access_, &key_));
}

LONG RegistryKey::Close()
{
    LONG result = RegCloseKey(key_);
    key_ = nullptr;  // a closed handle value may be issued again to another key
    return Record(result);
}

LONG RegistryKey::WriteDword(LPCSTR name, DWORD value)
{
    return Record(RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof(value)));
}

LONG RegistryKey::ReadDword(LPCSTR name, DWORD& out, DWORD defaultValue)
{
    // A value shorter than 4 bytes is taken as its bytes, zero-extended.
    out = 0;
    DWORD size = sizeof(out);
    LONG result =
        RegQueryValueExA(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&out), &size);
    if (result != ERROR_SUCCESS)
        out = defaultValue;
    return Record(result);
}

LONG RegistryKey::WriteString(LPCSTR name, LPCSTR text)
{
    return Record(RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>(strlen(text) + 1)));
}

LONG RegistryKey::ReadString(LPCSTR name, std::string& out, LPCSTR defaultValue)
{
    std::vector<char> buffer(kFirstStringSize + 1, '\0');
    DWORD size = kFirstStringSize;
    LONG result = RegQueryValueExA(key_, name, nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (result == ERROR_MORE_DATA) {
        buffer.assign(static_cast<size_t>(size) + 1, '\0');
        result = RegQueryValueExA(key_, name, nullptr, nullptr,
                                  reinterpret_cast<BYTE*>(buffer.data()), &size);
    }
    if (result != ERROR_SUCCESS) {
        out = defaultValue;
    } else {
        // Only the bytes the call returned count; the text ends at its first zero.
        buffer[size < buffer.size() ? size : buffer.size() - 1] = '\0';
        out = buffer.data();
    }
    return Record(result);
}

LONG RegistryKey::WriteValue(LPCSTR name, const void* data, DWORD size, DWORD type)
{
    return Record(RegSetValueExA(key_, name, 0, type, static_cast<const BYTE*>(data), size));
}

LONG RegistryKey::ReadValue(LPCSTR name, BYTE*& buffer, DWORD& size)
{
    buffer = nullptr;
    size = 0;
    LONG result = RegQueryValueExA(key_, name, nullptr, nullptr, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        // One byte at least, so that an empty value still gives a buffer.
        buffer = static_cast<BYTE*>(malloc(size ? size : 1));
        if (!buffer) {
            result = ERROR_NOT_ENOUGH_MEMORY;
        } else {
            result = RegQueryValueExA(key_, name, nullptr, nullptr, buffer, &size);
            if (result != ERROR_SUCCESS) {
                free(buffer);
                buffer = nullptr;
            }
        }
    }
    if (result != ERROR_SUCCESS) {
        buffer = nullptr;
        size = 0;
    }
    return Record(result);
}

LONG RegistryKey::DeleteEntry(LPCSTR name)
{
    LONG result = RegDeleteValueA(key_, name);
    if (result != ERROR_SUCCESS)
        return Record(result);
    result = RegDeleteKeyA(key_, name);
    if (result != ERROR_SUCCESS)
        return Record(result | kSubKeyErrorMarker);
    return Record(ERROR_SUCCESS);
}
