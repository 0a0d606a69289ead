// File mappings on the paging file: the session host keeps each mapping's memory file
// while some process holds a handle to it and hands the file to every process that
// creates or opens it, so views of one mapping in several processes share their pages.
// A view holds its mapping as a handle does: the host handle goes when the last of them
// has gone, as a section lives on Windows while a view of it is mapped.
#include "platform/kernel32/FaultSwitches.h"
#include "platform/kernel32/HandleTable.h"
#include "platform/kernel32/LastError.h"
#include "platform/kernel32/NamedObjects.h"

#include <map>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

using namespace platform;

namespace {

constexpr uint64_t kAllocationGranularity = 64 << 10;

class SectionObject : public KernelObject {
public:
    SectionObject(uint64_t handle, int fd, uint64_t size, DWORD protect, DWORD access)
        : handle(handle), fd(fd), size(size), protect(protect), access(access)
    {
    }
    ~SectionObject() override
    {
        close(fd);
        CloseHostObject(handle);
    }

    const uint64_t handle;  // the host's
    const int fd;           // the mapping's memory file
    const uint64_t size;
    const DWORD protect;  // PAGE_READONLY, PAGE_READWRITE or PAGE_WRITECOPY
    const DWORD access;   // what the handle was opened for (FILE_MAP_*)
};

struct View {
    size_t length;
    std::shared_ptr<SectionObject> section;
};

struct Views {
    std::mutex lock;
    std::map<uintptr_t, View> byAddress;  // guarded by lock
};

Views& TheViews()
{
    static Views* views = new Views();  // outlives static destructors that unmap
    return *views;
}

// The handle for the reply of a create or open, with the memory file that came with it.
HANDLE InsertSection(const host::Reply& reply, int fd, DWORD access)
{
    host::PayloadReader body = reply.Body();
    uint64_t handle = body.U64();
    uint64_t size = body.U64();
    DWORD protect = body.U32();
    if (!body.Ok() || fd < 0) {
        if (fd >= 0)
            close(fd);
        if (body.Ok())
            CloseHostObject(handle);
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    return InsertHandle(std::make_shared<SectionObject>(handle, fd, size, protect, access));
}

// The protection of a view the access asks for, or 0 (last error set) when the handle or
// the mapping does not allow it.
int ViewProtection(const SectionObject& section, DWORD access, bool* copy)
{
    *copy = access == FILE_MAP_COPY;
    bool write = (access & FILE_MAP_WRITE) != 0;
    bool read = write || (access & FILE_MAP_READ) != 0 || *copy;
    if (!read) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool handleAllows = *copy ? (section.access & FILE_MAP_READ) != 0
                              : (section.access & access & (FILE_MAP_READ | FILE_MAP_WRITE)) ==
                                    (access & (FILE_MAP_READ | FILE_MAP_WRITE));
    bool mappingAllows = !write || section.protect == PAGE_READWRITE;
    if (!handleAllows || !mappingAllows) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return *copy || write ? PROT_READ | PROT_WRITE : PROT_READ;
}

}  // namespace

HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect,
                                 DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName)
{
    if (hFile != INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_NOT_SUPPORTED);  // only mappings on the paging file are made here
        return nullptr;
    }
    DWORD protect = flProtect & 0xFF;  // the SEC_ flags change nothing for the paging file
    uint64_t size = (uint64_t{dwMaximumSizeHigh} << 32) | dwMaximumSizeLow;
    if (size == 0 ||
        (protect != PAGE_READONLY && protect != PAGE_READWRITE && protect != PAGE_WRITECOPY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    host::PayloadWriter request;
    request.U64(size).U32(protect).String(lpName ? lpName : "");
    host::Reply reply;
    int fd = -1;
    NTSTATUS status = NamedObjectRequest(host::MessageType::CreateSection, request, &reply, &fd);
    if (!NT_SUCCESS(status)) {
        if (fd >= 0)
            close(fd);
        SetLastNtError(status);
        return nullptr;
    }
    HANDLE handle = InsertSection(reply, fd, FILE_MAP_ALL_ACCESS);
    if (handle)
        SetLastError(status == STATUS_OBJECT_NAME_EXISTS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE WINAPI OpenFileMappingA(DWORD dwDesiredAccess, BOOL, LPCSTR lpName)
{
    std::string name;
    if (!ObjectName(lpName, &name))
        return nullptr;
    host::PayloadWriter request;
    request.String(name);
    host::Reply reply;
    int fd = -1;
    NTSTATUS status = NamedObjectRequest(host::MessageType::OpenSection, request, &reply, &fd);
    if (!NT_SUCCESS(status)) {
        if (fd >= 0)
            close(fd);
        SetLastNtError(status);
        return nullptr;
    }
    return InsertSection(reply, fd, dwDesiredAccess);
}

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess,
                            DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                            SIZE_T dwNumberOfBytesToMap)
{
    auto section = LookupHandleAs<SectionObject>(hFileMappingObject);
    if (!section) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (faults::FailCall(faults::Fault::MapView))
        return nullptr;
    uint64_t offset = (uint64_t{dwFileOffsetHigh} << 32) | dwFileOffsetLow;
    if (offset % kAllocationGranularity != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    if (offset >= section->size || dwNumberOfBytesToMap > section->size - offset) {
        SetLastNtError(STATUS_INVALID_VIEW_SIZE);
        return nullptr;
    }
    size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : section->size - offset;
    bool copy = false;
    int protection = ViewProtection(*section, dwDesiredAccess, &copy);
    if (!protection)
        return nullptr;
    void* view = mmap(nullptr, length, protection, copy ? MAP_PRIVATE : MAP_SHARED, section->fd,
                      static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Views& views = TheViews();
    std::lock_guard<std::mutex> guard(views.lock);
    views.byAddress[reinterpret_cast<uintptr_t>(view)] = View{length, std::move(section)};
    return view;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress)
{
    std::shared_ptr<SectionObject> section;  // let go after the lock
    Views& views = TheViews();
    std::lock_guard<std::mutex> guard(views.lock);
    // Any address inside a view names it, as it does for the system's unmapping.
    uintptr_t address = reinterpret_cast<uintptr_t>(lpBaseAddress);
    auto found = views.byAddress.upper_bound(address);
    if (found == views.byAddress.begin() ||
        (--found, address >= found->first + found->second.length)) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    munmap(reinterpret_cast<void*>(found->first), found->second.length);
    section = std::move(found->second.section);
    views.byAddress.erase(found);
    return TRUE;
}
