// Decodes DOS device requests and answers them from the table.
#include "host/DosDeviceService.h"

namespace host {

void RegisterDosDeviceService(HostServer& server, DosDeviceTable& table)
{
    server.Register(MessageType::DefineDosDevice,
                    [&table](const PeerIdentity&, PayloadReader& request, PayloadWriter& reply) {
                        DWORD flags = request.U32();
                        std::string name = request.String();
                        std::string target = request.String();
                        if (!request.Ok()) {
                            reply.I32(STATUS_INVALID_PARAMETER);
                            return;
                        }
                        reply.I32(table.Define(flags, name, target));
                    });
    server.Register(MessageType::QueryDosDevice,
                    [&table](const PeerIdentity&, PayloadReader& request, PayloadWriter& reply) {
                        std::string name = request.String();
                        if (!request.Ok()) {
                            reply.I32(STATUS_INVALID_PARAMETER);
                            return;
                        }
                        std::vector<std::pair<std::string, std::string>> links;
                        if (name.empty()) {
                            links = table.All();
                        } else {
                            for (const std::string& target : table.Targets(name))
                                links.emplace_back(name, target);
                        }
                        reply.I32(STATUS_SUCCESS).U32(static_cast<uint32_t>(links.size()));
                        for (const auto& link : links)
                            reply.String(link.first).String(link.second);
                    });
    server.Register(MessageType::LogicalDrives,
                    [&table](const PeerIdentity&, PayloadReader& request, PayloadWriter& reply) {
                        if (!request.Ok()) {
                            reply.I32(STATUS_INVALID_PARAMETER);
                            return;
                        }
                        reply.I32(STATUS_SUCCESS).U32(table.DriveLetters());
                    });
}

}  // namespace host
