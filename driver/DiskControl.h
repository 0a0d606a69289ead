// Answers to the standard disk, CD-ROM, storage, SCSI and mount-device control requests
// of an attached device, from the attach fields of its extension.
#pragma once

#include "driver/DiskDevice.h"

#include <ntdddisk.h>

// Sets the request's status and Information.
void HandleDiskControl(PDEVICE_OBJECT device, PIRP irp);

// The geometry a device reports for its attached disk.
void ComputeGeometry(PDEVICE_OBJECT device, PDISK_GEOMETRY geometry);
