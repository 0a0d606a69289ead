// quillon-host: the session host process, the running kernel of one user's session.
#include "host/DosDeviceService.h"
#include "host/HostServer.h"
#include "host/IoService.h"
#include "ntdll/Prefix.h"

#include <cstdio>

int main()
{
    std::string runtime = platform::RuntimeDirectory();
    if (runtime.empty()) {
        fprintf(stderr, "quillon-host: no runtime folder\n");
        return 1;
    }
    host::HostServer server;
    host::DosDeviceTable dosDevices;
    host::RegisterDosDeviceService(server, dosDevices);
    host::IoService io(dosDevices);
    io.Register(server);
    server.OnClientGone([&io](pid_t pid) { io.CloseProcessHandles(pid); });
    return server.Run(runtime);
}
