// The kernel's file calls and the statuses Windows gives for them; share modes are the
// same as for user-mode opens.
#include "platform/ntdll/DosPath.h"
#include "tests/support/TestSupport.h"

#include <ntddk.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testing_support::TempDir;

struct Opened {
    NTSTATUS status;
    HANDLE handle;
    IO_STATUS_BLOCK iosb;
};

Opened Open(const std::string& unixPath, ACCESS_MASK access, ULONG share, ULONG options = 0,
            ULONG disposition = FILE_OPEN)
{
    std::string dos;
    std::string nt = platform::UnixPathToDos(unixPath, &dos) ? "\\??\\" + dos : unixPath;
    std::u16string wide(nt.begin(), nt.end());
    UNICODE_STRING name{static_cast<USHORT>(wide.size() * 2), static_cast<USHORT>(wide.size() * 2),
                        wide.data()};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    Opened opened{};
    opened.status = ZwCreateFile(&opened.handle, access, &attributes, &opened.iosb, nullptr,
                                 FILE_ATTRIBUTE_NORMAL, share, disposition,
                                 options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    return opened;
}

TEST(ZwFileTest, OpenStatuses)
{
    TempDir dir;
    testing_support::MakeZeroFile(dir.File("file.img"), 4096);
    mkdir(dir.File("folder").c_str(), 0755);
    mkfifo(dir.File("fifo.img").c_str(), 0644);
    struct {
        const char* what;
        std::string path;
        NTSTATUS status;
    } cases[] = {
        {"existing", dir.File("file.img"), STATUS_SUCCESS},
        {"missing name", dir.File("nothing.img"), STATUS_OBJECT_NAME_NOT_FOUND},
        {"missing path", dir.File("none/nothing.img"), STATUS_OBJECT_PATH_NOT_FOUND},
        {"a directory", dir.File("folder"), STATUS_FILE_IS_A_DIRECTORY},
        {"a FIFO, at once", dir.File("fifo.img"), STATUS_IO_REPARSE_TAG_NOT_HANDLED},
        {"an unmapped drive", "\\??\\Q:\\x.img", STATUS_OBJECT_PATH_NOT_FOUND},
        {"a device name nobody made", "\\Device\\Nothing", STATUS_OBJECT_PATH_NOT_FOUND},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        Opened opened = Open(entry.path, GENERIC_READ, FILE_SHARE_READ, FILE_NON_DIRECTORY_FILE);
        EXPECT_EQ(opened.status, entry.status);
        EXPECT_EQ(opened.iosb.Status, entry.status);
        if (NT_SUCCESS(opened.status)) {
            EXPECT_EQ(opened.iosb.Information, static_cast<ULONG_PTR>(FILE_OPENED));
            EXPECT_EQ(ZwClose(opened.handle), STATUS_SUCCESS);
        }
    }
}

TEST(ZwFileTest, ShareModesMeetUserModeOpens)
{
    TempDir dir;
    std::string path = dir.File("shared.img");
    testing_support::MakeZeroFile(path, 4096);
    Opened kernel = Open(path, GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_EQ(kernel.status, STATUS_SUCCESS);
    HANDLE user = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(user, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    ZwClose(kernel.handle);
    user = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                       nullptr);
    ASSERT_NE(user, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(path, GENERIC_READ, FILE_SHARE_READ).status, STATUS_SHARING_VIOLATION);
    CloseHandle(user);
}

TEST(ZwFileTest, TransferStatuses)
{
    TempDir dir;
    std::string path = dir.File("data.img");
    testing_support::MakeZeroFile(path, 4096);
    Opened file = Open(path, GENERIC_READ, FILE_SHARE_READ,
                       FILE_NO_INTERMEDIATE_BUFFERING | FILE_NON_DIRECTORY_FILE);
    ASSERT_EQ(file.status, STATUS_SUCCESS);
    FILE_ALIGNMENT_INFORMATION alignment{};
    IO_STATUS_BLOCK iosb;
    EXPECT_EQ(ZwQueryInformationFile(file.handle, &iosb, &alignment, sizeof(alignment),
                                     FileAlignmentInformation),
              STATUS_SUCCESS);
    EXPECT_EQ(alignment.AlignmentRequirement, FILE_512_BYTE_ALIGNMENT);
    EXPECT_EQ(ZwQueryInformationFile(file.handle, &iosb, &alignment, 2, FileAlignmentInformation),
              STATUS_INFO_LENGTH_MISMATCH);

    // A kernel buffer need not be aligned; offsets and lengths must be.
    std::vector<uint8_t> storage(4096 + 1);
    uint8_t* odd = storage.data() + 1;
    LARGE_INTEGER offset;
    struct {
        LONGLONG offset;
        ULONG length;
        NTSTATUS status;
        ULONG_PTR information;
    } reads[] = {
        {0, 1024, STATUS_SUCCESS, 1024},       {3584, 1024, STATUS_SUCCESS, 512},
        {4096, 512, STATUS_END_OF_FILE, 0},    {100, 512, STATUS_INVALID_PARAMETER, 0},
        {0, 100, STATUS_INVALID_PARAMETER, 0},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.offset);
        offset.QuadPart = read.offset;
        EXPECT_EQ(ZwReadFile(file.handle, nullptr, nullptr, nullptr, &iosb, odd, read.length,
                             &offset, nullptr),
                  read.status);
        EXPECT_EQ(iosb.Status, read.status);
        EXPECT_EQ(iosb.Information, read.information);
    }
    offset.QuadPart = 0;
    EXPECT_EQ(
        ZwWriteFile(file.handle, nullptr, nullptr, nullptr, &iosb, odd, 512, &offset, nullptr),
        STATUS_ACCESS_DENIED);
    ZwClose(file.handle);
    EXPECT_EQ(ZwReadFile(file.handle, nullptr, nullptr, nullptr, &iosb, odd, 512, &offset, nullptr),
              STATUS_INVALID_HANDLE);
}

TEST(ZwFileTest, DiskFull)
{
    Opened full =
        Open("/dev/full", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_EQ(full.status, STATUS_SUCCESS);
    char data[512] = {};
    IO_STATUS_BLOCK iosb;
    LARGE_INTEGER offset;
    offset.QuadPart = 0;
    EXPECT_EQ(
        ZwWriteFile(full.handle, nullptr, nullptr, nullptr, &iosb, data, 512, &offset, nullptr),
        STATUS_DISK_FULL);
    ZwClose(full.handle);
}

}  // namespace

TEST(ZwFileTest, ARefusedTransferLeavesThePositionWhereItWas)
{
    TempDir dir;
    std::string path = dir.File("position.img");
    testing_support::WriteTestFile(path, std::string(1024, 'a') + std::string(1024, 'b'));
    Opened opened = Open(path, GENERIC_READ, FILE_SHARE_READ, FILE_NON_DIRECTORY_FILE);
    ASSERT_EQ(opened.status, STATUS_SUCCESS);
    char buffer[512];
    IO_STATUS_BLOCK iosb;
    LARGE_INTEGER start;
    start.QuadPart = 1024;
    ASSERT_EQ(
        ZwReadFile(opened.handle, nullptr, nullptr, nullptr, &iosb, buffer, 512, &start, nullptr),
        STATUS_SUCCESS);
    // Offsets -1 and -2 have special meanings on Windows; this file call refuses them.
    LARGE_INTEGER refused;
    refused.QuadPart = -1;
    EXPECT_EQ(
        ZwReadFile(opened.handle, nullptr, nullptr, nullptr, &iosb, buffer, 512, &refused, nullptr),
        STATUS_INVALID_PARAMETER);
    // A read without an offset goes on from the last successful one.
    ASSERT_EQ(
        ZwReadFile(opened.handle, nullptr, nullptr, nullptr, &iosb, buffer, 512, nullptr, nullptr),
        STATUS_SUCCESS);
    EXPECT_EQ(iosb.Information, 512u);
    EXPECT_EQ(std::string(buffer, 512), std::string(512, 'b'));
    EXPECT_EQ(ZwClose(opened.handle), STATUS_SUCCESS);
}
