// System metrics and parameters of the classic look, from the display: the screen, its
// work area and resolution (the sizes of captions, bars, menus and icons grow with it as
// Windows scales them), the window animation setting, and the caption animation.
#include "platform/gdi32/ScreenResolution.h"
#include "platform/ntdll/PlatformSettings.h"
#include "platform/user32/Display.h"

#include <windows.h>

using namespace platform;

namespace {

// The frame Windows keeps beyond the work area of a maximised window (SM_CXFRAME).
constexpr int kFrame = 4;

// A caption, menu bar or small caption: the scaled bar and the line below it.
int BarHeight(int at96)
{
    return ScaleToScreen(at96) + 1;
}

int ScreenMetric(int nIndex)
{
    SIZE screen = CurrentDisplay().ScreenSize();
    switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXTRACK: return screen.cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXTRACK: return screen.cy;
    default: break;
    }
    RECT work = CurrentDisplay().WorkArea();
    switch (nIndex) {
    // A full-screen window's client area: the work area below a caption.
    case SM_CXFULLSCREEN: return work.right - work.left;
    case SM_CYFULLSCREEN: return work.bottom - work.top - BarHeight(18);
    case SM_CXMAXIMIZED: return work.right - work.left + 2 * kFrame;
    case SM_CYMAXIMIZED: return work.bottom - work.top + 2 * kFrame;
    default: return 0;
    }
}

bool IsScreenMetric(int nIndex)
{
    switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXTRACK:
    case SM_CXFULLSCREEN:
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXTRACK:
    case SM_CYFULLSCREEN:
    case SM_CXMAXIMIZED:
    case SM_CYMAXIMIZED: return true;
    default: return false;
    }
}

// The "animation" platform setting: whether minimising and restoring are animated.
bool WindowAnimation()
{
    return PlatformSetting("animation", "on") != "off";
}

}  // namespace

int WINAPI GetSystemMetrics(int nIndex)
{
    if (IsScreenMetric(nIndex))
        return ScreenMetric(nIndex);
    switch (nIndex) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return ScaleToScreen(16);
    case SM_CYCAPTION: return BarHeight(18);
    case SM_CYSMCAPTION: return BarHeight(15);
    case SM_CYMENU: return BarHeight(18);
    // Lines and edges stay a pixel or a few, as the classic look keeps them.
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return kFrame;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON: return ScaleToScreen(32);
    case SM_CXSMICON:
    case SM_CYSMICON: return ScaleToScreen(16);
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSIZE:
    case SM_CYSIZE: return ScaleToScreen(18);
    case SM_CXMIN:
    case SM_CXMINTRACK: return ScaleToScreen(112);
    case SM_CYMIN:
    case SM_CYMINTRACK: return BarHeight(18) + 2 * kFrame;
    case SM_CXMINIMIZED: return ScaleToScreen(160);
    case SM_CYMINIMIZED: return BarHeight(18) + 5;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return ScaleToScreen(75);
    case SM_SWAPBUTTON: return 0;
    case SM_CMONITORS: return 1;
    default: return 0;
    }
}

BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT, PVOID pvParam, UINT)
{
    switch (uiAction) {
    case SPI_GETWORKAREA:
        if (pvParam == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *static_cast<RECT*>(pvParam) = CurrentDisplay().WorkArea();
        return TRUE;
    case SPI_GETANIMATION: {
        auto* info = static_cast<ANIMATIONINFO*>(pvParam);
        if (info == nullptr || info->cbSize != sizeof(ANIMATIONINFO)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        info->iMinAnimate = WindowAnimation() ? 1 : 0;
        return TRUE;
    }
    case SPI_GETWHEELSCROLLLINES:
        if (pvParam == nullptr)
            return FALSE;
        *static_cast<UINT*>(pvParam) = 3;  // the lines one notch scrolls, as Windows sets it
        return TRUE;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
}

UINT WINAPI GetDoubleClickTime(void)
{
    return 500;
}

BOOL WINAPI DrawAnimatedRects(HWND hwnd, int idAni, const RECT* lprcFrom, const RECT* lprcTo)
{
    if (lprcFrom == nullptr || lprcTo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the caption animation is drawn, as on Windows; the call succeeds for the others.
    if (idAni == IDANI_CAPTION)
        CurrentDisplay().AnimateCaption(hwnd, *lprcFrom, *lprcTo);
    return TRUE;
}
