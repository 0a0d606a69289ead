// The class library's header of the standard dialogs: CCommonDialog and the open and save
// file dialog CFileDialog, over comdlg32 (commdlg.h).
#pragma once

#include "afxwin.h"

#include <commdlg.h>

#include "platform/mfc/FileDialog.h"
