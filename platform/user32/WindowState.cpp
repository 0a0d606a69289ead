// The slots of user32's own state in the window record: finding, filling and emptying
// them under the user lock.
#include "platform/user32/WindowState.h"

#include "platform/user32/Window.h"

#include <mutex>

namespace platform {
namespace {

// The slot of a window (caller holds the user lock); null when hwnd is no window.
std::unique_ptr<WindowState>* SlotOf(HWND hwnd, StateSlot slot)
{
    Window* window = LookupWindow(hwnd);
    return window != nullptr ? &window->states[static_cast<size_t>(slot)] : nullptr;
}

}  // namespace

WindowState* FindWindowState(HWND hwnd, StateSlot slot)
{
    std::lock_guard lock(UserLock());
    std::unique_ptr<WindowState>* held = SlotOf(hwnd, slot);
    return held != nullptr ? held->get() : nullptr;
}

WindowState* SetWindowState(HWND hwnd, StateSlot slot, std::unique_ptr<WindowState> state)
{
    std::unique_ptr<WindowState> previous;
    WindowState* placed = nullptr;
    {
        std::lock_guard lock(UserLock());
        std::unique_ptr<WindowState>* held = SlotOf(hwnd, slot);
        if (held == nullptr)
            return nullptr;
        previous = std::move(*held);
        *held = std::move(state);
        placed = held->get();
    }
    return placed;
}

std::unique_ptr<WindowState> TakeWindowState(HWND hwnd, StateSlot slot)
{
    std::lock_guard lock(UserLock());
    std::unique_ptr<WindowState>* held = SlotOf(hwnd, slot);
    return held != nullptr ? std::move(*held) : nullptr;
}

}  // namespace platform
