// A client of udisks, the desktop's disk service, on the system bus (through GIO's
// GDBus): loop devices attached to an open file as `udisksctl loop-setup` does (no root
// needed where the desktop's policy allows it), the mount points of their file systems,
// their unmounting and the detaching of the loop devices. The calls wait for their
// answers: they are made from a thread nothing else waits on.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct _GDBusConnection;

namespace host {

class UdisksClient {
public:
    // A connection to the system bus where udisks owns its name (or can be started);
    // null with reason set when it cannot be had.
    static std::unique_ptr<UdisksClient> Connect(std::string* reason);
    ~UdisksClient();
    UdisksClient(const UdisksClient&) = delete;
    UdisksClient& operator=(const UdisksClient&) = delete;

    // Attaches the open file fd as a loop device, read-only when asked; the loop
    // device's block object ("/org/freedesktop/UDisks2/block_devices/loop3"), or empty
    // with error set.
    std::string LoopSetup(int fd, bool readOnly, std::string* error);
    // The device file of a block object ("/dev/loop3"), or empty.
    std::string DeviceFile(const std::string& block);
    // Where the block object's file system is mounted; none when it has none.
    std::vector<std::string> MountPoints(const std::string& block);
    // Unmounts the block object's file system; false with error set when udisks refused
    // (a file system in use is not unmounted).
    bool Unmount(const std::string& block, std::string* error);
    // Detaches the loop device; false with error set when udisks refused.
    bool LoopDelete(const std::string& block, std::string* error);

private:
    explicit UdisksClient(_GDBusConnection* bus);

    _GDBusConnection* bus_;
};

}  // namespace host
