// The extended dialog template's fields in order, little-endian, texts in UTF-16.
#include "platform/comdlg32/TemplateWriter.h"

#include <cstring>

namespace platform {

TemplateWriter::TemplateWriter(DWORD style, DWORD exStyle, short cx, short cy,
                               const std::string& title, const char* face, WORD points)
{
    Word(1);       // version
    Word(0xFFFF);  // the extended template's signature
    Dword(0);      // help identifier
    Dword(exStyle);
    Dword(style | DS_SETFONT);
    countAt_ = bytes_.size();
    Word(0);  // items, counted as they are added
    Word(0);  // x and y: the dialog is centred
    Word(0);
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(0);  // no menu
    Word(0);  // the dialog class
    String(title);
    Word(points);
    Word(FW_NORMAL);
    bytes_.push_back(0);  // not italic
    bytes_.push_back(DEFAULT_CHARSET);
    String(face);
}

void TemplateWriter::Control(WORD classOrdinal, const std::string& text, WORD id, DWORD style,
                             short x, short y, short cx, short cy, DWORD exStyle)
{
    Align();
    Dword(0);  // help identifier
    Dword(exStyle);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Dword(id);
    Word(0xFFFF);
    Word(classOrdinal);
    String(text);
    Word(0);  // no creation data
    WORD count;
    memcpy(&count, &bytes_[countAt_], sizeof count);
    ++count;
    memcpy(&bytes_[countAt_], &count, sizeof count);
}

const DLGTEMPLATE* TemplateWriter::Get()
{
    aligned_.assign((bytes_.size() + 3) / 4, 0);
    memcpy(aligned_.data(), bytes_.data(), bytes_.size());
    return reinterpret_cast<const DLGTEMPLATE*>(aligned_.data());
}

void TemplateWriter::Word(WORD value)
{
    bytes_.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
}

void TemplateWriter::Dword(DWORD value)
{
    Word(static_cast<WORD>(value & 0xFFFF));
    Word(static_cast<WORD>(value >> 16));
}

void TemplateWriter::String(const std::string& utf8)
{
    int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), nullptr, 0);
    std::vector<WCHAR> wide(static_cast<size_t>(length > 0 ? length : 0));
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), wide.data(),
                            length);
    for (WCHAR c : wide)
        Word(static_cast<WORD>(c));
    Word(0);
}

void TemplateWriter::Align()
{
    while (bytes_.size() % 4 != 0)
        bytes_.push_back(0);
}

}  // namespace platform
