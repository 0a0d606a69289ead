// WM_PAINT and WM_PRINTCLIENT for the standard controls: painting into the device
// context a caller passes in wParam, or between BeginPaint and EndPaint.
#pragma once

#include <windows.h>

template <typename PaintFunction> LRESULT PaintControl(HWND hwnd, WPARAM wParam, PaintFunction paint)
{
    if (wParam != 0) {
        paint(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    paint(hdc);
    EndPaint(hwnd, &ps);
    return 0;
}
