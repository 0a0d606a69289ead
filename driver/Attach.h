// Image attach and detach: the sender-side checks of IOCTL_QTD_MOUNT with the capture of
// the sender's security context, and the worker-side opening and closing of the image.
#pragma once

#include "driver/DiskDevice.h"

NTSTATUS DispatchDeviceControl(PDEVICE_OBJECT device, PIRP irp);

// In the worker: carries out a control request and sets its status and Information.
void HandleControlRequest(PDEVICE_OBJECT device, PIRP irp);

NTSTATUS AttachImage(PDEVICE_OBJECT device, PIRP irp);
NTSTATUS DetachImage(PDEVICE_OBJECT device, PIRP irp);

// Frees the image path and closes the image file of an attached device.
void CloseImage(DiskDeviceExtension* ext);

// Releases the token of the device's ClientContext and frees the record, if there is one.
void ReleaseClientContext(DiskDeviceExtension* ext);
