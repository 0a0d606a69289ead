// The host's answer about the session's kernel itself: the machine it runs as.
#pragma once

#include "platform/host/HostServer.h"

namespace host {

// The machine this host runs as: IMAGE_FILE_MACHINE_AMD64 for a 64-bit host,
// IMAGE_FILE_MACHINE_I386 for a 32-bit one.
uint16_t HostMachine();

void RegisterSystemService(HostServer& server);

}  // namespace host
