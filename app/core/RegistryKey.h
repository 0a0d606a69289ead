// RegistryKey: the program's one way into the registry. A thin wrapper around one open
// key handle that remembers the result of its last call; every read has a default.
#pragma once

#include <windows.h>

#include <string>

class RegistryKey {
public:
    RegistryKey();
    // Does not close the key: every user calls Close itself.
    virtual ~RegistryKey();

    // The sub-key path is formatted printf style. Both use full access (KEY_ALL_ACCESS).
    LONG Create(HKEY root, LPCSTR format, ...) __attribute__((format(printf, 3, 4)));
    LONG Open(HKEY root, LPCSTR format, ...) __attribute__((format(printf, 3, 4)));
    LONG Close();

    LONG WriteDword(LPCSTR name, DWORD value);
    // A value that cannot be read as 4 bytes, whatever its type, gives the default.
    LONG ReadDword(LPCSTR name, DWORD& out, DWORD defaultValue);
    // Writes the text with its terminating zero as REG_SZ.
    LONG WriteString(LPCSTR name, LPCSTR text);
    // Reads the text up to its first zero; longer than 1024 bytes takes a second query.
    LONG ReadString(LPCSTR name, std::string& out, LPCSTR defaultValue);
    LONG WriteValue(LPCSTR name, const void* data, DWORD size, DWORD type);
    // Any type; buffer comes from malloc (the caller frees it), null with size 0 on error.
    LONG ReadValue(LPCSTR name, BYTE*& buffer, DWORD& size);
    // Deletes the value, then a sub-key of the same name; a failure of the second step
    // is returned with the bits 0x0F000000 set.
    LONG DeleteEntry(LPCSTR name);

    HKEY Key() const { return key_; }
    LONG LastResult() const { return lastResult_; }

private:
    LONG Record(LONG result);

    HKEY key_;
    LONG lastResult_;
    REGSAM access_;
};
