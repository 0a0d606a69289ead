// The menu loop and the pop-up menu windows (class "#32768"). Each open level of the menu
// is a pop-up window that never takes activation; the loop holds the mouse capture and
// reads the thread's messages itself, so mouse and keys reach the menu whichever window
// has the focus. Before each pop-up opens its owner gets WM_INITMENUPOPUP, and when no
// message waits, WM_ENTERIDLE.
#include "platform/user32/MenuTracking.h"

#include "platform/user32/MenuBar.h"
#include "platform/user32/WindowClass.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform {
namespace {

constexpr int kBorder = 3;
constexpr int kCheckArea = 18;
constexpr int kArrowArea = 16;
constexpr int kSeparatorHeight = 9;

struct Level {
    MenuObject* menu = nullptr;
    HWND window = nullptr;
    int hot = -1;
    std::vector<RECT> items;  // client coordinates
};

struct Tracker {
    MenuLoopStart start;
    std::vector<Level> levels;
    bool done = false;
    UINT chosen = 0;
    bool choseSomething = false;
};

thread_local Tracker* t_tracker = nullptr;

struct MenuFonts {
    HFONT normal;
    HFONT bold;  // the default item
};

MenuFonts MakeMenuFonts()
{
    LOGFONTA lf{};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    MenuFonts fonts{};
    fonts.normal = CreateFontIndirectA(&lf);
    lf.lfWeight = FW_BOLD;
    fonts.bold = CreateFontIndirectA(&lf);
    return fonts;
}

HFONT MenuFont(bool bold)
{
    static const MenuFonts fonts = MakeMenuFonts();  // made once, kept for the process
    return bold ? fonts.bold : fonts.normal;
}

SIZE TextSize(HDC dc, const std::string& text, bool bold)
{
    HGDIOBJ old = SelectObject(dc, MenuFont(bold));
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void SplitLabel(const std::string& text, std::string* label, std::string* accelerator)
{
    size_t tab = text.find('\t');
    *label = text.substr(0, tab);
    *accelerator = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Lays out a pop-up: one row per item; answers the window size.
SIZE LayoutPopup(Level* level)
{
    HDC dc = CreateCompatibleDC(nullptr);
    int labelWidth = 0, acceleratorWidth = 0, y = kBorder;
    std::vector<int> heights;
    for (const MenuItem& item : level->menu->items) {
        if (item.IsSeparator()) {
            heights.push_back(kSeparatorHeight);
            continue;
        }
        std::string label, accelerator;
        SplitLabel(item.text, &label, &accelerator);
        SIZE l = TextSize(dc, label, true);
        SIZE a = TextSize(dc, accelerator, true);
        labelWidth = std::max<int>(labelWidth, l.cx);
        acceleratorWidth = std::max<int>(acceleratorWidth, a.cx);
        heights.push_back(std::max<int>(l.cy + 6, 18));
    }
    DeleteDC(dc);
    int inner =
        kCheckArea + labelWidth + (acceleratorWidth > 0 ? 16 + acceleratorWidth : 0) + kArrowArea;
    level->items.clear();
    for (int height : heights) {
        level->items.push_back(RECT{kBorder, y, kBorder + inner, y + height});
        y += height;
    }
    return SIZE{inner + 2 * kBorder, y + kBorder};
}

void DrawCheck(HDC hdc, RECT r, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(hdc, pen);
    int x = r.left + 5, y = (r.top + r.bottom) / 2 - 1;
    for (int i = 0; i < 3; ++i) {
        MoveToEx(hdc, x + i, y + i, nullptr);
        LineTo(hdc, x + i, y + i + 3);
    }
    for (int i = 0; i < 4; ++i) {
        MoveToEx(hdc, x + 3 + i, y + 1 - i, nullptr);
        LineTo(hdc, x + 3 + i, y + 4 - i);
    }
    SelectObject(hdc, old);
    DeleteObject(pen);
}

void DrawSubmenuArrow(HDC hdc, RECT r, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(hdc, pen);
    int x = r.right - kArrowArea / 2 - 2, y = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        MoveToEx(hdc, x + i, y - 3 + i, nullptr);
        LineTo(hdc, x + i, y + 4 - i);
    }
    SelectObject(hdc, old);
    DeleteObject(pen);
}

void DrawItemText(HDC hdc, const MenuItem& item, RECT r, COLORREF color)
{
    std::string label, accelerator;
    SplitLabel(item.text, &label, &accelerator);
    HGDIOBJ old = SelectObject(hdc, MenuFont(item.flags & MF_DEFAULT));
    SetTextColor(hdc, color);
    RECT text{r.left + kCheckArea, r.top, r.right - kArrowArea, r.bottom};
    DrawTextA(hdc, label.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (!accelerator.empty())
        DrawTextA(hdc, accelerator.c_str(), -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    SelectObject(hdc, old);
}

void PaintPopup(HWND hwnd, HDC hdc)
{
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, GetSysColorBrush(COLOR_MENU));
    RECT edge = client;
    DrawEdge(hdc, &edge, EDGE_RAISED, BF_RECT);
    if (t_tracker == nullptr)
        return;
    const Level* level = nullptr;
    for (const Level& candidate : t_tracker->levels)
        if (candidate.window == hwnd)
            level = &candidate;
    if (level == nullptr)
        return;
    SetBkMode(hdc, TRANSPARENT);
    for (size_t i = 0; i < level->menu->items.size() && i < level->items.size(); ++i) {
        const MenuItem& item = level->menu->items[i];
        RECT r = level->items[i];
        if (item.IsSeparator()) {
            RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1,
                      (r.top + r.bottom) / 2 + 1};
            DrawEdge(hdc, &line, EDGE_ETCHED, BF_TOP);
            continue;
        }
        bool hot = static_cast<int>(i) == level->hot;
        if (hot)
            FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        COLORREF color = GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        if (!item.IsEnabled()) {
            if (!hot) {
                RECT embossed = r;
                OffsetRect(&embossed, 1, 1);
                DrawItemText(hdc, item, embossed, GetSysColor(COLOR_BTNHIGHLIGHT));
            }
            color = GetSysColor(hot ? COLOR_GRAYTEXT : COLOR_BTNSHADOW);
        }
        if (item.flags & MF_CHECKED)
            DrawCheck(hdc, r, color);
        if (item.popup != nullptr)
            DrawSubmenuArrow(hdc, r, color);
        DrawItemText(hdc, item, r, color);
    }
}

void Notify(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!(t_tracker->start.flags & TPM_NONOTIFY) && IsWindow(t_tracker->start.owner))
        SendMessageA(t_tracker->start.owner, message, wParam, lParam);
}

void Select(Level& level, int index)
{
    if (level.hot == index)
        return;
    level.hot = index;
    InvalidateRect(level.window, nullptr, TRUE);
    if (index >= 0) {
        const MenuItem& item = level.menu->items[index];
        UINT flags = (item.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | MF_HILITE |
                     (item.popup != nullptr ? MF_POPUP : 0) |
                     (t_tracker->start.system ? MF_SYSMENU : 0);
        Notify(WM_MENUSELECT, MAKEWPARAM(item.popup != nullptr ? index : item.id, flags),
               reinterpret_cast<LPARAM>(level.menu->Handle()));
    }
}

void CloseLevelsAfter(size_t keep)
{
    while (t_tracker->levels.size() > keep) {
        HWND window = t_tracker->levels.back().window;
        t_tracker->levels.pop_back();
        if (IsWindow(window))
            DestroyWindow(window);
    }
    if (!t_tracker->levels.empty() && IsWindow(t_tracker->levels.back().window))
        SetCapture(t_tracker->levels.back().window);
}

// Opens a pop-up at a screen point, after WM_INITMENUPOPUP has let the owner update it.
void OpenLevel(MenuObject* menu, POINT at, int position, UINT align, RECT exclude)
{
    Notify(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu->Handle()),
           MAKELPARAM(position, t_tracker->start.system));
    if (t_tracker->done || LookupMenu(menu->Handle()) == nullptr)
        return;
    Level level;
    level.menu = menu;
    SIZE size = LayoutPopup(&level);
    int x = at.x, y = at.y;
    if (align & TPM_CENTERALIGN)
        x -= size.cx / 2;
    else if (align & TPM_RIGHTALIGN)
        x -= size.cx;
    if (align & TPM_VCENTERALIGN)
        y -= size.cy / 2;
    else if (align & TPM_BOTTOMALIGN)
        y -= size.cy;
    int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (x + size.cx > screenWidth)
        x = exclude.left > size.cx ? exclude.left - size.cx : screenWidth - size.cx;
    if (y + size.cy > screenHeight)
        y = std::max<int>(0, screenHeight - size.cy);
    x = std::max(0, x);
    level.window =
        CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "#32768", "", WS_POPUP,
                        x, y, size.cx, size.cy, t_tracker->start.owner, nullptr, nullptr, nullptr);
    if (level.window == nullptr)
        return;
    t_tracker->levels.push_back(level);
    SetWindowPos(level.window, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetCapture(level.window);
}

int FirstSelectable(const MenuObject* menu)
{
    for (size_t i = 0; i < menu->items.size(); ++i)
        if (!menu->items[i].IsSeparator())
            return static_cast<int>(i);
    return -1;
}

// Opens the pop-up of a lit item of the given level.
void OpenSubmenu(size_t levelIndex, bool selectFirst)
{
    Level& level = t_tracker->levels[levelIndex];
    if (level.hot < 0)
        return;
    MenuItem& item = level.menu->items[level.hot];
    if (item.popup == nullptr || !item.IsEnabled())
        return;
    if (t_tracker->levels.size() > levelIndex + 1 &&
        t_tracker->levels[levelIndex + 1].menu == item.popup.get())
        return;
    CloseLevelsAfter(levelIndex + 1);
    RECT window;
    GetWindowRect(level.window, &window);
    RECT r = level.items[level.hot];
    MenuObject* popup =
        t_tracker->levels[levelIndex].menu->items[t_tracker->levels[levelIndex].hot].popup.get();
    OpenLevel(popup, POINT{window.right - kBorder, window.top + r.top - kBorder}, level.hot, 0,
              window);
    if (selectFirst && t_tracker->levels.size() > levelIndex + 1)
        Select(t_tracker->levels.back(), FirstSelectable(popup));
}

void Choose(const MenuItem& item)
{
    t_tracker->chosen = item.id;
    t_tracker->choseSomething = true;
    t_tracker->done = true;
}

// Acts on a lit item as Enter or a click does: opens its pop-up or chooses it. Grayed
// and disabled items do nothing.
void Activate(size_t levelIndex, bool fromKeyboard)
{
    Level& level = t_tracker->levels[levelIndex];
    if (level.hot < 0)
        return;
    MenuItem& item = level.menu->items[level.hot];
    if (item.IsSeparator() || !item.IsEnabled())
        return;
    if (item.popup != nullptr)
        OpenSubmenu(levelIndex, fromKeyboard);
    else
        Choose(item);
}

bool FindAt(POINT screen, size_t* levelIndex, int* item)
{
    for (size_t l = t_tracker->levels.size(); l-- > 0;) {
        Level& level = t_tracker->levels[l];
        RECT window;
        GetWindowRect(level.window, &window);
        if (!PtInRect(&window, screen))
            continue;
        *levelIndex = l;
        *item = -1;
        POINT client{screen.x - window.left, screen.y - window.top};
        for (size_t i = 0; i < level.items.size(); ++i)
            if (PtInRect(&level.items[i], client) && !level.menu->items[i].IsSeparator())
                *item = static_cast<int>(i);
        return true;
    }
    return false;
}

// Switches the pop-up of the menu bar to another bar item.
void SwitchBarItem(int index, bool selectFirst)
{
    MenuObject* bar = t_tracker->start.bar;
    if (bar == nullptr || index < 0 || index >= static_cast<int>(bar->items.size()) ||
        index == t_tracker->start.barIndex)
        return;
    CloseLevelsAfter(0);
    t_tracker->start.barIndex = index;
    SetMenuBarHot(t_tracker->start.owner, index);
    MenuItem& item = bar->items[index];
    if (item.popup == nullptr)
        return;
    RECT r = MenuBarItemRect(t_tracker->start.owner, index);
    OpenLevel(item.popup.get(), POINT{r.left, r.bottom}, index, 0, r);
    if (selectFirst && !t_tracker->levels.empty())
        Select(t_tracker->levels.back(), FirstSelectable(item.popup.get()));
}

void MouseMessage(UINT message, POINT screen)
{
    size_t levelIndex;
    int item;
    bool onMenu = FindAt(screen, &levelIndex, &item);
    if (!onMenu && t_tracker->start.bar != nullptr) {
        int barItem = MenuBarItemAt(t_tracker->start.owner, screen);
        if (barItem >= 0) {
            if (message == WM_LBUTTONDOWN && barItem == t_tracker->start.barIndex)
                t_tracker->done = true;  // a second click on the open bar item closes it
            else
                SwitchBarItem(barItem, false);
            return;
        }
    }
    bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ||
                message == WM_NCLBUTTONDOWN || message == WM_NCRBUTTONDOWN ||
                message == WM_LBUTTONDBLCLK;
    if (!onMenu) {
        if (down)
            t_tracker->done = true;  // a press outside every menu dismisses it
        return;
    }
    Level& level = t_tracker->levels[levelIndex];
    if (message == WM_MOUSEMOVE || down) {
        if (item < 0)
            return;
        Select(level, item);
        if (level.menu->items[item].popup != nullptr)
            OpenSubmenu(levelIndex, false);
        else
            CloseLevelsAfter(levelIndex + 1);
        return;
    }
    bool up = message == WM_LBUTTONUP ||
              (message == WM_RBUTTONUP && (t_tracker->start.flags & TPM_RIGHTBUTTON));
    if (up && item >= 0 && level.menu->items[item].popup == nullptr) {
        Select(level, item);
        Activate(levelIndex, false);
    }
}

void Move(Level& level, int step)
{
    int count = static_cast<int>(level.menu->items.size());
    if (count == 0)
        return;
    int at = level.hot;
    for (int n = 0; n < count; ++n) {
        at = at < 0 ? (step > 0 ? 0 : count - 1) : ((at + step) % count + count) % count;
        if (!level.menu->items[at].IsSeparator()) {
            Select(level, at);
            return;
        }
    }
}

void Mnemonic(char ch)
{
    if (t_tracker->levels.empty())
        return;
    Level& level = t_tracker->levels.back();
    char wanted = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    std::vector<int> matches;
    for (size_t i = 0; i < level.menu->items.size(); ++i)
        if (!level.menu->items[i].IsSeparator() &&
            MenuMnemonic(level.menu->items[i].text) == wanted)
            matches.push_back(static_cast<int>(i));
    if (matches.empty()) {
        MessageBeep(0);
        return;
    }
    if (matches.size() > 1) {
        auto next = std::upper_bound(matches.begin(), matches.end(), level.hot);
        Select(level, next == matches.end() ? matches.front() : *next);
        return;
    }
    Select(level, matches.front());
    Activate(t_tracker->levels.size() - 1, true);
}

// Keys while only a bar item without a pop-up is lit.
void BarKeyDown(WPARAM vk)
{
    int count = static_cast<int>(t_tracker->start.bar->items.size());
    switch (vk) {
    case VK_RIGHT: SwitchBarItem((t_tracker->start.barIndex + 1) % count, true); break;
    case VK_LEFT: SwitchBarItem((t_tracker->start.barIndex + count - 1) % count, true); break;
    case VK_RETURN: {
        const MenuItem& item = t_tracker->start.bar->items[t_tracker->start.barIndex];
        if (item.IsEnabled())
            Choose(item);
        break;
    }
    case VK_ESCAPE:
    case VK_MENU:
    case VK_F10: t_tracker->done = true; break;
    default: break;
    }
}

void KeyDown(WPARAM vk)
{
    if (t_tracker->levels.empty()) {
        if (t_tracker->start.bar != nullptr)
            BarKeyDown(vk);
        else
            t_tracker->done = true;
        return;
    }
    size_t deepest = t_tracker->levels.size() - 1;
    Level& level = t_tracker->levels[deepest];
    switch (vk) {
    case VK_UP: Move(level, -1); break;
    case VK_DOWN: Move(level, 1); break;
    case VK_RIGHT: {
        bool opens = level.hot >= 0 && level.menu->items[level.hot].popup != nullptr;
        if (opens)
            OpenSubmenu(deepest, true);
        else if (t_tracker->start.bar != nullptr)
            SwitchBarItem((t_tracker->start.barIndex + 1) %
                              static_cast<int>(t_tracker->start.bar->items.size()),
                          true);
        break;
    }
    case VK_LEFT:
        if (deepest > 0) {
            CloseLevelsAfter(deepest);
        } else if (t_tracker->start.bar != nullptr) {
            int count = static_cast<int>(t_tracker->start.bar->items.size());
            SwitchBarItem((t_tracker->start.barIndex + count - 1) % count, true);
        }
        break;
    case VK_RETURN: Activate(deepest, true); break;
    case VK_ESCAPE:
        if (deepest > 0)
            CloseLevelsAfter(deepest);
        else
            t_tracker->done = true;
        break;
    case VK_MENU:
    case VK_F10: t_tracker->done = true; break;
    default: break;
    }
}

// One message of the loop: input goes to the menu, everything else is dispatched.
void Process(MSG& msg)
{
    if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
        (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCRBUTTONUP)) {
        if (msg.message != WM_MOUSEWHEEL)
            MouseMessage(msg.message, msg.pt);
        return;
    }
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        TranslateMessage(&msg);
        KeyDown(msg.wParam);
        return;
    case WM_CHAR:
    case WM_SYSCHAR:
        if (msg.wParam > ' ')
            Mnemonic(static_cast<char>(msg.wParam));
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP: return;
    default: DispatchMessageA(&msg); return;
    }
}

}  // namespace

bool InMenuLoop()
{
    return t_tracker != nullptr;
}

UINT RunMenuLoop(const MenuLoopStart& start)
{
    Tracker tracker;
    tracker.start = start;
    t_tracker = &tracker;
    HWND owner = start.owner;
    Notify(WM_ENTERMENULOOP, start.bar == nullptr, 0);
    Notify(WM_INITMENU,
           reinterpret_cast<WPARAM>(start.bar != nullptr ? start.bar->Handle()
                                                         : start.popup->Handle()),
           0);
    if (start.bar != nullptr)
        SetMenuBarHot(owner, start.barIndex);
    if (start.popup != nullptr && !tracker.done) {
        RECT exclude{start.at.x, start.at.y, start.at.x, start.at.y};
        if (start.bar != nullptr)
            exclude = MenuBarItemRect(owner, start.barIndex);
        OpenLevel(start.popup, start.at, start.bar != nullptr ? start.barIndex : 0, start.flags,
                  exclude);
        if (start.selectFirst && !tracker.levels.empty())
            Select(tracker.levels.back(), FirstSelectable(start.popup));
    }
    bool quit = false;
    int quitCode = 0;
    while (!tracker.done && (!tracker.levels.empty() || start.bar != nullptr) && IsWindow(owner)) {
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            HWND top = tracker.levels.empty() ? nullptr : tracker.levels.back().window;
            if (!(start.flags & TPM_NONOTIFY))
                SendMessageA(owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(top));
            if (tracker.done || !IsWindow(owner))
                break;
        }
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        Process(msg);
        if (!tracker.levels.empty() && GetCapture() != tracker.levels.back().window &&
            !tracker.done)
            break;  // something else took the mouse: the menu goes away
    }
    CloseLevelsAfter(0);
    if (GetCapture() != nullptr && start.bar == nullptr)
        ReleaseCapture();
    if (start.bar != nullptr)
        SetMenuBarHot(owner, -1);
    if (IsWindow(owner)) {
        Notify(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        Notify(WM_EXITMENULOOP, start.bar == nullptr, 0);
    }
    t_tracker = nullptr;
    if (quit)
        PostQuitMessage(quitCode);
    return tracker.choseSomething ? tracker.chosen : 0;
}

}  // namespace platform

using namespace platform;

LRESULT CALLBACK PopupMenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = wParam != 0 ? reinterpret_cast<HDC>(wParam) : BeginPaint(hwnd, &ps);
        PaintPopup(hwnd, hdc);
        if (wParam == 0)
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: PaintPopup(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS)
{
    MenuObject* menu = LookupMenu(hMenu);
    if (menu == nullptr) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (InMenuLoop()) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    MenuLoopStart start;
    start.owner = hwnd;
    start.popup = menu;
    start.at = POINT{x, y};
    start.flags = uFlags;
    UINT chosen = RunMenuLoop(start);
    if (uFlags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen != 0 && IsWindow(hwnd))
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return chosen != 0;
}

BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*)
{
    return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

BOOL WINAPI EndMenu(void)
{
    if (t_tracker != nullptr)
        t_tracker->done = true;
    return TRUE;
}

BOOL WINAPI GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem)
{
    if (lprcItem == nullptr)
        return FALSE;
    MenuObject* menu = LookupMenu(hMenu);
    if (menu == nullptr)
        return FALSE;
    if (t_tracker != nullptr) {
        for (Level& level : t_tracker->levels) {
            if (level.menu != menu || uItem >= level.items.size())
                continue;
            RECT window;
            GetWindowRect(level.window, &window);
            *lprcItem = level.items[uItem];
            OffsetRect(lprcItem, window.left, window.top);
            return TRUE;
        }
    }
    if (hWnd != nullptr && GetMenu(hWnd) == hMenu && uItem < menu->items.size()) {
        *lprcItem = MenuBarItemRect(hWnd, static_cast<int>(uItem));
        return TRUE;
    }
    return FALSE;
}
