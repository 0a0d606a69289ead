// AnalyzeImage: the full path of the image, one open, one head read and (for .ifu files)
// one trailer read, then the decision by ISO 9660 descriptor, boot sector, partition
// table and size.
#include "app/mount/ImageAnalysis.h"

#include "app/tools/FullPath.h"
#include "app/tools/SizeFormat.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Offsets of the head fields that decide the outcome.
constexpr size_t kNtfsSignature = 3;
constexpr size_t kMediaDescriptor = 21;
constexpr size_t kFat16Type = 54;
constexpr size_t kFat32Type = 82;
constexpr size_t kPartitionTable = 446;
constexpr size_t kMbrSignature = 510;
constexpr size_t kIsoIdentifier = 32769;
constexpr size_t kIsoVolumeSpaceSize = 32848;
constexpr size_t kIsoLogicalBlockSize = 32896;
static_assert(kIsoLogicalBlockSize + 2 <= IMAGE_HEAD_SIZE, "ISO fields lie in the head");

constexpr size_t kOffsetInfoStart = 16;
constexpr size_t kOffsetInfoEnd = 24;
constexpr size_t kOffsetInfoSignature = 162;

constexpr LONGLONG kSectorSize = 512;
constexpr LONGLONG kFatSixteenBound = 16777216;  // FAT from here on is FAT16

struct FloppyWindow {
    LONGLONG lower;  // exclusive
    LONGLONG upper;  // exclusive
};

const FloppyWindow kFloppyWindows[] = {
    {350 * 1024, 370 * 1024},   {710 * 1024, 730 * 1024},   {790 * 1024, 810 * 1024},
    {1190 * 1024, 1210 * 1024}, {1430 * 1024, 1450 * 1024}, {1670 * 1024, 1690 * 1024},
};

struct PartitionTypeEntry {
    BYTE type;
    const char* name;
};

const PartitionTypeEntry kPartitionTypes[] = {
    {0x00, "Unallocated"},
    {0x01, "FAT12"},
    {0x02, "Xenix"},
    {0x04, "FAT16 <32MB"},
    {0x05, "Extended"},
    {0x06, "FAT16 >32MB"},
    {0x07, "NTFS"},
    {0x0B, "FAT32"},
    {0x0C, "FAT32 [LBA]"},
    {0x0E, "FAT16 [LBA]"},
    {0x0F, "Extended [LBA]"},
    {0x17, "Hidden NTFS"},
    {0x1B, "Hidden FAT32"},
    {0x1C, "Hidden FAT32 [LBA]"},
    {0x1E, "Hidden VFAT [LBA]"},
    {0x3C, "Partition Magic"},
    {0x41, "PowerPC Boot"},
    {0x63, "Unix"},
    {0x81, "Linux/Minix"},
    {0x82, "Linux Swap"},
    {0x83, "Linux Ext2/Ext3"},
    {0x85, "Linux Extended"},
    {0x93, "Hidden Linux Ext2/Ext3"},
    {0xA5, "FreeBSD"},
    {0xA6, "OpenBSD"},
    {0xA9, "NetBSD"},
    {0xBE, "Solaris Boot"},
    {0xEB, "BeOS BFS"},
    {0xFB, "VMware File System"},
    {0xFC, "VMware Swap"},
};

WORD ReadWord(const BYTE* at)
{
    return static_cast<WORD>(at[0] | (at[1] << 8));
}

DWORD ReadDword(const BYTE* at)
{
    return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) |
           (static_cast<DWORD>(at[2]) << 16) | (static_cast<DWORD>(at[3]) << 24);
}

ULONGLONG ReadQword(const BYTE* at)
{
    return static_cast<ULONGLONG>(ReadDword(at)) |
           (static_cast<ULONGLONG>(ReadDword(at + 4)) << 32);
}

bool HasText(const BYTE* head, size_t offset, const char* text)
{
    return memcmp(head + offset, text, strlen(text)) == 0;
}

bool HasIfuExtension(const char* path)
{
    size_t length = strlen(path);
    return length >= 4 && lstrcmpiA(path + length - 4, ".IFU") == 0;
}

bool IsFloppyMediaByte(BYTE media)
{
    return media == 0xF0 || media == 0xF9 || media == 0xFC || media == 0xFD || media == 0xFE ||
           media == 0xFF;
}

// The drive kind a boot sector names, or 0 when the head holds none.
WORD BootSectorKind(const BYTE* head)
{
    BYTE media = head[kMediaDescriptor];
    if (IsFloppyMediaByte(media))
        return Floppy;
    if (media == 0xF8 || HasText(head, kFat16Type, "FAT") || HasText(head, kFat32Type, "FAT32") ||
        HasText(head, kNtfsSignature, "NTFS"))
        return Fixed;
    return 0;
}

bool IsFloppySize(LONGLONG length)
{
    for (const FloppyWindow& window : kFloppyWindows)
        if (length > window.lower && length < window.upper)
            return true;
    return false;
}

BYTE FileSystemPartitionType(const BYTE* head, LONGLONG diskLength)
{
    if (HasText(head, kIsoIdentifier, "CD001"))
        return 0;
    if (HasText(head, kNtfsSignature, "NTFS"))
        return 0x07;
    if (HasText(head, kFat16Type, "FAT12"))
        return 0x01;
    if (HasText(head, kFat16Type, "FAT16"))
        return 0x04;
    if (HasText(head, kFat32Type, "FAT32"))
        return 0x0B;
    if (HasText(head, kFat16Type, "FAT"))
        return diskLength >= kFatSixteenBound ? 0x04 : 0x01;
    return 0;
}

// The four MBR entries when the head holds a valid partition table.
bool ReadPartitionTable(const BYTE* head, MbrEntry (&entries)[4])
{
    if (head[kMbrSignature] != 0x55 || head[kMbrSignature + 1] != 0xAA)
        return false;
    for (int i = 0; i < 4; ++i) {
        const BYTE* entry = head + kPartitionTable + 16 * i;
        entries[i] = {entry[0], entry[4], ReadDword(entry + 8), ReadDword(entry + 12)};
        if (entries[i].bootIndicator != 0x00 && entries[i].bootIndicator != 0x80)
            return false;
    }
    return true;
}

// TRUE when the driver's conversion of the name to Unicode keeps every character: an
// ill-formed name would reach it with replacement characters and name another file.
BOOL ConvertsToUnicode(const CHAR (&fileName)[QTD_FILENAME_SIZE])
{
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, fileName, -1, nullptr, 0) != 0;
}

bool HasPrefix(const char* path, const char* prefix)
{
    return strncmp(path, prefix, strlen(prefix)) == 0;
}

}  // namespace

const char* PartitionTypeName(BYTE type)
{
    for (const PartitionTypeEntry& entry : kPartitionTypes)
        if (entry.type == type)
            return entry.name;
    return "Unknown";
}

BOOL FormObjectPath(const char* path, CHAR (&fileName)[QTD_FILENAME_SIZE])
{
    char formed[QTD_FILENAME_SIZE + 8];
    bool local = HasPrefix(path, "\\\\?\\") || HasPrefix(path, "\\\\.\\");
    bool network = !local && path[0] == '\\' && path[1] == '\\';
    int length = local     ? snprintf(formed, sizeof(formed), "\\??\\%s", path + 4)
                 : network ? snprintf(formed, sizeof(formed), "\\??\\UNC%s", path + 1)
                           : snprintf(formed, sizeof(formed), "\\??\\%s", path);
    if (length < 0 || length > QTD_FILENAME_MAX_CHARS)
        return FALSE;
    memset(fileName, 0, sizeof(fileName));
    memcpy(fileName, formed, static_cast<size_t>(length));
    return TRUE;
}

BOOL ReadOffsetInfoBlock(const BYTE (&block)[OFFSET_INFO_BLOCK_SIZE], ULONGLONG* startOffset,
                         ULONGLONG* endOffset)
{
    if (ReadWord(block + kOffsetInfoSignature) != OFFSET_INFO_SIGNATURE)
        return FALSE;
    *startOffset = ReadQword(block + kOffsetInfoStart);
    *endOffset = ReadQword(block + kOffsetInfoEnd);
    return TRUE;
}

int ImageAnalysis::AnalyzeImage(const char* path, MountRecord* record, BOOL readOnly)
{
    memset(record, 0, sizeof(*record));
    // The file is opened by its full path, and the record names that path: the driver's
    // open then finds the very file examined here.
    std::string fullPath;
    if (!GetFullPath(path, &fullPath))
        return Fail(ANALYZE_OPEN_FAILED, GetLastError(), "Failed to open %s.", path);
    CHAR fileName[QTD_FILENAME_SIZE];
    if (!FormObjectPath(fullPath.c_str(), fileName))
        return Fail(ANALYZE_PATH_TOO_LONG, 0,
                    "The path of %s is too long.\nAn image path may have at most 259 "
                    "characters (257 for a network path).",
                    path);
    if (!ConvertsToUnicode(fileName))
        return Fail(ANALYZE_NAME_NOT_CARRIED, GetLastError(),
                    "The name of %s cannot be passed to the driver unchanged.", path);

    HANDLE file = CreateFileA(fullPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Fail(ANALYZE_OPEN_FAILED, GetLastError(), "Failed to open %s.", path);
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return Fail(ANALYZE_NOT_A_FILE, 0, "%s is a device, not an image file.", path);
    }

    DWORD sizeHigh = 0;
    DWORD sizeLow = GetFileSize(file, &sizeHigh);
    DWORD error = GetLastError();
    if (sizeLow == INVALID_FILE_SIZE && error != NO_ERROR) {
        FormatError(&error_, error, "Failed to get file size for %s.", path);
        CloseHandle(file);
        return ShowFailure(ANALYZE_SIZE_FAILED);
    }
    LONGLONG fileSize = static_cast<LONGLONG>((static_cast<ULONGLONG>(sizeHigh) << 32) | sizeLow);
    LONGLONG diskLength = fileSize;

    std::vector<BYTE> head(IMAGE_HEAD_SIZE, 0);  // a short file reads as zero-padded
    DWORD headRead = 0;
    if (!ReadFile(file, head.data(), IMAGE_HEAD_SIZE, &headRead, nullptr)) {
        FormatError(&error_, GetLastError(), "Failed to read file structure from %s.", path);
        CloseHandle(file);
        return ShowFailure(ANALYZE_READ_FAILED);
    }
    assert(headRead <= IMAGE_HEAD_SIZE && "head read overran");

    BOOL offsetInfoValid = FALSE;
    if (HasIfuExtension(fullPath.c_str())) {
        LONG distanceHigh = -1;  // -164 as a 64-bit distance, so files beyond 4 GiB work
        DWORD position = SetFilePointer(file, -OFFSET_INFO_BLOCK_SIZE, &distanceHigh, FILE_END);
        error = GetLastError();
        if (position == INVALID_SET_FILE_POINTER && error != NO_ERROR) {
            FormatError(&error_, error, "Failed to set file pointer for %s.", path);
            CloseHandle(file);
            return ShowFailure(ANALYZE_READ_FAILED);
        }
        BYTE block[OFFSET_INFO_BLOCK_SIZE];
        memset(block, 0, sizeof(block));
        DWORD blockRead = 0;
        if (!ReadFile(file, block, sizeof(block), &blockRead, nullptr)) {
            FormatError(&error_, GetLastError(), "Failed to read offset info block from %s.", path);
            CloseHandle(file);
            return ShowFailure(ANALYZE_OPEN_FAILED);
        }
        ULONGLONG start = 0, end = 0;
        if (ReadOffsetInfoBlock(block, &start, &end)) {
            if (end < start) {
                CloseHandle(file);
                return Fail(ANALYZE_BAD_OFFSET_INFO, 0,
                            "The offset info block of %s is damaged: its end offset lies "
                            "before its start offset.",
                            path);
            }
            if (end - start > static_cast<ULONGLONG>(INT64_MAX)) {
                CloseHandle(file);
                return Fail(ANALYZE_BAD_OFFSET_INFO, 0,
                            "The offset info block of %s is damaged: its end offset lies more "
                            "than 9223372036854775807 bytes beyond its start offset.",
                            path);
            }
            diskLength = static_cast<LONGLONG>(end - start);
            offsetInfoValid = TRUE;
            readOnly = TRUE;
        }
    }
    CloseHandle(file);

    memcpy(record->FileName, fileName, sizeof(fileName));
    record->DiskLength = diskLength;
    record->ReadOnly = readOnly ? 1 : 0;
    return Classify(path, head.data(), fileSize, offsetInfoValid, readOnly, record);
}

int ImageAnalysis::Classify(const char* path, const BYTE* head, LONGLONG fileSize,
                            BOOL offsetInfoValid, BOOL readOnlyChoice, MountRecord* record)
{
    if (HasText(head, kIsoIdentifier, "CD001")) {
        ULONGLONG blockSize = ReadWord(head + kIsoLogicalBlockSize);
        ULONGLONG blocks = ReadDword(head + kIsoVolumeSpaceSize);
        record->DiskLength = static_cast<LONGLONG>(blockSize * blocks);
        record->DriveKind = CdDvd;
        record->ReadOnly = 1;
    } else if (WORD kind = BootSectorKind(head)) {
        record->DriveKind = kind;
    } else {
        MbrEntry entries[4];
        if (ReadPartitionTable(head, entries))
            return ChoosePartition(path, entries, fileSize, readOnlyChoice || offsetInfoValid,
                                   record);
        bool floppy = IsFloppySize(record->DiskLength);
        record->DriveKind = floppy ? Floppy : Fixed;
        FormatError(&error_, 0,
                    floppy ? "Failed to detect drive type for %s.\nAssuming image file is a "
                             "floppy drive."
                           : "Failed to detect drive type for %s.\nAssuming image file is a "
                             "fixed drive.",
                    path);
        prompt_.MessageBox(error_.text.c_str(), MB_OK | MB_ICONINFORMATION);
    }
    record->PartitionType = FileSystemPartitionType(head, record->DiskLength);
    return ANALYZE_OK;
}

int ImageAnalysis::ChoosePartition(const char* path, const MbrEntry (&entries)[4],
                                   LONGLONG fileSize, BOOL readOnly, MountRecord* record)
{
    int typed = 0;
    int chosen = -1;
    for (int i = 0; i < 4; ++i) {
        if (entries[i].type != 0) {
            ++typed;
            chosen = i;
        }
    }
    if (typed == 0)
        return Fail(ANALYZE_NO_PARTITIONS, 0, "No partitions found in %s.", path);
    if (typed > 1) {
        std::string texts[4];
        for (int i = 0; i < 4; ++i) {
            if (entries[i].type == 0) {
                texts[i] = "Unallocated";
                continue;
            }
            char text[128];
            std::string size =
                FormatSize(static_cast<ULONGLONG>(entries[i].sectorCount) * kSectorSize);
            snprintf(text, sizeof(text), "Partition %d, %s (%s)", i,
                     PartitionTypeName(entries[i].type), size.c_str());
            texts[i] = text;
        }
        if (!chooser_.ChoosePartition(texts, &chosen) || chosen < 0 || chosen > 3 ||
            entries[chosen].type == 0)
            return ANALYZE_CANCELLED;
    }
    const MbrEntry& entry = entries[chosen];
    LONGLONG offset = static_cast<LONGLONG>(entry.firstSector) * kSectorSize;
    if (offset >= fileSize)
        return Fail(ANALYZE_PARTITION_OUTSIDE, 0,
                    "Partition %d of %s starts beyond the end of the file.", chosen, path);
    record->ImageOffset = offset;
    record->DiskLength = static_cast<LONGLONG>(entry.sectorCount) * kSectorSize;
    record->PartitionType = entry.type;
    record->DriveKind = Fixed;
    record->ReadOnly = readOnly ? 1 : 0;
    return ANALYZE_OK;
}
