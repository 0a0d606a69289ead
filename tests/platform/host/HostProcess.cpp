// Handshakes, raw connections and /proc readings of a session host process.
#include "tests/platform/host/HostProcess.h"

#include "platform/host/HostClient.h"
#include "platform/host/Protocol.h"

#include <chrono>
#include <thread>
#include <cstring>
#include <vector>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace host_testing {

testing_support::ProcessResult Ctl(std::vector<std::string> arguments)
{
    constexpr unsigned kLimitSeconds = 40;
    arguments.insert(arguments.begin(), {"/usr/bin/timeout", "-s", "KILL",
                                         std::to_string(kLimitSeconds), QUILLONCTL_PATH});
    return testing_support::RunProgram(arguments);
}

bool IsMountPoint(const std::string& folder)
{
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string source, point;
        fields >> source >> point;
        if (point == folder)
            return true;
    }
    return false;
}

std::string Pattern(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

pid_t Hello(NTSTATUS* transport)
{
    host::PayloadWriter request;
    request.U32(host::kProtocolVersion);
    host::Reply reply;
    NTSTATUS status = host::Transact(host::MessageType::Hello, request, &reply);
    if (transport)
        *transport = status;
    if (status != STATUS_SUCCESS)
        return -1;
    host::PayloadReader reader = reply.Body();
    reader.U32();
    pid_t pid = static_cast<pid_t>(reader.U32());
    return reader.Ok() && reply.status == STATUS_SUCCESS ? pid : -1;
}

namespace {

// The fields of /proc/<pid>/stat after the command name (which may hold spaces), from
// the state on; empty when the process is gone.
std::string StatAfterName(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return {};
    size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? std::string()
                                                                  : line.substr(close + 2);
}

// Calls each(number) for every descriptor the process holds; false when it cannot be read.
template <typename Each> bool ForEachDescriptor(pid_t pid, Each each)
{
    DIR* folder = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!folder)
        return false;
    while (dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            each(atoi(entry->d_name));
    closedir(folder);
    return true;
}

}  // namespace

bool ProcessAlive(pid_t pid)
{
    std::string fields = StatAfterName(pid);
    return !fields.empty() && fields[0] != 'Z';
}

int OpenDescriptors(pid_t pid)
{
    int count = 0;
    return ForEachDescriptor(pid, [&](int) { ++count; }) ? count : -1;
}

int OpenDescriptorsSettlingAt(pid_t pid, int expected)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int count = OpenDescriptors(pid);
    while (count != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = OpenDescriptors(pid);
    }
    return count;
}

int HighestDescriptor(pid_t pid)
{
    int highest = -1;
    ForEachDescriptor(pid, [&](int fd) { highest = std::max(highest, fd); });
    return highest;
}

long long CpuTicks(pid_t pid)
{
    // After the name: state (field 3) ... utime is field 14 and stime field 15.
    std::string fields = StatAfterName(pid);
    long long utime = 0, stime = 0;
    const char* at = fields.c_str();
    for (int field = 3; field < 14 && at; ++field) {
        at = strchr(at, ' ');
        if (at)
            ++at;
    }
    if (!at || sscanf(at, "%lld %lld", &utime, &stime) != 2)
        return -1;
    return utime + stime;
}

int RawConnect(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int RawConnect()
{
    return RawConnect(host::HostSocketPath());
}

// Sends a header, its payload and the descriptors along, in one piece.
bool SendCarrying(int socket, const host::MessageHeader& header, const host::Buffer& payload,
                  const std::vector<int>& descriptors)
{
    host::Buffer whole(sizeof(header) + payload.size());
    memcpy(whole.data(), &header, sizeof(header));
    if (!payload.empty())
        memcpy(whole.data() + sizeof(header), payload.data(), payload.size());
    iovec part{whole.data(), whole.size()};
    std::vector<char> control(CMSG_SPACE(descriptors.size() * sizeof(int)));
    msghdr msg{};
    msg.msg_iov = &part;
    msg.msg_iovlen = 1;
    msg.msg_control = control.data();
    msg.msg_controllen = control.size();
    cmsghdr* carried = CMSG_FIRSTHDR(&msg);
    carried->cmsg_level = SOL_SOCKET;
    carried->cmsg_type = SCM_RIGHTS;
    carried->cmsg_len = CMSG_LEN(descriptors.size() * sizeof(int));
    memcpy(CMSG_DATA(carried), descriptors.data(), descriptors.size() * sizeof(int));
    return sendmsg(socket, &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(whole.size());
}

bool SendCarrying(int socket, uint16_t type, const host::Buffer& payload,
                  const std::vector<int>& descriptors)
{
    host::MessageHeader header{host::kMagic, host::kProtocolVersion, type, 1,
                               static_cast<uint32_t>(payload.size())};
    return SendCarrying(socket, header, payload, descriptors);
}

}  // namespace host_testing
