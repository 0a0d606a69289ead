// LastMountsWriter: assembles the data of the "LastMounts" value (REG_MULTI_SZ) from the
// rows of the drive list and writes it to the Settings key. The data grows as needed.
#pragma once

#include <windows.h>

#include <vector>

class LastMountsWriter {
public:
    // One entry: the drive name, the image path and "1" (read-only) or "0", each
    // zero-terminated.
    void Append(LPCSTR drive, LPCSTR imagePath, BOOL readOnly);

    // The entries and one more zero byte; no bytes at all when there are no entries.
    const BYTE* Data() const { return data_.data(); }
    DWORD Size() const { return static_cast<DWORD>(data_.size()); }

    // Creates or opens the Settings key and writes "LastMounts"; returns the result.
    LONG Store() const;

private:
    void AppendString(LPCSTR text);

    std::vector<BYTE> data_;
};
