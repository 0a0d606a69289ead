// The create steps in the order the create dialog takes them; every stop after the
// file has been created closes and deletes it before the message is shown. The file is
// made under its temporary name and moved over the target at the end.
#include "app/tools/ImageCreator.h"

#include "app/tools/FullPath.h"

#include <climits>
#include <cstring>

namespace {

struct MediaWindow {
    LONGLONG above;  // sizes strictly between the bounds carry the descriptor
    LONGLONG below;
    BYTE descriptor;
};

const MediaWindow kFloppyWindows[] = {
    {358400, 378880, 0xFD},    // 360 kB
    {727040, 747520, 0xF9},    // 720 kB
    {808960, 829440, 0xF9},    // 800 kB
    {1218560, 1239040, 0xF9},  // 1200 kB
    {1443840, 1484800, 0xF0},  // 1440 kB, from 1410 kB on
    {1710080, 1730560, 0xF0},  // 1680 kB
};
const BYTE kFixedDiskDescriptor = 0xF8;

// Room a new file needs beside the old one on top of its own allocated size: its first
// clusters and the file system's records of it.
const ULONGLONG kNewFileReserve = 1 << 20;

bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The size text as a signed 64-bit number, held at the bounds when it overflows.
LONGLONG ReadSizeNumber(const char* text)
{
    while (IsBlank(*text))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    ULONGLONG magnitude = 0;
    const ULONGLONG limit = negative ? static_cast<ULONGLONG>(LLONG_MAX) + 1 : LLONG_MAX;
    for (; *text >= '0' && *text <= '9'; ++text) {
        unsigned digit = static_cast<unsigned>(*text - '0');
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative)
        return static_cast<LONGLONG>(magnitude);
    return magnitude == limit ? LLONG_MIN : -static_cast<LONGLONG>(magnitude);
}

LONGLONG UnitMultiplier(const char* unit)
{
    if (lstrcmpiA(unit, "kB") == 0)
        return 1024;
    if (lstrcmpiA(unit, "MB") == 0)
        return 1048576;
    if (lstrcmpiA(unit, "GB") == 0)
        return 1073741824;
    return 0;
}

}  // namespace

LONGLONG ImageSizeFromText(const char* sizeText, const char* unitText)
{
    LONGLONG number = ReadSizeNumber(sizeText ? sizeText : "");
    LONGLONG multiplier = UnitMultiplier(unitText ? unitText : "");
    if (multiplier == 0 || number == 0)
        return 0;
    if (number > LLONG_MAX / multiplier)
        return LLONG_MAX;
    if (number < LLONG_MIN / multiplier)
        return LLONG_MIN;
    return number * multiplier;
}

BYTE MediaDescriptorForSize(LONGLONG size)
{
    for (const MediaWindow& window : kFloppyWindows)
        if (size > window.above && size < window.below)
            return window.descriptor;
    return kFixedDiskDescriptor;
}

void BuildBootSector(LONGLONG size, BYTE (&sector)[BOOT_SECTOR_SIZE])
{
    memset(sector, 0, sizeof(sector));
    sector[MEDIA_DESCRIPTOR_OFFSET] = MediaDescriptorForSize(size);
}

std::string VolumeRootOfPath(const std::string& path)
{
    if (path.compare(0, 2, "\\\\") != 0)
        return path.substr(0, 3);
    // The backslash that ends the server name, then the one that ends the share name.
    // Without the first, the second search starts at the beginning (npos + 1 is 0).
    size_t serverEnd = path.find('\\', 2);
    size_t shareEnd = path.find('\\', serverEnd + 1);
    if (shareEnd == std::string::npos)
        return std::string();
    return path.substr(0, shareEnd + 1);
}

int ImageCreator::CheckExistingFile(const char* path)
{
    HANDLE existing = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (existing == INVALID_HANDLE_VALUE)
        return CREATE_OK;
    CloseHandle(existing);
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return Fail(CREATE_READ_ONLY, 0, "%s is read only.", path);
    ErrorMessage question;
    FormatError(&question, 0, "%s already exists.\nDo you want to replace it?", path);
    if (prompt_.MessageBox(question.text.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return CREATE_NOT_REPLACED;
    return CREATE_OK;
}

int ImageCreator::CheckVolume(const char* path, const std::string& root, LONGLONG size,
                              BOOL* allocateAll, ULONGLONG* freeBytes)
{
    ULARGE_INTEGER freeToCaller, totalBytes, totalFree;
    if (!GetDiskFreeSpaceExA(root.c_str(), &freeToCaller, &totalBytes, &totalFree))
        return Fail(CREATE_FREE_SPACE_FAILED, GetLastError(),
                    "Failed to get free disk space for %s.", root.c_str());
    *freeBytes = freeToCaller.QuadPart;
    if (!*allocateAll) {
        DWORD flags = 0;
        if (!GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
            return Fail(CREATE_VOLUME_INFO_FAILED, GetLastError(),
                        "Failed to get file system information for %s.", root.c_str());
        if (!(flags & FILE_SUPPORTS_SPARSE_FILES)) {
            ErrorMessage question;
            FormatError(&question, 0,
                        "The file system on %s requires all disk space for image file to be "
                        "allocated now.\nDo you want to continue?",
                        root.c_str());
            if (prompt_.MessageBox(question.text.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
                return CREATE_NOT_ALLOCATED;
            *allocateAll = TRUE;
        }
    }
    // A negative size never fits (it reads as a huge unsigned count).
    if (*allocateAll && freeToCaller.QuadPart < static_cast<ULONGLONG>(size))
        return Fail(CREATE_NO_SPACE, 0, "There is not enough free disk space to create %s.", path);
    return CREATE_OK;
}

// Whether a file of the target's name is there to be replaced, opened for deletion as
// the final move opens it; a target that cannot go (a folder, one held open without
// delete sharing) stops the create before anything is written.
int ImageCreator::FindReplaced(const char* path, const std::string& fullPath, BOOL* replacing)
{
    *replacing = FALSE;
    HANDLE target = CreateFileA(fullPath.c_str(), DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (target != INVALID_HANDLE_VALUE) {
        CloseHandle(target);
        *replacing = TRUE;
        return CREATE_OK;
    }
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return CREATE_OK;
    return Fail(CREATE_OPEN_FAILED, error, "Failed to create %s.", path);
}

int ImageCreator::WriteImage(const char* path, const std::string& temporary, HANDLE file,
                             LONGLONG size, BOOL allocateAll,
                             const BYTE (&bootSector)[BOOT_SECTOR_SIZE])
{
    int result = CREATE_OK;
    const char* format = nullptr;
    DWORD returned = 0;
    DWORD written = 0;
    LONG high = static_cast<LONG>(size >> 32);
    if (!allocateAll &&
        !DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr)) {
        result = CREATE_SPARSE_FAILED;
        format = "Failed to make %s sparse.";
    } else if (!WriteFile(file, bootSector, sizeof(bootSector), &written, nullptr)) {
        result = CREATE_BOOT_SECTOR_FAILED;
        format = "Failed to write boot sector for %s.";
    } else if (SetFilePointer(file, static_cast<LONG>(size & 0xFFFFFFFF), &high, FILE_BEGIN) ==
                   INVALID_SET_FILE_POINTER &&
               GetLastError() != NO_ERROR) {
        result = CREATE_SIZE_FAILED;
        format = "Failed to set size for %s.";
    } else if (!SetEndOfFile(file)) {
        result = CREATE_EOF_FAILED;
        format = "Failed to set EOF for %s.";
    }
    if (result == CREATE_OK) {
        CloseHandle(file);
        return CREATE_OK;
    }
    // The message takes the failing call's error before the clean-up can change it.
    FormatError(&error_, GetLastError(), format, path);
    CloseHandle(file);
    DeleteFileA(temporary.c_str());
    return ShowFailure(result);
}

int ImageCreator::MoveIntoPlace(const char* path, const std::string& temporary,
                                const std::string& fullPath)
{
    if (MoveFileExA(temporary.c_str(), fullPath.c_str(), MOVEFILE_REPLACE_EXISTING))
        return CREATE_OK;
    FormatError(&error_, GetLastError(), "Failed to create %s.", path);
    DeleteFileA(temporary.c_str());
    return ShowFailure(CREATE_MOVE_FAILED);
}

int ImageCreator::CreateImage(const char* path, const char* sizeText, const char* unitText,
                              BOOL* allocateAll)
{
    if (!path || !*path)
        return CREATE_NO_PATH;
    std::string fullPath;
    if (!GetFullPath(path, &fullPath))
        return Fail(CREATE_OPEN_FAILED, GetLastError(), "Failed to create %s.", path);
    // A file left under the temporary name by a create that was killed goes first, so
    // its space counts as free.
    std::string temporary = fullPath + CREATE_TEMPORARY_SUFFIX;
    DeleteFileA(temporary.c_str());

    int result = CheckExistingFile(path);
    if (result != CREATE_OK)
        return result;
    LONGLONG size = ImageSizeFromText(sizeText, unitText);
    BYTE bootSector[BOOT_SECTOR_SIZE];
    BuildBootSector(size, bootSector);
    ULONGLONG freeBytes = 0;
    result = CheckVolume(path, VolumeRootOfPath(path), size, allocateAll, &freeBytes);
    if (result != CREATE_OK)
        return result;
    BOOL replacing = FALSE;
    result = FindReplaced(path, fullPath, &replacing);
    if (result != CREATE_OK)
        return result;
    // The space check passed, so a negative size only reaches here for a sparse file.
    ULONGLONG needed = (*allocateAll ? static_cast<ULONGLONG>(size) : 0) + kNewFileReserve;
    if (replacing && freeBytes < needed && !DeleteFileA(fullPath.c_str()))
        return Fail(CREATE_OPEN_FAILED, GetLastError(), "Failed to create %s.", path);

    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Fail(CREATE_OPEN_FAILED, GetLastError(), "Failed to create %s.", path);
    result = WriteImage(path, temporary, file, size, *allocateAll, bootSector);
    if (result != CREATE_OK)
        return result;
    return MoveIntoPlace(path, temporary, fullPath);
}

void ImageCreator::ShowCreated()
{
    prompt_.MessageBox("Image file was successfully created.", MB_OK | MB_ICONINFORMATION);
}
