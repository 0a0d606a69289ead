// Fault injection switches of the kernel stand-in, for tests: each switch makes one
// later call of a kind fail the way the real kernel fails it when resources run out.
#pragma once

namespace platform::kernel {

enum class Fault {
    PoolAllocation,   // ExAllocatePoolWithTag returns NULL
    CreateDevice,     // IoCreateDevice fails with STATUS_INSUFFICIENT_RESOURCES
    CreateThread,     // PsCreateSystemThread fails with STATUS_INSUFFICIENT_RESOURCES
    ReferenceObject,  // ObReferenceObjectByHandle fails with STATUS_INVALID_HANDLE
    MapMdl,           // MmMapLockedPagesSpecifyCache returns NULL
    CaptureSecurity,  // SeCreateClientSecurity fails with STATUS_NO_MEMORY
    QueryFile,        // ZwQueryInformationFile fails with STATUS_INVALID_DEVICE_REQUEST
    Count
};

// The call of that kind after `skip` further successful ones fails (skip 0: the next).
void InjectFault(Fault fault, unsigned skip = 0);
void ClearFaults();

// Consumes one call of the kind: true when it is the one to fail.
bool ShouldFail(Fault fault);

}  // namespace platform::kernel
