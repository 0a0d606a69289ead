// The binary writer: lays out dialogs (the extended dialog template), menus (the menu
// template), string table blocks, raw data blocks and the resources made from icon and
// bitmap files, in
// the little-endian layouts Windows' resource calls read. The parser fills the structures
// here; nothing in this module knows the script's syntax.
#pragma once

#include "tools/rc/Resource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rc::detail {

struct DialogControl {
    uint32_t helpId = 0;
    uint32_t exStyle = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;
    ResourceId className;
    bool hasTextString = false;  // the text is a string; else a resource (an icon's name)
    std::u16string textString;
    ResourceId text;
};

struct DialogFont {
    uint16_t points = 0;
    uint16_t weight = 0;
    uint8_t italic = 0;
    uint8_t charset = 0;
    std::u16string face;
};

struct DialogTemplate {
    uint32_t helpId = 0;
    uint32_t exStyle = 0;
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::optional<ResourceId> menu;
    std::optional<ResourceId> windowClass;
    std::u16string caption;
    std::optional<DialogFont> font;  // the parser sets DS_SETFONT with it
    std::vector<DialogControl> controls;
};

struct MenuItem {
    uint16_t flags = 0;  // MF_ flags; MF_POPUP makes it a pop-up; the writer adds MF_END
    uint16_t id = 0;     // a command's identifier; a separator has 0 and no text
    std::u16string text;
    std::vector<MenuItem> items;  // a pop-up's items
};

// Identifier and text of the strings of one block (identifiers block*16-16 to block*16-1).
using StringBlock = std::vector<std::pair<uint16_t, std::u16string>>;

// One value of a raw data block (DLGINIT): a 16-bit word, a 32-bit value (a number
// written with an L suffix) or the bytes of a string, which get no terminator.
struct RawDataItem {
    enum Kind { Word, Dword, Bytes } kind = Word;
    uint32_t value = 0;
    std::string bytes;
};

// What an icon file becomes: one image resource per image, numbered from a first id, and
// the group resource that lists them.
struct IconResources {
    std::vector<std::vector<uint8_t>> images;
    std::vector<uint8_t> group;
};

std::vector<uint8_t> WriteDialog(const DialogTemplate& dialog);

// The menu template of a menu bar or pop-up menu; the last item of every level gets MF_END.
std::vector<uint8_t> WriteMenu(const std::vector<MenuItem>& items);

// Sixteen counted strings, empty where the block has no string.
std::vector<uint8_t> WriteStringBlock(uint16_t block, const StringBlock& strings);

// The items of a raw data block one after the other, little-endian and unpadded.
std::vector<uint8_t> WriteRawData(const std::vector<RawDataItem>& items);

// Splits an .ico file; false with *problem ("is not an icon file", "is truncated").
bool SplitIconFile(const std::vector<uint8_t>& file, uint16_t firstId, IconResources* out,
                   std::string* problem);

// A bitmap resource is a .bmp file without its file header; false with *problem.
bool BitmapFromFile(const std::vector<uint8_t>& file, std::vector<uint8_t>* out,
                    std::string* problem);

}  // namespace rc::detail
