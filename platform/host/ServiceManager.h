// The service control manager of the session: services are kept where Windows keeps
// them (HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services), so they outlive the
// host; which drivers run, the handles clients hold and pending deletions live here.
// Starting a kernel driver loads it into this process; stopping unloads it, deferred
// while its devices are referenced. lock_ guards the manager's own tables only: the
// registry and the driver are called with it released (a record's users take turns
// instead), and the threads that unload drivers are joined when the manager goes.
#pragma once

#include "platform/host/HostServer.h"

#include <ntstatus.h>
#include <windows.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
        // A call reads, writes or deletes the registry record with lock_ released; the
        // next one waits for its turn.
        bool recordInUse = false;
    };
    struct Unloader {
        std::thread thread;  // moved only by a Control call or the destructor
        bool done = false;   // the unload is over: the thread only returns
    };
    struct Handle {
        bool manager;
        DWORD access;
        std::string key;   // the service's upper-case name (services only)
        std::string name;  // as the registry spells it
    };

    ReplyHeader Dispatch(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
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
    void FillStatus(const std::string& key, SERVICE_STATUS* status);  // lock_ held
    // Waits for the service record's turn and takes it (guard holds lock_ again after).
    void AwaitRecordTurn(std::unique_lock<std::mutex>& guard, const std::string& key);
    // Gives the record's turn back. True when the record is due for deletion now and the
    // turn has passed to that: the caller deletes it with DeleteRecord, lock_ released.
    bool EndRecordTurn(const std::string& key);  // lock_ held
    // One handle of the service fewer; true as for EndRecordTurn.
    bool ReleaseService(const std::string& key);  // lock_ held
    // True when the service is marked for deletion, unused and its record's turn free:
    // the turn is then the caller's, to DeleteRecord the record with lock_ released.
    bool TakeDueDeletion(const std::string& key);  // lock_ held
    void DeleteRecord(const std::string& key);     // lock_ not held
    // Starts the thread that unloads a stopping service's driver; false when none can be had.
    bool StartUnloader(const std::string& key, void* driver);              // lock_ not held
    void Unload(uint64_t unloader, const std::string& key, void* driver);  // the unloader thread

    DriverHost& drivers_;
    std::mutex lock_;
    std::condition_variable changed_;  // a start, a stop or a record's use ended; with lock_
    std::map<std::string, Runtime> services_;              // guarded by lock_
    std::map<pid_t, std::map<uint64_t, Handle>> handles_;  // guarded by lock_
    uint64_t nextHandle_ = 0x1000;                         // guarded by lock_
    int unloading_ = 0;                                    // guarded by lock_
    std::map<uint64_t, Unloader> unloaders_;               // guarded by lock_
    uint64_t nextUnloader_ = 0;                            // guarded by lock_
};

}  // namespace host
