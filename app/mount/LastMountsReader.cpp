// LastMountsReader: bounded walk over the zero-terminated strings of the value.
#include "app/mount/LastMountsReader.h"

#include "app/core/RegistryKey.h"

const char kLastMountsKey[] = "Software\\%s\\%s\\Settings";
const char kLastMountsMaker[] = "Halvorsk";
const char kLastMountsProduct[] = "Quillon";
const char kLastMountsValue[] = "LastMounts";

LastMountsReader::LastMountsReader(const BYTE* data, DWORD size)
    : data_(data), size_(data ? size : 0)
{
}

BOOL LastMountsReader::ReadString(std::string& text)
{
    DWORD end = position_;
    while (end < size_ && data_[end] != 0)
        ++end;
    if (end == size_) {
        position_ = size_;  // no terminator before the end: the walk is over
        return FALSE;
    }
    text.assign(reinterpret_cast<const char*>(data_ + position_), end - position_);
    position_ = end + 1;
    return TRUE;
}

BOOL LastMountsReader::Next(LastMountEntry& entry)
{
    if (position_ >= size_ || data_[position_] == 0)
        return FALSE;
    std::string flag;
    if (!ReadString(entry.Drive) || !ReadString(entry.ImagePath) || !ReadString(flag))
        return FALSE;
    entry.ReadOnly = !flag.empty() && flag[0] == '1';
    return TRUE;
}

LONG LastMountsReader::Load(BYTE*& buffer, DWORD& size)
{
    RegistryKey key;
    key.Create(HKEY_CURRENT_USER, kLastMountsKey, kLastMountsMaker, kLastMountsProduct);
    LONG result = key.ReadValue(kLastMountsValue, buffer, size);
    key.Close();
    return result;
}
