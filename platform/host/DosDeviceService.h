// The host's requests about DOS device names: DefineDosDevice, QueryDosDevice and the
// drive letters in use, answered from the session's table; changed is called after each
// definition or removal that succeeded.
#pragma once

#include "platform/host/DosDeviceTable.h"
#include "platform/host/HostServer.h"

#include <functional>

namespace host {

void RegisterDosDeviceService(HostServer& server, DosDeviceTable& table,
                              std::function<void()> changed = {});

}  // namespace host
