// Object headers, pointer references and the kernel handle table.
#include "platform/ntoskrnl/ObjectManager.h"

#include "platform/ntoskrnl/FaultInjection.h"
#include "platform/ntoskrnl/ObjectNamespace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

namespace platform::kernel {
namespace {

constexpr size_t kHeaderSpace = (sizeof(ObjectHeader) + 15) & ~size_t(15);

_OBJECT_TYPE gDirectoryType{"Directory"};
_OBJECT_TYPE gSymbolicLinkType{"SymbolicLink"};
_OBJECT_TYPE gDeviceType{"Device"};
_OBJECT_TYPE gDriverType{"Driver"};
_OBJECT_TYPE gThreadType{"Thread"};
_OBJECT_TYPE gFileType{"File"};

std::mutex gHandleLock;
std::unordered_map<ULONG_PTR, void*> gHandles;  // guarded by gHandleLock
ULONG_PTR gNextHandle = 4;                      // guarded by gHandleLock

}  // namespace

POBJECT_TYPE DirectoryType = &gDirectoryType;
POBJECT_TYPE SymbolicLinkType = &gSymbolicLinkType;
POBJECT_TYPE DeviceType = &gDeviceType;
POBJECT_TYPE DriverType = &gDriverType;
POBJECT_TYPE ThreadType = &gThreadType;
POBJECT_TYPE FileType = &gFileType;

void* CreateObject(ObjectKind kind, POBJECT_TYPE type, size_t bodySize, void (*destroy)(void* body))
{
    void* block = ::operator new (kHeaderSpace + bodySize, std::align_val_t{16}, std::nothrow);
    if (!block)
        return nullptr;
    auto* header = new (block) ObjectHeader();
    header->kind = kind;
    header->type = type;
    header->destroy = destroy;
    void* body = static_cast<char*>(block) + kHeaderSpace;
    memset(body, 0, bodySize);
    return body;
}

ObjectHeader* HeaderOf(void* body)
{
    return reinterpret_cast<ObjectHeader*>(static_cast<char*>(body) - kHeaderSpace);
}

void ReferenceObject(void* body)
{
    HeaderOf(body)->pointerCount.fetch_add(1);
}

void DereferenceObject(void* body)
{
    ObjectHeader* header = HeaderOf(body);
    long left = header->pointerCount.fetch_sub(1) - 1;
    if (left < 0) {
        fprintf(stderr, "ntoskrnl: object %p dereferenced below zero\n", body);
        abort();
    }
    if (left > 0)
        return;
    if (header->destroy)
        header->destroy(body);
    header->~ObjectHeader();
    ::operator delete (header, std::align_val_t{16});
}

HANDLE InsertHandle(void* body)
{
    ReferenceObject(body);
    HeaderOf(body)->handleCount.fetch_add(1);
    std::lock_guard<std::mutex> guard(gHandleLock);
    ULONG_PTR value = gNextHandle;
    gNextHandle += 4;
    gHandles[value] = body;
    return reinterpret_cast<HANDLE>(value);
}

NTSTATUS ReferenceByHandle(HANDLE handle, POBJECT_TYPE type, void** body)
{
    *body = nullptr;
    std::lock_guard<std::mutex> guard(gHandleLock);
    auto found = gHandles.find(reinterpret_cast<ULONG_PTR>(handle));
    if (found == gHandles.end())
        return STATUS_INVALID_HANDLE;
    if (type && HeaderOf(found->second)->type != type)
        return STATUS_OBJECT_TYPE_MISMATCH;
    ReferenceObject(found->second);
    *body = found->second;
    return STATUS_SUCCESS;
}

NTSTATUS CloseKernelHandle(HANDLE handle)
{
    void* body = nullptr;
    {
        std::lock_guard<std::mutex> guard(gHandleLock);
        auto found = gHandles.find(reinterpret_cast<ULONG_PTR>(handle));
        if (found == gHandles.end())
            return STATUS_INVALID_HANDLE;
        body = found->second;
        gHandles.erase(found);
    }
    if (HeaderOf(body)->handleCount.fetch_sub(1) == 1)
        RemoveTemporaryName(body);
    DereferenceObject(body);
    return STATUS_SUCCESS;
}

}  // namespace platform::kernel

using namespace platform::kernel;

extern "C" {

POBJECT_TYPE* PsThreadType = &ThreadType;
POBJECT_TYPE* IoFileObjectType = &FileType;

NTSTATUS NTAPI ObReferenceObjectByHandle(HANDLE Handle, ACCESS_MASK DesiredAccess,
                                         POBJECT_TYPE ObjectType, KPROCESSOR_MODE AccessMode,
                                         PVOID* Object, PVOID HandleInformation)
{
    (void)DesiredAccess;
    (void)AccessMode;
    (void)HandleInformation;
    *Object = nullptr;
    if (ShouldFail(Fault::ReferenceObject))
        return STATUS_INVALID_HANDLE;
    return ReferenceByHandle(Handle, ObjectType, Object);
}

void NTAPI ObfReferenceObject(PVOID Object)
{
    ReferenceObject(Object);
}

void NTAPI ObfDereferenceObject(PVOID Object)
{
    DereferenceObject(Object);
}

NTSTATUS NTAPI ZwClose(HANDLE Handle)
{
    return CloseKernelHandle(Handle);
}

}  // extern "C"
