// The per-device request queue and its transfer worker. Senders only queue; the worker
// takes requests in arrival order and carries them out one at a time.
#pragma once

#include "driver/DiskDevice.h"

// Marks the request pending, appends it to the device's queue, wakes the worker.
NTSTATUS QueueRequest(PDEVICE_OBJECT device, PIRP irp);

NTSTATUS DispatchReadWrite(PDEVICE_OBJECT device, PIRP irp);

// The worker thread routine; its argument is the device object.
void DeviceWorker(PVOID context);
