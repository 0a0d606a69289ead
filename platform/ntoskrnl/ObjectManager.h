// Kernel objects of the stand-in: every object body is preceded by a header with its
// pointer and handle counts, its kind and its name, as the object manager keeps them;
// handles are kernel handles of the one system process.
#pragma once

#include <ntddk.h>

#include <atomic>
#include <string>

struct _OBJECT_TYPE {
    const char* Name;
};

namespace platform::kernel {

enum class ObjectKind { Directory, SymbolicLink, Device, Driver, Thread, File };

struct ObjectHeader {
    std::atomic<long> pointerCount{1};
    std::atomic<long> handleCount{0};
    ObjectKind kind = ObjectKind::File;
    POBJECT_TYPE type = nullptr;
    bool temporary = false;  // guarded by the namespace lock: the last handle removes the name
    std::u16string name;     // guarded by the namespace lock; empty when unnamed
    void (*destroy)(void* body) = nullptr;  // runs when the last pointer reference goes
};

// A zeroed body of bodySize bytes (16-byte aligned) with one pointer reference.
void* CreateObject(ObjectKind kind, POBJECT_TYPE type, size_t bodySize,
                   void (*destroy)(void* body));
ObjectHeader* HeaderOf(void* body);
void ReferenceObject(void* body);
void DereferenceObject(void* body);

// A new handle to the object; the handle holds a pointer reference.
HANDLE InsertHandle(void* body);
// The object a handle names, referenced; STATUS_INVALID_HANDLE for a closed or unknown
// handle, STATUS_OBJECT_TYPE_MISMATCH when type is given and differs.
NTSTATUS ReferenceByHandle(HANDLE handle, POBJECT_TYPE type, void** body);
NTSTATUS CloseKernelHandle(HANDLE handle);

extern POBJECT_TYPE DirectoryType;
extern POBJECT_TYPE SymbolicLinkType;
extern POBJECT_TYPE DeviceType;
extern POBJECT_TYPE DriverType;
extern POBJECT_TYPE ThreadType;
extern POBJECT_TYPE FileType;

}  // namespace platform::kernel
