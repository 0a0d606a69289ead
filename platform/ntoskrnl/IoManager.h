// The I/O manager of the stand-in: devices, request packets and their completion, and
// the opens that keep a device referenced. What the host (or a test) uses beyond the
// documented calls of ntddk.h is declared here.
#pragma once

#include <ntddk.h>

#include <string>

namespace platform::kernel {

// Opens the device named by path (symbolic links followed) the way a handle does: the
// device gets IRP_MJ_CREATE and stays referenced until CloseDeviceFile sends
// IRP_MJ_CLOSE. The statuses of LookupName for a malformed name or none there,
// STATUS_OBJECT_TYPE_MISMATCH for an object that is no device, STATUS_DELETE_PENDING
// while its driver is being unloaded, else the driver's answer to the create.
NTSTATUS OpenDeviceObject(const std::u16string& path, PFILE_OBJECT* file);
NTSTATUS CloseDeviceFile(PFILE_OBJECT file);

// How often the request was completed and the priority boost of its first completion.
int IrpCompletionCount(PIRP irp);
CCHAR IrpCompletionBoost(PIRP irp);

// Drivers: set while the driver's unload is pending, so no new open reaches it; waits
// until no device of the driver is open.
void BeginDriverUnload(PDRIVER_OBJECT driver);
void WaitForDriverDevicesClosed(PDRIVER_OBJECT driver);
// The dispatch routine of every major function a driver leaves unset.
NTSTATUS InvalidDeviceRequest(PDEVICE_OBJECT device, PIRP irp);

}  // namespace platform::kernel
