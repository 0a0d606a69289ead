// The class library's header of the common-control wrappers: the tooltip, the progress
// bar, image lists, the list view and its header, over comctl32 (commctrl.h).
#pragma once

#include "afxwin.h"

#include <commctrl.h>

#include "platform/mfc/ToolTipCtrl.h"
#include "platform/mfc/ProgressCtrl.h"
#include "platform/mfc/ImageList.h"
#include "platform/mfc/HeaderCtrl.h"
#include "platform/mfc/ListCtrl.h"
