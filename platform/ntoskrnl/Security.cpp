// Tokens, client security contexts and impersonation. A context captured with static
// tracking holds its own copy of the client's token (an impersonation token); with
// dynamic tracking it references the client's token itself, primary or impersonation.
#include "platform/ntoskrnl/Security.h"

#include <algorithm>

#include "platform/ntoskrnl/FaultInjection.h"
#include "platform/ntoskrnl/KernelThread.h"

#include <atomic>
#include <mutex>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::kernel {

struct AccessToken {
    std::atomic<long> references{1};
    TOKEN_TYPE type = TokenImpersonation;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

namespace {

std::atomic<long> gLiveTokens{0};

AccessToken* ProcessToken()
{
    static AccessToken* token = [] {
        auto* primary = new AccessToken();
        primary->type = TokenPrimary;
        primary->uid = geteuid();
        primary->gid = getegid();
        int count = getgroups(0, nullptr);
        if (count > 0) {
            primary->groups.resize(static_cast<size_t>(count));
            if (getgroups(count, primary->groups.data()) != count)
                primary->groups.clear();
        }
        std::sort(primary->groups.begin(), primary->groups.end());
        return primary;
    }();
    return token;
}

AccessToken* CopyToken(const AccessToken* source, TOKEN_TYPE type)
{
    auto* copy = new AccessToken();
    copy->type = type;
    copy->uid = source->uid;
    copy->gid = source->gid;
    copy->groups = source->groups;
    gLiveTokens.fetch_add(1);
    return copy;
}

// Per-thread credential calls: the raw system calls change only the calling thread,
// where the C library's wrappers would change every thread of the process.
void SetThreadGroups(const std::vector<gid_t>& groups)
{
    syscall(SYS_setgroups, groups.size(), groups.data());
}

}  // namespace

PACCESS_TOKEN CreateUserToken(uid_t uid, gid_t gid, const std::vector<gid_t>& groups)
{
    AccessToken prototype;
    prototype.uid = uid;
    prototype.gid = gid;
    prototype.groups = groups;
    std::sort(prototype.groups.begin(), prototype.groups.end());
    return CopyToken(&prototype, TokenImpersonation);
}

size_t LiveTokens()
{
    return static_cast<size_t>(gLiveTokens.load());
}

bool CanSwitchIdentity()
{
    return ProcessToken()->uid == 0;
}

namespace {

// The identity last applied to this thread, so that acting as the same identity again
// (every request of a client of the host's own user) costs no system call.
struct AppliedIdentity {
    bool known = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};
thread_local AppliedIdentity tApplied;

}  // namespace

void ApplyThreadIdentity(PACCESS_TOKEN raw)
{
    if (!CanSwitchIdentity())
        return;
    const AccessToken* process = ProcessToken();
    const AccessToken* token = raw ? static_cast<const AccessToken*>(raw) : process;
    if (tApplied.known && tApplied.uid == token->uid && tApplied.gid == token->gid &&
        tApplied.groups == token->groups)
        return;
    // Back to root first, so the capabilities needed for the other changes are there.
    setfsuid(process->uid);
    SetThreadGroups(token->groups);
    setfsgid(token->gid);
    setfsuid(token->uid);
    tApplied = AppliedIdentity{true, token->uid, token->gid, token->groups};
}

void ReferenceToken(PACCESS_TOKEN token)
{
    static_cast<AccessToken*>(token)->references.fetch_add(1);
}

void DereferenceToken(PACCESS_TOKEN raw)
{
    auto* token = static_cast<AccessToken*>(raw);
    if (token->references.fetch_sub(1) == 1 && token != ProcessToken()) {
        delete token;
        gLiveTokens.fetch_sub(1);
    }
}

uid_t TokenUser(PACCESS_TOKEN token)
{
    return static_cast<AccessToken*>(token)->uid;
}

}  // namespace platform::kernel

using namespace platform::kernel;

namespace {

void SetImpersonation(PKTHREAD thread, PACCESS_TOKEN token)
{
    if (token)
        ReferenceToken(token);
    if (thread->ImpersonationToken)
        DereferenceToken(thread->ImpersonationToken);
    thread->ImpersonationToken = token;
    if (thread == CurrentThread())
        ApplyThreadIdentity(token);
}

}  // namespace

extern "C" {

NTSTATUS NTAPI SeCreateClientSecurity(PETHREAD ClientThread,
                                      PSECURITY_QUALITY_OF_SERVICE ClientSecurityQos,
                                      BOOLEAN RemoteSession, PSECURITY_CLIENT_CONTEXT ClientContext)
{
    if (!ClientThread || !ClientSecurityQos || !ClientContext)
        return STATUS_INVALID_PARAMETER;
    if (ShouldFail(Fault::CaptureSecurity))
        return STATUS_NO_MEMORY;
    PACCESS_TOKEN source = ClientThread->ImpersonationToken;
    if (!source)
        source = ProcessToken();
    RtlZeroMemory(ClientContext, sizeof(*ClientContext));
    ClientContext->SecurityQos = *ClientSecurityQos;
    ClientContext->ServerIsRemote = RemoteSession;
    ClientContext->DirectAccessEffectiveOnly = ClientSecurityQos->EffectiveOnly;
    if (ClientSecurityQos->ContextTrackingMode == SECURITY_DYNAMIC_TRACKING) {
        ReferenceToken(source);
        ClientContext->ClientToken = source;
        ClientContext->DirectlyAccessClientToken = TRUE;
    } else {
        ClientContext->ClientToken =
            CopyToken(static_cast<AccessToken*>(source), TokenImpersonation);
        ClientContext->DirectlyAccessClientToken = FALSE;
    }
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI SeImpersonateClientEx(PSECURITY_CLIENT_CONTEXT ClientContext, PETHREAD ServerThread)
{
    if (!ClientContext || !ClientContext->ClientToken)
        return STATUS_INVALID_PARAMETER;
    SetImpersonation(ServerThread ? ServerThread : CurrentThread(), ClientContext->ClientToken);
    return STATUS_SUCCESS;
}

void NTAPI SeImpersonateClient(PSECURITY_CLIENT_CONTEXT ClientContext, PETHREAD ServerThread)
{
    SeImpersonateClientEx(ClientContext, ServerThread);
}

void NTAPI PsRevertToSelf()
{
    SetImpersonation(CurrentThread(), nullptr);
}

TOKEN_TYPE NTAPI SeTokenType(PACCESS_TOKEN Token)
{
    return static_cast<AccessToken*>(Token)->type;
}

void NTAPI PsDereferencePrimaryToken(PACCESS_TOKEN PrimaryToken)
{
    if (PrimaryToken)
        DereferenceToken(PrimaryToken);
}

void NTAPI PsDereferenceImpersonationToken(PACCESS_TOKEN ImpersonationToken)
{
    if (ImpersonationToken)
        DereferenceToken(ImpersonationToken);
}

NTSTATUS NTAPI PsImpersonateClient(PETHREAD Thread, PACCESS_TOKEN Token, BOOLEAN CopyOnOpen,
                                   BOOLEAN EffectiveOnly,
                                   SECURITY_IMPERSONATION_LEVEL ImpersonationLevel)
{
    (void)CopyOnOpen;
    (void)EffectiveOnly;
    (void)ImpersonationLevel;
    SetImpersonation(Thread, Token);
    return STATUS_SUCCESS;
}

}  // extern "C"
