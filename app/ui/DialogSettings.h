// The two process-wide settings that every dialog reads: the tooltip delay and the
// alpha switch. Set from AppSettings by LoadSettings and the settings command only;
// the dialog base also turns the alpha switch off when the system lacks layered windows.
#pragma once

#include <windows.h>

extern int g_TooltipDelay;  // milliseconds; 500 before any load
extern BOOL g_AlphaSwitch;  // drag translucency; off before any load
