// The per-user Run key (HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run)
// made to work on the Linux desktop: every value there is mirrored to an XDG autostart
// entry, so the desktop starts that command line when the user next logs in, as Windows
// starts it at the next logon. The registry calls call these hooks after a change
// succeeded; the mirror never changes the registry's result. Only entries the mirror
// made (marked X-Quillon-Run-Value) are ever replaced or removed.
#pragma once

#include "platform/advapi32/RegistryKeys.h"

#include <string>
#include <vector>

namespace platform {

// Whether the key at path below base is the per-user Run key.
bool IsRunKey(const KeyObject& base, const std::vector<std::string>& path = {});

// After RegSetValueEx on key: a string value of the Run key gets (or replaces) its entry,
// one whose program cannot be found or started loses it, as does a value turned into
// another type.
void MirrorRunValueSet(const KeyObject& key, const std::string& name, DWORD type, const BYTE* data,
                       DWORD size);
// After RegDeleteValue on key: the value's entry goes.
void MirrorRunValueDeleted(const KeyObject& key, const std::string& name);
// After the Run key itself was deleted: every entry made for it goes.
void MirrorRunKeyDeleted();

// The autostart entry file that mirrors the value name (names compare without regard
// to case, as the registry compares them).
std::string RunEntryPath(const std::string& name);

}  // namespace platform
