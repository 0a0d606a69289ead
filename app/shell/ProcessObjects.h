// The program's process-wide objects, made before start-up in this order and destroyed
// in the reverse order at exit: the holder of the instance mapping handle, the settings
// record, the number of the shell's "TaskbarCreated" message, the hidden owner window
// object (no window until first needed), the application object and the icon in the
// notification area, whose destruction deletes the icon.
#pragma once

#include "app/shell/AppSettings.h"
#include "app/shell/InstanceChecker.h"
#include "app/shell/SystemTray.h"

#include <afxwin.h>

extern CInstanceChecker::MappingHolder g_InstanceMapping;
extern AppSettings g_Settings;
extern UINT g_TaskbarCreatedMessage;
extern CWnd g_HiddenOwnerWindow;
// The application object comes here: theApp (app/shell/MainApp.h).
extern CSystemTray g_SystemTray;
