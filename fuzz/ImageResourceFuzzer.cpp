// Fuzz target: the resource walk over an image file of arbitrary bytes, as LoadLibraryEx
// reads any file a program names. An input that starts with 'P' is a list of patches
// (a 16-bit offset and a byte each) to winhlp32.exe, so the fuzzer also reaches deep into
// a well-formed tree; any other input is the file itself. Every resource found must lie
// inside the bytes, which are read whole to let the sanitizer catch a wrong offset.
#include "platform/kernel32/HelpProgramImage.h"
#include "platform/kernel32/ImageModule.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<BYTE> Image(const uint8_t* data, size_t size)
{
    if (size == 0 || data[0] != 'P')
        return std::vector<BYTE>(data, data + size);
    std::vector<BYTE> image = platform::HelpProgramImage();
    for (size_t at = 1; at + 3 <= size; at += 3) {
        size_t offset = (static_cast<size_t>(data[at]) << 8 | data[at + 1]) % image.size();
        image[offset] = data[at + 2];
    }
    return image;
}

unsigned TouchEntry(const platform::ResourceImage& image, LPCSTR name, LPCSTR type)
{
    const BYTE* entry = image.FindEntry(name, type);
    if (entry == nullptr)
        return 0;
    DWORD size = 0;
    const BYTE* data = image.EntryData(entry, &size);
    unsigned sum = 0;
    for (DWORD i = 0; data != nullptr && i < size; ++i)
        sum += data[i];
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    platform::ResourceImage image;
    if (image.Parse(Image(data, size)) != ERROR_SUCCESS)
        return 0;
    const LPCSTR types[] = {MAKEINTRESOURCE(1), MAKEINTRESOURCE(12), "#3", "CURSOR"};
    const LPCSTR names[] = {MAKEINTRESOURCE(1), MAKEINTRESOURCE(106), "HAND", "#0"};
    volatile unsigned sink = 0;
    for (LPCSTR type : types)
        for (LPCSTR name : names)
            sink = sink + TouchEntry(image, name, type);
    return 0;
}
