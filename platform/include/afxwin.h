// The class library's main header: objects and strings, geometry, command targets and
// message maps, applications and threads, windows and dialogs with data exchange,
// drawing objects and device contexts, menus and the standard control wrappers; also the
// runtime's parsed command line (__argc, __argv), as the Windows headers give it.
#pragma once

#include <windows.h>
#include <runtimeargs.h>
#include <shellapi.h>
#include <tchar.h>

#include "afxres.h"

#include "mfc/Diagnostics.h"
#include "mfc/Object.h"
#include "mfc/Exception.h"
#include "mfc/String.h"
#include "mfc/Size.h"
#include "mfc/Point.h"
#include "mfc/Rect.h"
#include "mfc/Module.h"
#include "mfc/MessageMap.h"
#include "mfc/CmdTarget.h"
#include "mfc/CmdUI.h"
#include "mfc/WinThread.h"
#include "mfc/WinApp.h"
#include "mfc/Wnd.h"
#include "mfc/Dialog.h"
#include "mfc/DataExchange.h"
#include "mfc/GdiObject.h"
#include "mfc/Pen.h"
#include "mfc/Brush.h"
#include "mfc/Font.h"
#include "mfc/Bitmap.h"
#include "mfc/Rgn.h"
#include "mfc/DC.h"
#include "mfc/PaintDC.h"
#include "mfc/ClientDC.h"
#include "mfc/WindowDC.h"
#include "mfc/Menu.h"
#include "mfc/Button.h"
#include "mfc/Static.h"
#include "mfc/Edit.h"
#include "mfc/ComboBox.h"
