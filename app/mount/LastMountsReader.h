// LastMountsReader: walks the data of a stored "LastMounts" value entry by entry
// (drive name, image path, read-only flag). It never reads past the data it was given:
// a value that ends inside an entry ends the walk there.
#pragma once

#include <windows.h>

#include <string>

// Where the value lives: "Software\%s\%s\Settings" under HKEY_CURRENT_USER.
extern const char kLastMountsKey[];
extern const char kLastMountsMaker[];
extern const char kLastMountsProduct[];
extern const char kLastMountsValue[];

struct LastMountEntry {
    std::string Drive;
    std::string ImagePath;
    BOOL ReadOnly = FALSE;  // the flag string starts with "1"
};

class LastMountsReader {
public:
    LastMountsReader(const BYTE* data, DWORD size);

    // The next complete entry; FALSE at the zero byte that ends the list, at the end of
    // the data, or when the data ends inside an entry.
    BOOL Next(LastMountEntry& entry);

    // Creates or opens the Settings key and reads "LastMounts" (any type) into a buffer
    // from malloc, which the caller frees; null with size 0 when it cannot be read.
    static LONG Load(BYTE*& buffer, DWORD& size);

private:
    BOOL ReadString(std::string& text);

    const BYTE* data_;
    DWORD size_;
    DWORD position_ = 0;
};
