// The path dialog of the combo box tests, from either source a program's dialog can come
// from: an in-memory template built here, or the resource script compiled into the test
// (resources/PathDialog.rc). Both describe the same controls.
#pragma once

#include "TemplateBuilder.h"
#include "resources/PathDialogIds.h"

#include <windows.h>

enum class PathDialogSource { InMemoryTemplate, ResourceScript };

inline const char* PathDialogSourceName(PathDialogSource source)
{
    return source == PathDialogSource::InMemoryTemplate ? "InMemoryTemplate" : "ResourceScript";
}

// pathType: CBS_DROPDOWN, or CBS_SIMPLE (the script's COMBOBOX default, no style given).
inline HWND CreatePathDialog(PathDialogSource source, DLGPROC proc, DWORD pathType = CBS_DROPDOWN)
{
    if (source == PathDialogSource::ResourceScript)
        return CreateDialogParamA(
            nullptr,
            MAKEINTRESOURCE(pathType == CBS_SIMPLE ? IDD_SIMPLEPATHDIALOG : IDD_PATHDIALOG),
            nullptr, proc, 0);
    DWORD pathStyle = pathType == CBS_SIMPLE
                          ? CBS_SIMPLE | WS_TABSTOP
                          : CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
    short row = pathType == CBS_SIMPLE ? 95 : 49;  // below the box and its list
    TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_ACCEPTFILES, 0, 0,
                      313, 122, "Mount");
    t.Control(0x85, "", IDC_PATH, pathStyle, 21, 30, 210, pathType == CBS_SIMPLE ? 60 : 150)
        .Control(0x81, "", IDC_NAME, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 21, row, 120, 14)
        .Control(0x85, "", IDC_DRIVE, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 150, row, 29, 100)
        .Control(0x80, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 182, 101, 50, 14)
        .Control(0x80, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 241, 101, 50, 14);
    return CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, proc, 0);
}

// The screen point in an edit control just before character index of its text (its
// text starts one pixel in, unscrolled).
inline POINT PointBeforeCharacter(HWND edit, int index)
{
    char text[256] = {};
    GetWindowTextA(edit, text, sizeof text);
    HDC dc = GetDC(edit);
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(edit, WM_GETFONT, 0, 0));
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, index, &extent);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    RECT client;
    GetClientRect(edit, &client);
    POINT point{1 + extent.cx, client.bottom / 2};
    ClientToScreen(edit, &point);
    return point;
}

// The screen point on a drop-down box's button, at its right end.
inline POINT DropButtonPoint(HWND combo)
{
    RECT r;
    GetWindowRect(combo, &r);
    return POINT{r.right - 5, (r.top + r.bottom) / 2};
}
