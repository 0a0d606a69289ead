// The private protocol between the program and the qtd driver: the two control codes,
// the 288-byte mount record, the drive kinds and the names of the driver's devices.
// Shared by both deliverables; the layout is fixed byte by byte, whatever the compiler
// and whatever the width: a 32-bit program sends the record to a 64-bit driver unchanged.
#pragma once

#include <windows.h>

#include <cstddef>

#define QTD_DEVICE_TYPE 0x8000

#define IOCTL_QTD_MOUNT \
    CTL_CODE(QTD_DEVICE_TYPE, 0x800, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS)
#define IOCTL_QTD_UNMOUNT \
    CTL_CODE(QTD_DEVICE_TYPE, 0x801, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS)

static_assert(static_cast<DWORD>(IOCTL_QTD_MOUNT) == 0x8000E000u, "mount control code");
static_assert(static_cast<DWORD>(IOCTL_QTD_UNMOUNT) == 0x8000E004u, "unmount control code");

// Drive kind codes carried in MountRecord::DriveKind.
enum DriveKindCode : WORD {
    Fixed = 1,
    Removable = 2,
    Floppy = 3,
    CdDvd = 4,
    Ram = 5,
};

#define QTD_FILENAME_SIZE 264
#define QTD_FILENAME_MAX_CHARS (QTD_FILENAME_SIZE - 1)

struct MountRecord {
    CHAR FileName[QTD_FILENAME_SIZE];  // object-manager path, zero-terminated, zero-padded
    alignas(8) LONGLONG ImageOffset;   // file offset of the disk's first byte
    alignas(8) LONGLONG DiskLength;    // length of the virtual disk in bytes
    UCHAR ReadOnly;                    // nonzero: open the image for reading only
    UCHAR Reserved1;
    WORD DriveKind;  // DriveKindCode
    UCHAR PartitionType;
    UCHAR Reserved2[3];
};

static_assert(sizeof(MountRecord) == 288, "MountRecord is 288 bytes");
static_assert(alignof(MountRecord) == 8, "MountRecord is 8-byte aligned in both widths");
static_assert(offsetof(MountRecord, FileName) == 0);
static_assert(offsetof(MountRecord, ImageOffset) == 264);
static_assert(offsetof(MountRecord, DiskLength) == 272);
static_assert(offsetof(MountRecord, ReadOnly) == 280);
static_assert(offsetof(MountRecord, Reserved1) == 281);
static_assert(offsetof(MountRecord, DriveKind) == 282);
static_assert(offsetof(MountRecord, PartitionType) == 284);
static_assert(offsetof(MountRecord, Reserved2) == 285);

// Object directory and device name patterns; the number runs from 0 to
// QTD_DEVICES_PER_KIND - 1.
#define QTD_DEVICE_DIRECTORY "\\Device\\Tessaly"
#define QTD_DEVICE_DIRECTORY_W u"\\Device\\Tessaly"
#define QTD_FIXED_DEVICE_PATTERN "\\Device\\Tessaly\\Fixed%u"
#define QTD_REMOVABLE_DEVICE_PATTERN "\\Device\\Tessaly\\Removable%u"
#define QTD_FLOPPY_DEVICE_PATTERN "\\Device\\Tessaly\\Floppy%u"
#define QTD_CDDVD_DEVICE_PATTERN "\\Device\\Tessaly\\CdDvd%u"
#define QTD_RAM_DEVICE_PATTERN "\\Device\\Tessaly\\Ram%u"
#define QTD_DEVICES_PER_KIND 5

// The device name pattern of a drive kind, or nullptr for a code outside the table.
inline const char* QtdDevicePattern(WORD driveKind)
{
    switch (driveKind) {
    case Fixed: return QTD_FIXED_DEVICE_PATTERN;
    case Removable: return QTD_REMOVABLE_DEVICE_PATTERN;
    case Floppy: return QTD_FLOPPY_DEVICE_PATTERN;
    case CdDvd: return QTD_CDDVD_DEVICE_PATTERN;
    case Ram: return QTD_RAM_DEVICE_PATTERN;
    default: return nullptr;
    }
}
