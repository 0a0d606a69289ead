// quillonctl read DRIVE [OFFSET [LENGTH]]: the bytes read through the drive's device, on
// standard output, in sector-sized, aligned requests (whole disk by default).
#include "app/tools/ErrorMessage.h"
#include "tools/quillonctl/Commands.h"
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

int Fail(DWORD code, const char* format, const char* drive)
{
    ErrorMessage error;
    FormatError(&error, code, format, drive);
    fprintf(stderr, "%s\n", error.text.c_str());
    return kExitFailed;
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

} // namespace

int RunRead(int argc, char** argv)
{
    if (argc < 1 || argc > 3)
        return Usage(kUsage);
    std::string drive;
    if (!ParseDriveArgument(argv[0], &drive))
        return kExitUsage;
    ULONGLONG offset = 0, length = ~0ULL;
    if ((argc >= 2 && !ParseNumber(argv[1], &offset)) || (argc == 3 && !ParseNumber(argv[2], &length)))
        return Usage(kUsage);

    std::string path = "\\\\.\\" + drive;
    HANDLE device = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return Fail(GetLastError(), "Failed to open %s.", drive.c_str());
    DISK_GEOMETRY geometry{};
    GET_LENGTH_INFORMATION size{};
    DWORD returned = 0;
    if (!DeviceIoControl(device, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry,
                         sizeof(geometry), &returned, nullptr) ||
        !DeviceIoControl(device, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &size, sizeof(size),
                         &returned, nullptr)) {
        DWORD error = GetLastError();
        CloseHandle(device);
        return Fail(error, "Failed to query the disk of %s.", drive.c_str());
    }
    ULONGLONG sector = geometry.BytesPerSector ? geometry.BytesPerSector : 512;
    ULONGLONG diskLength = static_cast<ULONGLONG>(size.Length.QuadPart);
    ULONGLONG end = offset >= diskLength ? offset : offset + std::min(length, diskLength - offset);

    void* buffer = nullptr;
    if (posix_memalign(&buffer, 4096, kChunk) != 0) {
        CloseHandle(device);
        return Fail(ERROR_NOT_ENOUGH_MEMORY, "Failed to read %s.", drive.c_str());
    }
    int status = kExitSuccess;
    for (ULONGLONG position = offset - offset % sector; position < end;) {
        ULONGLONG want = std::min<ULONGLONG>(kChunk, (end - position + sector - 1) / sector * sector);
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(position);
        DWORD got = 0;
        if (!SetFilePointerEx(device, at, nullptr, FILE_BEGIN) ||
            !ReadFile(device, buffer, static_cast<DWORD>(want), &got, nullptr)) {
            status = Fail(GetLastError(), "Failed to read %s.", drive.c_str());
            break;
        }
        if (got == 0)
            break;
        ULONGLONG skip = position < offset ? offset - position : 0;
        ULONGLONG useful = std::min<ULONGLONG>(got, end - position) - skip;
        if (!WriteAll(static_cast<uint8_t*>(buffer) + skip, static_cast<size_t>(useful))) {
            status = kExitFailed;
            break;
        }
        position += got;
    }
    free(buffer);
    CloseHandle(device);
    return status;
}
