// SHAppBarMessage: the taskbar's position is the display's panel, the bar that reserves an
// edge of the screen (on X11 a dock window's struts). There is no taskbar window of the
// shell and no registration of application bars of our own.
#include <shellapi.h>

#include "platform/user32/Display.h"

namespace {

UINT_PTR TaskbarPosition(PAPPBARDATA data)
{
    UINT edge = 0;
    RECT rect{};
    if (!CurrentDisplay().Panel(&edge, &rect))
        return FALSE;
    data->uEdge = edge;
    data->rc = rect;
    return TRUE;
}

}  // namespace

UINT_PTR WINAPI SHAppBarMessage(DWORD dwMessage, PAPPBARDATA pData)
{
    if (pData == nullptr || pData->cbSize != sizeof(APPBARDATA))
        return FALSE;
    switch (dwMessage) {
    case ABM_GETTASKBARPOS: return TaskbarPosition(pData);
    // The panel is the desktop's: it neither hides nor stays on top at our request.
    case ABM_GETSTATE: return 0;
    case ABM_GETAUTOHIDEBAR: return 0;
    // Application bars of our own are not offered.
    default: return FALSE;
    }
}
