// The control kit: what every standard control does the same way. A control's record is
// attached at WM_NCCREATE, found again through the window's control slot (WindowState.h)
// and freed at WM_NCDESTROY; WM_PAINT and WM_PRINTCLIENT paint through one path with the
// control's font selected; notifications reach the parent as WM_COMMAND, or as WM_NOTIFY
// with an NMHDR for controls that report that way; fonts are measured in one place.
// BUTTON, STATIC, EDIT, LISTBOX and COMBOBOX (with its list) are built on it.
#pragma once

#include "platform/user32/WindowState.h"

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

// The part of a control's record that the kit handles: the WM_SETFONT font.
struct ControlState : WindowState {
    HFONT font = nullptr;  // null: the control draws with the default GUI font
};

// Gives hwnd a new record of the control's type (at WM_NCCREATE); null when hwnd is no
// window.
template <typename T, typename... Args> T* AttachState(HWND hwnd, Args&&... args)
{
    static_assert(std::is_base_of_v<WindowState, T>, "a control's record is a WindowState");
    return static_cast<T*>(
        SetWindowState(hwnd, StateSlot::Control, std::make_unique<T>(std::forward<Args>(args)...)));
}

// The control's record, or null before WM_NCCREATE, after WM_NCDESTROY, or when the
// window's record is of another type (a window of another class).
template <typename T> T* StateOf(HWND hwnd)
{
    return WindowStateAs<T>(hwnd, StateSlot::Control);
}

// Frees the control's record (at WM_NCDESTROY); StateOf answers null from then on.
void FreeState(HWND hwnd);

// The font a control draws with: the one WM_SETFONT gave it, else the default GUI font.
HFONT FontOrDefault(HFONT font);
inline HFONT ControlFont(const ControlState* state)
{
    return FontOrDefault(state->font);
}
// WM_SETFONT: keeps the font and redraws when lParam asks for it.
LRESULT SetControlFont(HWND hwnd, ControlState* state, WPARAM wParam, LPARAM lParam);
// WM_GETFONT: the font WM_SETFONT gave, or null.
inline LRESULT GetControlFont(const ControlState* state)
{
    return reinterpret_cast<LRESULT>(state->font);
}

// Font measurement on a memory device context.
TEXTMETRICA FontMetrics(HFONT font);
SIZE TextExtent(HFONT font, const std::string& text);
// The average width of the alphabet's characters and the text height: the base units a
// dialog lays out with.
SIZE AverageCharSize(HFONT font);

// WM_PAINT and WM_PRINTCLIENT. WM_PRINTCLIENT paints into the device context in wParam
// (nothing without one); WM_PAINT paints into wParam's device context when it carries
// one, else between BeginPaint and EndPaint. The font is selected around the painting.
template <typename PaintFunction>
LRESULT PaintControl(HWND hwnd, UINT msg, WPARAM wParam, HFONT font, PaintFunction paint)
{
    auto paintWithFont = [&](HDC hdc) {
        HGDIOBJ old = SelectObject(hdc, font);
        paint(hdc);
        SelectObject(hdc, old);
    };
    if (wParam != 0) {
        paintWithFont(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    if (msg == WM_PRINTCLIENT)
        return 0;
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    paintWithFont(hdc);
    EndPaint(hwnd, &ps);
    return 0;
}

// Invalidates the whole control, to be erased and painted again.
void Redraw(HWND hwnd);
// The window's text.
std::string WindowText(HWND hwnd);
// The brush the parent chooses for a control with a WM_CTLCOLOR* message, or null when
// the control has no parent or the parent chooses none.
HBRUSH ParentBrush(HWND control, UINT colorMessage, HDC hdc);
// The same asked of a given window on behalf of a control (a combo box's parent colours
// its list).
HBRUSH BrushFrom(HWND parent, UINT colorMessage, HDC hdc, HWND control);
// WM_DRAWITEM to the parent of an owner-drawn control, for the whole control.
void DrawByParent(HWND control, UINT controlType, UINT itemState, HDC hdc, const RECT& area);

// WM_COMMAND to the parent: MAKEWPARAM(identifier, code) and the control's handle.
void NotifyCommand(HWND control, WORD code);
// WM_NOTIFY to the parent with a plain header; answers the parent's result (0 without
// a parent).
LRESULT NotifyParent(HWND control, UINT code);
// The same with a notification structure that begins with an NMHDR: the kit fills the
// header, the caller the rest.
LRESULT NotifyParent(HWND control, UINT code, NMHDR* header);

}  // namespace platform
