// Builds DLGTEMPLATEEX dialog templates in memory for the dialog tests, in the layout the
// resource compiler writes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class TemplateBuilder {
public:
    TemplateBuilder(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                    const char* title, const char* face = "Tahoma", WORD points = 8)
    {
        Word(1);
        Word(0xFFFF);
        Dword(0);
        Dword(exStyle);
        Dword(style | DS_SETFONT);
        countAt_ = bytes_.size();
        Word(0);
        Word((WORD)x);
        Word((WORD)y);
        Word((WORD)cx);
        Word((WORD)cy);
        Word(0);  // no menu
        Word(0);  // dialog class
        String(title);
        Word(points);
        Word(FW_NORMAL);
        bytes_.push_back(0);
        bytes_.push_back(DEFAULT_CHARSET);
        String(face);
    }

    // classOrdinal: 0x80 button, 0x81 edit, 0x82 static.
    TemplateBuilder& Control(WORD classOrdinal, const char* text, DWORD id, DWORD style, short x,
                             short y, short cx, short cy, DWORD exStyle = 0)
    {
        while (bytes_.size() % 4 != 0)
            bytes_.push_back(0);
        Dword(0);
        Dword(exStyle);
        Dword(style | WS_CHILD | WS_VISIBLE);
        Word((WORD)x);
        Word((WORD)y);
        Word((WORD)cx);
        Word((WORD)cy);
        Dword(id);
        Word(0xFFFF);
        Word(classOrdinal);
        String(text);
        Word(0);
        WORD count;
        memcpy(&count, &bytes_[countAt_], 2);
        ++count;
        memcpy(&bytes_[countAt_], &count, 2);
        return *this;
    }

    const DLGTEMPLATE* Get()
    {
        // Keep the template DWORD-aligned in memory.
        aligned_.assign((bytes_.size() + 3) / 4, 0);
        memcpy(aligned_.data(), bytes_.data(), bytes_.size());
        return reinterpret_cast<const DLGTEMPLATE*>(aligned_.data());
    }

private:
    void Word(WORD w)
    {
        bytes_.push_back((uint8_t)(w & 0xFF));
        bytes_.push_back((uint8_t)(w >> 8));
    }
    void Dword(DWORD d)
    {
        Word((WORD)(d & 0xFFFF));
        Word((WORD)(d >> 16));
    }
    // UTF-8 to UTF-16 (BMP only, enough for the test texts).
    void String(const char* text)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        while (*p != 0) {
            unsigned code;
            if (*p < 0x80) {
                code = *p++;
            } else if ((*p & 0xE0) == 0xC0) {
                code = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
                p += 2;
            } else {
                code = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
                p += 3;
            }
            Word((WORD)code);
        }
        Word(0);
    }
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> aligned_;
    size_t countAt_ = 0;
};
