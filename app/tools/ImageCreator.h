// Creating a blank raw image file: the size from the size text and unit, the boot
// sector carrying only the media descriptor that matches the size, the volume root of
// the path, the free-space and sparse-support checks, and the file itself (sparse or
// fully allocated). The file is made under a temporary name beside the target and takes
// the target's name only when it is complete, so a create that fails or is killed
// leaves the old file (or none), never a file made halfway. The create dialog and
// quillonctl create drive it; every message and question goes through the prompt
// before CreateImage returns.
#pragma once

#include "app/core/OperationPrompt.h"

#include <string>

#define BOOT_SECTOR_SIZE 512
#define MEDIA_DESCRIPTOR_OFFSET 0x15

// CreateImage results: 0 or the cause of the stop; every message has been shown.
#define CREATE_OK 0
#define CREATE_NO_PATH (-1)
#define CREATE_READ_ONLY (-2)
#define CREATE_NOT_REPLACED (-3)  // the user kept the existing file
#define CREATE_FREE_SPACE_FAILED (-4)
#define CREATE_VOLUME_INFO_FAILED (-5)
#define CREATE_NOT_ALLOCATED (-6)  // the user refused a fully allocated file
#define CREATE_NO_SPACE (-7)
#define CREATE_OPEN_FAILED (-8)
#define CREATE_SPARSE_FAILED (-9)
#define CREATE_BOOT_SECTOR_FAILED (-10)
#define CREATE_SIZE_FAILED (-11)
#define CREATE_EOF_FAILED (-12)
#define CREATE_MOVE_FAILED (-13)  // the finished file could not take the name

// The temporary name a new image is made under: the target's full path and this. A
// create finds the one a killed create of the same name left, and removes it.
#define CREATE_TEMPORARY_SUFFIX ".quillon-new"

// The number of the size text (signed decimal, leading white space and a sign taken,
// up to the first non-digit, 0 without digits, held at the 64-bit bounds) times the
// unit's multiplier ("kB", "MB", "GB" in any case; any other unit gives 0), held at
// the 64-bit bounds too.
LONGLONG ImageSizeFromText(const char* sizeText, const char* unitText);

// The media descriptor of the FAT parameter block for an image of size bytes: the
// classic floppy sizes within their windows, else 0xF8 (fixed disk).
BYTE MediaDescriptorForSize(LONGLONG size);

// 512 zero bytes but the media descriptor at offset 0x15.
void BuildBootSector(LONGLONG size, BYTE (&sector)[BOOT_SECTOR_SIZE]);

// The root of the volume a path lies on: "\\server\share\" for a network path, else
// the first three characters ("C:\").
std::string VolumeRootOfPath(const std::string& path);

class ImageCreator : private OperationPrompt {
public:
    ImageCreator(ErrorMessage& error, IUserPrompt& prompt) : OperationPrompt(error, prompt) {}

    // Creates the image; allocateAll is the caller's flag, set when the user accepts
    // a fully allocated file on a volume without sparse files. A file made halfway is
    // deleted on failure, and a file it replaces stays until the new one is complete,
    // unless the volume cannot hold both: then the old file goes first.
    int CreateImage(const char* path, const char* sizeText, const char* unitText,
                    BOOL* allocateAll);

    // The success message, shown by the caller once it has done its own bookkeeping.
    void ShowCreated();

private:
    int CheckExistingFile(const char* path);
    int CheckVolume(const char* path, const std::string& root, LONGLONG size, BOOL* allocateAll,
                    ULONGLONG* freeBytes);
    int FindReplaced(const char* path, const std::string& fullPath, BOOL* replacing);
    int WriteImage(const char* path, const std::string& temporary, HANDLE file, LONGLONG size,
                   BOOL allocateAll, const BYTE (&bootSector)[BOOT_SECTOR_SIZE]);
    int MoveIntoPlace(const char* path, const std::string& temporary, const std::string& fullPath);
};
