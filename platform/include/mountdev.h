// Mount-device requests that the volume manager sends to disk devices: the query of the
// device's name, with Windows' values.
#pragma once

#include "winioctl.h"
#include "winnt.h"

#define MOUNTDEVCONTROLTYPE 0x0000004D

#define IOCTL_MOUNTDEV_QUERY_DEVICE_NAME \
    CTL_CODE(MOUNTDEVCONTROLTYPE, 2, METHOD_BUFFERED, FILE_ANY_ACCESS)

typedef struct _MOUNTDEV_NAME {
    USHORT NameLength;  // bytes
    WCHAR Name[1];
} MOUNTDEV_NAME, *PMOUNTDEV_NAME;

static_assert(sizeof(MOUNTDEV_NAME) == 4, "MOUNTDEV_NAME layout");
