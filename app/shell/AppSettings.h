// AppSettings: the process-wide record of the system facts and the user settings, with
// the settings' registry format (the Settings key) and the autostart entry (the per-user
// Run key).
#pragma once

#include <windows.h>

#include <string>

// The maker and product words of the registry root "Software\%s\%s".
extern const char kRegistryMaker[];
extern const char kRegistryProduct[];

class AppSettings {
public:
    AppSettings();

    // Reads the five settings (creating the empty key when missing), the autostart
    // state, and sets the dialogs' tooltip delay and alpha switch.
    void LoadSettings();
    // Writes the five settings and writes or deletes the Run value. Errors are ignored.
    void SaveSettings();
    // True when the Run value "Quillon" contains this program's path, byte for byte.
    BOOL IsAutostartRegistered();
    // Writes the Run value when Autostart is set, deletes it otherwise.
    void ApplyAutostart();

    // The program's module path, or argv[0] when the module path cannot be had.
    static std::string ProgramPath();

    // System facts: filled at construction by the system detection.
    BOOL IsNT;
    BOOL IsWow64;
    DWORD MajorVersion;
    DWORD MinorVersion;
    // User settings.
    BOOL Autostart;
    BOOL MountPrevious;
    BOOL GridlinesList;
    BOOL AlphaBlending;
    BOOL XbtnQuit;
    int TooltipDelay;
};
