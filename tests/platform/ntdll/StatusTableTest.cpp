// The errno -> status -> Win32 error chain for the failures file calls meet.
#include "platform/ntdll/StatusTable.h"

#include <winerror.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(StatusTable, ErrnoReachesTheWin32ErrorWindowsGives)
{
    struct Case {
        int error;
        NTSTATUS status;
        ULONG win32;
    } cases[] = {
        {ENOENT, STATUS_OBJECT_NAME_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, STATUS_OBJECT_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
        {EACCES, STATUS_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {EISDIR, STATUS_FILE_IS_A_DIRECTORY, ERROR_ACCESS_DENIED},
        {ENOSPC, STATUS_DISK_FULL, ERROR_DISK_FULL},
        {EROFS, STATUS_MEDIA_WRITE_PROTECTED, ERROR_WRITE_PROTECT},
        {EEXIST, STATUS_OBJECT_NAME_COLLISION, ERROR_ALREADY_EXISTS},
        {EINVAL, STATUS_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
        {EMFILE, STATUS_TOO_MANY_OPENED_FILES, ERROR_TOO_MANY_OPEN_FILES},
        {EIO, STATUS_IO_DEVICE_ERROR, ERROR_IO_DEVICE},
        {ENAMETOOLONG, STATUS_NAME_TOO_LONG, ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, platform::NtStatusFromErrno(c.error)) << "errno " << c.error;
        EXPECT_EQ(c.win32, platform::Win32ErrorFromErrno(c.error)) << "errno " << c.error;
    }
}

TEST(StatusTable, DriverStatusesMapAsWindowsMapsThem)
{
    EXPECT_EQ(ERROR_INVALID_FUNCTION, RtlNtStatusToDosError(STATUS_INVALID_DEVICE_REQUEST));
    EXPECT_EQ(ERROR_NOT_READY, RtlNtStatusToDosError(STATUS_NO_MEDIA_IN_DEVICE));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, RtlNtStatusToDosError(STATUS_SHARING_VIOLATION));
    EXPECT_EQ(ERROR_HANDLE_EOF, RtlNtStatusToDosError(STATUS_END_OF_FILE));
    EXPECT_EQ(ERROR_WRITE_PROTECT, RtlNtStatusToDosError(STATUS_MEDIA_WRITE_PROTECTED));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, RtlNtStatusToDosError(STATUS_BUFFER_TOO_SMALL));
    EXPECT_EQ(ERROR_MORE_DATA, RtlNtStatusToDosError(STATUS_BUFFER_OVERFLOW));
    EXPECT_EQ(ERROR_MR_MID_NOT_FOUND, RtlNtStatusToDosError(static_cast<NTSTATUS>(0xC0DEC0DE)));
    EXPECT_EQ(5u, RtlNtStatusToDosError(static_cast<NTSTATUS>(0xC0070005)));
}

}  // namespace
