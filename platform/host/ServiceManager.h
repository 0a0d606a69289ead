// The service control manager of the session: services are kept where Windows keeps
// them (HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services), so they outlive the
// host; which drivers run, the handles clients hold and pending deletions live here.
// Starting a kernel driver loads it into this process; stopping unloads it, deferred
// while its devices are referenced.
#pragma once

#include "host/HostServer.h"

#include <ntstatus.h>
#include <windows.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace host {

// Loads drivers into the host's kernel.
class DriverHost {
public:
    virtual ~DriverHost() = default;
    virtual NTSTATUS Load(const std::string& unixPath, const std::string& serviceName,
                          void** driver) = 0;
    // Unloads once no device of the driver is referenced (waiting for that).
    virtual NTSTATUS Unload(void* driver) = 0;
};

class ServiceManager {
public:
    explicit ServiceManager(DriverHost& drivers) : drivers_(drivers) {}
    ~ServiceManager();

    void Register(HostServer& server);
    void CloseProcessHandles(pid_t pid);
    // True while a driver is loaded or being unloaded.
    bool AnyDriverLoaded();

private:
    struct Runtime {
        DWORD state = SERVICE_STOPPED;
        DWORD exitCode = 0;
        void* driver = nullptr;
        int openHandles = 0;
        bool deletePending = false;
    };
    struct Handle {
        bool manager;
        DWORD access;
        std::string key;   // the service's upper-case name (services only)
        std::string name;  // as the registry spells it
    };

    void Dispatch(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    DWORD OpenManager(pid_t pid, DWORD access, uint64_t* handle);
    DWORD Create(pid_t pid, uint64_t manager, PayloadReader& request, uint64_t* handle);
    DWORD OpenService(pid_t pid, uint64_t manager, const std::string& name, DWORD access,
                      uint64_t* handle);
    DWORD Start(pid_t pid, uint64_t service);
    DWORD Control(pid_t pid, uint64_t service, DWORD control, SERVICE_STATUS* status);
    DWORD Query(pid_t pid, uint64_t service, SERVICE_STATUS_PROCESS* status);
    DWORD Delete(pid_t pid, uint64_t service);
    DWORD Close(pid_t pid, uint64_t handle);

    Handle* FindHandle(pid_t pid, uint64_t handle);                   // lock_ held
    uint64_t AddHandle(pid_t pid, Handle handle);                     // lock_ held
    void ReleaseService(const std::string& key);                      // lock_ held
    void DeleteRecordIfDue(const std::string& key);                   // lock_ held
    void FillStatus(const std::string& key, SERVICE_STATUS* status);  // lock_ held

    DriverHost& drivers_;
    std::mutex lock_;
    std::condition_variable stopped_;                      // a start or stop ended; with lock_
    std::map<std::string, Runtime> services_;              // guarded by lock_
    std::map<pid_t, std::map<uint64_t, Handle>> handles_;  // guarded by lock_
    uint64_t nextHandle_ = 0x1000;                         // guarded by lock_
    int unloading_ = 0;                                    // guarded by lock_
};

}  // namespace host
