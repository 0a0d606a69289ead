// The window classes of the tooltip (tooltips_class32) and the progress bar
// (msctls_progress32): their procedures and the registration InitCommonControls runs.
#pragma once

#include <windows.h>

namespace platform {

// Registers both classes for the whole process; later calls do nothing.
void RegisterTooltipAndProgressClasses();

}  // namespace platform

LRESULT CALLBACK TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
