// The host's bridge to the kernel stand-in: loading drivers for the service control
// manager, and opening the kernel's devices for the I/O service. Each request runs on
// the connection's thread while it impersonates the client, so a driver that captures
// its caller's security context captures the client's identity.
#pragma once

#include "platform/host/IoService.h"
#include "platform/host/ServiceManager.h"

namespace host {

class KernelDriverHost : public DriverHost {
public:
    NTSTATUS Load(const std::string& unixPath, const std::string& serviceName,
                  void** driver) override;
    NTSTATUS Unload(void* driver) override;
};

// Opens devices of the kernel's namespace by object-manager name.
Opener KernelDeviceOpener();

}  // namespace host
