// The host's SystemInformation answer: the machine of the host's own width, and a
// request carrying fields it does not take refused.
#include "platform/host/SystemService.h"

#include <winnt.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using host::PayloadReader;
using host::PayloadWriter;

TEST(SystemService, AnswersTheHostsMachine)
{
    host::HostServer server;
    host::RegisterSystemService(server);
    host::PeerIdentity peer{getpid(), getuid(), getgid(), {}};
    host::Message request;
    request.type = static_cast<uint16_t>(host::MessageType::SystemInformation);

    PayloadWriter reply;
    server.Handle(peer, request, reply);
    PayloadReader reader(reply.Data());
    EXPECT_EQ(STATUS_SUCCESS, reader.I32());
    reader.U64();  // the reply header's information
    EXPECT_EQ(sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386,
              reader.U32());
    EXPECT_TRUE(reader.Ok());

    request.payload.assign(4, 0);
    PayloadWriter refused;
    server.Handle(peer, request, refused);
    PayloadReader refusal(refused.Data());
    EXPECT_EQ(STATUS_INVALID_PARAMETER, refusal.I32()) << "a field the request does not take";
}

}  // namespace
