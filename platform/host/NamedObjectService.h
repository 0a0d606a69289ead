// The session's named kernel objects: mutexes (mutants) and paging-file sections, in the
// host's object namespace (\BaseNamedObjects and \Sessions\1\BaseNamedObjects), with the
// handles each client process holds to them. An object lives while some process holds a
// handle to it; its name goes with it. A mutant is owned by one connection (one client
// thread); a wait for it blocks only the waiting connection's thread, and the end of the
// owner's connection abandons it. A section's memory file goes to every process that
// creates or opens it, with the reply.
#pragma once

#include "platform/host/HostServer.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace host {

class NamedObjectService {
public:
    void Register(HostServer& server);
    // The mutants the connection's thread owned are abandoned; a waiter takes one.
    void ConnectionEnded(uint64_t connection);
    // The process's handles close; an object goes with its last handle.
    void CloseProcessHandles(pid_t pid);

    // The full namespace path of a Win32 object name: "Global\" names lie in
    // \BaseNamedObjects, "Local\" and plain names in the session's directory. A name with
    // a further backslash names a directory that does not exist.
    static NTSTATUS NamespacePath(const std::string& name, std::string* path);

private:
    enum class Kind { Mutant, Section };
    struct Object {
        explicit Object(Kind kind) : kind(kind) {}
        virtual ~Object() = default;
        Kind kind;
        std::string path;      // empty for an unnamed object
        uint32_t handles = 0;  // open handles of every process
    };
    struct Mutant;
    struct Section;
    using Handles = std::map<uint64_t, std::shared_ptr<Object>>;

    ReplyHeader CreateMutant(const PeerIdentity& peer, PayloadReader& request,
                             PayloadWriter& reply);
    ReplyHeader OpenMutant(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader ReleaseMutant(const PeerIdentity& peer, PayloadReader& request);
    ReplyHeader WaitMutant(const PeerIdentity& peer, PayloadReader& request);
    ReplyHeader CreateSection(const PeerIdentity& peer, PayloadReader& request,
                              PayloadWriter& reply);
    ReplyHeader OpenSection(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader Close(const PeerIdentity& peer, PayloadReader& request);

    // The named object of that kind, or a status: not found, or a name of another kind.
    NTSTATUS FindNamed(const std::string& name, Kind kind, std::shared_ptr<Object>* object);
    // A new handle of the process to object, written to reply (lock_ held).
    void InsertHandle(pid_t pid, const std::shared_ptr<Object>& object, PayloadWriter& reply);
    std::shared_ptr<Object> LookupHandle(pid_t pid, uint64_t handle, Kind kind);
    // Lets a handle's object go; the last handle takes the name away (lock_ held).
    void DropHandle(const std::shared_ptr<Object>& object);
    // A new handle to a section, its size and protection written to reply, and its memory
    // file handed to the reply (lock_ held).
    NTSTATUS InsertSectionHandle(const PeerIdentity& peer, const std::shared_ptr<Object>& object,
                                 PayloadWriter& reply);

    std::mutex lock_;
    std::condition_variable freed_;  // a mutant was released or abandoned (with lock_)
    std::map<std::string, std::shared_ptr<Object>> names_;  // guarded by lock_
    std::map<pid_t, Handles> handles_;                      // guarded by lock_
    uint64_t nextHandle_ = 4;                               // guarded by lock_
};

}  // namespace host
