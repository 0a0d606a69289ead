// Decodes DOS device requests and answers them from the table.
#include "platform/host/DosDeviceService.h"

namespace host {

void RegisterDosDeviceService(HostServer& server, DosDeviceTable& table,
                              std::function<void()> changed)
{
    server.Register(MessageType::DefineDosDevice,
                    [&table, changed](const PeerIdentity&, PayloadReader& request, PayloadWriter&) {
                        DWORD flags = request.U32();
                        std::string name = request.String();
                        std::string target = request.String();
                        if (!request.Ok())
                            return ReplyHeader{STATUS_INVALID_PARAMETER};
                        NTSTATUS status = table.Define(flags, name, target);
                        if (NT_SUCCESS(status) && changed)
                            changed();
                        return ReplyHeader{status};
                    });
    server.Register(MessageType::QueryDosDevice,
                    [&table](const PeerIdentity&, PayloadReader& request, PayloadWriter& reply) {
                        std::string name = request.String();
                        if (!request.Ok())
                            return ReplyHeader{STATUS_INVALID_PARAMETER};
                        std::vector<std::pair<std::string, std::string>> links;
                        if (name.empty()) {
                            links = table.All();
                        } else {
                            for (const std::string& target : table.Targets(name))
                                links.emplace_back(name, target);
                        }
                        reply.U32(static_cast<uint32_t>(links.size()));
                        for (const auto& link : links)
                            reply.String(link.first).String(link.second);
                        return ReplyHeader{STATUS_SUCCESS};
                    });
    server.Register(MessageType::LogicalDrives,
                    [&table](const PeerIdentity&, PayloadReader& request, PayloadWriter& reply) {
                        if (!request.Ok())
                            return ReplyHeader{STATUS_INVALID_PARAMETER};
                        reply.U32(table.DriveLetters());
                        return ReplyHeader{STATUS_SUCCESS};
                    });
}

}  // namespace host
