// Run-time lookups of exported functions: LoadLibraryA, LoadLibraryExA, GetModuleHandleA,
// GetProcAddress and FreeLibrary over the platform's modules, and over image files loaded
// for their resources (ImageModule.h). A module of the platform makes a function
// findable by defining, in the same source as the function, an extern "C" function
// QuillonExport_<name> returning its address; a module that is not linked into the
// program leaves that function undefined, so its exports are absent, as on a system
// without that library.
#include "platform/kernel32/ImageModule.h"
#include "platform/kernel32/LastError.h"
#include "platform/ntdll/PlatformSettings.h"

#include <cctype>
#include <cstring>
#include <string>

extern "C" {
FARPROC QuillonExport_SetLayeredWindowAttributes() __attribute__((weak));
FARPROC QuillonExport_DllGetVersion() __attribute__((weak));
FARPROC QuillonExport_InitCommonControlsEx() __attribute__((weak));
FARPROC QuillonExport_IsThemeActive() __attribute__((weak));
}

namespace {

struct Export {
    const char* name;
    FARPROC (*find)();  // null when the module is not in the program
};

FARPROC FindIsWow64Process()
{
    if (platform::PlatformSetting("wow64", "yes") == "absent")
        return nullptr;
    // Callers cast the address back to the function's own type, as on Windows.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&IsWow64Process));
}

struct Module {
    const char* name;  // lower case, without ".dll"
    Export exports[2];
};

Module g_modules[] = {
    {"kernel32", {{"IsWow64Process", FindIsWow64Process}, {nullptr, nullptr}}},
    {"user32",
     {{"SetLayeredWindowAttributes", QuillonExport_SetLayeredWindowAttributes},
      {nullptr, nullptr}}},
    {"comctl32",
     {{"DllGetVersion", QuillonExport_DllGetVersion},
      {"InitCommonControlsEx", QuillonExport_InitCommonControlsEx}}},
    {"uxtheme", {{"IsThemeActive", QuillonExport_IsThemeActive}, {nullptr, nullptr}}},
};

// The module's base name, lower case, without folder and ".dll".
std::string BaseName(const char* name)
{
    std::string base(name);
    size_t slash = base.find_last_of("\\/");
    if (slash != std::string::npos)
        base = base.substr(slash + 1);
    for (char& c : base)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".dll") == 0)
        base.resize(base.size() - 4);
    return base;
}

bool IsPresent(const Module& module)
{
    if (strcmp(module.name, "kernel32") == 0)
        return true;
    for (const Export& entry : module.exports)
        if (entry.name && entry.find && entry.find())
            return true;
    return false;
}

Module* FindModule(const char* name)
{
    std::string base = BaseName(name);
    for (Module& module : g_modules)
        if (base == module.name)
            return IsPresent(module) ? &module : nullptr;
    return nullptr;
}

// The program's own module handle (GetModuleHandle(NULL)).
char g_programModule;

}  // namespace

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName)
{
    return LoadLibraryExA(lpLibFileName, nullptr, 0);
}

HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags)
{
    if (!lpLibFileName || hFile != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (Module* module = FindModule(lpLibFileName))
        return reinterpret_cast<HMODULE>(module);
    // Loading without running the image's code is all this platform does anyway.
    const DWORD resourcesOnly = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
                                LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;
    return platform::LoadImageModule(lpLibFileName, (dwFlags & resourcesOnly) != 0);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName)
{
    if (!lpModuleName)
        return reinterpret_cast<HMODULE>(&g_programModule);
    if (Module* module = FindModule(lpModuleName))
        return reinterpret_cast<HMODULE>(module);
    if (HMODULE image = platform::FindLoadedImageModule(lpModuleName))
        return image;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    for (Module& module : g_modules) {
        if (reinterpret_cast<HMODULE>(&module) != hModule)
            continue;
        for (const Export& entry : module.exports) {
            if (entry.name && lpProcName && strcmp(entry.name, lpProcName) == 0 && entry.find) {
                if (FARPROC address = entry.find())
                    return address;
            }
        }
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // An image's code never runs here, so it exports nothing.
    bool known =
        hModule == reinterpret_cast<HMODULE>(&g_programModule) || platform::IsImageModule(hModule);
    SetLastError(known ? ERROR_PROC_NOT_FOUND : ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule)
{
    for (Module& module : g_modules)
        if (reinterpret_cast<HMODULE>(&module) == hLibModule)
            return TRUE;
    if (platform::FreeImageModule(hLibModule))
        return TRUE;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
}
