// A locked map from handle values to objects.
#include "platform/kernel32/HandleTable.h"

#include <unordered_map>

namespace platform {
namespace {

struct Table {
    std::mutex lock;
    uintptr_t next = 4;                                                    // guarded by lock
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;  // guarded by lock
};

Table& TheTable()
{
    static Table* table = new Table();  // outlives static destructors that close handles
    return *table;
}

}  // namespace

DWORD KernelObject::Wait(DWORD)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

NTSTATUS IoObject::SetSize(LONGLONG)
{
    return STATUS_INVALID_DEVICE_REQUEST;
}

NTSTATUS IoObject::DeviceControl(ULONG, const void*, ULONG, void*, ULONG, ULONG* returned)
{
    *returned = 0;
    return STATUS_INVALID_DEVICE_REQUEST;
}

HANDLE InsertHandle(std::shared_ptr<KernelObject> object)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    return found == table.objects.end() ? nullptr : found->second;
}

bool RemoveHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> object;
    Table& table = TheTable();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (found == table.objects.end())
            return false;
        object = std::move(found->second);
        table.objects.erase(found);
    }
    return true;  // object is released outside the lock
}

}  // namespace platform
