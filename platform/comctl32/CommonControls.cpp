// The library's entry points: InitCommonControls and InitCommonControlsEx register the
// control classes of the groups asked for (a dialog template naming a class that was
// never registered fails to create, as on Windows); DllGetVersion reports the version
// platform.conf chooses. Both are found by name through GetProcAddress.
#include "platform/comctl32/CommonControls.h"

#include "platform/comctl32/TooltipAndProgress.h"
#include "platform/ntdll/PlatformSettings.h"

#include <commctrl.h>

#include <string>

namespace platform {
namespace {

struct ControlClass {
    DWORD group;  // the ICC_* flag that registers it
    const char* name;
    WNDPROC proc;
    UINT style;
};

const ControlClass kControlClasses[] = {
    {ICC_LISTVIEW_CLASSES, WC_LISTVIEWA, ListViewProc, CS_DBLCLKS | CS_GLOBALCLASS},
    {ICC_LISTVIEW_CLASSES, WC_HEADERA, HeaderProc, CS_DBLCLKS | CS_GLOBALCLASS},
};

// Registers a class once; a class registered before stays as it is.
bool RegisterControlClass(const ControlClass& control)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = control.style;
    wc.lpfnWndProc = control.proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = control.name;
    if (RegisterClassExA(&wc) != 0)
        return true;
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// "MAJOR.MINOR" or "MAJOR.MINOR.BUILD", each part a number below 65536.
bool ParseVersion(const std::string& text, CommonControlsVersion* version)
{
    DWORD parts[3] = {0, 0, 0};
    size_t count = 0, digits = 0;
    for (char c : text) {
        if (c == '.') {
            if (digits == 0 || ++count == 3)
                return false;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            parts[count] = parts[count] * 10 + (c - '0');
            if (parts[count] > 0xFFFF)
                return false;
            ++digits;
        } else {
            return false;
        }
    }
    if (digits == 0 || count == 0)
        return false;
    *version = CommonControlsVersion{parts[0], parts[1], parts[2]};
    return true;
}

}  // namespace

CommonControlsVersion InstalledVersion()
{
    CommonControlsVersion version;
    ParseVersion(PlatformSetting("common-controls", "6.0"), &version);
    return version;
}

bool HasSortArrows(const CommonControlsVersion& version)
{
    return version.major >= 6;
}

HRESULT CALLBACK CommonControlsGetVersion(DLLVERSIONINFO* info)
{
    if (info == nullptr ||
        (info->cbSize != sizeof(DLLVERSIONINFO) && info->cbSize != sizeof(DLLVERSIONINFO2)))
        return E_INVALIDARG;
    CommonControlsVersion version = InstalledVersion();
    info->dwMajorVersion = version.major;
    info->dwMinorVersion = version.minor;
    info->dwBuildNumber = version.build;
    info->dwPlatformID = DLLVER_PLATFORM_NT;
    if (info->cbSize == sizeof(DLLVERSIONINFO2)) {
        auto* info2 = reinterpret_cast<DLLVERSIONINFO2*>(info);
        info2->dwFlags = 0;
        info2->ullVersion = MAKEDLLVERULL(version.major, version.minor, version.build, 0);
    }
    return S_OK;
}

bool ParentTakesUnicode(HWND control)
{
    HWND parent = GetParent(control);
    return parent != nullptr &&
           SendMessageA(parent, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(control), NF_QUERY) ==
               NFR_UNICODE;
}

}  // namespace platform

void WINAPI InitCommonControls(void)
{
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FALSE;
    // The tooltip and the progress bar keep their own registration, which runs once.
    platform::RegisterTooltipAndProgressClasses();
    bool registered = true;
    for (const platform::ControlClass& control : platform::kControlClasses)
        if (picce->dwICC & control.group)
            registered = platform::RegisterControlClass(control) && registered;
    return registered;
}

// Found at run time through GetProcAddress, as programs look them up.
extern "C" FARPROC QuillonExport_DllGetVersion()
{
    return reinterpret_cast<FARPROC>(
        reinterpret_cast<void (*)()>(&platform::CommonControlsGetVersion));
}

extern "C" FARPROC QuillonExport_InitCommonControlsEx()
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&InitCommonControlsEx));
}
