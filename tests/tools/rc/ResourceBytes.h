// Test helpers for resource bytes: a builder of expected little-endian layouts, a reader of
// extended dialog templates, and icon files made in memory.
#pragma once

#include "tools/rc/Resource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rc_testing {

// Expected bytes, built field by field.
class Bytes {
public:
    Bytes& B(uint8_t b)
    {
        v.push_back(b);
        return *this;
    }
    Bytes& W(uint16_t w) { return B(static_cast<uint8_t>(w)).B(static_cast<uint8_t>(w >> 8)); }
    Bytes& D(uint32_t d) { return W(static_cast<uint16_t>(d)).W(static_cast<uint16_t>(d >> 16)); }
    Bytes& Str(const std::u16string& s)
    {
        for (char16_t c : s)
            W(c);
        return W(0);
    }
    Bytes& Pad(size_t count)
    {
        v.insert(v.end(), count, 0);
        return *this;
    }
    std::vector<uint8_t> v;
};

// A name or ordinal field of a dialog template, read back.
struct NameField {
    bool isOrdinal = false;
    uint16_t ordinal = 0;
    std::u16string name;
};

struct DialogItem {
    uint32_t helpId, exStyle, style;
    int16_t x, y, cx, cy;
    uint32_t id;
    NameField windowClass;
    NameField text;
};

struct Dialog {
    uint32_t helpId, exStyle, style;
    int16_t x, y, cx, cy;
    NameField menu, windowClass;
    std::u16string caption;
    uint16_t points = 0, weight = 0;
    uint8_t italic = 0, charset = 0;
    std::u16string face;
    std::vector<DialogItem> items;
};

// Reads an extended dialog template; the font is there when the style has DS_SETFONT.
Dialog ReadDialog(const std::vector<uint8_t>& bytes);

// An icon file with the given images, each 16*(n+1) pixels square in the directory.
std::vector<uint8_t> IconFile(const std::vector<std::vector<uint8_t>>& images);

// The resource of that type and name; fails the test when there is none.
const rc::CompiledResource* FindResource(const std::vector<rc::CompiledResource>& resources,
                                         uint16_t type, const rc::ResourceId& name);

}  // namespace rc_testing
