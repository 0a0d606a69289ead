// The thread-local state record and the release of every kind of temporary object.
#include "mfc/ThreadState.h"

#include "mfc/DC.h"
#include "mfc/GdiObject.h"
#include "mfc/HandleMap.h"
#include "mfc/Menu.h"
#include "mfc/WinThread.h"
#include "mfc/Wnd.h"

namespace platform::mfc {

ThreadState& CurrentThreadState()
{
    thread_local ThreadState state;
    return state;
}

int& TempMapLockCount()
{
    return CurrentThreadState().tempMapLock;
}

void DeleteAllTemporaries()
{
    CWnd::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CMenu::DeleteTempMap();
}

} // namespace platform::mfc

void AfxLockTempMaps()
{
    ++platform::mfc::TempMapLockCount();
}

BOOL AfxUnlockTempMaps(BOOL bDeleteTemps)
{
    int& count = platform::mfc::TempMapLockCount();
    if (count > 0)
        --count;
    if (count != 0 || !bDeleteTemps)
        return FALSE;
    platform::mfc::DeleteAllTemporaries();
    return TRUE;
}
