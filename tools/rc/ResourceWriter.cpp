// Lays out dialogs, menus, string blocks, icons and bitmaps as resource bytes (see
// ResourceWriter.h).
#include "tools/rc/ResourceWriter.h"

#include <windows.h>

namespace rc::detail {
namespace {

constexpr uint16_t kOrdinalMarker = 0xFFFF;  // before an ordinal in place of a string
constexpr uint16_t kDialogExVersion = 1;
constexpr uint16_t kDialogExSignature = 0xFFFF;
constexpr uint16_t kIconResourceType = 1;  // in an icon file's and a group's header
constexpr size_t kIconHeaderSize = 6;
constexpr size_t kIconFileEntrySize = 16;
constexpr size_t kIconEntryCommonSize = 12;  // what a file entry and a group entry share
constexpr size_t kBitmapFileHeaderSize = 14;
constexpr size_t kBitmapInfoHeaderSize = 40;
constexpr uint16_t kStringsPerBlock = 16;

// Appends little-endian values.
class ByteWriter {
public:
    void Byte(uint8_t b) { bytes_.push_back(b); }
    void Word(uint16_t w)
    {
        Byte(static_cast<uint8_t>(w & 0xFF));
        Byte(static_cast<uint8_t>(w >> 8));
    }
    void Dword(uint32_t d)
    {
        Word(static_cast<uint16_t>(d & 0xFFFF));
        Word(static_cast<uint16_t>(d >> 16));
    }
    // A zero-terminated UTF-16 string.
    void String(const std::u16string& s)
    {
        for (char16_t c : s)
            Word(static_cast<uint16_t>(c));
        Word(0);
    }
    // A name or an ordinal, as the dialog template's menu, class and text fields hold them.
    void Id(const ResourceId& id)
    {
        if (id.isOrdinal) {
            Word(kOrdinalMarker);
            Word(id.ordinal);
        } else {
            String(std::u16string(id.name.begin(), id.name.end()));
        }
    }
    void OptionalId(const std::optional<ResourceId>& id)
    {
        if (id)
            Id(*id);
        else
            Word(0);
    }
    void AlignDword()
    {
        while (bytes_.size() % 4 != 0)
            Byte(0);
    }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

uint16_t ReadLe16(const std::vector<uint8_t>& d, size_t at)
{
    return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}

uint32_t ReadLe32(const std::vector<uint8_t>& d, size_t at)
{
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

void WriteDialogHeader(const DialogTemplate& dialog, ByteWriter* w)
{
    w->Word(kDialogExVersion);
    w->Word(kDialogExSignature);
    w->Dword(dialog.helpId);
    w->Dword(dialog.exStyle);
    w->Dword(dialog.style);
    w->Word(static_cast<uint16_t>(dialog.controls.size()));
    w->Word(static_cast<uint16_t>(dialog.x));
    w->Word(static_cast<uint16_t>(dialog.y));
    w->Word(static_cast<uint16_t>(dialog.cx));
    w->Word(static_cast<uint16_t>(dialog.cy));
    w->OptionalId(dialog.menu);
    w->OptionalId(dialog.windowClass);
    w->String(dialog.caption);
    if (dialog.font) {
        w->Word(dialog.font->points);
        w->Word(dialog.font->weight);
        w->Byte(dialog.font->italic);
        w->Byte(dialog.font->charset);
        w->String(dialog.font->face);
    }
}

// One item of the template; each starts on a four-byte boundary.
void WriteControl(const DialogControl& c, ByteWriter* w)
{
    w->AlignDword();
    w->Dword(c.helpId);
    w->Dword(c.exStyle);
    w->Dword(c.style);
    w->Word(static_cast<uint16_t>(c.x));
    w->Word(static_cast<uint16_t>(c.y));
    w->Word(static_cast<uint16_t>(c.cx));
    w->Word(static_cast<uint16_t>(c.cy));
    w->Dword(c.id);
    w->Id(c.className);
    if (c.hasTextString)
        w->String(c.textString);
    else
        w->Id(c.text);
    w->Word(0);  // no creation data
}

void WriteMenuItems(const std::vector<MenuItem>& items, ByteWriter* w)
{
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        uint16_t flags = item.flags;
        if (i + 1 == items.size())
            flags |= MF_END;
        w->Word(flags);
        if (item.flags & MF_POPUP) {
            w->String(item.text);
            WriteMenuItems(item.items, w);
        } else {
            w->Word(item.id);
            w->String(item.text);
        }
    }
}

const std::u16string* FindString(const StringBlock& strings, uint16_t id)
{
    const std::u16string* text = nullptr;
    for (const auto& [stringId, stringText] : strings)
        if (stringId == id)
            text = &stringText;
    return text;
}

}  // namespace

std::vector<uint8_t> WriteDialog(const DialogTemplate& dialog)
{
    ByteWriter w;
    WriteDialogHeader(dialog, &w);
    for (const DialogControl& control : dialog.controls)
        WriteControl(control, &w);
    return w.Take();
}

std::vector<uint8_t> WriteMenu(const std::vector<MenuItem>& items)
{
    ByteWriter w;
    w.Word(0);  // version
    w.Word(0);  // no further header
    WriteMenuItems(items, &w);
    return w.Take();
}

std::vector<uint8_t> WriteStringBlock(uint16_t block, const StringBlock& strings)
{
    ByteWriter w;
    for (uint16_t slot = 0; slot < kStringsPerBlock; ++slot) {
        uint16_t id = static_cast<uint16_t>((block - 1) * kStringsPerBlock + slot);
        const std::u16string* text = FindString(strings, id);
        w.Word(text != nullptr ? static_cast<uint16_t>(text->size()) : 0);
        if (text != nullptr)
            for (char16_t c : *text)
                w.Word(static_cast<uint16_t>(c));
    }
    return w.Take();
}

std::vector<uint8_t> WriteRawData(const std::vector<RawDataItem>& items)
{
    ByteWriter out;
    for (const RawDataItem& item : items) {
        switch (item.kind) {
        case RawDataItem::Word: out.Word(static_cast<uint16_t>(item.value)); break;
        case RawDataItem::Dword: out.Dword(item.value); break;
        case RawDataItem::Bytes:
            for (char c : item.bytes)
                out.Byte(static_cast<uint8_t>(c));
            break;
        }
    }
    return out.Take();
}

bool SplitIconFile(const std::vector<uint8_t>& file, uint16_t firstId, IconResources* out,
                   std::string* problem)
{
    if (file.size() < kIconHeaderSize || ReadLe16(file, 0) != 0 ||
        ReadLe16(file, 2) != kIconResourceType) {
        *problem = "is not an icon file";
        return false;
    }
    uint16_t count = ReadLe16(file, 4);
    if (count == 0 || file.size() < kIconHeaderSize + kIconFileEntrySize * count) {
        *problem = "is not an icon file";
        return false;
    }
    ByteWriter group;
    group.Word(0);
    group.Word(kIconResourceType);
    group.Word(count);
    out->images.clear();
    for (uint16_t i = 0; i < count; ++i) {
        size_t entry = kIconHeaderSize + kIconFileEntrySize * i;
        uint32_t size = ReadLe32(file, entry + 8);
        uint32_t offset = ReadLe32(file, entry + 12);
        if (static_cast<uint64_t>(offset) + size > file.size()) {
            *problem = "is truncated";
            return false;
        }
        out->images.emplace_back(file.begin() + offset, file.begin() + offset + size);
        for (size_t k = 0; k < kIconEntryCommonSize; ++k)
            group.Byte(file[entry + k]);
        group.Word(static_cast<uint16_t>(firstId + i));
    }
    out->group = group.Take();
    return true;
}

bool BitmapFromFile(const std::vector<uint8_t>& file, std::vector<uint8_t>* out,
                    std::string* problem)
{
    if (file.size() < kBitmapFileHeaderSize + kBitmapInfoHeaderSize || file[0] != 'B' ||
        file[1] != 'M') {
        *problem = "is not a bitmap file";
        return false;
    }
    out->assign(file.begin() + kBitmapFileHeaderSize, file.end());
    return true;
}

}  // namespace rc::detail
