// Access tokens of the stand-in: a token carries a Unix identity (user, group and
// supplementary groups). The process's primary token is its own identity; a thread that
// impersonates a token opens files under that token's identity where the process may
// switch its threads' file-system identity (root), and under its own otherwise.
#pragma once

#include <ntddk.h>

#include <sys/types.h>

#include <vector>

namespace platform::kernel {

struct AccessToken;

// An impersonation token for the identity, holding one reference (release it with
// PsDereferenceImpersonationToken).
PACCESS_TOKEN CreateUserToken(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {});
// Tokens alive in the process besides the primary token, so tests can see leaks.
size_t LiveTokens();

// Whether impersonation switches the file-system identity of threads in this process.
bool CanSwitchIdentity();
// Sets the calling thread's file-system identity to the token's (nullptr: the
// process's own).
void ApplyThreadIdentity(PACCESS_TOKEN token);

void ReferenceToken(PACCESS_TOKEN token);
void DereferenceToken(PACCESS_TOKEN token);
uid_t TokenUser(PACCESS_TOKEN token);

}  // namespace platform::kernel
