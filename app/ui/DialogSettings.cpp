// The process-wide dialog settings and their values before any load.
#include "app/ui/DialogSettings.h"

int g_TooltipDelay = 500;
BOOL g_AlphaSwitch = FALSE;
