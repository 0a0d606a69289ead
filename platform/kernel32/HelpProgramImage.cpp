// Builds winhlp32.exe: the headers of a PE32 image (DOS stub header, file header,
// optional header, one section header), then the .rsrc section with its three-level
// resource directory (type, name, language) and the two resources: the monochrome hand
// cursor (hot spot, DIB header, palette, XOR and AND masks) and its cursor group.
#include "platform/kernel32/HelpProgramImage.h"

#include <cassert>
#include <cstring>
#include <string>

namespace platform {
namespace {

const int kCursorSize = 32;
const int kMaskStride = kCursorSize / 8;  // bytes per row of a 1-bit mask

// The hand, as it is drawn: '#' black, 'o' white, '.' transparent; rows top down.
constexpr const char* kHandPicture[] = {
    ".....##.........................", "....#oo#........................",
    "....#oo#........................", "....#oo#........................",
    "....#oo#........................", "....#oo###......................",
    "....#oo#oo###...................", "....#oo#oo#oo##.................",
    ".##.#oo#oo#oo#o#................", "#oo##oooooooooo#................",
    "#ooo#oooooooooo#................", ".#oo#oooooooooo#................",
    ".#ooooooooooooo#................", "..#oooooooooooo#................",
    "..#ooooooooooo#.................", "...#oooooooooo#.................",
    "...#ooooooooo#..................", "....#oooooooo#..................",
    "....#oooooooo#..................", "....##########..................",
};

constexpr bool EveryRowIsCursorWide()
{
    for (const char* row : kHandPicture)
        if (std::char_traits<char>::length(row) != kCursorSize)
            return false;
    return true;
}
static_assert(EveryRowIsCursorWide(), "every row of the hand is as wide as the cursor");

const WORD kCursorImageId = 1;
const WORD kLanguageUsEnglish = 0x409;
const DWORD kSectionRva = 0x1000;
const DWORD kFileAlignment = 0x200;
const DWORD kSectionAlignment = 0x1000;

// Appends little-endian values to a byte vector, and patches them in place.
class Bytes {
public:
    size_t Size() const { return bytes_.size(); }
    void Word(WORD value) { Put(&value, sizeof value); }
    void Dword(DWORD value) { Put(&value, sizeof value); }
    void Put(const void* data, size_t size)
    {
        const BYTE* p = static_cast<const BYTE*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    void PadTo(size_t size)
    {
        assert(size >= bytes_.size() && "padding would cut");
        bytes_.resize(size, 0);
    }
    void PatchDword(size_t at, DWORD value)
    {
        assert(at + sizeof value <= bytes_.size() && "patch past the end");
        memcpy(&bytes_[at], &value, sizeof value);
    }
    std::vector<BYTE>& Vector() { return bytes_; }

private:
    std::vector<BYTE> bytes_;
};

DWORD AlignUp(DWORD value, DWORD alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// One row of a mask, bottom-up as DIBs store rows; bit 7 of the first byte is the
// leftmost pixel.
void MaskRow(int row, char setFor, Bytes* out)
{
    BYTE bits[kMaskStride] = {};
    const int rows = static_cast<int>(sizeof kHandPicture / sizeof kHandPicture[0]);
    int pictureRow = kCursorSize - 1 - row;
    for (int x = 0; x < kCursorSize; ++x) {
        char pixel = pictureRow < rows ? kHandPicture[pictureRow][x] : '.';
        if (pixel == setFor)
            bits[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
    out->Put(bits, sizeof bits);
}

// RT_CURSOR: the hot spot, then a 1-bit DIB of doubled height (XOR mask, then AND mask).
std::vector<BYTE> CursorImage()
{
    Bytes out;
    out.Word(static_cast<WORD>(kHelpHandHotSpot.x));
    out.Word(static_cast<WORD>(kHelpHandHotSpot.y));
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = kCursorSize;
    header.biHeight = kCursorSize * 2;
    header.biPlanes = 1;
    header.biBitCount = 1;
    header.biCompression = BI_RGB;
    header.biSizeImage = kMaskStride * kCursorSize * 2;
    out.Put(&header, sizeof header);
    const BYTE palette[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};  // black, white
    out.Put(palette, sizeof palette);
    for (int row = 0; row < kCursorSize; ++row)
        MaskRow(row, 'o', &out);  // XOR: white where the hand is white
    for (int row = 0; row < kCursorSize; ++row)
        MaskRow(row, '.', &out);  // AND: the screen shows through around the hand
    return out.Vector();
}

// RT_GROUP_CURSOR: NEWHEADER and one RESDIR naming the image.
std::vector<BYTE> CursorGroup(DWORD imageSize)
{
    Bytes out;
    out.Word(0);  // reserved
    out.Word(2);  // resource type: cursor
    out.Word(1);  // one image
    out.Word(kCursorSize);
    out.Word(kCursorSize);
    out.Word(1);  // planes
    out.Word(1);  // bits per pixel
    out.Dword(imageSize);
    out.Word(kCursorImageId);
    return out.Vector();
}

// One directory of the resource tree with a single entry by id. Returns the offset of
// the entry's data field, patched once the target is placed.
size_t Directory(Bytes* out, WORD id)
{
    out->Zeros(12);  // characteristics, time stamp, version
    out->Word(0);    // named entries
    out->Word(1);    // id entries
    out->Dword(id);
    size_t field = out->Size();
    out->Dword(0);
    return field;
}

const DWORD kSubdirectory = 0x80000000;

// The .rsrc section: the type directory (RT_CURSOR, RT_GROUP_CURSOR, in id order), a name
// and a language directory under each, the two data entries and the data.
std::vector<BYTE> ResourceSection()
{
    std::vector<BYTE> image = CursorImage();
    std::vector<BYTE> group = CursorGroup(static_cast<DWORD>(image.size()));
    Bytes out;
    out.Zeros(12);
    out.Word(0);
    out.Word(2);
    out.Dword(1);  // RT_CURSOR
    size_t cursorType = out.Size();
    out.Dword(0);
    out.Dword(12);  // RT_GROUP_CURSOR
    size_t groupType = out.Size();
    out.Dword(0);

    out.PatchDword(cursorType, kSubdirectory | static_cast<DWORD>(out.Size()));
    size_t cursorName = Directory(&out, kCursorImageId);
    out.PatchDword(cursorName, kSubdirectory | static_cast<DWORD>(out.Size()));
    size_t cursorLanguage = Directory(&out, kLanguageUsEnglish);

    out.PatchDword(groupType, kSubdirectory | static_cast<DWORD>(out.Size()));
    size_t groupName = Directory(&out, kHelpHandCursorId);
    out.PatchDword(groupName, kSubdirectory | static_cast<DWORD>(out.Size()));
    size_t groupLanguage = Directory(&out, kLanguageUsEnglish);

    // Data entries: the data's address (an RVA), size, code page, reserved.
    out.PatchDword(cursorLanguage, static_cast<DWORD>(out.Size()));
    size_t cursorData = out.Size();
    out.Zeros(16);
    out.PatchDword(groupLanguage, static_cast<DWORD>(out.Size()));
    size_t groupData = out.Size();
    out.Zeros(16);

    out.PatchDword(cursorData, kSectionRva + static_cast<DWORD>(out.Size()));
    out.PatchDword(cursorData + 4, static_cast<DWORD>(image.size()));
    out.Put(image.data(), image.size());
    out.PadTo(AlignUp(static_cast<DWORD>(out.Size()), 4));
    out.PatchDword(groupData, kSectionRva + static_cast<DWORD>(out.Size()));
    out.PatchDword(groupData + 4, static_cast<DWORD>(group.size()));
    out.Put(group.data(), group.size());
    return out.Vector();
}

void FileHeader(Bytes* out)
{
    out->Word(0x14C);   // i386
    out->Word(1);       // sections
    out->Dword(0);      // time stamp
    out->Dword(0);      // symbol table
    out->Dword(0);      // symbols
    out->Word(0xE0);    // size of the optional header
    out->Word(0x010F);  // executable, 32-bit, relocations, line numbers and symbols stripped
}

void OptionalHeader(Bytes* out, DWORD sectionSize)
{
    DWORD imageSize = kSectionRva + AlignUp(sectionSize, kSectionAlignment);
    out->Word(0x10B);  // PE32
    out->Word(0);      // linker version
    out->Dword(0);     // size of code
    out->Dword(AlignUp(sectionSize, kFileAlignment));
    out->Dword(0);            // uninitialised data
    out->Dword(0);            // entry point: none, the image holds no code
    out->Dword(kSectionRva);  // base of code
    out->Dword(kSectionRva);  // base of data
    out->Dword(0x01000000);   // image base
    out->Dword(kSectionAlignment);
    out->Dword(kFileAlignment);
    out->Word(5);  // operating system version 5.0
    out->Word(0);
    out->Word(0);  // image version
    out->Word(0);
    out->Word(4);  // subsystem version 4.0
    out->Word(0);
    out->Dword(0);  // Win32 version value
    out->Dword(imageSize);
    out->Dword(kFileAlignment);  // size of the headers
    out->Dword(0);               // checksum
    out->Word(2);                // subsystem: Windows GUI
    out->Word(0);                // DLL characteristics
    out->Dword(0x100000);        // stack reserve and commit, heap reserve and commit
    out->Dword(0x1000);
    out->Dword(0x100000);
    out->Dword(0x1000);
    out->Dword(0);   // loader flags
    out->Dword(16);  // data directories
    for (int directory = 0; directory < 16; ++directory) {
        bool resources = directory == 2;
        out->Dword(resources ? kSectionRva : 0);
        out->Dword(resources ? sectionSize : 0);
    }
}

void SectionHeader(Bytes* out, DWORD sectionSize)
{
    const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    out->Put(name, sizeof name);
    out->Dword(sectionSize);
    out->Dword(kSectionRva);
    out->Dword(AlignUp(sectionSize, kFileAlignment));
    out->Dword(kFileAlignment);  // the section's data follows the headers
    out->Zeros(12);              // relocations, line numbers, their counts
    out->Dword(0x40000040);      // initialised data, readable
}

}  // namespace

std::vector<BYTE> HelpProgramImage()
{
    std::vector<BYTE> section = ResourceSection();
    DWORD sectionSize = static_cast<DWORD>(section.size());
    Bytes out;
    out.Word(0x5A4D);  // "MZ"
    out.Zeros(0x3C - 2);
    out.Dword(0x40);  // the PE header's offset
    out.Put("PE\0\0", 4);
    FileHeader(&out);
    OptionalHeader(&out, sectionSize);
    SectionHeader(&out, sectionSize);
    out.PadTo(kFileAlignment);
    out.Put(section.data(), section.size());
    out.PadTo(kFileAlignment + AlignUp(sectionSize, kFileAlignment));
    return out.Vector();
}

}  // namespace platform
