// Image analysis: reads the head of an image file (and the offset info block of an .ifu
// file) and decides how the driver is to present it, filling the MountRecord: kind,
// offset, length, partition type and read-only mode. The record names the file by the
// full path the analysis opened, so the driver opens the same file. Failures are shown
// to the user through the prompt before AnalyzeImage returns.
#pragma once

#include "app/core/OperationPrompt.h"
#include "app/core/PartitionChooser.h"
#include "common/QtdControl.h"

#define IMAGE_HEAD_SIZE 33280       // 65 sectors: up to the first 512 bytes of sector 16
#define OFFSET_INFO_BLOCK_SIZE 164  // trailer of an .ifu file
#define OFFSET_INFO_SIGNATURE 0xBB66

// AnalyzeImage results; every one but ANALYZE_CANCELLED has been shown to the user.
#define ANALYZE_OK 0
#define ANALYZE_OPEN_FAILED (-1)  // also: reading the offset info block failed
#define ANALYZE_SIZE_FAILED (-2)
#define ANALYZE_READ_FAILED (-3)  // also: positioning at the offset info block failed
#define ANALYZE_NO_PARTITIONS (-4)
#define ANALYZE_CANCELLED (-5)
#define ANALYZE_PATH_TOO_LONG (-6)
#define ANALYZE_PARTITION_OUTSIDE (-7)  // the chosen partition starts beyond the file's end
#define ANALYZE_BAD_OFFSET_INFO (-8)    // a valid block whose offsets give no 64-bit length
#define ANALYZE_NAME_NOT_CARRIED (-9)   // the name does not convert to Unicode unchanged
#define ANALYZE_NOT_A_FILE (-10)        // the name opens a device, not a file

struct MbrEntry {
    BYTE bootIndicator;
    BYTE type;
    DWORD firstSector;
    DWORD sectorCount;
};

// The name of a partition type byte ("FAT32", "Unknown"...).
const char* PartitionTypeName(BYTE type);

// The object-manager form of a full path: "\??\%s", or "\??\UNC%s" with the path less
// its first backslash for a network path; a path in the "\\?\" or "\\.\" namespace
// keeps what follows the prefix ("\\?\C:\x" is "\??\C:\x"). FALSE when the result
// does not fit FileName (263 characters).
BOOL FormObjectPath(const char* path, CHAR (&fileName)[QTD_FILENAME_SIZE]);

// The offsets of a valid offset info block (signature 0xBB66); FALSE for another block.
BOOL ReadOffsetInfoBlock(const BYTE (&block)[OFFSET_INFO_BLOCK_SIZE], ULONGLONG* startOffset,
                         ULONGLONG* endOffset);

class ImageAnalysis : private OperationPrompt {
public:
    ImageAnalysis(ErrorMessage& error, IUserPrompt& prompt, IPartitionChooser& chooser)
        : OperationPrompt(error, prompt), chooser_(chooser)
    {
    }

    int AnalyzeImage(const char* path, MountRecord* record, BOOL readOnly);

    // The decision once the file has been read: head holds IMAGE_HEAD_SIZE bytes (zero
    // beyond the file's end); the record already carries FileName, DiskLength (the
    // provisional length) and ReadOnly.
    int Classify(const char* path, const BYTE* head, LONGLONG fileSize, BOOL offsetInfoValid,
                 BOOL readOnlyChoice, MountRecord* record);

private:
    int ChoosePartition(const char* path, const MbrEntry (&entries)[4], LONGLONG fileSize,
                        BOOL readOnly, MountRecord* record);

    IPartitionChooser& chooser_;
};
