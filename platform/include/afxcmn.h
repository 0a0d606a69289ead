// The class library's header of the common-control wrappers: the tooltip, the progress
// bar and image lists, over comctl32 (commctrl.h).
#pragma once

#include "afxwin.h"

#include <commctrl.h>

#include "platform/mfc/ToolTipCtrl.h"
#include "platform/mfc/ProgressCtrl.h"
#include "platform/mfc/ImageList.h"
