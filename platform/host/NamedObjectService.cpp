// Decodes the named-object requests and keeps the namespace, the handles and the mutants'
// owners under one lock. A wait sleeps on freed_ in slices and looks at its connection's
// socket between them, so a waiter that went away (or a host that stops) ends the wait.
#include "platform/host/NamedObjectService.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace host {
namespace {

constexpr char kGlobalDirectory[] = "\\BaseNamedObjects\\";
constexpr char kSessionDirectory[] = "\\Sessions\\1\\BaseNamedObjects\\";
constexpr auto kWaitSlice = std::chrono::milliseconds(50);
constexpr uint32_t kInfinite = 0xFFFFFFFF;
constexpr uint32_t kPageReadOnly = 0x02;
constexpr uint32_t kPageReadWrite = 0x04;
constexpr uint32_t kPageWriteCopy = 0x08;

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// True when the client at the other end of the socket has gone or the host cut it.
bool ConnectionClosed(int socket)
{
    if (socket < 0)
        return false;
    pollfd watched{socket, POLLRDHUP, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// A memory file of size bytes that nobody can shrink or grow under a mapping, or -1.
int NewMemoryFile(uint64_t size)
{
    int fd = memfd_create("quillon-section", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0 ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

struct NamedObjectService::Mutant : Object {
    Mutant() : Object(Kind::Mutant) {}
    bool owned = false;
    uint64_t owner = 0;  // the owning connection, while owned
    uint32_t count = 0;  // the owner's acquisitions not yet released
    bool abandoned = false;

    void Acquire(uint64_t connection)
    {
        owned = true;
        owner = connection;
        ++count;
    }
};

struct NamedObjectService::Section : Object {
    Section(int fd, uint64_t size, uint32_t protect)
        : Object(Kind::Section), fd(fd), size(size), protect(protect)
    {
    }
    ~Section() override { close(fd); }
    int fd;
    uint64_t size;
    uint32_t protect;
};

NTSTATUS NamedObjectService::NamespacePath(const std::string& name, std::string* path)
{
    std::string directory = kSessionDirectory;
    std::string rest = name;
    if (StartsWith(name, "Global\\")) {
        directory = kGlobalDirectory;
        rest = name.substr(7);
    } else if (StartsWith(name, "Local\\")) {
        rest = name.substr(6);
    }
    if (rest.empty())
        return STATUS_OBJECT_NAME_INVALID;
    if (rest.find('\\') != std::string::npos)
        return STATUS_OBJECT_PATH_NOT_FOUND;
    *path = directory + rest;
    return STATUS_SUCCESS;
}

void NamedObjectService::Register(HostServer& server)
{
    auto bind = [this](auto method) {
        return
            [this, method](const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply) {
                return (this->*method)(peer, request, reply);
            };
    };
    auto bindNoReply = [this](auto method) {
        return [this, method](const PeerIdentity& peer, PayloadReader& request, PayloadWriter&) {
            return (this->*method)(peer, request);
        };
    };
    server.Register(MessageType::CreateMutant, bind(&NamedObjectService::CreateMutant));
    server.Register(MessageType::OpenMutant, bind(&NamedObjectService::OpenMutant));
    server.Register(MessageType::ReleaseMutant, bindNoReply(&NamedObjectService::ReleaseMutant));
    server.Register(MessageType::WaitMutant, bindNoReply(&NamedObjectService::WaitMutant));
    server.Register(MessageType::CreateSection, bind(&NamedObjectService::CreateSection));
    server.Register(MessageType::OpenSection, bind(&NamedObjectService::OpenSection));
    server.Register(MessageType::CloseNamedObject, bindNoReply(&NamedObjectService::Close));
}

NTSTATUS NamedObjectService::FindNamed(const std::string& path, Kind kind,
                                       std::shared_ptr<Object>* object)
{
    auto found = names_.find(path);
    if (found == names_.end())
        return STATUS_OBJECT_NAME_NOT_FOUND;
    if (found->second->kind != kind)
        return STATUS_OBJECT_TYPE_MISMATCH;
    *object = found->second;
    return STATUS_SUCCESS;
}

void NamedObjectService::InsertHandle(pid_t pid, const std::shared_ptr<Object>& object,
                                      PayloadWriter& reply)
{
    uint64_t handle = nextHandle_;
    nextHandle_ += 4;
    handles_[pid][handle] = object;
    ++object->handles;
    reply.U64(handle);
}

std::shared_ptr<NamedObjectService::Object>
NamedObjectService::LookupHandle(pid_t pid, uint64_t handle, Kind kind)
{
    auto process = handles_.find(pid);
    if (process == handles_.end())
        return nullptr;
    auto found = process->second.find(handle);
    if (found == process->second.end() || found->second->kind != kind)
        return nullptr;
    return found->second;
}

void NamedObjectService::DropHandle(const std::shared_ptr<Object>& object)
{
    if (--object->handles == 0 && !object->path.empty())
        names_.erase(object->path);
}

ReplyHeader NamedObjectService::CreateMutant(const PeerIdentity& peer, PayloadReader& request,
                                             PayloadWriter& reply)
{
    bool initialOwner = request.U32() != 0;
    std::string name = request.String();
    if (!request.Ok())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::string path;
    if (!name.empty()) {
        if (NTSTATUS status = NamespacePath(name, &path); !NT_SUCCESS(status))
            return ReplyHeader{status};
    }
    std::lock_guard<std::mutex> guard(lock_);
    std::shared_ptr<Object> existing;
    if (!path.empty()) {
        NTSTATUS status = FindNamed(path, Kind::Mutant, &existing);
        if (status == STATUS_OBJECT_TYPE_MISMATCH)
            return ReplyHeader{status};
        if (existing) {
            // The initial ownership asked for is not given: the mutant was there before.
            InsertHandle(peer.pid, existing, reply);
            return ReplyHeader{STATUS_OBJECT_NAME_EXISTS};
        }
    }
    auto mutant = std::make_shared<Mutant>();
    mutant->path = path;
    if (initialOwner)
        mutant->Acquire(peer.connection);
    if (!path.empty())
        names_[path] = mutant;
    InsertHandle(peer.pid, mutant, reply);
    return ReplyHeader{STATUS_SUCCESS};
}

ReplyHeader NamedObjectService::OpenMutant(const PeerIdentity& peer, PayloadReader& request,
                                           PayloadWriter& reply)
{
    std::string name = request.String();
    if (!request.Ok())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::string path;
    if (NTSTATUS status = NamespacePath(name, &path); !NT_SUCCESS(status))
        return ReplyHeader{status};
    std::lock_guard<std::mutex> guard(lock_);
    std::shared_ptr<Object> mutant;
    if (NTSTATUS status = FindNamed(path, Kind::Mutant, &mutant); !NT_SUCCESS(status))
        return ReplyHeader{status};
    InsertHandle(peer.pid, mutant, reply);
    return ReplyHeader{STATUS_SUCCESS};
}

ReplyHeader NamedObjectService::ReleaseMutant(const PeerIdentity& peer, PayloadReader& request)
{
    uint64_t handle = request.U64();
    if (!request.Ok())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::lock_guard<std::mutex> guard(lock_);
    auto mutant = std::static_pointer_cast<Mutant>(LookupHandle(peer.pid, handle, Kind::Mutant));
    if (!mutant)
        return ReplyHeader{STATUS_INVALID_HANDLE};
    if (!mutant->owned || mutant->owner != peer.connection)
        return ReplyHeader{STATUS_MUTANT_NOT_OWNED};
    uint32_t previous = mutant->count--;
    if (mutant->count == 0) {
        mutant->owned = false;
        freed_.notify_all();
    }
    return ReplyHeader{STATUS_SUCCESS, previous};
}

ReplyHeader NamedObjectService::WaitMutant(const PeerIdentity& peer, PayloadReader& request)
{
    uint64_t handle = request.U64();
    uint32_t milliseconds = request.U32();
    if (!request.Ok())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> guard(lock_);
    auto mutant = std::static_pointer_cast<Mutant>(LookupHandle(peer.pid, handle, Kind::Mutant));
    if (!mutant)
        return ReplyHeader{STATUS_INVALID_HANDLE};
    for (;;) {
        if (!mutant->owned || mutant->owner == peer.connection) {
            mutant->Acquire(peer.connection);
            bool abandoned = mutant->abandoned;
            mutant->abandoned = false;  // told to the one that takes it next, once
            return ReplyHeader{abandoned ? STATUS_ABANDONED : STATUS_SUCCESS};
        }
        auto now = std::chrono::steady_clock::now();
        if (milliseconds != kInfinite && now >= deadline)
            return ReplyHeader{STATUS_TIMEOUT};
        auto slice =
            milliseconds == kInfinite
                ? kWaitSlice
                : std::min<std::chrono::steady_clock::duration>(kWaitSlice, deadline - now);
        freed_.wait_for(guard, slice);
        if (ConnectionClosed(peer.socket))
            return ReplyHeader{STATUS_CANCELLED};  // nobody reads the answer
    }
}

void NamedObjectService::ConnectionEnded(uint64_t connection)
{
    std::lock_guard<std::mutex> guard(lock_);
    bool any = false;
    for (auto& [pid, handles] : handles_) {
        for (auto& [handle, object] : handles) {
            if (object->kind != Kind::Mutant)
                continue;
            auto& mutant = static_cast<Mutant&>(*object);
            if (!mutant.owned || mutant.owner != connection)
                continue;
            mutant.owned = false;
            mutant.count = 0;
            mutant.abandoned = true;
            any = true;
        }
    }
    if (any)
        freed_.notify_all();
}

void NamedObjectService::CloseProcessHandles(pid_t pid)
{
    Handles closing;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto process = handles_.find(pid);
        if (process == handles_.end())
            return;
        closing = std::move(process->second);
        handles_.erase(process);
        for (auto& [handle, object] : closing)
            DropHandle(object);
    }
    // The objects (and their memory files) go here, outside the lock.
}

NTSTATUS NamedObjectService::InsertSectionHandle(const PeerIdentity& peer,
                                                 const std::shared_ptr<Object>& object,
                                                 PayloadWriter& reply)
{
    const auto& section = static_cast<const Section&>(*object);
    int copy = fcntl(section.fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return STATUS_INSUFFICIENT_RESOURCES;
    *peer.replyDescriptor = copy;
    InsertHandle(peer.pid, object, reply);
    reply.U64(section.size).U32(section.protect);
    return STATUS_SUCCESS;
}

ReplyHeader NamedObjectService::CreateSection(const PeerIdentity& peer, PayloadReader& request,
                                              PayloadWriter& reply)
{
    uint64_t size = request.U64();
    uint32_t protect = request.U32();
    std::string name = request.String();
    if (!request.Ok() || size == 0 || size > (uint64_t{1} << 40) ||
        (protect != kPageReadOnly && protect != kPageReadWrite && protect != kPageWriteCopy))
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    if (!peer.replyDescriptor)
        return ReplyHeader{STATUS_NOT_SUPPORTED};  // the memory file could not go along
    std::string path;
    if (!name.empty()) {
        if (NTSTATUS status = NamespacePath(name, &path); !NT_SUCCESS(status))
            return ReplyHeader{status};
    }
    std::lock_guard<std::mutex> guard(lock_);
    std::shared_ptr<Object> section;
    if (!path.empty()) {
        NTSTATUS status = FindNamed(path, Kind::Section, &section);
        if (status == STATUS_OBJECT_TYPE_MISMATCH)
            return ReplyHeader{status};
    }
    bool existed = section != nullptr;
    if (!existed) {
        int fd = NewMemoryFile(size);
        if (fd < 0)
            return ReplyHeader{STATUS_NO_MEMORY};
        section = std::make_shared<Section>(fd, size, protect);
        section->path = path;
    }
    if (NTSTATUS status = InsertSectionHandle(peer, section, reply); !NT_SUCCESS(status))
        return ReplyHeader{status};
    if (!existed && !path.empty())
        names_[path] = section;
    return ReplyHeader{existed ? STATUS_OBJECT_NAME_EXISTS : STATUS_SUCCESS};
}

ReplyHeader NamedObjectService::OpenSection(const PeerIdentity& peer, PayloadReader& request,
                                            PayloadWriter& reply)
{
    std::string name = request.String();
    if (!request.Ok())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    if (!peer.replyDescriptor)
        return ReplyHeader{STATUS_NOT_SUPPORTED};
    std::string path;
    if (NTSTATUS status = NamespacePath(name, &path); !NT_SUCCESS(status))
        return ReplyHeader{status};
    std::lock_guard<std::mutex> guard(lock_);
    std::shared_ptr<Object> section;
    if (NTSTATUS status = FindNamed(path, Kind::Section, &section); !NT_SUCCESS(status))
        return ReplyHeader{status};
    return ReplyHeader{InsertSectionHandle(peer, section, reply)};
}

ReplyHeader NamedObjectService::Close(const PeerIdentity& peer, PayloadReader& request)
{
    uint64_t handle = request.U64();
    if (!request.Ok())
        return ReplyHeader{STATUS_INVALID_PARAMETER};
    std::shared_ptr<Object> object;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto process = handles_.find(peer.pid);
        if (process == handles_.end())
            return ReplyHeader{STATUS_INVALID_HANDLE};
        auto found = process->second.find(handle);
        if (found == process->second.end())
            return ReplyHeader{STATUS_INVALID_HANDLE};
        object = std::move(found->second);
        process->second.erase(found);
        DropHandle(object);
    }
    return ReplyHeader{STATUS_SUCCESS};  // the object goes here, outside the lock
}

}  // namespace host
