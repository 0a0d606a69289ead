// Where user32 keeps its own state of a window. The rule, for every module of user32:
// per-window state that user32 needs (a control's record, a dialog's record, a layered
// window's attributes, the menu bar's lit item and system menu) lives in the window's
// record (Window.h), in the slot of its concern, owned by the record and freed with it.
// No map keyed by the window, and no user32 pointer in the window's extra bytes: the
// cbWndExtra bytes stay the application's, and a dialog's DWLP_* slots stay where
// Windows puts them.
//
// A slot is filled once (a control at WM_NCCREATE, a dialog after its creation) and
// emptied once: by its module at WM_NCDESTROY, or else when the record goes. These calls
// take the user lock themselves and release it before returning; the state is then used
// without the lock on the window's own thread. A state's destructor frees only what the
// state owns (memory, fonts, menus) and sends no message, since it may run under the user
// lock when the record goes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

namespace platform {

// The state of one concern of one window; each module derives its own.
struct WindowState {
    virtual ~WindowState() = default;
};

enum class StateSlot : size_t {
    Control,   // the record of the window's control class (ControlKit.h)
    Dialog,    // the dialog manager's record (Dialog.h)
    Layering,  // the attributes of a layered window (LayeredWindow.cpp)
    MenuBar,   // the lit bar item and the system menu copy (MenuBar.cpp)
    Count,
};
constexpr size_t kStateSlots = static_cast<size_t>(StateSlot::Count);

// The state in a slot of hwnd, or null when the slot is empty or hwnd is no window.
WindowState* FindWindowState(HWND hwnd, StateSlot slot);
// Fills a slot; answers the state, or null (and the state freed) when hwnd is no window.
// A state the slot held before is freed after the lock is released.
WindowState* SetWindowState(HWND hwnd, StateSlot slot, std::unique_ptr<WindowState> state);
// Empties a slot and hands its state to the caller (null when there was none).
std::unique_ptr<WindowState> TakeWindowState(HWND hwnd, StateSlot slot);

// The state of a slot as the module's own type, or null when it holds another type.
template <typename T> T* WindowStateAs(HWND hwnd, StateSlot slot)
{
    return dynamic_cast<T*>(FindWindowState(hwnd, slot));
}

}  // namespace platform
