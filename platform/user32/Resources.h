// The program's resources, compiled from its resource script by tools/rc into tables that
// register themselves at start-up, and looked up by type and name as FindResource does;
// the resources of image files loaded as modules come from kernel32.
#pragma once

#include <windows.h>

#include <cstddef>

namespace platform {

struct ResourceEntry {
    LPCSTR type;  // MAKEINTRESOURCE(RT_xxx) or a name
    LPCSTR name;  // MAKEINTRESOURCE(id) or a name
    const void* data;
    DWORD size;
};

// Adds a table (kept by the caller for the life of the process).
void RegisterResourceTable(const ResourceEntry* entries, size_t count);
// Removes a table registered earlier (the preview tool loads scripts at run time).
void UnregisterResourceTable(const ResourceEntry* entries);
// The data of a resource, or null with ERROR_RESOURCE_NAME_NOT_FOUND or
// ERROR_RESOURCE_TYPE_NOT_FOUND. An image module loaded by LoadLibrary answers from its
// file; any other instance from the program's tables.
const void* FindResourceData(HINSTANCE instance, LPCSTR name, LPCSTR type, DWORD* size);
// The program's icon resource with the image nearest to the size asked for, scaled to it;
// a width of 0 asks for the size of the group's first image (LoadImage without
// LR_DEFAULTSIZE). Null with the last error set when there is none.
HICON LoadResourceIcon(HINSTANCE instance, LPCSTR name, int cx, int cy);
// The same, shared: the first load of a module's icon at a size keeps it for the process
// and every later load returns the same handle, which DestroyIcon leaves alone (LoadIcon,
// LoadImage with LR_SHARED).
HICON LoadSharedResourceIcon(HINSTANCE instance, LPCSTR name, int cx, int cy);
// A cursor resource (its group's image nearest to the standard cursor size, with its hot
// spot); null with the last error set when there is none. Shared, as LoadCursor's are:
// the same image gives the same handle, which DestroyCursor leaves alone.
HCURSOR LoadResourceCursor(HINSTANCE instance, LPCSTR name);
// Makes an icon or cursor shared: it lives as long as the process (UserDrawing.cpp).
void MakeIconShared(HICON icon);

}  // namespace platform

// Named unqualified by the resource compiler's generated tables and the preview tool
// until they name the namespace.
using platform::RegisterResourceTable;
using platform::ResourceEntry;
using platform::UnregisterResourceTable;
