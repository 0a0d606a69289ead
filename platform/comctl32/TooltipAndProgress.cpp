// Registration of the tooltip and progress bar classes as global classes of the process.
#include "platform/comctl32/TooltipAndProgress.h"

#include <commctrl.h>

#include <mutex>

namespace platform {
namespace {

void RegisterGlobalClass(const char* name, WNDPROC proc, UINT style)
{
    WNDCLASSA wc{};
    if (GetClassInfoA(nullptr, name, &wc))
        return;
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

}  // namespace

void RegisterTooltipAndProgressClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterGlobalClass(TOOLTIPS_CLASSA, TooltipProc, CS_DBLCLKS | CS_SAVEBITS);
        RegisterGlobalClass(PROGRESS_CLASSA, ProgressProc, CS_HREDRAW | CS_VREDRAW);
    });
}

}  // namespace platform
