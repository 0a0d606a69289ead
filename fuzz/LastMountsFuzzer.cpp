// Fuzz target: the walk over a stored "LastMounts" value of arbitrary bytes. The walk
// must stay inside the data, and the entries it finds must come back unchanged when
// written again and walked again.
#include "app/mount/LastMountsReader.h"
#include "app/mount/LastMountsWriter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<LastMountEntry> Walk(const BYTE* data, DWORD size)
{
    LastMountsReader reader(data, size);
    std::vector<LastMountEntry> entries;
    LastMountEntry entry;
    while (reader.Next(entry))
        entries.push_back(entry);
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // An exact-size copy, so that any read past the end is caught.
    std::vector<BYTE> copy(data, data + size);
    std::vector<LastMountEntry> entries = Walk(copy.data(), static_cast<DWORD>(copy.size()));

    LastMountsWriter writer;
    for (const LastMountEntry& entry : entries)
        writer.Append(entry.Drive.c_str(), entry.ImagePath.c_str(), entry.ReadOnly);
    std::vector<LastMountEntry> again = Walk(writer.Data(), writer.Size());
    if (again.size() != entries.size())
        abort();
    for (size_t i = 0; i < entries.size(); ++i)
        if (again[i].Drive != entries[i].Drive || again[i].ImagePath != entries[i].ImagePath ||
            again[i].ReadOnly != entries[i].ReadOnly)
            abort();
    return 0;
}
