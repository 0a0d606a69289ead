// A kernel32 handle to an object of the session host: the host's handle number, with
// transfers and device controls carried out there.
#pragma once

#include "platform/kernel32/HandleTable.h"

namespace platform {

class DeviceObject : public IoObject {
public:
    explicit DeviceObject(uint64_t hostHandle) : hostHandle_(hostHandle) {}
    ~DeviceObject() override;

    NTSTATUS ReadAt(void* buffer, ULONG length, LONGLONG offset, ULONG* transferred) override;
    NTSTATUS WriteAt(const void* buffer, ULONG length, LONGLONG offset,
                     ULONG* transferred) override;
    NTSTATUS QuerySize(LONGLONG* size) override;
    NTSTATUS DeviceControl(ULONG code, const void* in, ULONG inLength, void* out, ULONG outLength,
                           ULONG* returned) override;

private:
    uint64_t hostHandle_;
};

}  // namespace platform
