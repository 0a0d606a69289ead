// The per-device record of the qtd driver (the extension of each of its disk device
// objects) and the helpers its modules share. Dispatch routines run in the senders'
// threads and only check and queue; the device's worker alone touches the attach
// fields and the image file.
#pragma once

#include <ntddk.h>

#include "common/QtdControl.h"

#define QTD_POOL_TAG ((ULONG)('D' | ('d' << 8) | ('k' << 16) | (' ' << 24)))

struct DiskDeviceExtension {
    UNICODE_STRING DeviceName;  // nonpaged pool copy of the device's own name
    ULONG DeviceNumber;         // 0 to 4 within the device's kind
    USHORT DriveKind;           // attach fields: worker only
    UCHAR PartitionType;
    LONGLONG ImageOffset;
    BOOLEAN ImageAttached;  // written by the worker (release), read by dispatch (acquire)
    HANDLE ImageHandle;
    ANSI_STRING ImagePath;  // nonpaged pool copy of FileName, no terminator
    LONGLONG DiskLength;
    BOOLEAN ReadOnly;
    PSECURITY_CLIENT_CONTEXT ClientContext;  // last attach sender's context: worker only

    LIST_ENTRY RequestQueue;  // guarded by RequestQueueLock
    KSPIN_LOCK RequestQueueLock;
    KEVENT RequestEvent;  // synchronization event that wakes the worker
    PVOID WorkerThread;   // referenced thread object
    BOOLEAN StopWorker;   // set by unload once no request can be queued any more
};

inline DiskDeviceExtension* ExtensionOf(PDEVICE_OBJECT device)
{
    return static_cast<DiskDeviceExtension*>(device->DeviceExtension);
}

// The one place the driver sets a request's answer: its status and Information.
inline void SetRequestStatus(PIRP irp, NTSTATUS status, ULONG_PTR information = 0)
{
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
}

// Answers a request in its sender's thread: completes it at once, without priority
// boost, and returns its status for the dispatch routine to return. Queued requests are
// completed by the worker instead.
inline NTSTATUS CompleteWith(PIRP irp, NTSTATUS status)
{
    SetRequestStatus(irp, status);
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}
