// Mounting and unmounting: a drive letter pointed at a free device of the image's kind
// and the image attached to that device, and the reverse. The drive letters' targets are
// the only record of which device is in use, so other processes mounting and unmounting
// at the same time are met through them and through the driver's refusal to attach a
// busy device. Every failure is shown through the prompt before the operation returns.
#pragma once

#include "app/core/OperationPrompt.h"
#include "app/mount/ImageAnalysis.h"

#include <string>

// MountImage results.
#define MOUNT_OK 0
#define MOUNT_ANALYSIS_FAILED (-1)  // shown by the analysis, or the chooser was cancelled
#define MOUNT_DRIVE_IN_USE (-2)
#define MOUNT_DEFINE_FAILED (-3)
#define MOUNT_OPEN_FAILED (-4)  // also: every device of the kind is in use
#define MOUNT_ATTACH_FAILED (-5)
#define MOUNT_NO_DEVICE_NAME (-6)  // the drive letters in use could not be read
#define MOUNT_BAD_DRIVE_NAME (-7)
#define MOUNT_DEVICE_TAKEN (-8)  // internal: another mount attached to the device first

// UnmountDrive results.
#define UNMOUNT_OK 0
#define UNMOUNT_OPEN_FAILED (-1)
#define UNMOUNT_LOCK_FAILED (-2)
#define UNMOUNT_DETACH_FAILED (-3)
#define UNMOUNT_DISMOUNT_FAILED (-4)
#define UNMOUNT_UNLOCK_FAILED (-5)
#define UNMOUNT_REMOVE_FAILED (-6)

class MountManager : private OperationPrompt {
public:
    MountManager(ErrorMessage& error, IUserPrompt& prompt, IPartitionChooser& chooser)
        : OperationPrompt(error, prompt), analysis_(error, prompt, chooser)
    {
    }

    // The device name of the lowest free device of the kind ("\Device\Tessaly\Fixed2"),
    // empty when the drive letters in use cannot be read. With all five in use the
    // number is 5, a device that does not exist.
    std::string FindFreeDevice(WORD driveKind);

    int MountImage(const char* drive, const char* imagePath, MountRecord* record, BOOL readOnly);
    int UnmountDrive(const char* drive);
    // Unmounts every drive letter that points at one of the driver's devices; failures
    // are shown one by one and do not stop the walk.
    void UnmountLeftoverDrives();

private:
    // FindFreeDevice that also counts the device numbers whose bits are set in skipped
    // as in use.
    std::string FindFreeDevice(WORD driveKind, unsigned skipped);
    // The letter check, definition, open and attach on one device; MOUNT_DEVICE_TAKEN,
    // with nothing shown and the definition removed, when the device turned out to hold
    // an image already.
    int MountOnDevice(const char* drive, const std::string& device, MountRecord* record);
    HANDLE OpenDrive(const char* drive);

    ImageAnalysis analysis_;
};
