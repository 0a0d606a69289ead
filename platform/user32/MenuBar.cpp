// Menu bars and the system menu: layout in the non-client area below the caption, drawing,
// GetMenu/SetMenu/DrawMenuBar/GetSystemMenu, and starting the menu loop from them.
#include "platform/user32/MenuBar.h"

#include "platform/user32/MenuTracking.h"
#include "platform/user32/NonClient.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// The window's menu bar slot: its lit bar item and its copy of the system menu.
struct MenuBarState : WindowState {
    ~MenuBarState() override
    {
        if (systemMenu != nullptr)
            DestroyMenu(systemMenu);
    }
    int hot = -1;
    HMENU systemMenu = nullptr;
};

MenuBarState* MenuBarStateOf(HWND hwnd)
{
    return WindowStateAs<MenuBarState>(hwnd, StateSlot::MenuBar);
}

// The window's menu bar state, made on first use; null when hwnd is no window.
MenuBarState* EnsureMenuBarState(HWND hwnd)
{
    std::lock_guard lock(UserLock());
    if (MenuBarState* state = MenuBarStateOf(hwnd))
        return state;
    return static_cast<MenuBarState*>(
        SetWindowState(hwnd, StateSlot::MenuBar, std::make_unique<MenuBarState>()));
}

HFONT BarFont()
{
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

MenuObject* BarOf(HWND hwnd)
{
    HMENU menu = GetMenu(hwnd);
    return menu != nullptr ? LookupMenu(menu) : nullptr;
}

// Item rectangles in window coordinates.
std::vector<RECT> ItemRects(HWND hwnd)
{
    std::vector<RECT> rects;
    MenuObject* bar = BarOf(hwnd);
    RECT area = MenuBarRect(hwnd);
    if (bar == nullptr || IsRectEmpty(&area))
        return rects;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, BarFont());
    int x = area.left;
    for (const MenuItem& item : bar->items) {
        RECT text{0, 0, 0, 0};
        DrawTextA(dc, item.text.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
        int width = text.right - text.left + 16;
        rects.push_back(RECT{x, area.top, x + width, area.bottom});
        x += width;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return rects;
}

int HotOf(HWND hwnd)
{
    std::lock_guard lock(UserLock());
    MenuBarState* state = MenuBarStateOf(hwnd);
    return state != nullptr ? state->hot : -1;
}

void RedrawBar(HWND hwnd)
{
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
}

HMENU MakeSystemMenu()
{
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenuA(menu, MF_STRING, SC_MOVE, "&Move");
    AppendMenuA(menu, MF_STRING, SC_SIZE, "&Size");
    AppendMenuA(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenuA(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    SetMenuDefaultItem(menu, SC_CLOSE, FALSE);
    return menu;
}

// The system menu's items follow the window's state each time it opens.
void UpdateSystemMenu(HWND hwnd, HMENU menu)
{
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    bool iconic = style & WS_MINIMIZE, zoomed = style & WS_MAXIMIZE;
    auto set = [&](UINT command, bool enabled) {
        EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    };
    set(SC_RESTORE, iconic || zoomed);
    set(SC_MOVE, !zoomed);
    set(SC_SIZE, !iconic && !zoomed && (style & WS_THICKFRAME));
    set(SC_MINIMIZE, !iconic && (style & WS_MINIMIZEBOX));
    set(SC_MAXIMIZE, !zoomed && (style & WS_MAXIMIZEBOX));
}

void RunSystemMenu(HWND hwnd, POINT at, bool fromKeyboard)
{
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    MenuObject* object = LookupMenu(menu);
    if (object == nullptr)
        return;
    UpdateSystemMenu(hwnd, menu);
    MenuLoopStart start;
    start.owner = hwnd;
    start.popup = object;
    start.at = at;
    start.system = true;
    start.selectFirst = fromKeyboard;
    UINT chosen = RunMenuLoop(start);
    if (chosen != 0 && IsWindow(hwnd))
        PostMessageA(hwnd, WM_SYSCOMMAND, chosen, 0);
}

void RunBar(HWND hwnd, int index, bool fromKeyboard)
{
    MenuObject* bar = BarOf(hwnd);
    if (bar == nullptr || index < 0 || index >= static_cast<int>(bar->items.size()))
        return;
    MenuLoopStart start;
    start.owner = hwnd;
    start.bar = bar;
    start.barIndex = index;
    start.popup = bar->items[index].popup.get();
    RECT r = MenuBarItemRect(hwnd, index);
    start.at = POINT{r.left, r.bottom};
    start.selectFirst = fromKeyboard;
    if (start.popup == nullptr) {
        // A bar item without a pop-up is a command of its own.
        if (bar->items[index].IsEnabled())
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(bar->items[index].id, 0), 0);
        return;
    }
    UINT chosen = RunMenuLoop(start);
    if (chosen != 0 && IsWindow(hwnd))
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

}  // namespace

int MenuBarHeight(const Window* window)
{
    if (window == nullptr || (window->style & WS_CHILD) || window->id == 0)
        return 0;
    return LookupMenu(reinterpret_cast<HMENU>(window->id)) != nullptr ? GetSystemMetrics(SM_CYMENU)
                                                                      : 0;
}

RECT MenuBarRect(HWND hwnd)
{
    std::lock_guard lock(UserLock());
    Window* w = LookupWindow(hwnd);
    int height = MenuBarHeight(w);
    if (height == 0)
        return RECT{0, 0, 0, 0};
    RECT client = w->client;
    return RECT{client.left, client.top - height, client.right, client.top};
}

RECT MenuBarItemRect(HWND hwnd, int index)
{
    std::vector<RECT> rects = ItemRects(hwnd);
    if (index < 0 || index >= static_cast<int>(rects.size()))
        return RECT{0, 0, 0, 0};
    RECT window;
    GetWindowRect(hwnd, &window);
    RECT r = rects[index];
    OffsetRect(&r, window.left, window.top);
    return r;
}

int MenuBarItemAt(HWND hwnd, POINT screen)
{
    RECT window;
    GetWindowRect(hwnd, &window);
    POINT p{screen.x - window.left, screen.y - window.top};
    std::vector<RECT> rects = ItemRects(hwnd);
    for (size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], p))
            return static_cast<int>(i);
    return -1;
}

void SetMenuBarHot(HWND hwnd, int index)
{
    {
        std::lock_guard lock(UserLock());
        if (MenuBarState* state = index >= 0 ? EnsureMenuBarState(hwnd) : MenuBarStateOf(hwnd))
            state->hot = std::max(index, -1);
    }
    RedrawBar(hwnd);
}

void PaintMenuBar(HWND hwnd, HDC hdc)
{
    RECT area = MenuBarRect(hwnd);
    MenuObject* bar = BarOf(hwnd);
    if (bar == nullptr || IsRectEmpty(&area))
        return;
    FillRect(hdc, &area, GetSysColorBrush(COLOR_MENU));
    std::vector<RECT> rects = ItemRects(hwnd);
    int hot = HotOf(hwnd);
    HGDIOBJ old = SelectObject(hdc, BarFont());
    SetBkMode(hdc, TRANSPARENT);
    for (size_t i = 0; i < rects.size() && i < bar->items.size(); ++i) {
        const MenuItem& item = bar->items[i];
        RECT r = rects[i];
        bool lit = static_cast<int>(i) == hot;
        if (lit)
            FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(!item.IsEnabled() ? COLOR_GRAYTEXT
                                      : lit             ? COLOR_HIGHLIGHTTEXT
                                                        : COLOR_MENUTEXT));
        DrawTextA(hdc, item.text.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    SelectObject(hdc, old);
}

void MenuBarClick(HWND hwnd, WPARAM hit, POINT screen)
{
    if (InMenuLoop())
        return;
    if (hit == HTSYSMENU) {
        RECT window;
        GetWindowRect(hwnd, &window);
        RECT client;
        GetClientRect(hwnd, &client);
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        RECT bar = MenuBarRect(hwnd);
        RunSystemMenu(hwnd,
                      POINT{window.left + FrameWidth(GetWindowLongA(hwnd, GWL_STYLE), 0),
                            origin.y - (bar.bottom - bar.top)},
                      false);
        return;
    }
    RunBar(hwnd, MenuBarItemAt(hwnd, screen), false);
}

void MenuBarKey(HWND hwnd, WPARAM character)
{
    if (InMenuLoop())
        return;
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (character == ' ') {
        if (GetWindowLongA(root, GWL_STYLE) & WS_SYSMENU) {
            POINT origin{0, 0};
            ClientToScreen(root, &origin);
            RunSystemMenu(root, origin, true);
        }
        return;
    }
    MenuObject* bar = BarOf(root);
    if (bar == nullptr || bar->items.empty()) {
        if (character != 0)
            MessageBeep(0);
        return;
    }
    if (character == 0) {
        RunBar(root, 0, true);
        return;
    }
    char wanted = static_cast<char>(tolower(static_cast<int>(character)));
    for (size_t i = 0; i < bar->items.size(); ++i) {
        if (MenuMnemonic(bar->items[i].text) == wanted) {
            RunBar(root, static_cast<int>(i), true);
            return;
        }
    }
    MessageBeep(0);
}

void ForgetSystemMenu(HWND hwnd)
{
    TakeWindowState(hwnd, StateSlot::MenuBar).reset();
}

}  // namespace platform

using namespace platform;

HMENU WINAPI GetMenu(HWND hWnd)
{
    std::lock_guard lock(UserLock());
    Window* w = LookupWindow(hWnd);
    if (w == nullptr || (w->style & WS_CHILD))
        return nullptr;
    return reinterpret_cast<HMENU>(w->id);
}

BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu)
{
    if (hMenu != nullptr && LookupMenu(hMenu) == nullptr) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(UserLock());
        Window* w = CheckWindow(hWnd);
        if (w == nullptr)
            return FALSE;
        if (w->style & WS_CHILD) {
            SetLastError(ERROR_CHILD_WINDOW_MENU);
            return FALSE;
        }
        w->id = reinterpret_cast<LONG_PTR>(hMenu);
    }
    // The client area gives room to the bar, or takes it back.
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hWnd)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RedrawBar(hWnd);
    return TRUE;
}

HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert)
{
    if (!IsWindow(hWnd) || !(GetWindowLongA(hWnd, GWL_STYLE) & WS_SYSMENU))
        return nullptr;
    if (bRevert) {
        ForgetSystemMenu(hWnd);
        return nullptr;
    }
    // The menu calls take only the menu lock, which always comes after the user lock.
    std::lock_guard lock(UserLock());
    MenuBarState* state = EnsureMenuBarState(hWnd);
    if (state == nullptr)
        return nullptr;
    // A copy the program destroyed is made again.
    if (state->systemMenu == nullptr || !IsMenu(state->systemMenu))
        state->systemMenu = MakeSystemMenu();
    return state->systemMenu;
}
