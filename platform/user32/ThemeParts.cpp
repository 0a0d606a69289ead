// The themed parts: the colours of each part in each state, and their drawing with
// brushes, pens and lines only.
#include "platform/user32/ThemeParts.h"

#include <cstddef>

namespace platform {
namespace {

struct PushLook {
    COLORREF edge;
    COLORREF inner;                  // the one-pixel line inside the edge
    COLORREF upperTop, upperBottom;  // gradient of the upper half of the face
    COLORREF lowerTop, lowerBottom;  // gradient of the lower half
};

// By PartState.
const PushLook kPushLooks[] = {
    {RGB(112, 112, 112), RGB(252, 252, 252), RGB(242, 242, 242), RGB(235, 235, 235),
     RGB(221, 221, 221), RGB(207, 207, 207)},
    {RGB(60, 127, 177), RGB(250, 253, 255), RGB(234, 246, 253), RGB(217, 240, 252),
     RGB(190, 230, 253), RGB(167, 217, 245)},
    {RGB(44, 98, 139), RGB(158, 176, 186), RGB(229, 244, 252), RGB(196, 229, 246),
     RGB(152, 209, 239), RGB(104, 179, 219)},
    {RGB(173, 178, 181), RGB(252, 252, 252), RGB(244, 244, 244), RGB(244, 244, 244),
     RGB(244, 244, 244), RGB(244, 244, 244)},
    {RGB(60, 127, 177), RGB(72, 216, 251), RGB(242, 242, 242), RGB(235, 235, 235),
     RGB(221, 221, 221), RGB(207, 207, 207)},
};

struct BoxLook {
    COLORREF edge;
    COLORREF top, bottom;  // gradient of the inside
    COLORREF mark;         // the check mark, the third state's square, the radio dot
};

const BoxLook kBoxLooks[] = {
    {RGB(142, 143, 143), RGB(222, 222, 222), RGB(250, 250, 250), RGB(76, 97, 152)},
    {RGB(85, 134, 163), RGB(199, 228, 246), RGB(238, 250, 255), RGB(76, 97, 152)},
    {RGB(44, 98, 139), RGB(178, 212, 235), RGB(217, 240, 252), RGB(56, 77, 132)},
    {RGB(202, 202, 202), RGB(240, 240, 240), RGB(240, 240, 240), RGB(141, 141, 141)},
    {RGB(142, 143, 143), RGB(222, 222, 222), RGB(250, 250, 250), RGB(76, 97, 152)},
};

size_t Index(PartState state)
{
    return static_cast<size_t>(state);
}

void FillColor(HDC hdc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

BYTE Mix(BYTE from, BYTE to, int step, int steps)
{
    return static_cast<BYTE>(from + (static_cast<int>(to) - from) * step / steps);
}

void DrawCheckMark(HDC hdc, const RECT& box, COLORREF color)
{
    // A tick two pixels thick: down to the right, then up to the right.
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(hdc, pen);
    for (int thick = 0; thick < 2; ++thick) {
        MoveToEx(hdc, box.left + 3, box.top + 5 + thick, nullptr);
        LineTo(hdc, box.left + 5, box.top + 7 + thick);
        LineTo(hdc, box.left + 10, box.top + 2 + thick);
    }
    SelectObject(hdc, old);
    DeleteObject(pen);
}

void DrawEllipse(HDC hdc, const RECT& r, COLORREF edge, COLORREF fill)
{
    HPEN pen = CreatePen(PS_SOLID, 1, edge);
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    Ellipse(hdc, r.left, r.top, r.right, r.bottom);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void DrawRadio(HDC hdc, const RECT& box, const BoxLook& look, UINT check)
{
    DrawEllipse(hdc, box, look.edge, look.bottom);
    RECT inside = box;
    InflateRect(&inside, -2, -2);
    DrawEllipse(hdc, inside, look.top, look.top);
    if (check == BST_CHECKED) {
        RECT dot = box;
        InflateRect(&dot, -4, -4);
        DrawEllipse(hdc, dot, look.mark, look.mark);
    }
}

void DrawBox(HDC hdc, const RECT& box, const BoxLook& look, UINT check)
{
    HBRUSH edge = CreateSolidBrush(look.edge);
    FrameRect(hdc, &box, edge);
    DeleteObject(edge);
    RECT inside = box;
    InflateRect(&inside, -1, -1);
    FillGradient(hdc, inside, look.top, look.bottom);
    if (check == BST_CHECKED) {
        DrawCheckMark(hdc, box, look.mark);
    } else if (check == BST_INDETERMINATE) {
        RECT square = box;
        InflateRect(&square, -3, -3);
        FillColor(hdc, square, look.mark);
    }
}

}  // namespace

void FillGradient(HDC hdc, const RECT& r, COLORREF top, COLORREF bottom)
{
    int steps = r.bottom - r.top;
    for (int row = 0; row < steps; ++row) {
        COLORREF color = RGB(Mix(GetRValue(top), GetRValue(bottom), row, steps),
                             Mix(GetGValue(top), GetGValue(bottom), row, steps),
                             Mix(GetBValue(top), GetBValue(bottom), row, steps));
        FillColor(hdc, RECT{r.left, r.top + row, r.right, r.top + row + 1}, color);
    }
}

void FrameRounded(HDC hdc, const RECT& r, COLORREF edge)
{
    if (r.right - r.left < 3 || r.bottom - r.top < 3)
        return;
    FillColor(hdc, RECT{r.left + 1, r.top, r.right - 1, r.top + 1}, edge);
    FillColor(hdc, RECT{r.left + 1, r.bottom - 1, r.right - 1, r.bottom}, edge);
    FillColor(hdc, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, edge);
    FillColor(hdc, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, edge);
}

void DrawThemedPushButton(HDC hdc, const RECT& r, PartState state)
{
    const PushLook& look = kPushLooks[Index(state)];
    RECT face = r;
    InflateRect(&face, -1, -1);
    RECT upper = face;
    upper.bottom = face.top + (face.bottom - face.top) / 2;
    RECT lower = face;
    lower.top = upper.bottom;
    FillGradient(hdc, upper, look.upperTop, look.upperBottom);
    FillGradient(hdc, lower, look.lowerTop, look.lowerBottom);
    FrameRounded(hdc, face, look.inner);
    FrameRounded(hdc, r, look.edge);
}

void DrawThemedCheckBox(HDC hdc, const RECT& box, PartState state, UINT check, bool radio)
{
    const BoxLook& look = kBoxLooks[Index(state)];
    if (radio)
        DrawRadio(hdc, box, look, check);
    else
        DrawBox(hdc, box, look, check);
}

COLORREF ThemedTextColor(PartState state)
{
    return state == PartState::Disabled ? RGB(131, 131, 131) : RGB(0, 0, 0);
}

}  // namespace platform
