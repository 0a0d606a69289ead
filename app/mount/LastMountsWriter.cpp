// LastMountsWriter: the entries are kept followed by the closing zero byte, so the
// data is complete after every Append.
#include "app/mount/LastMountsWriter.h"

#include "app/core/RegistryKey.h"
#include "app/mount/LastMountsReader.h"

#include <cstring>

void LastMountsWriter::AppendString(LPCSTR text)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text);
    data_.insert(data_.end(), bytes, bytes + strlen(text) + 1);
}

void LastMountsWriter::Append(LPCSTR drive, LPCSTR imagePath, BOOL readOnly)
{
    if (!data_.empty())
        data_.pop_back();  // the closing zero moves behind the new entry
    AppendString(drive);
    AppendString(imagePath);
    AppendString(readOnly ? "1" : "0");
    data_.push_back(0);
}

LONG LastMountsWriter::Store() const
{
    RegistryKey key;
    key.Create(HKEY_CURRENT_USER, kLastMountsKey, kLastMountsMaker, kLastMountsProduct);
    LONG result = key.WriteValue(kLastMountsValue, data_.data(), Size(), REG_MULTI_SZ);
    key.Close();
    return result;
}
