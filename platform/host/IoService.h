// The user-mode side of the I/O manager in the host: opens of names in the kernel's
// namespace, the handles each client process holds, and the transfers and controls
// sent on them. What a name opens is decided by the namespace's opener (the kernel's
// devices); a client process's handles are closed when it goes.
#pragma once

#include "platform/host/DosDeviceTable.h"
#include "platform/host/HostServer.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace host {

struct OpenRequest {
    std::string name;  // object-manager name with DOS links resolved ("\Device\...")
    DWORD desiredAccess;
    DWORD shareMode;
    DWORD creationDisposition;
    DWORD flagsAndAttributes;
};

// An open object of the kernel's namespace (a device, through its driver).
class OpenObject {
public:
    virtual ~OpenObject() = default;  // the close
    virtual NTSTATUS Read(void* buffer, ULONG length, LONGLONG offset, ULONG_PTR* information) = 0;
    virtual NTSTATUS Write(const void* buffer, ULONG length, LONGLONG offset,
                           ULONG_PTR* information) = 0;
    virtual NTSTATUS Control(ULONG code, const void* in, ULONG inLength, void* out, ULONG outLength,
                             ULONG_PTR* information) = 0;
};

using Opener = std::function<NTSTATUS(const PeerIdentity& peer, const OpenRequest& request,
                                      std::unique_ptr<OpenObject>* object, ULONG_PTR* information)>;

class IoService {
public:
    explicit IoService(DosDeviceTable& dosDevices) : dosDevices_(dosDevices) {}

    void Register(HostServer& server);
    void SetOpener(Opener opener) { opener_ = std::move(opener); }
    // Closes every handle of a process that has gone.
    void CloseProcessHandles(pid_t pid);

    // "\??\E:" and other names below "\??\" through the DOS links, newest definition
    // first; other names as they are.
    std::string ResolveLinks(const std::string& name) const;

private:
    std::shared_ptr<OpenObject> Lookup(pid_t pid, uint64_t handle);
    ReplyHeader Open(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader Close(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader Read(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader Write(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader SharedTransfer(const PeerIdentity& peer, PayloadReader& request,
                               PayloadWriter& reply, bool writing);
    ReplyHeader Control(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);

    DosDeviceTable& dosDevices_;
    Opener opener_;

    std::mutex lock_;
    uint64_t nextHandle_ = 4;                                                   // guarded by lock_
    std::map<pid_t, std::map<uint64_t, std::shared_ptr<OpenObject>>> handles_;  // guarded by lock_
};

}  // namespace host
