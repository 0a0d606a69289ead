// The program's process-wide objects, in the order of their construction; C++ makes the
// objects of one source in order and destroys them in the reverse order.
#include "app/shell/ProcessObjects.h"

#include "app/shell/MainApp.h"

CInstanceChecker::MappingHolder g_InstanceMapping;
AppSettings g_Settings;
UINT g_TaskbarCreatedMessage = ::RegisterWindowMessageA("TaskbarCreated");
CWnd g_HiddenOwnerWindow;
CMainApp theApp;
CSystemTray g_SystemTray;
