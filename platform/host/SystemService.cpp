// Answers SystemInformation: the host's width stands for the width of the Windows the
// session plays, so a 64-bit host is 64-bit Windows to every program that asks.
#include "platform/host/SystemService.h"

#include <winnt.h>

namespace host {

uint16_t HostMachine()
{
#if defined(__x86_64__)
    return IMAGE_FILE_MACHINE_AMD64;
#elif defined(__i386__)
    return IMAGE_FILE_MACHINE_I386;
#else
    return IMAGE_FILE_MACHINE_UNKNOWN;
#endif
}

void RegisterSystemService(HostServer& server)
{
    server.Register(MessageType::SystemInformation,
                    [](const PeerIdentity&, PayloadReader& request, PayloadWriter& reply) {
                        if (!request.Ok())
                            return ReplyHeader{STATUS_INVALID_PARAMETER};
                        reply.U32(HostMachine());
                        return ReplyHeader{STATUS_SUCCESS};
                    });
}

}  // namespace host
