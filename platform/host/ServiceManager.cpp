// Service records in the registry, service handles per client process, driver start
// and deferred stop.
#include "platform/host/ServiceManager.h"

#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/PlatformSettings.h"

#include <cctype>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

namespace host {
namespace {

const char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services\\";
constexpr auto kStopWait = std::chrono::milliseconds(500);  // a quick unload answers STOPPED

std::string UpperCase(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return key;
}

bool ValidServiceName(const std::string& name)
{
    return !name.empty() && name.size() <= 256 && name.find_first_of("/\\") == std::string::npos;
}

struct ServiceRecord {
    std::string name;
    DWORD type = 0;
    DWORD start = 0;
    std::string imagePath;
};

// The service's record, read from the registry; false when there is none.
bool ReadRecord(const std::string& name, ServiceRecord* record)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kServicesKey + name).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    DWORD size = sizeof(record->type);
    DWORD type = 0;
    bool found = RegQueryValueExA(key, "Type", nullptr, &type,
                                  reinterpret_cast<BYTE*>(&record->type), &size) == ERROR_SUCCESS;
    size = sizeof(record->start);
    RegQueryValueExA(key, "Start", nullptr, &type, reinterpret_cast<BYTE*>(&record->start), &size);
    char path[1024] = {};
    size = sizeof(path) - 1;
    if (RegQueryValueExA(key, "ImagePath", nullptr, &type, reinterpret_cast<BYTE*>(path), &size) ==
        ERROR_SUCCESS)
        record->imagePath = path;
    record->name = name;
    RegCloseKey(key);
    return found;
}

DWORD WriteRecord(const std::string& name, const std::string& displayName, DWORD type, DWORD start,
                  DWORD errorControl, const std::string& imagePath)
{
    HKEY key;
    DWORD disposition = 0;
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, (kServicesKey + name).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, &disposition);
    if (result != ERROR_SUCCESS)
        return static_cast<DWORD>(result);
    auto setDword = [&](const char* value, DWORD data) {
        return RegSetValueExA(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                              sizeof(data));
    };
    auto setString = [&](const char* value, DWORD kind, const std::string& data) {
        return RegSetValueExA(key, value, 0, kind, reinterpret_cast<const BYTE*>(data.c_str()),
                              static_cast<DWORD>(data.size() + 1));
    };
    result = setDword("Type", type);
    if (result == ERROR_SUCCESS)
        result = setDword("Start", start);
    if (result == ERROR_SUCCESS)
        result = setDword("ErrorControl", errorControl);
    if (result == ERROR_SUCCESS)
        result = setString("ImagePath", REG_EXPAND_SZ, imagePath);
    if (result == ERROR_SUCCESS && !displayName.empty())
        result = setString("DisplayName", REG_SZ, displayName);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kServicesKey + name).c_str());
    return static_cast<DWORD>(result);
}

// A Win32 error in the reply header's status, wrapped as Windows wraps one in an NTSTATUS.
ReplyHeader Win32Reply(DWORD error)
{
    return ReplyHeader{error == ERROR_SUCCESS
                           ? STATUS_SUCCESS
                           : static_cast<NTSTATUS>(0xC0070000u | (error & 0xFFFFu))};
}

}  // namespace

ServiceManager::~ServiceManager()
{
    // No call is in flight any more; unloads may be (a driver still letting go).
    std::vector<std::thread> unloaders;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto& [id, unloader] : unloaders_)
            unloaders.push_back(std::move(unloader.thread));
    }
    for (std::thread& thread : unloaders)
        if (thread.joinable())
            thread.join();
}

bool ServiceManager::AnyDriverLoaded()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (unloading_ > 0)
        return true;
    for (const auto& [key, service] : services_)
        if (service.driver)
            return true;
    return false;
}

ServiceManager::Handle* ServiceManager::FindHandle(pid_t pid, uint64_t handle)
{
    auto process = handles_.find(pid);
    if (process == handles_.end())
        return nullptr;
    auto found = process->second.find(handle);
    return found == process->second.end() ? nullptr : &found->second;
}

uint64_t ServiceManager::AddHandle(pid_t pid, Handle handle)
{
    uint64_t value = nextHandle_;
    nextHandle_ += 4;
    if (!handle.manager)
        ++services_[handle.key].openHandles;
    handles_[pid][value] = std::move(handle);
    return value;
}

void ServiceManager::AwaitRecordTurn(std::unique_lock<std::mutex>& guard, const std::string& key)
{
    changed_.wait(guard, [this, &key] { return !services_[key].recordInUse; });
    services_[key].recordInUse = true;
}

bool ServiceManager::EndRecordTurn(const std::string& key)
{
    services_[key].recordInUse = false;
    changed_.notify_all();
    return TakeDueDeletion(key);
}

bool ServiceManager::TakeDueDeletion(const std::string& key)
{
    auto found = services_.find(key);
    if (found == services_.end())
        return false;
    Runtime& service = found->second;
    if (!service.deletePending || service.openHandles != 0 || service.driver ||
        service.state != SERVICE_STOPPED || service.recordInUse)
        return false;
    service.recordInUse = true;
    return true;
}

void ServiceManager::DeleteRecord(const std::string& key)
{
    // The registry spells the name as created; keys compare without regard to case.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kServicesKey + key).c_str());
    std::lock_guard<std::mutex> guard(lock_);
    services_.erase(key);
    changed_.notify_all();
}

bool ServiceManager::ReleaseService(const std::string& key)
{
    --services_[key].openHandles;
    return TakeDueDeletion(key);
}

void ServiceManager::FillStatus(const std::string& key, SERVICE_STATUS* status)
{
    Runtime& service = services_[key];
    *status = SERVICE_STATUS{};
    status->dwServiceType = SERVICE_KERNEL_DRIVER;
    status->dwCurrentState = service.state;
    status->dwControlsAccepted = service.state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    status->dwWin32ExitCode = service.exitCode;
}

DWORD ServiceManager::OpenManager(pid_t pid, DWORD access, uint64_t* handle)
{
    if (access & MAXIMUM_ALLOWED)
        access = SC_MANAGER_ALL_ACCESS;
    bool mayCreate = platform::PlatformSetting("may-create-services", "yes") == "yes";
    if ((access & SC_MANAGER_CREATE_SERVICE) && !mayCreate)
        return ERROR_ACCESS_DENIED;
    std::lock_guard<std::mutex> guard(lock_);
    *handle = AddHandle(pid, Handle{true, access, "", ""});
    return ERROR_SUCCESS;
}

DWORD ServiceManager::Create(pid_t pid, uint64_t manager, PayloadReader& request, uint64_t* handle)
{
    std::string name = request.String();
    std::string displayName = request.String();
    DWORD access = request.U32();
    DWORD type = request.U32();
    DWORD start = request.U32();
    DWORD errorControl = request.U32();
    std::string imagePath = request.String();
    if (!request.Ok())
        return ERROR_INVALID_PARAMETER;
    std::unique_lock<std::mutex> guard(lock_);
    Handle* scm = FindHandle(pid, manager);
    if (!scm || !scm->manager)
        return ERROR_INVALID_HANDLE;
    if (!(scm->access & SC_MANAGER_CREATE_SERVICE))
        return ERROR_ACCESS_DENIED;
    if (!ValidServiceName(name))
        return ERROR_INVALID_NAME;
    if (!(type & SERVICE_DRIVER) || start > SERVICE_DISABLED ||
        errorControl > SERVICE_ERROR_CRITICAL || imagePath.empty())
        return ERROR_INVALID_PARAMETER;
    std::string key = UpperCase(name);
    AwaitRecordTurn(guard, key);
    DWORD result = ERROR_SERVICE_MARKED_FOR_DELETE;
    if (!services_[key].deletePending) {
        guard.unlock();
        ServiceRecord existing;
        result = ReadRecord(name, &existing)
                     ? ERROR_SERVICE_EXISTS
                     : WriteRecord(name, displayName, type, start, errorControl, imagePath);
        guard.lock();
        if (result == ERROR_SUCCESS)
            *handle = AddHandle(pid, Handle{false, access, key, name});
    }
    bool deleting = EndRecordTurn(key);
    guard.unlock();
    if (deleting)
        DeleteRecord(key);
    return result;
}

DWORD ServiceManager::OpenService(pid_t pid, uint64_t manager, const std::string& name,
                                  DWORD access, uint64_t* handle)
{
    std::unique_lock<std::mutex> guard(lock_);
    Handle* scm = FindHandle(pid, manager);
    if (!scm || !scm->manager)
        return ERROR_INVALID_HANDLE;
    if (!ValidServiceName(name))
        return ERROR_INVALID_NAME;
    std::string key = UpperCase(name);
    AwaitRecordTurn(guard, key);
    guard.unlock();
    ServiceRecord record;
    bool found = ReadRecord(name, &record);
    guard.lock();
    if (found)
        *handle = AddHandle(pid, Handle{false, access, key, name});
    bool deleting = EndRecordTurn(key);
    guard.unlock();
    if (deleting)
        DeleteRecord(key);
    return found ? ERROR_SUCCESS : ERROR_SERVICE_DOES_NOT_EXIST;
}

DWORD ServiceManager::Start(pid_t pid, uint64_t serviceHandle)
{
    std::string name;
    {
        std::unique_lock<std::mutex> guard(lock_);
        Handle* handle = FindHandle(pid, serviceHandle);
        if (!handle || handle->manager)
            return ERROR_INVALID_HANDLE;
        if (!(handle->access & SERVICE_START))
            return ERROR_ACCESS_DENIED;
        // Starts take turns, as under the SCM's database lock: a start that meets another
        // one loading the driver waits for its outcome, so "already running" is never
        // answered while the driver is still initialising.
        std::string key = handle->key;
        changed_.wait(guard,
                      [this, &key] { return services_[key].state != SERVICE_START_PENDING; });
        handle = FindHandle(pid, serviceHandle);
        if (!handle)
            return ERROR_INVALID_HANDLE;
        Runtime& service = services_[key];
        if (service.deletePending)
            return ERROR_SERVICE_MARKED_FOR_DELETE;
        if (service.state != SERVICE_STOPPED)
            return ERROR_SERVICE_ALREADY_RUNNING;
        service.state = SERVICE_START_PENDING;
        name = handle->name;
    }
    // The record is read and the driver loaded with lock_ released: the caller's handle
    // keeps the record from being deleted meanwhile.
    ServiceRecord record;
    DWORD result = ERROR_SUCCESS;
    void* driver = nullptr;
    if (!ReadRecord(name, &record)) {
        result = ERROR_SERVICE_DOES_NOT_EXIST;
    } else if (record.start == SERVICE_DISABLED) {
        result = ERROR_SERVICE_DISABLED;
    } else {
        platform::TranslatedPath path;
        NTSTATUS status = platform::TranslateDosPath(record.imagePath.c_str(), &path);
        if (NT_SUCCESS(status) && path.kind != platform::PathKind::File)
            status = STATUS_OBJECT_NAME_NOT_FOUND;
        if (NT_SUCCESS(status))
            status = drivers_.Load(path.unixPath, name, &driver);
        result = NT_SUCCESS(status) ? ERROR_SUCCESS : RtlNtStatusToDosError(status);
    }
    std::lock_guard<std::mutex> guard(lock_);
    Runtime& service = services_[UpperCase(name)];
    service.state = result == ERROR_SUCCESS ? SERVICE_RUNNING : SERVICE_STOPPED;
    service.driver = driver;
    service.exitCode = result;
    changed_.notify_all();
    return result;
}

void ServiceManager::Unload(uint64_t unloader, const std::string& key, void* driver)
{
    NTSTATUS result = drivers_.Unload(driver);
    bool deleting;
    {
        std::lock_guard<std::mutex> guard(lock_);
        Runtime& stopping = services_[key];
        if (NT_SUCCESS(result)) {
            stopping.driver = nullptr;
            stopping.state = SERVICE_STOPPED;
            stopping.exitCode = ERROR_SUCCESS;
        } else {
            stopping.state = SERVICE_RUNNING;  // a driver that cannot unload keeps running
        }
        --unloading_;
        deleting = TakeDueDeletion(key);
        changed_.notify_all();
    }
    if (deleting)
        DeleteRecord(key);
    std::lock_guard<std::mutex> guard(lock_);
    unloaders_[unloader].done = true;
}

bool ServiceManager::StartUnloader(const std::string& key, void* driver)
{
    // The unloaders that are done are joined first: they only return.
    std::vector<std::thread> finished;
    uint64_t id;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto at = unloaders_.begin(); at != unloaders_.end();) {
            if (at->second.done && at->second.thread.joinable()) {
                finished.push_back(std::move(at->second.thread));
                at = unloaders_.erase(at);
            } else {
                ++at;
            }
        }
        id = nextUnloader_++;
        unloaders_[id];
    }
    for (std::thread& thread : finished)
        thread.join();
    std::thread thread;
    try {
        thread = std::thread(&ServiceManager::Unload, this, id, key, driver);
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(lock_);
        unloaders_.erase(id);
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    unloaders_[id].thread = std::move(thread);
    return true;
}

DWORD ServiceManager::Control(pid_t pid, uint64_t serviceHandle, DWORD control,
                              SERVICE_STATUS* status)
{
    std::unique_lock<std::mutex> guard(lock_);
    Handle* handle = FindHandle(pid, serviceHandle);
    if (!handle || handle->manager)
        return ERROR_INVALID_HANDLE;
    std::string key = handle->key;
    if (control == SERVICE_CONTROL_INTERROGATE) {
        FillStatus(key, status);
        return services_[key].state == SERVICE_STOPPED ? ERROR_SERVICE_NOT_ACTIVE : ERROR_SUCCESS;
    }
    if (control != SERVICE_CONTROL_STOP)
        return ERROR_INVALID_SERVICE_CONTROL;
    if (!(handle->access & SERVICE_STOP))
        return ERROR_ACCESS_DENIED;
    Runtime& service = services_[key];
    if (service.state == SERVICE_STOPPED) {
        FillStatus(key, status);
        return ERROR_SERVICE_NOT_ACTIVE;
    }
    if (service.state != SERVICE_RUNNING)
        return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    service.state = SERVICE_STOP_PENDING;
    void* driver = service.driver;
    ++unloading_;
    guard.unlock();
    bool started = StartUnloader(key, driver);
    guard.lock();
    if (!started) {
        services_[key].state = SERVICE_RUNNING;
        --unloading_;
        changed_.notify_all();
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    // Unloading waits for the driver's devices to be let go; a quick one answers STOPPED.
    changed_.wait_for(guard, kStopWait, [this, &key] {
        auto found = services_.find(key);
        return found == services_.end() || found->second.state != SERVICE_STOP_PENDING;
    });
    if (services_.count(key))
        FillStatus(key, status);
    else
        *status = SERVICE_STATUS{SERVICE_KERNEL_DRIVER, SERVICE_STOPPED, 0, 0, 0, 0, 0};
    return ERROR_SUCCESS;
}

DWORD ServiceManager::Query(pid_t pid, uint64_t serviceHandle, SERVICE_STATUS_PROCESS* status)
{
    std::lock_guard<std::mutex> guard(lock_);
    Handle* handle = FindHandle(pid, serviceHandle);
    if (!handle || handle->manager)
        return ERROR_INVALID_HANDLE;
    if (!(handle->access & SERVICE_QUERY_STATUS))
        return ERROR_ACCESS_DENIED;
    SERVICE_STATUS basic;
    FillStatus(handle->key, &basic);
    *status = SERVICE_STATUS_PROCESS{basic.dwServiceType,
                                     basic.dwCurrentState,
                                     basic.dwControlsAccepted,
                                     basic.dwWin32ExitCode,
                                     basic.dwServiceSpecificExitCode,
                                     basic.dwCheckPoint,
                                     basic.dwWaitHint,
                                     0,
                                     0};
    return ERROR_SUCCESS;
}

DWORD ServiceManager::Delete(pid_t pid, uint64_t serviceHandle)
{
    std::lock_guard<std::mutex> guard(lock_);
    Handle* handle = FindHandle(pid, serviceHandle);
    if (!handle || handle->manager)
        return ERROR_INVALID_HANDLE;
    if (!(handle->access & DELETE))
        return ERROR_ACCESS_DENIED;
    Runtime& service = services_[handle->key];
    if (service.deletePending)
        return ERROR_SERVICE_MARKED_FOR_DELETE;
    // The record goes with the last handle, and this one is open.
    service.deletePending = true;
    return ERROR_SUCCESS;
}

DWORD ServiceManager::Close(pid_t pid, uint64_t value)
{
    std::string key;
    bool deleting = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        Handle* handle = FindHandle(pid, value);
        if (!handle)
            return ERROR_INVALID_HANDLE;
        bool manager = handle->manager;
        key = handle->key;
        handles_[pid].erase(value);
        if (handles_[pid].empty())
            handles_.erase(pid);
        if (!manager)
            deleting = ReleaseService(key);
    }
    if (deleting)
        DeleteRecord(key);
    return ERROR_SUCCESS;
}

void ServiceManager::CloseProcessHandles(pid_t pid)
{
    std::vector<std::string> deleting;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto process = handles_.find(pid);
        if (process == handles_.end())
            return;
        std::map<uint64_t, Handle> closing;
        closing.swap(process->second);
        handles_.erase(process);
        for (const auto& [value, handle] : closing)
            if (!handle.manager && ReleaseService(handle.key))
                deleting.push_back(handle.key);
    }
    for (const std::string& key : deleting)
        DeleteRecord(key);
}

ReplyHeader ServiceManager::Dispatch(const PeerIdentity& peer, PayloadReader& request,
                                     PayloadWriter& reply)
{
    ServiceOp op = static_cast<ServiceOp>(request.U32());
    uint64_t handle = request.U64();
    uint64_t result = 0;
    DWORD error = ERROR_INVALID_PARAMETER;
    switch (op) {
    case ServiceOp::OpenManager: {
        DWORD access = request.U32();
        if (request.Ok())
            error = OpenManager(peer.pid, access, &result);
        reply.U64(result);
        return Win32Reply(error);
    }
    case ServiceOp::Create:
        error = Create(peer.pid, handle, request, &result);
        reply.U64(result);
        return Win32Reply(error);
    case ServiceOp::Open: {
        std::string name = request.String();
        DWORD access = request.U32();
        if (request.Ok())
            error = OpenService(peer.pid, handle, name, access, &result);
        reply.U64(result);
        return Win32Reply(error);
    }
    case ServiceOp::Start:
        if (request.Ok())
            error = Start(peer.pid, handle);
        return Win32Reply(error);
    case ServiceOp::Control: {
        DWORD control = request.U32();
        SERVICE_STATUS status{};
        if (request.Ok())
            error = Control(peer.pid, handle, control, &status);
        for (DWORD field : {status.dwServiceType, status.dwCurrentState, status.dwControlsAccepted,
                            status.dwWin32ExitCode, status.dwServiceSpecificExitCode,
                            status.dwCheckPoint, status.dwWaitHint})
            reply.U32(field);
        return Win32Reply(error);
    }
    case ServiceOp::Query: {
        SERVICE_STATUS_PROCESS status{};
        if (request.Ok())
            error = Query(peer.pid, handle, &status);
        for (DWORD field :
             {status.dwServiceType, status.dwCurrentState, status.dwControlsAccepted,
              status.dwWin32ExitCode, status.dwServiceSpecificExitCode, status.dwCheckPoint,
              status.dwWaitHint, status.dwProcessId, status.dwServiceFlags})
            reply.U32(field);
        return Win32Reply(error);
    }
    case ServiceOp::Delete:
        if (request.Ok())
            error = Delete(peer.pid, handle);
        return Win32Reply(error);
    case ServiceOp::Close:
        if (request.Ok())
            error = Close(peer.pid, handle);
        return Win32Reply(error);
    }
    return Win32Reply(ERROR_INVALID_PARAMETER);
}

void ServiceManager::Register(HostServer& server)
{
    server.Register(MessageType::ServiceControl,
                    [this](const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply) {
                        return Dispatch(peer, request, reply);
                    });
}

}  // namespace host
