// The shrink in the order of its steps. Failures compose their message with the failing
// call's last error, then release the file and the block, then show the message; they
// return without PROGRESS_FINISHING.
#include "app/tools/ShrinkOperation.h"

#include "app/tools/SizeFormat.h"
#include "app/tools/ZeroRunScanner.h"

#include <string>

namespace {

// GetCompressedFileSizeA as a 64-bit count; false with the last error set on failure.
bool QuerySizeOnDisk(const char* path, ULONGLONG* size)
{
    DWORD high = 0;
    DWORD low = GetCompressedFileSizeA(path, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return false;
    *size = (static_cast<ULONGLONG>(high) << 32) | low;
    return true;
}

bool QueryFileSize(HANDLE file, ULONGLONG* size)
{
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return false;
    *size = (static_cast<ULONGLONG>(high) << 32) | low;
    return true;
}

}  // namespace

// Zeroed ranges through FSCTL_SET_ZERO_DATA on the open file.
class ShrinkOperation::ZeroRangeOnFile : public IZeroRangeSink {
public:
    explicit ZeroRangeOnFile(HANDLE file) : file_(file) {}

    bool ZeroRange(ULONGLONG start, ULONGLONG end) override
    {
        FILE_ZERO_DATA_INFORMATION range;
        range.FileOffset.QuadPart = static_cast<LONGLONG>(start);
        range.BeyondFinalZero.QuadPart = static_cast<LONGLONG>(end);
        DWORD returned = 0;
        return DeviceIoControl(file_, FSCTL_SET_ZERO_DATA, &range, sizeof(range), nullptr, 0,
                               &returned, nullptr) != FALSE;
    }

private:
    HANDLE file_;
};

int ShrinkOperation::Fail(int result, DWORD code, const char* format, const char* path, HANDLE file,
                          BYTE* block)
{
    FormatError(&error_, code, format, path);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (block)
        LocalFree(block);
    return ShowFailure(result);
}

// Reads the file block by block until its end or a cancel request, zeroing the runs.
int ShrinkOperation::ScanFile(const char* path, HANDLE file, ULONGLONG fileSize, BYTE* block)
{
    ZeroRangeOnFile zeroRange(file);
    ZeroRunScanner scanner(zeroRange);
    ULONGLONG offset = 0;
    DWORD read = 0;
    if (!ReadFile(file, block, SHRINK_BLOCK_SIZE, &read, nullptr))
        return Fail(SHRINK_READ_FAILED, GetLastError(), "Failed to read from %s.", path, file,
                    block);
    for (;;) {
        if (cancel_.load(std::memory_order_relaxed))
            break;  // the block just read is left, and so is an open run
        meter_.Add(read);
        sink_.PostProgress(PROGRESS_ADVANCED);
        if (read == 0) {
            // Another program changed the file's length under the scan: what was read
            // no longer tells what the file holds, so nothing more is zeroed.
            if (offset != fileSize)
                return Fail(SHRINK_SIZE_CHANGED, 0,
                            "The size of %s changed while it was being shrunk.", path, file, block);
            if (!scanner.FinishAt(offset))
                return Fail(SHRINK_ZERO_FAILED, GetLastError(), "Failed to zero out range in %s.",
                            path, file, block);
            break;
        }
        if (!scanner.ScanBlock(block, read, offset))
            return Fail(SHRINK_ZERO_FAILED, GetLastError(), "Failed to zero out range in %s.", path,
                        file, block);
        offset += read;
        if (!ReadFile(file, block, SHRINK_BLOCK_SIZE, &read, nullptr))
            return Fail(SHRINK_READ_FAILED, GetLastError(), "Failed to read from %s.", path, file,
                        block);
    }
    return SHRINK_OK;
}

int ShrinkOperation::Run(const char* pathArgument)
{
    std::string copy(pathArgument ? pathArgument : "");
    const char* path = copy.c_str();
    sink_.PostProgress(PROGRESS_STARTED);

    ULONGLONG sizeBefore = 0;
    if (!QuerySizeOnDisk(path, &sizeBefore))
        return Fail(SHRINK_SIZE_ON_DISK_FAILED, GetLastError(),
                    "Failed to get size on disk for %s.", path, INVALID_HANDLE_VALUE, nullptr);
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Fail(SHRINK_OPEN_FAILED, GetLastError(), "Failed to open %s.", path,
                    INVALID_HANDLE_VALUE, nullptr);
    ULONGLONG fileSize = 0;
    if (!QueryFileSize(file, &fileSize))
        return Fail(SHRINK_FILE_SIZE_FAILED, GetLastError(), "Failed to get file size for %s.",
                    path, file, nullptr);
    DWORD returned = 0;
    if (!DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr))
        return Fail(SHRINK_SPARSE_FAILED, GetLastError(), "Failed to make %s sparse.", path, file,
                    nullptr);
    BYTE* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, SHRINK_BLOCK_SIZE));
    if (!block)
        return Fail(SHRINK_NO_MEMORY, GetLastError(), "Failed to allocate memory.", path, file,
                    nullptr);  // the message names no path
    meter_.Start(fileSize);

    int result = ScanFile(path, file, fileSize, block);
    if (result != SHRINK_OK)
        return result;  // ScanFile has released the file and the block
    sink_.PostProgress(PROGRESS_FINISHING);
    CloseHandle(file);
    LocalFree(block);

    ULONGLONG sizeAfter = 0;
    if (!QuerySizeOnDisk(path, &sizeAfter))
        return Fail(SHRINK_SIZE_ON_DISK_FAILED, GetLastError(),
                    "Failed to get size on disk for %s.", path, INVALID_HANDLE_VALUE, nullptr);
    if (!cancel_.load(std::memory_order_relaxed)) {
        ErrorMessage report;
        FormatError(&report, 0,
                    "The number of bytes the image file occupies on disk was successfully shrunk "
                    "from %s to %s.",
                    FormatSize(sizeBefore).c_str(), FormatSize(sizeAfter).c_str());
        prompt_.MessageBox(report.text.c_str(), MB_OK | MB_ICONINFORMATION);
    }
    return SHRINK_OK;
}
