// The Reg* calls: argument checks, the documented limits of names, access rights and
// buffer-size semantics as Windows has them, over the hives' storage. With the reg trace
// on, each call that opens, reads, changes or lists keys and values prints its key's
// path, the value's name and the result. Changes under the Run key are mirrored to the
// desktop's autostart entries.
#include "platform/advapi32/RegistryKeys.h"

#include "platform/advapi32/DefaultClasses.h"
#include "platform/advapi32/RunKeyMirror.h"

#include "platform/ntdll/Trace.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

// The registry element size limits, in characters as Windows counts them (NameCharacters).
// They are kept where names are made; lookups take any name, so that keys and values
// stored with longer names earlier stay reachable and can be deleted.
const DWORD kMaxKeyNameCharacters = 255;  // one component of a key path
const DWORD kMaxValueNameCharacters = 16383;

bool KeyNamesFit(const std::vector<std::string>& path)
{
    for (const std::string& name : path)
        if (NameCharacters(name) > kMaxKeyNameCharacters)
            return false;
    return true;
}

// HKEY_CLASSES_ROOT is the machine hive's Software\Classes, made (with the classes an
// installation has) on first use.
LONG ClassesRoot(KeyId* id)
{
    bool created = false;
    LONG status =
        Hive::Machine().Resolve(kHiveRootKey, {"Software", "Classes"}, true, id, &created);
    if (status == ERROR_SUCCESS && created)
        FillDefaultClasses(Hive::Machine(), *id);
    return status;
}

LONG PredefinedKey(HKEY key, KeyObject* result)
{
    if (key == HKEY_CURRENT_USER) {
        *result = KeyObject(&Hive::User(), kHiveRootKey, KEY_ALL_ACCESS);
        return ERROR_SUCCESS;
    }
    if (key == HKEY_LOCAL_MACHINE) {
        *result = KeyObject(&Hive::Machine(), kHiveRootKey, KEY_ALL_ACCESS);
        return ERROR_SUCCESS;
    }
    if (key == HKEY_CLASSES_ROOT) {
        KeyId id;
        LONG status = ClassesRoot(&id);
        if (status == ERROR_SUCCESS)
            *result = KeyObject(&Hive::Machine(), id, KEY_ALL_ACCESS);
        return status;
    }
    return ERROR_INVALID_HANDLE;
}

bool IsPredefined(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ||
           key == HKEY_USERS;
}

// A key as the reg trace names it: its root's name and the path it was opened by, then
// the sub-key given to the call.
std::string TracedPath(HKEY key, LPCSTR subKey = nullptr)
{
    std::string path;
    if (key == HKEY_CLASSES_ROOT) {
        path = "HKEY_CLASSES_ROOT";
    } else if (key == HKEY_CURRENT_USER) {
        path = "HKEY_CURRENT_USER";
    } else if (key == HKEY_LOCAL_MACHINE) {
        path = "HKEY_LOCAL_MACHINE";
    } else if (key == HKEY_USERS) {
        path = "HKEY_USERS";
    } else if (auto object = LookupHandleAs<KeyObject>(key)) {
        path = object->tracedPath;
    } else {
        char handle[32];
        snprintf(handle, sizeof(handle), "(handle %p)", static_cast<void*>(key));
        path = handle;
    }
    if (subKey && *subKey)
        path += std::string("\\") + subKey;
    return path;
}

const char* TracedName(LPCSTR name)
{
    return name ? name : "";
}

// Splits a sub-key path at its backslashes. A leading backslash is refused as Windows
// refuses it; empty components (doubled or trailing backslashes) are skipped.
LONG SplitPath(LPCSTR subKey, std::vector<std::string>* path)
{
    path->clear();
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    if (subKey[0] == '\\')
        return ERROR_BAD_PATHNAME;
    std::string component;
    for (const char* c = subKey;; ++c) {
        if (*c == '\\' || *c == '\0') {
            if (!component.empty())
                path->push_back(component);
            component.clear();
            if (*c == '\0')
                break;
        } else {
            component += *c;
        }
    }
    return ERROR_SUCCESS;
}

LONG OpenOrCreate(HKEY parent, LPCSTR subKey, REGSAM desired, bool create, PHKEY result,
                  LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    KeyObject base(nullptr, 0, 0);
    LONG status = LookupKey(parent, &base);
    if (status != ERROR_SUCCESS)
        return status;
    std::vector<std::string> path;
    status = SplitPath(subKey, &path);
    if (status != ERROR_SUCCESS)
        return status;
    if (create && !KeyNamesFit(path))
        return ERROR_INVALID_PARAMETER;
    KeyId id;
    bool created = false;
    status = base.hive->Resolve(base.id, path, create, &id, &created);
    if (status != ERROR_SUCCESS)
        return status;
    auto object = std::make_shared<KeyObject>(base.hive, id, MapKeyAccess(desired));
    if (TraceEnabled(TraceChannel::Reg))
        object->tracedPath = TracedPath(parent, subKey);
    *result = static_cast<HKEY>(InsertHandle(object));
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG LookupWithAccess(HKEY key, REGSAM needed, KeyObject* result)
{
    LONG status = LookupKey(key, result);
    if (status != ERROR_SUCCESS)
        return status;
    return (result->access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Copies a name into a caller's buffer of *count characters (terminator included);
// on success *count is the length without the terminator.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD count)
{
    if (!buffer || !count)
        return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *count)
        return ERROR_MORE_DATA;
    memcpy(buffer, name.c_str(), name.size() + 1);
    *count = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The data half of RegQueryValueEx and RegEnumValue: a null buffer asks for the size,
// a short one gets ERROR_MORE_DATA and the needed size.
LONG CopyData(const StoredValue& value, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    if (type)
        *type = value.type;
    DWORD needed = static_cast<DWORD>(value.data.size());
    if (!size)
        return ERROR_SUCCESS;
    if (!data) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (needed > *size) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed)
        memcpy(data, value.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

}  // namespace

LONG LookupKey(HKEY key, KeyObject* result)
{
    if (IsPredefined(key))
        return PredefinedKey(key, result);
    auto object = LookupHandleAs<KeyObject>(key);
    if (!object)
        return ERROR_INVALID_HANDLE;
    *result = *object;
    return ERROR_SUCCESS;
}

REGSAM MapKeyAccess(REGSAM desired)
{
    REGSAM access = desired & ~(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
    if (access & (GENERIC_ALL | MAXIMUM_ALLOWED))
        access |= KEY_ALL_ACCESS;
    if (access & GENERIC_READ)
        access |= KEY_READ;
    if (access & GENERIC_WRITE)
        access |= KEY_WRITE;
    if (access & GENERIC_EXECUTE)
        access |= KEY_EXECUTE;
    return access &
           ~(GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | MAXIMUM_ALLOWED);
}

}  // namespace platform

using platform::KeyInfo;
using platform::KeyObject;
using platform::NameCharacters;
using platform::StoredValue;
using platform::TracedName;
using platform::TracedPath;

namespace {

LONG CreateKey(HKEY hKey, LPCSTR lpSubKey, DWORD dwOptions, REGSAM samDesired, PHKEY phkResult,
               LPDWORD lpdwDisposition)
{
    if (dwOptions & (REG_OPTION_VOLATILE | REG_OPTION_CREATE_LINK)) {
        // Volatile keys and links are not kept by this registry.
        if (phkResult)
            *phkResult = nullptr;
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
    return platform::OpenOrCreate(hKey, lpSubKey, samDesired, true, phkResult, lpdwDisposition);
}

LONG SetValue(HKEY hKey, LPCSTR lpValueName, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    KeyObject key(nullptr, 0, 0);
    LONG status = platform::LookupWithAccess(hKey, KEY_SET_VALUE, &key);
    if (status != ERROR_SUCCESS)
        return status;
    std::string name = lpValueName ? lpValueName : "";
    if (NameCharacters(name) > platform::kMaxValueNameCharacters)
        return ERROR_INVALID_PARAMETER;
    if (!lpData && cbData)
        return ERROR_NOACCESS;
    status = key.hive->SetValue(key.id, name, dwType, lpData, cbData);
    if (status == ERROR_SUCCESS)
        platform::MirrorRunValueSet(key, name, dwType, lpData, cbData);
    return status;
}

LONG QueryValue(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                LPDWORD lpcbData)
{
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    KeyObject key(nullptr, 0, 0);
    LONG status = platform::LookupWithAccess(hKey, KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS)
        return status;
    StoredValue value;
    status = key.hive->QueryValue(key.id, lpValueName ? lpValueName : "", &value);
    if (status != ERROR_SUCCESS)
        return status;
    return platform::CopyData(value, lpType, lpData, lpcbData);
}

LONG DeleteValue(HKEY hKey, LPCSTR lpValueName)
{
    KeyObject key(nullptr, 0, 0);
    LONG status = platform::LookupWithAccess(hKey, KEY_SET_VALUE, &key);
    if (status != ERROR_SUCCESS)
        return status;
    status = key.hive->DeleteValue(key.id, lpValueName ? lpValueName : "");
    if (status == ERROR_SUCCESS)
        platform::MirrorRunValueDeleted(key, lpValueName ? lpValueName : "");
    return status;
}

LONG DeleteKey(HKEY hKey, LPCSTR lpSubKey)
{
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    KeyObject key(nullptr, 0, 0);
    LONG status = platform::LookupKey(hKey, &key);
    if (status != ERROR_SUCCESS)
        return status;
    std::vector<std::string> path;
    status = platform::SplitPath(lpSubKey, &path);
    if (status != ERROR_SUCCESS)
        return status;
    if (path.empty() && platform::IsPredefined(hKey))
        return ERROR_ACCESS_DENIED;
    bool runKey = platform::IsRunKey(key, path);
    status = key.hive->DeleteKey(key.id, path);
    if (status == ERROR_SUCCESS && runKey)
        platform::MirrorRunKeyDeleted();
    return status;
}

LONG EnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
             LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime)
{
    if (lpReserved || !lpName || !lpcchName || (lpClass && !lpcchClass))
        return ERROR_INVALID_PARAMETER;
    KeyObject key(nullptr, 0, 0);
    LONG status = platform::LookupWithAccess(hKey, KEY_ENUMERATE_SUB_KEYS, &key);
    if (status != ERROR_SUCCESS)
        return status;
    std::string name;
    status = key.hive->EnumKey(key.id, dwIndex, &name);
    if (status != ERROR_SUCCESS)
        return status;
    status = platform::CopyName(name, lpName, lpcchName);
    if (status != ERROR_SUCCESS)
        return status;
    // Keys carry no class and no write time here.
    if (lpClass) {
        if (*lpcchClass == 0)
            return ERROR_MORE_DATA;
        lpClass[0] = '\0';
        *lpcchClass = 0;
    }
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LONG EnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
               LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpReserved || !lpValueName || !lpcchValueName || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    KeyObject key(nullptr, 0, 0);
    LONG status = platform::LookupWithAccess(hKey, KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS)
        return status;
    StoredValue value;
    status = key.hive->EnumValue(key.id, dwIndex, &value);
    if (status != ERROR_SUCCESS)
        return status;
    status = platform::CopyName(value.name, lpValueName, lpcchValueName);
    if (status != ERROR_SUCCESS)
        return status;
    return platform::CopyData(value, lpType, lpData, lpcbData);
}

}  // namespace

LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD dwOptions,
                            REGSAM samDesired, LPSECURITY_ATTRIBUTES, PHKEY phkResult,
                            LPDWORD lpdwDisposition)
{
    LONG result = CreateKey(hKey, lpSubKey, dwOptions, samDesired, phkResult, lpdwDisposition);
    PLATFORM_TRACE(Reg, "RegCreateKeyEx %s = %d", TracedPath(hKey, lpSubKey).c_str(), result);
    return result;
}

LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult)
{
    LONG result = platform::OpenOrCreate(hKey, lpSubKey, samDesired, false, phkResult, nullptr);
    PLATFORM_TRACE(Reg, "RegOpenKeyEx %s = %d", TracedPath(hKey, lpSubKey).c_str(), result);
    return result;
}

LONG WINAPI RegCloseKey(HKEY hKey)
{
    if (platform::IsPredefined(hKey))
        return ERROR_SUCCESS;
    if (!platform::LookupHandleAs<KeyObject>(hKey))
        return ERROR_INVALID_HANDLE;
    return platform::RemoveHandle(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                           DWORD cbData)
{
    LONG result = SetValue(hKey, lpValueName, dwType, lpData, cbData);
    PLATFORM_TRACE(Reg, "RegSetValueEx %s \"%s\" type %u, %u bytes = %d", TracedPath(hKey).c_str(),
                   TracedName(lpValueName), dwType, cbData, result);
    return result;
}

LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                             LPBYTE lpData, LPDWORD lpcbData)
{
    LONG result = QueryValue(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
    PLATFORM_TRACE(Reg, "RegQueryValueEx %s \"%s\" = %d", TracedPath(hKey).c_str(),
                   TracedName(lpValueName), result);
    return result;
}

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    LONG result = DeleteValue(hKey, lpValueName);
    PLATFORM_TRACE(Reg, "RegDeleteValue %s \"%s\" = %d", TracedPath(hKey).c_str(),
                   TracedName(lpValueName), result);
    return result;
}

LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey)
{
    LONG result = DeleteKey(hKey, lpSubKey);
    PLATFORM_TRACE(Reg, "RegDeleteKey %s = %d", TracedPath(hKey, lpSubKey).c_str(), result);
    return result;
}

LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                          LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                          PFILETIME lpftLastWriteTime)
{
    LONG result = EnumKey(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass,
                          lpftLastWriteTime);
    PLATFORM_TRACE(Reg, "RegEnumKeyEx %s #%u = %d \"%s\"", TracedPath(hKey).c_str(), dwIndex,
                   result, result == ERROR_SUCCESS ? lpName : "");
    return result;
}

LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                          LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    LONG result =
        EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData, lpcbData);
    PLATFORM_TRACE(Reg, "RegEnumValue %s #%u = %d \"%s\"", TracedPath(hKey).c_str(), dwIndex,
                   result, result == ERROR_SUCCESS ? lpValueName : "");
    return result;
}

LONG WINAPI RegFlushKey(HKEY hKey)
{
    // Every change is committed when its call returns; flushing only checks the key.
    KeyObject key(nullptr, 0, 0);
    LONG status = platform::LookupKey(hKey, &key);
    if (status != ERROR_SUCCESS)
        return status;
    return key.hive->CheckKey(key.id);
}

LONG WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                             LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                             LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                             LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                             PFILETIME lpftLastWriteTime)
{
    if (lpReserved || (lpClass && !lpcchClass))
        return ERROR_INVALID_PARAMETER;
    KeyObject key(nullptr, 0, 0);
    LONG status = platform::LookupWithAccess(hKey, KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS)
        return status;
    KeyInfo info;
    status = key.hive->QueryInfo(key.id, &info);
    if (status != ERROR_SUCCESS)
        return status;
    // Keys carry no class, no security descriptor of their own and no write time here.
    if (lpClass) {
        if (*lpcchClass == 0)
            return ERROR_MORE_DATA;
        lpClass[0] = '\0';
    }
    if (lpcchClass)
        *lpcchClass = 0;
    if (lpcbMaxClassLen)
        *lpcbMaxClassLen = 0;
    if (lpcbSecurityDescriptor)
        *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME{0, 0};
    // Name lengths are in characters without the terminator, as documented.
    if (lpcSubKeys)
        *lpcSubKeys = info.subKeys;
    if (lpcbMaxSubKeyLen)
        *lpcbMaxSubKeyLen = info.maxSubKeyName;
    if (lpcValues)
        *lpcValues = info.values;
    if (lpcbMaxValueNameLen)
        *lpcbMaxValueNameLen = info.maxValueName;
    if (lpcbMaxValueLen)
        *lpcbMaxValueLen = info.maxValueData;
    return ERROR_SUCCESS;
}
