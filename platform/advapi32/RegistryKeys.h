// The key objects behind HKEY values: an open key is a hive, a key in it and the access
// granted at open. Predefined root keys resolve to their hive's keys here too.
#pragma once

#include "platform/advapi32/Hive.h"
#include "platform/kernel32/HandleTable.h"

#include <windows.h>

#include <string>

namespace platform {

class KeyObject : public KernelObject {
public:
    KeyObject(Hive* hive, KeyId id, REGSAM access) : hive(hive), id(id), access(access) {}

    Hive* hive;
    KeyId id;
    REGSAM access;           // specific key rights (generic rights already mapped)
    std::string tracedPath;  // the path it was opened by, kept only while the reg trace is on
};

// The key behind an HKEY (predefined or opened); ERROR_INVALID_HANDLE when there is none.
LONG LookupKey(HKEY key, KeyObject* result);

// Maps generic and maximum-allowed rights to key rights; drops the WOW64 view bits.
REGSAM MapKeyAccess(REGSAM desired);

}  // namespace platform
