// The msctls_progress32 class: a range, a position and a step with the PBM_* messages;
// drawn in the classic look as blocks of the highlight colour (or one smooth bar with
// PBS_SMOOTH), and in the themed look as a smooth green bar in a rounded trough. The
// bar fills from the left, or from the bottom with PBS_VERTICAL.
#include "platform/comctl32/TooltipAndProgress.h"

#include <commctrl.h>

#include "platform/user32/ControlKit.h"
#include "platform/user32/Theme.h"
#include "platform/user32/ThemeParts.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

struct ProgressState : ControlState {
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
    COLORREF bar = CLR_DEFAULT;         // classic look only, as the themed bar keeps its colour
    COLORREF background = CLR_DEFAULT;  // the same
};

ProgressState* State(HWND hwnd)
{
    return StateOf<ProgressState>(hwnd);
}

// The range as PBM_SETRANGE answers it: the old limits as two 16-bit words.
LRESULT PackedRange(const ProgressState* s)
{
    return MAKELONG(static_cast<WORD>(s->low), static_cast<WORD>(s->high));
}

LRESULT SetRange(HWND hwnd, ProgressState* s, int low, int high)
{
    LRESULT old = PackedRange(s);
    s->low = low;
    s->high = high;
    s->position = std::clamp(s->position, std::min(low, high), std::max(low, high));
    Redraw(hwnd);
    return old;
}

LRESULT SetPosition(HWND hwnd, ProgressState* s, long long position)
{
    int old = s->position;
    int clamped = static_cast<int>(
        std::clamp<long long>(position, std::min(s->low, s->high), std::max(s->low, s->high)));
    if (clamped != old) {
        s->position = clamped;
        Redraw(hwnd);
    }
    return old;
}

// PBM_STEPIT: past the top the bar starts again from the bottom of the range.
LRESULT StepIt(HWND hwnd, ProgressState* s)
{
    long long next = static_cast<long long>(s->position) + s->step;
    if (next > s->high)
        next = s->low + (next - s->high);
    return SetPosition(hwnd, s, next);
}

LRESULT GetRange(const ProgressState* s, BOOL low, PBRANGE* range)
{
    if (range != nullptr)
        *range = PBRANGE{s->low, s->high};
    return low ? s->low : s->high;
}

// How much of length the position fills.
int FilledLength(const ProgressState* s, int length)
{
    long long span = static_cast<long long>(s->high) - s->low;
    if (span <= 0 || length <= 0)
        return 0;
    long long done = static_cast<long long>(s->position) - s->low;
    return static_cast<int>(std::clamp<long long>(done * length / span, 0, length));
}

// The part of inside the bar covers, from the left or from the bottom.
RECT FilledRect(const ProgressState* s, const RECT& inside, bool vertical)
{
    RECT filled = inside;
    if (vertical)
        filled.top = inside.bottom - FilledLength(s, inside.bottom - inside.top);
    else
        filled.right = inside.left + FilledLength(s, inside.right - inside.left);
    return filled;
}

void FillColor(HDC hdc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

// The classic blocks: each two thirds as long as the bar is thick, two pixels apart,
// as many as it takes to reach the filled length.
void DrawBlocks(HDC hdc, const RECT& inside, const RECT& filled, bool vertical, COLORREF color)
{
    int thickness = vertical ? inside.right - inside.left : inside.bottom - inside.top;
    int block = std::max(1, thickness * 2 / 3);
    constexpr int kGap = 2;
    if (vertical) {
        for (int bottom = inside.bottom; bottom > filled.top; bottom -= block + kGap)
            FillColor(hdc,
                      RECT{inside.left, std::max(inside.top, bottom - block), inside.right, bottom},
                      color);
    } else {
        for (int left = inside.left; left < filled.right; left += block + kGap)
            FillColor(hdc,
                      RECT{left, inside.top, std::min(inside.right, left + block), inside.bottom},
                      color);
    }
}

void PaintClassic(HWND hwnd, HDC hdc, const ProgressState* s, const RECT& client)
{
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    bool vertical = style & PBS_VERTICAL;
    FillColor(hdc, client,
              s->background == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : s->background);
    RECT inside = client;
    InflateRect(&inside, -1, -1);
    RECT filled = FilledRect(s, inside, vertical);
    COLORREF color = s->bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : s->bar;
    if (style & PBS_SMOOTH) {
        if (!IsRectEmpty(&filled))
            FillColor(hdc, filled, color);
    } else {
        DrawBlocks(hdc, inside, filled, vertical, color);
    }
}

// The themed bar: a green gradient, lighter at the top, over a light grey trough.
void PaintThemed(HWND hwnd, HDC hdc, const ProgressState* s, const RECT& client)
{
    bool vertical = GetWindowLongA(hwnd, GWL_STYLE) & PBS_VERTICAL;
    HBRUSH parent = ParentBrush(hwnd, WM_CTLCOLORSTATIC, hdc);
    FillRect(hdc, &client, parent != nullptr ? parent : GetSysColorBrush(COLOR_BTNFACE));
    RECT inside = client;
    InflateRect(&inside, -1, -1);
    FillGradient(hdc, inside, RGB(243, 243, 243), RGB(226, 226, 226));
    FrameRounded(hdc, client, RGB(188, 188, 188));
    RECT filled = FilledRect(s, inside, vertical);
    if (IsRectEmpty(&filled))
        return;
    RECT upper = filled;
    upper.bottom = filled.top + (filled.bottom - filled.top) / 2;
    RECT lower = filled;
    lower.top = upper.bottom;
    FillGradient(hdc, upper, RGB(151, 232, 151), RGB(38, 190, 58));
    FillGradient(hdc, lower, RGB(6, 176, 37), RGB(22, 196, 54));
}

void Paint(HWND hwnd, HDC hdc)
{
    ProgressState* s = State(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    if (ThemeActive())
        PaintThemed(hwnd, hdc, s, client);
    else
        PaintClassic(hwnd, hdc, s, client);
}

LRESULT SetColor(HWND hwnd, COLORREF* slot, LPARAM color)
{
    COLORREF old = std::exchange(*slot, static_cast<COLORREF>(color));
    Redraw(hwnd);
    return old;
}

}  // namespace
}  // namespace platform

using namespace platform;

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ProgressState* s = State(hwnd);
    if (s == nullptr && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        AttachState<ProgressState>(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY: FreeState(hwnd); return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintControl(hwnd, msg, wParam, ControlFont(s), [&](HDC hdc) { Paint(hwnd, hdc); });
    case WM_ERASEBKGND: return 1;
    case WM_THEMECHANGED: Redraw(hwnd); return 0;
    case WM_SETFONT: return SetControlFont(hwnd, s, wParam, lParam);
    case WM_GETFONT: return GetControlFont(s);
    case PBM_SETRANGE: return SetRange(hwnd, s, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32:
        return SetRange(hwnd, s, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE:
        return GetRange(s, static_cast<BOOL>(wParam), reinterpret_cast<PBRANGE*>(lParam));
    case PBM_SETPOS: return SetPosition(hwnd, s, static_cast<int>(wParam));
    case PBM_DELTAPOS:
        return SetPosition(hwnd, s, static_cast<long long>(s->position) + static_cast<int>(wParam));
    case PBM_GETPOS: return s->position;
    case PBM_SETSTEP: return std::exchange(s->step, static_cast<int>(wParam));
    case PBM_GETSTEP: return s->step;
    case PBM_STEPIT: return StepIt(hwnd, s);
    case PBM_SETBARCOLOR: return SetColor(hwnd, &s->bar, lParam);
    case PBM_GETBARCOLOR: return s->bar;
    case PBM_SETBKCOLOR: return SetColor(hwnd, &s->background, lParam);
    case PBM_GETBKCOLOR: return s->background;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
