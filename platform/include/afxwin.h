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

#include "platform/mfc/Diagnostics.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/Exception.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Size.h"
#include "platform/mfc/Point.h"
#include "platform/mfc/Rect.h"
#include "platform/mfc/Module.h"
#include "platform/mfc/MessageMap.h"
#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/CmdUI.h"
#include "platform/mfc/WinThread.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/Wnd.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/DataExchange.h"
#include "platform/mfc/GdiObject.h"
#include "platform/mfc/Pen.h"
#include "platform/mfc/Brush.h"
#include "platform/mfc/Font.h"
#include "platform/mfc/Bitmap.h"
#include "platform/mfc/Rgn.h"
#include "platform/mfc/DC.h"
#include "platform/mfc/PaintDC.h"
#include "platform/mfc/ClientDC.h"
#include "platform/mfc/WindowDC.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/Button.h"
#include "platform/mfc/Static.h"
#include "platform/mfc/Edit.h"
#include "platform/mfc/ComboBox.h"
