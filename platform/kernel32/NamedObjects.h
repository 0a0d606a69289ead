// What the named mutexes and the file mappings share: asking the session host about one
// of its objects and closing a host handle when the process's object goes.
#pragma once

#include "platform/host/HostClient.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace platform {

// Sends a named-object request; on a transport failure the reply's status says why (the
// host could not be reached). With a descriptor, the one the reply brings lands there.
NTSTATUS NamedObjectRequest(host::MessageType type, const host::PayloadWriter& request,
                            host::Reply* reply, int* descriptor = nullptr);

// Lets the host handle go (nothing to do when the host has gone: so have its handles).
void CloseHostObject(uint64_t handle);

// A name's bytes for the host; false (ERROR_INVALID_PARAMETER set) when there is none.
bool ObjectName(LPCSTR name, std::string* text);

}  // namespace platform
