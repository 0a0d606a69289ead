// Fuzzes the session host's request handling: any message type with any payload, in
// any order, against the DOS device table and the I/O service of one host. No request
// may crash the host or read beyond its payload, and every reply leads with a status.
#include "host/DosDeviceService.h"
#include "host/HostServer.h"
#include "host/IoService.h"

#include <cstdint>
#include <cstring>

namespace {

struct Host {
    host::HostServer server;
    host::DosDeviceTable dosDevices;
    host::IoService io{dosDevices};
    Host()
    {
        host::RegisterDosDeviceService(server, dosDevices);
        io.Register(server);  // no opener: every name is missing, as with no driver
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host* instance = new Host();
    // The input is a series of messages: a type byte, a length byte, then the payload.
    size_t at = 0;
    while (at + 2 <= size) {
        host::Message request;
        request.type = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at)
            length = size - at;
        request.payload.assign(data + at, data + at + length);
        at += length;
        host::PeerIdentity peer{1000, 0, 0, {}, nullptr, 0};
        host::PayloadWriter reply;
        instance->server.Handle(peer, request, reply);
        if (reply.Size() < 4)
            __builtin_trap();
    }
    if (size == 0)
        instance->io.CloseProcessHandles(1000);
    return 0;
}
