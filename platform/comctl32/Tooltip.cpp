// The tooltips_class32 class: tools (whole windows with TTF_IDISHWND, or rectangles of a
// window), the mouse messages relayed to the tooltip (TTM_RELAYEVENT, or taken from the
// tool's window itself with TTF_SUBCLASS; a disabled control's moves reach its parent and
// still find its tool), and the tip: a top-level pop-up in the info
// colours that appears at the pointer once it has rested on a tool for the initial delay
// (the reshow delay when it comes from another tool's tip), and goes after the auto-pop
// delay, on a click, or when the pointer leaves the tool (a timer watches for the pointer
// leaving every window of the program). The delays are 16-bit quantities; with a maximum
// width the text wraps between words (and between CJK characters), otherwise it is one
// line. Notifications (TTN_GETDISPINFO, TTN_SHOW, TTN_POP) go to the tool's window.
#include "platform/comctl32/TooltipAndProgress.h"

#include <commctrl.h>

#include "platform/user32/ControlKit.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace platform {
namespace {

enum : UINT_PTR { kShowTimer = 1, kPopTimer = 2, kLeaveTimer = 3 };
constexpr UINT kLeaveCheckMs = 50;  // how often the pointer is looked for while a tip is due
constexpr int kBelowPointer = 20;   // the tip's top below the pointer: under the arrow
constexpr int kPaddingX = 4;        // between the border and the text
constexpr int kPaddingY = 2;
constexpr size_t kTextBuffer = 80;  // what callers' text buffers hold at least
// A tool entered this soon after a tip went because the pointer left its tool shows its
// tip after the reshow delay, as if the pointer had come straight from that tip.
constexpr ULONGLONG kReshowGraceMs = 500;

struct ToolKey {
    HWND hwnd;
    UINT_PTR id;
    bool operator==(const ToolKey& other) const { return hwnd == other.hwnd && id == other.id; }
};

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;  // the window the rectangle lies in, and that gets the notifications
    UINT_PTR id = 0;      // with TTF_IDISHWND, the handle of the tool's own window
    RECT rect{};
    HINSTANCE instance = nullptr;
    std::string text;
    bool callback = false;  // the text is asked for with TTN_GETDISPINFO
    LPARAM lParam = 0;

    ToolKey Key() const { return ToolKey{hwnd, id}; }
    // The window the pointer has to be over.
    HWND Window() const { return (flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(id) : hwnd; }
};

struct TooltipState : ControlState {
    std::vector<Tool> tools;
    bool active = true;
    int initial = 0;  // delays in milliseconds
    int autopop = 0;
    int reshow = 0;
    int maxWidth = -1;  // -1: one line of any width
    COLORREF background = CLR_DEFAULT;
    COLORREF textColor = CLR_DEFAULT;
    RECT margin{};
    std::optional<ToolKey> current;  // the tool under the pointer
    bool waiting = false;            // the show timer runs
    bool showing = false;
    bool suppressed = false;  // popped by a click or by time: quiet until the pointer leaves
    int waitDelay = 0;        // the delay the show timer was started with
    ULONGLONG tipLeftAt = 0;  // when a shown tip last went because the pointer left its tool
    POINT lastPoint{};        // screen position of the last relayed move
    std::string shown;        // the text on the tip
};

TooltipState* State(HWND hwnd)
{
    return StateOf<TooltipState>(hwnd);
}

void SetDefaultDelays(TooltipState* s)
{
    int base = static_cast<int>(GetDoubleClickTime());
    s->initial = base;
    s->autopop = base * 10;
    s->reshow = base / 5;
}

Tool* FindTool(TooltipState* s, ToolKey key)
{
    for (Tool& tool : s->tools)
        if (tool.Key() == key)
            return &tool;
    return nullptr;
}

Tool* CurrentTool(TooltipState* s)
{
    return s->current ? FindTool(s, *s->current) : nullptr;
}

// ---- Texts ----

// Copies text into a caller's buffer of capacity bytes, cut on a character boundary.
void CopyOut(const std::string& text, char* buffer, size_t capacity)
{
    if (buffer == nullptr || capacity == 0)
        return;
    size_t length = std::min(text.size(), capacity - 1);
    while (length > 0 && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// A text given as a string, as a string resource (a number with an instance) or as the
// callback marker.
void TakeText(Tool* tool, HINSTANCE instance, LPSTR text)
{
    tool->callback = text == LPSTR_TEXTCALLBACKA;
    tool->text.clear();
    if (tool->callback || text == nullptr)
        return;
    if (IS_INTRESOURCE(text)) {
        char loaded[1024];
        if (LoadStringA(instance, static_cast<UINT>(reinterpret_cast<UINT_PTR>(text)), loaded,
                        sizeof loaded) > 0)
            tool->text = loaded;
        return;
    }
    tool->text = text;
}

LRESULT NotifyTool(HWND tip, const Tool& tool, UINT code, NMHDR* header)
{
    header->hwndFrom = tip;
    header->idFrom = tool.id;
    header->code = code;
    return SendMessageA(tool.hwnd, WM_NOTIFY, static_cast<WPARAM>(tool.id),
                        reinterpret_cast<LPARAM>(header));
}

// The tool's text, asked of its window when it is a callback.
std::string TextOf(HWND tip, Tool* tool)
{
    if (!tool->callback)
        return tool->text;
    NMTTDISPINFOA info{};
    info.uFlags = tool->flags;
    info.lParam = tool->lParam;
    NotifyTool(tip, *tool, TTN_GETDISPINFOA, &info.hdr);
    std::string text;
    if (info.lpszText == nullptr || info.lpszText == LPSTR_TEXTCALLBACKA) {
        text.assign(info.szText, strnlen(info.szText, sizeof info.szText));
    } else if (IS_INTRESOURCE(info.lpszText)) {
        char loaded[1024];
        if (LoadStringA(info.hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(info.lpszText)),
                        loaded, sizeof loaded) > 0)
            text = loaded;
    } else {
        text = info.lpszText;
    }
    if (info.uFlags & TTF_DI_SETITEM) {
        tool->text = text;
        tool->callback = false;
    }
    return text;
}

// The text as the tip shows it: without TTS_NOPREFIX it ends at its first tab and loses
// its ampersands ("&&" keeps one), so a menu item's text serves; without a maximum width
// it is one line, ending at its first line break.
std::string DisplayedText(const std::string& text, LONG style, bool oneLine)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (oneLine && (c == '\r' || c == '\n'))
            break;
        if (!(style & TTS_NOPREFIX)) {
            if (c == '\t')
                break;
            if (c == '&') {
                if (i + 1 < text.size() && text[i + 1] == '&')
                    shown.push_back(text[++i]);
                continue;
            }
        }
        shown.push_back(c);
    }
    return shown;
}

UINT TextFormat(const TooltipState* s)
{
    return DT_NOPREFIX | DT_LEFT | DT_EXPANDTABS |
           (s->maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE);
}

int ExtraWidth(const TooltipState* s)
{
    return 2 * (1 + kPaddingX) + s->margin.left + s->margin.right;
}

int ExtraHeight(const TooltipState* s)
{
    return 2 * (1 + kPaddingY) + s->margin.top + s->margin.bottom;
}

// The size of the tip for a text: wrapped within the maximum width when there is one.
SIZE TipSize(const TooltipState* s, const std::string& text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ControlFont(s));
    RECT r{0, 0, s->maxWidth >= 0 ? std::max(1, s->maxWidth - ExtraWidth(s)) : 0, 0};
    DrawTextA(dc, text.c_str(), -1, &r, TextFormat(s) | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    return SIZE{r.right - r.left + ExtraWidth(s), r.bottom - r.top + ExtraHeight(s)};
}

// ---- Showing and hiding ----

bool PointerOverTool(HWND tip, const Tool& tool)
{
    POINT cursor;
    GetCursorPos(&cursor);
    HWND under = WindowFromPoint(cursor);
    HWND window = tool.Window();
    if (under == nullptr || !IsWindow(window))
        return false;
    if (under != tip && under != window && !IsChild(window, under))
        return false;
    if (tool.flags & TTF_IDISHWND)
        return true;
    POINT client = cursor;
    ScreenToClient(window, &client);
    return PtInRect(&tool.rect, client);
}

// Without TTS_ALWAYSTIP a tip shows only while the tool's window is in the active window.
bool MayShow(HWND tip, const Tool& tool)
{
    if (GetWindowLongA(tip, GWL_STYLE) & TTS_ALWAYSTIP)
        return true;
    HWND active = GetActiveWindow();
    return active != nullptr && active == GetAncestor(tool.Window(), GA_ROOT);
}

void Pop(HWND tip, TooltipState* s)
{
    KillTimer(tip, kShowTimer);
    s->waiting = false;
    if (!s->showing)
        return;
    KillTimer(tip, kPopTimer);
    s->showing = false;
    ShowWindow(tip, SW_HIDE);
    if (Tool* tool = CurrentTool(s)) {
        NMHDR header{};
        NotifyTool(tip, *tool, TTN_POP, &header);
    }
}

// The pointer is on no tool any more.
void LeaveTool(HWND tip, TooltipState* s)
{
    if (s->showing)
        s->tipLeftAt = GetTickCount64();
    Pop(tip, s);
    s->current.reset();
    s->suppressed = false;
    KillTimer(tip, kLeaveTimer);
}

void StartWaiting(HWND tip, TooltipState* s, int delay)
{
    s->waiting = true;
    s->waitDelay = delay;
    SetTimer(tip, kShowTimer, static_cast<UINT>(std::max(delay, 0)), nullptr);
    SetTimer(tip, kLeaveTimer, kLeaveCheckMs, nullptr);
}

// Puts the tip of the current tool at the pointer.
void Show(HWND tip, TooltipState* s)
{
    Tool* tool = CurrentTool(s);
    KillTimer(tip, kShowTimer);
    s->waiting = false;
    if (tool == nullptr || !s->active || s->suppressed || !MayShow(tip, *tool))
        return;
    std::string text =
        DisplayedText(TextOf(tip, tool), GetWindowLongA(tip, GWL_STYLE), s->maxWidth < 0);
    if (text.empty())
        return;
    s->shown = text;
    SIZE size = TipSize(s, text);
    POINT at;
    GetCursorPos(&at);
    at.y += kBelowPointer;
    int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    at.x = std::max(0, std::min<int>(at.x, screenWidth - size.cx));
    if (at.y + size.cy > screenHeight)
        at.y = std::max<int>(0, at.y - kBelowPointer - size.cy);
    NMHDR header{};
    // A nonzero answer to TTN_SHOW means the owner has placed the tip itself.
    bool placed = NotifyTool(tip, *tool, TTN_SHOW, &header) != 0;
    UINT flags = SWP_NOACTIVATE | SWP_SHOWWINDOW | (placed ? SWP_NOMOVE : 0);
    SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, flags);
    InvalidateRect(tip, nullptr, TRUE);
    s->showing = true;
    SetTimer(tip, kPopTimer, static_cast<UINT>(std::max(s->autopop, 0)), nullptr);
    SetTimer(tip, kLeaveTimer, kLeaveCheckMs, nullptr);
}

// ---- Relayed mouse messages ----

// The tool under a point of a window's client area: a window tool of that window, or a
// rectangle tool of it that holds the point; else the window tool of its visible child
// there, since a disabled control (or a label) passes the mouse on to its parent.
Tool* ToolAt(TooltipState* s, HWND hwnd, POINT client)
{
    for (Tool& tool : s->tools) {
        if (tool.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(tool.id) == hwnd)
                return &tool;
        } else if (tool.hwnd == hwnd && PtInRect(&tool.rect, client)) {
            return &tool;
        }
    }
    HWND child = ChildWindowFromPoint(hwnd, client);
    if (child == nullptr || child == hwnd || !IsWindowVisible(child))
        return nullptr;
    for (Tool& tool : s->tools)
        if ((tool.flags & TTF_IDISHWND) && reinterpret_cast<HWND>(tool.id) == child)
            return &tool;
    return nullptr;
}

void MouseMoved(HWND tip, TooltipState* s, const MSG& msg)
{
    POINT client{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    Tool* tool = ToolAt(s, msg.hwnd, client);
    if (tool == nullptr) {
        if (s->current)
            LeaveTool(tip, s);
        return;
    }
    POINT screen = client;
    ClientToScreen(msg.hwnd, &screen);
    bool moved = screen.x != s->lastPoint.x || screen.y != s->lastPoint.y;
    s->lastPoint = screen;
    if (s->current && *s->current == tool->Key()) {
        // The pointer has to rest on the tool: a tip still due waits again from here; one
        // not yet asked for (the tooltip was inactive) is asked for now.
        if (s->waiting && moved)
            StartWaiting(tip, s, s->waitDelay);
        else if (!s->waiting && !s->showing && !s->suppressed && s->active)
            StartWaiting(tip, s, s->initial);
        return;
    }
    bool fromAnotherTip =
        s->showing || (s->tipLeftAt != 0 && GetTickCount64() - s->tipLeftAt < kReshowGraceMs);
    Pop(tip, s);
    s->current = tool->Key();
    s->suppressed = false;
    if (s->active)
        StartWaiting(tip, s, fromAnotherTip ? s->reshow : s->initial);
}

LRESULT Relay(HWND tip, TooltipState* s, const MSG* msg)
{
    if (msg == nullptr)
        return 0;
    switch (msg->message) {
    case WM_MOUSEMOVE: MouseMoved(tip, s, *msg); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        // A click puts the tip away until the pointer moves to another tool.
        Pop(tip, s);
        s->suppressed = s->current.has_value();
        break;
    default: break;
    }
    return 0;
}

void Timer(HWND tip, TooltipState* s, UINT_PTR id)
{
    switch (id) {
    case kShowTimer: Show(tip, s); break;
    case kPopTimer:
        Pop(tip, s);
        s->suppressed = true;
        break;
    case kLeaveTimer: {
        Tool* tool = CurrentTool(s);
        if (tool == nullptr || !PointerOverTool(tip, *tool))
            LeaveTool(tip, s);
        break;
    }
    default: break;
    }
}

// ---- Subclassed tool windows (TTF_SUBCLASS) ----

constexpr char kSubclassProperty[] = "tooltips_class32.subclass";

struct Subclass {
    WNDPROC original;
    std::vector<HWND> tips;  // the tooltips that want this window's mouse messages
};

LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* subclass = static_cast<Subclass*>(GetPropA(hwnd, kSubclassProperty));
    if (subclass == nullptr)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    WNDPROC original = subclass->original;
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        MSG relayed{hwnd, msg, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
        GetCursorPos(&relayed.pt);
        std::vector<HWND> tips = subclass->tips;
        for (HWND tip : tips)
            SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        RemovePropA(hwnd, kSubclassProperty);
        delete subclass;
    }
    return CallWindowProcA(original, hwnd, msg, wParam, lParam);
}

void SubclassTool(HWND tip, HWND window)
{
    if (!IsWindow(window))
        return;
    auto* subclass = static_cast<Subclass*>(GetPropA(window, kSubclassProperty));
    if (subclass == nullptr) {
        auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
        subclass = new Subclass{original, {}};
        SetPropA(window, kSubclassProperty, subclass);
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
    }
    subclass->tips.push_back(tip);
}

void UnsubclassTool(HWND tip, HWND window)
{
    auto* subclass =
        IsWindow(window) ? static_cast<Subclass*>(GetPropA(window, kSubclassProperty)) : nullptr;
    if (subclass == nullptr)
        return;
    auto at = std::find(subclass->tips.begin(), subclass->tips.end(), tip);
    if (at != subclass->tips.end())
        subclass->tips.erase(at);
    // A procedure put in front of ours later keeps calling ours, which then only forwards.
    bool ours = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) == SubclassProc;
    if (subclass->tips.empty() && ours) {
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass->original));
        RemovePropA(window, kSubclassProperty);
        delete subclass;
    }
}

// ---- Tool messages ----

bool ValidInfo(const TTTOOLINFOA* info)
{
    return info != nullptr && info->cbSize >= TTTOOLINFOA_V1_SIZE;
}

ToolKey KeyOf(const TTTOOLINFOA* info)
{
    return ToolKey{info->hwnd, info->uId};
}

void FillInfo(const Tool& tool, TTTOOLINFOA* info)
{
    info->uFlags = tool.flags;
    info->hwnd = tool.hwnd;
    info->uId = tool.id;
    info->rect = tool.rect;
    info->hinst = tool.instance;
    if (tool.callback)
        info->lpszText = LPSTR_TEXTCALLBACKA;
    else if (info->lpszText != nullptr && !IS_INTRESOURCE(info->lpszText))
        CopyOut(tool.text, info->lpszText, kTextBuffer);
    if (info->cbSize >= TTTOOLINFOA_V2_SIZE)
        info->lParam = tool.lParam;
}

LRESULT AddTool(HWND tip, TooltipState* s, const TTTOOLINFOA* info)
{
    if (!ValidInfo(info))
        return FALSE;
    Tool tool;
    tool.flags = info->uFlags;
    tool.hwnd = info->hwnd;
    tool.id = info->uId;
    tool.rect = info->rect;
    tool.instance = info->hinst;
    TakeText(&tool, info->hinst, info->lpszText);
    if (info->cbSize >= TTTOOLINFOA_V2_SIZE)
        tool.lParam = info->lParam;
    if (tool.flags & TTF_SUBCLASS)
        SubclassTool(tip, tool.Window());
    s->tools.push_back(tool);
    return TRUE;
}

LRESULT DeleteTool(HWND tip, TooltipState* s, const TTTOOLINFOA* info)
{
    if (!ValidInfo(info))
        return 0;
    ToolKey key = KeyOf(info);
    auto at = std::find_if(s->tools.begin(), s->tools.end(),
                           [&](const Tool& tool) { return tool.Key() == key; });
    if (at == s->tools.end())
        return 0;
    if (s->current && *s->current == key)
        LeaveTool(tip, s);
    if (at->flags & TTF_SUBCLASS)
        UnsubclassTool(tip, at->Window());
    s->tools.erase(at);
    return 0;
}

LRESULT SetToolInfo(HWND tip, TooltipState* s, const TTTOOLINFOA* info)
{
    Tool* tool = ValidInfo(info) ? FindTool(s, KeyOf(info)) : nullptr;
    if (tool == nullptr)
        return 0;
    if ((tool->flags & TTF_SUBCLASS) && !(info->uFlags & TTF_SUBCLASS))
        UnsubclassTool(tip, tool->Window());
    else if (!(tool->flags & TTF_SUBCLASS) && (info->uFlags & TTF_SUBCLASS))
        SubclassTool(tip, tool->Window());
    tool->flags = info->uFlags;
    tool->rect = info->rect;
    tool->instance = info->hinst;
    TakeText(tool, info->hinst, info->lpszText);
    if (info->cbSize >= TTTOOLINFOA_V2_SIZE)
        tool->lParam = info->lParam;
    return 0;
}

// A tool whose tip is on screen shows its new text at once.
void RefreshShown(HWND tip, TooltipState* s, const Tool* tool)
{
    if (s->showing && s->current && *s->current == tool->Key()) {
        Pop(tip, s);
        Show(tip, s);
    }
}

LRESULT UpdateTipText(HWND tip, TooltipState* s, const TTTOOLINFOA* info)
{
    Tool* tool = ValidInfo(info) ? FindTool(s, KeyOf(info)) : nullptr;
    if (tool == nullptr)
        return 0;
    tool->instance = info->hinst;
    TakeText(tool, info->hinst, info->lpszText);
    RefreshShown(tip, s, tool);
    return 0;
}

LRESULT NewToolRect(TooltipState* s, const TTTOOLINFOA* info)
{
    if (Tool* tool = ValidInfo(info) ? FindTool(s, KeyOf(info)) : nullptr)
        tool->rect = info->rect;
    return 0;
}

LRESULT GetToolInfo(TooltipState* s, TTTOOLINFOA* info)
{
    Tool* tool = ValidInfo(info) ? FindTool(s, KeyOf(info)) : nullptr;
    if (tool == nullptr)
        return FALSE;
    FillInfo(*tool, info);
    return TRUE;
}

LRESULT GetText(TooltipState* s, WPARAM capacity, TTTOOLINFOA* info)
{
    Tool* tool = ValidInfo(info) ? FindTool(s, KeyOf(info)) : nullptr;
    if (tool == nullptr || info->lpszText == nullptr)
        return 0;
    CopyOut(tool->text, info->lpszText, capacity != 0 ? capacity : kTextBuffer);
    return static_cast<LRESULT>(strlen(info->lpszText));
}

LRESULT EnumTools(TooltipState* s, WPARAM index, TTTOOLINFOA* info)
{
    if (!ValidInfo(info) || index >= s->tools.size())
        return FALSE;
    FillInfo(s->tools[index], info);
    return TRUE;
}

LRESULT GetCurrentTool(TooltipState* s, TTTOOLINFOA* info)
{
    Tool* tool = s->showing ? CurrentTool(s) : nullptr;
    if (info == nullptr)
        return tool != nullptr;
    if (tool == nullptr || !ValidInfo(info))
        return FALSE;
    FillInfo(*tool, info);
    return TRUE;
}

LRESULT HitTest(TooltipState* s, TTHITTESTINFOA* hit)
{
    if (hit == nullptr)
        return FALSE;
    Tool* tool = ToolAt(s, hit->hwnd, hit->pt);
    if (tool == nullptr)
        return FALSE;
    if (hit->ti.cbSize >= TTTOOLINFOA_V1_SIZE)
        FillInfo(*tool, &hit->ti);
    return TRUE;
}

// ---- Settings ----

// Delays are 16-bit quantities: the low word counts, and a negative value asks for the
// default.
LRESULT SetDelay(TooltipState* s, WPARAM which, LPARAM value)
{
    bool reset = static_cast<int>(value) < 0;
    int ms = LOWORD(value);
    TooltipState defaults;
    SetDefaultDelays(&defaults);
    switch (which) {
    case TTDT_AUTOMATIC:
        if (reset) {
            SetDefaultDelays(s);
        } else {
            s->initial = ms;
            s->autopop = ms * 10;
            s->reshow = ms / 5;
        }
        break;
    case TTDT_INITIAL: s->initial = reset ? defaults.initial : ms; break;
    case TTDT_AUTOPOP: s->autopop = reset ? defaults.autopop : ms; break;
    case TTDT_RESHOW: s->reshow = reset ? defaults.reshow : ms; break;
    default: break;
    }
    return 0;
}

LRESULT GetDelay(const TooltipState* s, WPARAM which)
{
    switch (which) {
    case TTDT_INITIAL: return s->initial;
    case TTDT_AUTOPOP: return s->autopop;
    case TTDT_RESHOW: return s->reshow;
    default: return 0;
    }
}

LRESULT Activate(HWND tip, TooltipState* s, bool on)
{
    if (!on && s->active)
        Pop(tip, s);
    s->active = on;
    return 0;
}

COLORREF BackgroundOf(const TooltipState* s)
{
    return s->background == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : s->background;
}

COLORREF TextColorOf(const TooltipState* s)
{
    return s->textColor == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : s->textColor;
}

void Paint(HWND tip, HDC hdc)
{
    TooltipState* s = State(tip);
    RECT client;
    GetClientRect(tip, &client);
    HBRUSH back = CreateSolidBrush(BackgroundOf(s));
    FillRect(hdc, &client, back);
    DeleteObject(back);
    FrameRect(hdc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    RECT text{client.left + 1 + kPaddingX + s->margin.left,
              client.top + 1 + kPaddingY + s->margin.top,
              client.right - 1 - kPaddingX - s->margin.right,
              client.bottom - 1 - kPaddingY - s->margin.bottom};
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, TextColorOf(s));
    DrawTextA(hdc, s->shown.c_str(), -1, &text, TextFormat(s));
}

// The tooltip is always a top-level pop-up tool window that never takes the activation.
void MakePopup(HWND tip)
{
    LONG style = GetWindowLongA(tip, GWL_STYLE);
    style &= ~(WS_CHILD | WS_CAPTION | WS_THICKFRAME);
    SetWindowLongA(tip, GWL_STYLE, style | WS_POPUP);
    SetWindowLongA(tip, GWL_EXSTYLE,
                   GetWindowLongA(tip, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
}

void Destroyed(HWND tip, TooltipState* s)
{
    for (Tool& tool : s->tools)
        if (tool.flags & TTF_SUBCLASS)
            UnsubclassTool(tip, tool.Window());
    s->tools.clear();
}

}  // namespace
}  // namespace platform

using namespace platform;

LRESULT CALLBACK TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TooltipState* s = State(hwnd);
    if (s == nullptr && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    auto* info = reinterpret_cast<TTTOOLINFOA*>(lParam);
    switch (msg) {
    case WM_NCCREATE:
        SetDefaultDelays(AttachState<TooltipState>(hwnd));
        MakePopup(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_DESTROY: Destroyed(hwnd, s); return 0;
    case WM_NCDESTROY: FreeState(hwnd); return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintControl(hwnd, msg, wParam, ControlFont(s), [&](HDC hdc) { Paint(hwnd, hdc); });
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_TIMER: Timer(hwnd, s, wParam); return 0;
    case WM_THEMECHANGED: Redraw(hwnd); return 0;
    case WM_SETFONT: return SetControlFont(hwnd, s, wParam, lParam);
    case WM_GETFONT: return GetControlFont(s);
    case TTM_ACTIVATE: return Activate(hwnd, s, wParam != 0);
    case TTM_SETDELAYTIME: return SetDelay(s, wParam, lParam);
    case TTM_GETDELAYTIME: return GetDelay(s, wParam);
    case TTM_ADDTOOLA: return AddTool(hwnd, s, info);
    case TTM_DELTOOLA: return DeleteTool(hwnd, s, info);
    case TTM_NEWTOOLRECTA: return NewToolRect(s, info);
    case TTM_RELAYEVENT: return Relay(hwnd, s, reinterpret_cast<const MSG*>(lParam));
    case TTM_GETTOOLINFOA: return GetToolInfo(s, info);
    case TTM_SETTOOLINFOA: return SetToolInfo(hwnd, s, info);
    case TTM_HITTESTA: return HitTest(s, reinterpret_cast<TTHITTESTINFOA*>(lParam));
    case TTM_GETTEXTA: return GetText(s, wParam, info);
    case TTM_UPDATETIPTEXTA: return UpdateTipText(hwnd, s, info);
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s->tools.size());
    case TTM_ENUMTOOLSA: return EnumTools(s, wParam, info);
    case TTM_GETCURRENTTOOLA: return GetCurrentTool(s, info);
    case TTM_SETTIPBKCOLOR: s->background = static_cast<COLORREF>(wParam); return 0;
    case TTM_GETTIPBKCOLOR: return BackgroundOf(s);
    case TTM_SETTIPTEXTCOLOR: s->textColor = static_cast<COLORREF>(wParam); return 0;
    case TTM_GETTIPTEXTCOLOR: return TextColorOf(s);
    case TTM_SETMAXTIPWIDTH: return std::exchange(s->maxWidth, static_cast<int>(lParam));
    case TTM_GETMAXTIPWIDTH: return s->maxWidth;
    case TTM_SETMARGIN:
        if (lParam != 0)
            s->margin = *reinterpret_cast<const RECT*>(lParam);
        return 0;
    case TTM_GETMARGIN:
        if (lParam != 0)
            *reinterpret_cast<RECT*>(lParam) = s->margin;
        return 0;
    case TTM_POP: Pop(hwnd, s); return 0;
    case TTM_POPUP: Show(hwnd, s); return 0;
    case TTM_UPDATE:
        if (Tool* tool = CurrentTool(s))
            RefreshShown(hwnd, s, tool);
        return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
