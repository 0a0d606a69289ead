// The kernel's object namespace: directories, symbolic links and named objects under
// "\", with names matched without regard to case. The namespace holds a pointer
// reference to every named object.
#pragma once

#include "platform/ntoskrnl/ObjectManager.h"

#include <string>
#include <vector>

namespace platform::kernel {

struct NamespaceEntry {
    std::u16string name;   // last component
    std::string typeName;  // "Directory", "SymbolicLink", "Device"
};

std::u16string ToU16(const UNICODE_STRING* name);
std::string ToUtf8(const std::u16string& text);
std::u16string FromUtf8(const std::string& text);

// Names an object at path: STATUS_OBJECT_PATH_SYNTAX_BAD for a relative name,
// STATUS_OBJECT_NAME_INVALID for an empty name or one with an empty component ("\\" or a
// "\" at the end), STATUS_OBJECT_PATH_NOT_FOUND when the parent directory does not exist,
// STATUS_OBJECT_NAME_COLLISION when the name is taken. temporary: the name goes with
// the object's last handle.
NTSTATUS InsertName(void* body, const std::u16string& path, bool temporary);
void RemoveName(void* body);
// Called when an object's last handle is closed.
void RemoveTemporaryName(void* body);
// The object at path, referenced, with symbolic links followed (32 at most). Fails with
// the statuses InsertName gives for a malformed name (also one a link leads to),
// STATUS_OBJECT_NAME_NOT_FOUND when nothing has the name or the links do not end, and
// STATUS_NAME_TOO_LONG when a link's target makes the name longer than a
// UNICODE_STRING can hold.
NTSTATUS LookupName(const std::u16string& path, void** object);

// The entries of a directory, sorted by name; empty when there is no such directory.
std::vector<NamespaceEntry> ListDirectory(const std::u16string& path);
bool NameExists(const std::u16string& path);

}  // namespace platform::kernel
