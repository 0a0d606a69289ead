// The thread-local state record and the release of every kind of temporary object.
#include "platform/mfc/ThreadState.h"

#include "platform/mfc/DC.h"
#include "platform/mfc/GdiObject.h"
#include "platform/mfc/HandleMap.h"
#include "platform/mfc/ImageList.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/WinThread.h"
#include "platform/mfc/Wnd.h"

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
    CImageList::DeleteTempMap();
}

}  // namespace platform::mfc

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
