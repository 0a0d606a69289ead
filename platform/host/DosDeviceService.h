// The host's requests about DOS device names: DefineDosDevice, QueryDosDevice and the
// drive letters in use, answered from the session's table.
#pragma once

#include "platform/host/DosDeviceTable.h"
#include "platform/host/HostServer.h"

namespace host {

void RegisterDosDeviceService(HostServer& server, DosDeviceTable& table);

}  // namespace host
