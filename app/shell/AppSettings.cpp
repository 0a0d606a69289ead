// AppSettings: loading and saving the settings values and the autostart entry, all
// through RegistryKey.
#include "app/shell/AppSettings.h"

#include "app/mount/DriverService.h"

#include "app/core/RegistryKey.h"
#include "app/ui/DialogSettings.h"

#include <runtimeargs.h>

#include <cstdio>
#include <cstring>
#include <vector>

const char kRegistryMaker[] = "Halvorsk";
const char kRegistryProduct[] = "Quillon";

namespace {

const char kSettingsKey[] = "Software\\%s\\%s\\Settings";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kRunValue[] = "Quillon";
const char kRunFormat[] = "\"%s\" /i";

const DWORD kDefaultMountPrevious = 0;
const DWORD kDefaultGridlinesList = 1;
const DWORD kDefaultAlphaBlending = 0;
const DWORD kDefaultXbtnQuit = 1;
const DWORD kDefaultTooltipDelay = 500;

}  // namespace

AppSettings::AppSettings()
    : IsNT(FALSE), IsWow64(FALSE), MajorVersion(0), MinorVersion(0), Autostart(FALSE),
      MountPrevious(kDefaultMountPrevious), GridlinesList(kDefaultGridlinesList),
      AlphaBlending(kDefaultAlphaBlending), XbtnQuit(kDefaultXbtnQuit),
      TooltipDelay(static_cast<int>(kDefaultTooltipDelay))
{
    DetectSystem(&IsNT, &IsWow64, &MajorVersion, &MinorVersion);
}

std::string AppSettings::ProgramPath()
{
    char path[MAX_PATH];
    if (GetModuleFileNameA(nullptr, path, sizeof(path)) != 0)
        return path;
    return __argv && __argv[0] ? __argv[0] : "";
}

void AppSettings::LoadSettings()
{
    RegistryKey key;
    key.Create(HKEY_CURRENT_USER, kSettingsKey, kRegistryMaker, kRegistryProduct);
    DWORD value;
    key.ReadDword("MountPrevious", value, kDefaultMountPrevious);
    MountPrevious = static_cast<BOOL>(value);
    key.ReadDword("GridlinesList", value, kDefaultGridlinesList);
    GridlinesList = static_cast<BOOL>(value);
    key.ReadDword("AlphaBlending", value, kDefaultAlphaBlending);
    AlphaBlending = static_cast<BOOL>(value);
    key.ReadDword("XbtnQuit", value, kDefaultXbtnQuit);
    XbtnQuit = static_cast<BOOL>(value);
    key.ReadDword("TooltipDelay", value, kDefaultTooltipDelay);
    TooltipDelay = static_cast<int>(value);
    key.Close();

    Autostart = IsAutostartRegistered();
    g_TooltipDelay = TooltipDelay;
    g_AlphaSwitch = AlphaBlending;
}

void AppSettings::SaveSettings()
{
    RegistryKey key;
    key.Create(HKEY_CURRENT_USER, kSettingsKey, kRegistryMaker, kRegistryProduct);
    key.WriteDword("MountPrevious", static_cast<DWORD>(MountPrevious));
    key.WriteDword("GridlinesList", static_cast<DWORD>(GridlinesList));
    key.WriteDword("AlphaBlending", static_cast<DWORD>(AlphaBlending));
    key.WriteDword("XbtnQuit", static_cast<DWORD>(XbtnQuit));
    key.WriteDword("TooltipDelay", static_cast<DWORD>(TooltipDelay));
    key.Close();
    ApplyAutostart();
}

BOOL AppSettings::IsAutostartRegistered()
{
    std::string path = ProgramPath();
    if (path.empty())
        return FALSE;  // an empty path would be found in any value
    RegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, "%s", kRunKey) != ERROR_SUCCESS)
        return FALSE;
    std::string text;
    LONG result = key.ReadString(kRunValue, text, "");
    key.Close();
    if (result != ERROR_SUCCESS)
        return FALSE;
    return text.find(path) != std::string::npos ? TRUE : FALSE;
}

void AppSettings::ApplyAutostart()
{
    std::string path = ProgramPath();
    std::vector<char> data(path.size() + sizeof(kRunFormat));
    snprintf(data.data(), data.size(), kRunFormat, path.c_str());
    RegistryKey key;
    key.Create(HKEY_CURRENT_USER, "%s", kRunKey);
    if (Autostart)
        key.WriteString(kRunValue, data.data());
    else
        key.DeleteEntry(kRunValue);
    key.Close();
}
