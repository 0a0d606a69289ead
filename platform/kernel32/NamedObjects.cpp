// Mutexes and WaitForSingleObject. A named mutex lives in the session host, so every
// process of the session finds it by its name and a holder's death abandons it; the host
// owns it per connection, and each thread has its own, so ownership is the thread's. An
// unnamed mutex stays in the process; a thread that ends while owning it abandons it.
#include "platform/kernel32/NamedObjects.h"

#include "platform/kernel32/HandleTable.h"
#include "platform/kernel32/LastError.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace platform {

NTSTATUS NamedObjectRequest(host::MessageType type, const host::PayloadWriter& request,
                            host::Reply* reply, int* descriptor)
{
    NTSTATUS transport = descriptor ? host::TransactForDescriptor(type, request, reply, descriptor)
                                    : host::Transact(type, request, reply);
    if (transport != STATUS_SUCCESS)
        reply->status = transport;
    return reply->status;
}

void CloseHostObject(uint64_t handle)
{
    host::PayloadWriter request;
    request.U64(handle);
    host::Reply reply;
    host::Transact(host::MessageType::CloseNamedObject, request, &reply,
                   host::StartPolicy::OnlyIfRunning);
}

bool ObjectName(LPCSTR name, std::string* text)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *text = name;
    return true;
}

}  // namespace platform

namespace {

class MutexObject : public KernelObject {
public:
    virtual NTSTATUS Release() = 0;
};

DWORD WaitResult(NTSTATUS status)
{
    switch (status) {
    case STATUS_SUCCESS: return WAIT_OBJECT_0;
    case STATUS_ABANDONED: return WAIT_ABANDONED;
    case STATUS_TIMEOUT: return WAIT_TIMEOUT;
    default: SetLastNtError(status); return WAIT_FAILED;
    }
}

// A mutex of the session, named by the host's handle to it.
class HostMutex : public MutexObject {
public:
    explicit HostMutex(uint64_t handle) : handle_(handle) {}
    ~HostMutex() override { CloseHostObject(handle_); }

    DWORD Wait(DWORD milliseconds) override
    {
        host::PayloadWriter request;
        request.U64(handle_).U32(milliseconds);
        host::Reply reply;
        return WaitResult(NamedObjectRequest(host::MessageType::WaitMutant, request, &reply));
    }

    NTSTATUS Release() override
    {
        host::PayloadWriter request;
        request.U64(handle_);
        host::Reply reply;
        return NamedObjectRequest(host::MessageType::ReleaseMutant, request, &reply);
    }

private:
    uint64_t handle_;
};

class LocalMutex;

// The unnamed mutexes a thread has owned; those it still owns when it ends are abandoned.
struct OwnedLocalMutexes {
    std::vector<std::weak_ptr<LocalMutex>> mutexes;
    ~OwnedLocalMutexes();
    void Add(const std::shared_ptr<LocalMutex>& mutex);
};

thread_local OwnedLocalMutexes t_ownedMutexes;

class LocalMutex : public MutexObject, public std::enable_shared_from_this<LocalMutex> {
public:
    DWORD Wait(DWORD milliseconds) override
    {
        std::unique_lock<std::mutex> guard(lock_);
        auto me = std::this_thread::get_id();
        auto takeable = [&] { return !owned_ || owner_ == me; };
        if (milliseconds == INFINITE)
            freed_.wait(guard, takeable);
        else if (!freed_.wait_for(guard, std::chrono::milliseconds(milliseconds), takeable))
            return WAIT_TIMEOUT;
        bool abandoned = abandoned_;
        abandoned_ = false;
        AcquireLocked();
        return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
    }

    NTSTATUS Release() override
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!owned_ || owner_ != std::this_thread::get_id())
            return STATUS_MUTANT_NOT_OWNED;
        if (--count_ == 0) {
            owned_ = false;
            freed_.notify_one();
        }
        return STATUS_SUCCESS;
    }

    void TakeInitialOwnership()
    {
        std::lock_guard<std::mutex> guard(lock_);
        AcquireLocked();
    }

    // The ending thread's ownership, if it still has it, becomes an abandonment.
    void AbandonIfOwnedBy(std::thread::id thread)
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!owned_ || owner_ != thread)
            return;
        owned_ = false;
        count_ = 0;
        abandoned_ = true;
        freed_.notify_one();
    }

private:
    void AcquireLocked()
    {
        if (count_++ == 0) {
            owned_ = true;
            owner_ = std::this_thread::get_id();
            t_ownedMutexes.Add(shared_from_this());
        }
    }

    std::mutex lock_;
    std::condition_variable freed_;  // with lock_
    bool owned_ = false;             // guarded by lock_
    std::thread::id owner_;          // guarded by lock_
    uint32_t count_ = 0;             // guarded by lock_
    bool abandoned_ = false;         // guarded by lock_
};

OwnedLocalMutexes::~OwnedLocalMutexes()
{
    auto me = std::this_thread::get_id();
    for (auto& held : mutexes)
        if (auto mutex = held.lock())
            mutex->AbandonIfOwnedBy(me);
}

void OwnedLocalMutexes::Add(const std::shared_ptr<LocalMutex>& mutex)
{
    if (mutexes.size() >= 16)
        std::erase_if(mutexes,
                      [](const std::weak_ptr<LocalMutex>& held) { return held.expired(); });
    mutexes.push_back(mutex);
}

HANDLE InsertHostMutex(const host::Reply& reply)
{
    host::PayloadReader body = reply.Body();
    uint64_t handle = body.U64();
    if (!body.Ok()) {
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    return InsertHandle(std::make_shared<HostMutex>(handle));
}

}  // namespace

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName)
{
    if (!lpName || !*lpName) {
        auto mutex = std::make_shared<LocalMutex>();
        if (bInitialOwner)
            mutex->TakeInitialOwnership();
        SetLastError(ERROR_SUCCESS);
        return InsertHandle(mutex);
    }
    host::PayloadWriter request;
    request.U32(bInitialOwner ? 1 : 0).String(lpName);
    host::Reply reply;
    NTSTATUS status = NamedObjectRequest(host::MessageType::CreateMutant, request, &reply);
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return nullptr;
    }
    HANDLE handle = InsertHostMutex(reply);
    if (handle)
        SetLastError(status == STATUS_OBJECT_NAME_EXISTS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE WINAPI OpenMutexA(DWORD, BOOL, LPCSTR lpName)
{
    std::string name;
    if (!ObjectName(lpName, &name))
        return nullptr;
    host::PayloadWriter request;
    request.String(name);
    host::Reply reply;
    NTSTATUS status = NamedObjectRequest(host::MessageType::OpenMutant, request, &reply);
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return nullptr;
    }
    return InsertHostMutex(reply);
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex)
{
    auto mutex = LookupHandleAs<MutexObject>(hMutex);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    NTSTATUS status = mutex->Release();
    if (!NT_SUCCESS(status)) {
        SetLastNtError(status);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    auto object = LookupHandle(hHandle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->Wait(dwMilliseconds);
}
