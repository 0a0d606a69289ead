// What the toolkit's tests share: the common controls' test helpers (platform.conf,
// clicks at client points, snapshots read back pixel by pixel), the class library set
// up for a test, and a pump of the thread's messages.
#pragma once

#include <afxwin.h>

#include "tests/platform/comctl32/ControlTestSupport.h"

namespace toolkit_test {

using comctl_test::ClickAt;
using comctl_test::Dark;
using comctl_test::Snapshot;
using comctl_test::WritePlatformConf;

// The class library and the common controls' classes, which the dialogs' templates name.
inline void InitApplication()
{
    AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);
}

// Runs what is ready on this thread, posted messages and paints included.
inline void PumpMessages()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

}  // namespace toolkit_test
