// The umbrella header that Windows programs include.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winnt.h"
#include "winbase.h"
#include "winioctl.h"
#include "winuser.h"

// The registry (advapi32).
#include "winreg.h"
#include "winsvc.h"
