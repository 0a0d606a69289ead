// Writes an extended dialog template (DLGTEMPLATEEX with its DLGITEMTEMPLATEEX items) in
// memory, the form the resource compiler writes, for the dialogs comdlg32 builds in code.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class TemplateWriter {
public:
    // The dialog: DS_SETFONT is added, and the font given with it.
    TemplateWriter(DWORD style, DWORD exStyle, short cx, short cy, const std::string& title,
                   const char* face, WORD points);

    // One control of a system class: 0x0080 button, 0x0081 edit, 0x0082 static,
    // 0x0083 list box, 0x0085 combo box. WS_CHILD and WS_VISIBLE are added.
    void Control(WORD classOrdinal, const std::string& text, WORD id, DWORD style, short x, short y,
                 short cx, short cy, DWORD exStyle = 0);

    // The template, DWORD-aligned, valid until the writer changes or goes.
    const DLGTEMPLATE* Get();

private:
    void Word(WORD value);
    void Dword(DWORD value);
    void String(const std::string& utf8);
    void Align();

    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> aligned_;
    size_t countAt_ = 0;
};

}  // namespace platform
