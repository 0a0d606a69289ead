// The process's handle table: kernel32 handle values (multiples of four, as Windows
// issues them) for the objects behind them. Files, devices and later kinds of objects
// derive from KernelObject; objects that ReadFile, WriteFile and SetFilePointer work on
// derive from IoObject.
#pragma once

#include <windows.h>
#include <ntstatus.h>

#include <memory>
#include <mutex>

namespace platform {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // WaitForSingleObject on the object: WAIT_OBJECT_0, WAIT_ABANDONED or WAIT_TIMEOUT, or
    // WAIT_FAILED with the last error set. Objects that cannot be waited for refuse with
    // ERROR_INVALID_HANDLE.
    virtual DWORD Wait(DWORD milliseconds);
};

class IoObject : public KernelObject {
public:
    // NTSTATUS results; STATUS_END_OF_FILE when a read starts at or beyond the end.
    virtual NTSTATUS ReadAt(void* buffer, ULONG length, LONGLONG offset, ULONG* transferred) = 0;
    virtual NTSTATUS WriteAt(const void* buffer, ULONG length, LONGLONG offset,
                             ULONG* transferred) = 0;
    virtual NTSTATUS QuerySize(LONGLONG* size) = 0;
    // SetEndOfFile: the object's new size. Objects without a size refuse it.
    virtual NTSTATUS SetSize(LONGLONG size);
    // DeviceIoControl: one control code with its input and output buffers; returned
    // receives the output bytes. Objects that know no controls refuse every code.
    virtual NTSTATUS DeviceControl(ULONG code, const void* in, ULONG inLength, void* out,
                                   ULONG outLength, ULONG* returned);

    std::mutex positionLock;
    LONGLONG position = 0;  // guarded by positionLock
};

HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// Removes the handle; the object goes when its last user lets go. False when the value
// was never issued or is already closed.
bool RemoveHandle(HANDLE handle);

template <typename T> std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

}  // namespace platform
