// quillon-host: the session host process, the running kernel of one user's session.
#include "host/HostServer.h"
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
    return server.Run(runtime);
}
