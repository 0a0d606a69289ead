// quillonctl read DRIVE [OFFSET [LENGTH]]: the bytes read through the drive's device, on
// standard output, in sector-sized, aligned requests (whole disk by default). A request
// the drive answers with fewer bytes than asked fails the command with the counts, unless
// it reached the drive's end.
#include "app/core/OperationPrompt.h"
#include "app/mount/DriveNames.h"
#include "tools/quillonctl/Commands.h"
#include "tools/quillonctl/ConsolePrompt.h"
#include "tools/quillonctl/DriveCommands.h"

#include <ntdddisk.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const char kUsage[] = "read DRIVE [OFFSET [LENGTH]]";
constexpr ULONGLONG kChunk = 1 << 20;

bool ParseNumber(const char* text, ULONGLONG* value)
{
    char* end = nullptr;
    errno = 0;
    unsigned long long parsed = strtoull(text, &end, 0);
    if (!*text || *end || errno || text[0] == '-')
        return false;
    *value = parsed;
    return true;
}

bool WriteAll(const uint8_t* data, size_t length)
{
    while (length > 0) {
        ssize_t written = write(1, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

struct DriveSize {
    ULONGLONG sector;
    ULONGLONG length;
};

// The drive's sector size and length; false with the last error set when it cannot tell.
bool QueryDriveSize(HANDLE device, DriveSize* size)
{
    DISK_GEOMETRY geometry{};
    GET_LENGTH_INFORMATION length{};
    DWORD returned = 0;
    if (!DeviceIoControl(device, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry,
                         sizeof(geometry), &returned, nullptr) ||
        !DeviceIoControl(device, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof(length),
                         &returned, nullptr))
        return false;
    size->sector = geometry.BytesPerSector ? geometry.BytesPerSector : 512;
    size->length = static_cast<ULONGLONG>(length.Length.QuadPart);
    return true;
}

// The drive's bytes [offset, end) to standard output, read in sector-aligned requests
// of at most chunk bytes into buffer. A request that returns less than it asked for is
// an error unless it reached the drive's end; nothing is asked after a short request,
// so every request starts on a sector boundary.
int CopyRange(OperationPrompt& report, HANDLE device, const std::string& drive,
              const DriveSize& size, ULONGLONG offset, ULONGLONG end, uint8_t* buffer,
              ULONGLONG chunk)
{
    for (ULONGLONG position = offset - offset % size.sector; position < end;) {
        ULONGLONG want =
            std::min(chunk, (end - position + size.sector - 1) / size.sector * size.sector);
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(position);
        DWORD got = 0;
        if (!SetFilePointerEx(device, at, nullptr, FILE_BEGIN) ||
            !ReadFile(device, buffer, static_cast<DWORD>(want), &got, nullptr))
            return report.Fail(kExitFailed, GetLastError(), "Failed to read %s.", drive.c_str());
        ULONGLONG skip = position < offset ? offset - position : 0;
        ULONGLONG useful = got > skip ? std::min<ULONGLONG>(got, end - position) - skip : 0;
        if (!WriteAll(buffer + skip, static_cast<size_t>(useful)))
            return kExitFailed;
        if (got < want) {
            if (position + got < size.length)
                return report.Fail(
                    kExitFailed, 0,
                    "Failed to read %s at offset %llu: the drive returned %lu of %llu bytes.",
                    drive.c_str(), static_cast<unsigned long long>(position),
                    static_cast<unsigned long>(got), static_cast<unsigned long long>(want));
            break;
        }
        position += want;
    }
    return kExitSuccess;
}

}  // namespace

int RunRead(int argc, char** argv)
{
    if (argc < 1 || argc > 3)
        return Usage(kUsage);
    std::string drive;
    if (!ParseDriveArgument(argv[0], &drive))
        return kExitUsage;
    ULONGLONG offset = 0, length = ~0ULL;
    if ((argc >= 2 && !ParseNumber(argv[1], &offset)) ||
        (argc == 3 && !ParseNumber(argv[2], &length)))
        return Usage(kUsage);

    ErrorMessage message;
    ConsolePrompt prompt;
    OperationPrompt report(message, prompt);
    HANDLE device = CreateFileA(DrivePath(drive.c_str()).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_NO_BUFFERING, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return report.Fail(kExitFailed, GetLastError(), "Failed to open %s.", drive.c_str());
    DriveSize size{};
    if (!QueryDriveSize(device, &size)) {
        DWORD error = GetLastError();
        CloseHandle(device);
        return report.Fail(kExitFailed, error, "Failed to query the disk of %s.", drive.c_str());
    }
    if (offset > size.length) {
        CloseHandle(device);
        return report.Fail(kExitFailed, 0,
                           "Failed to read %s at offset %llu: the drive ends at %llu.",
                           drive.c_str(), static_cast<unsigned long long>(offset),
                           static_cast<unsigned long long>(size.length));
    }
    ULONGLONG end = offset + std::min(length, size.length - offset);

    // Whole sectors per request, so that each request starts where the last one ended.
    ULONGLONG chunk = std::max(size.sector, kChunk / size.sector * size.sector);
    void* buffer = nullptr;
    if (posix_memalign(&buffer, 4096, chunk) != 0) {
        CloseHandle(device);
        return report.Fail(kExitFailed, ERROR_NOT_ENOUGH_MEMORY, "Failed to read %s.",
                           drive.c_str());
    }
    int status =
        CopyRange(report, device, drive, size, offset, end, static_cast<uint8_t*>(buffer), chunk);
    free(buffer);
    CloseHandle(device);
    return status;
}
