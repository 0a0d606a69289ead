// quillon-host: the session host process, the running kernel of one user's session.
#include "platform/host/DosDeviceService.h"
#include "platform/host/DriveExport.h"
#include "platform/host/HostServer.h"
#include "platform/host/IoService.h"
#include "platform/host/KernelBridge.h"
#include "platform/host/LinuxAttach.h"
#include "platform/host/NamedObjectService.h"
#include "platform/host/RawVolume.h"
#include "platform/host/ServiceManager.h"
#include "platform/host/SystemService.h"
#include "platform/host/WindowService.h"
#include "platform/ntdll/DrivesFolder.h"
#include "platform/ntdll/PlatformSettings.h"
#include "platform/ntdll/Prefix.h"

#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

// The loop devices of "linux-attach = yes": the drives' files attached through udisks,
// released before a volume is locked.
std::shared_ptr<host::LinuxAttach> LinuxAttachment(host::VolumeHolders* holders)
{
    std::string setting = platform::PlatformSetting("linux-attach", "no");
    if (setting != "yes" && setting != "on" && setting != "true")
        return nullptr;
    auto attach = std::make_shared<host::LinuxAttach>(platform::DrivesFolder());
    holders->release = [attach](const std::string& device) { return attach->Release(device); };
    holders->refused = [attach](const std::string& device) { attach->LockRefused(device); };
    return attach;
}

}  // namespace

int main()
{
    // Transfer buffers of a megabyte come and go with every request; kept in the heap
    // instead of mapped and unmapped each time, their pages stay faulted in and the
    // driver's unbuffered reads land in them without first zeroing fresh pages.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    std::string runtime = platform::RuntimeDirectory();
    if (runtime.empty()) {
        fprintf(stderr, "quillon-host: no runtime folder\n");
        return 1;
    }
    host::HostServer server;
    host::DosDeviceTable dosDevices;
    host::RegisterSystemService(server);
    host::IoService io(dosDevices);
    host::VolumeHolders holders;
    std::shared_ptr<host::LinuxAttach> attach = LinuxAttachment(&holders);
    host::Opener volumes = host::RawVolumeOpener(host::KernelDeviceOpener(), holders);
    io.SetOpener(volumes);
    io.Register(server);
    // The drives' files share the volumes with the handles of the programs.
    host::DriveExport exports(io, dosDevices, volumes, platform::DrivesFolder());
    server.OnServing([&exports, attach] {
        if (attach)
            attach->DetachStale();
        exports.CleanStaleMount();
    });
    host::RegisterDosDeviceService(server, dosDevices, [&exports, attach] {
        if (attach)
            attach->Follow(exports.Drives());
        exports.Refresh();
    });
    host::KernelDriverHost drivers;
    host::ServiceManager services(drivers);
    services.Register(server);
    host::NamedObjectService namedObjects;
    namedObjects.Register(server);
    host::WindowService windows;
    windows.Register(server);
    server.OnConnectionEnded(
        [&namedObjects](uint64_t connection) { namedObjects.ConnectionEnded(connection); });
    server.OnClientGone([&io, &services, &namedObjects, &windows](pid_t pid) {
        io.CloseProcessHandles(pid);
        services.CloseProcessHandles(pid);
        namedObjects.CloseProcessHandles(pid);
        windows.CloseProcess(pid);
    });
    // The host is the running kernel: it stays while a driver is loaded.
    server.SetKeepAlive([&services] { return services.AnyDriverLoaded(); });
    int result = server.Run(runtime);
    if (attach)
        attach->Stop();  // while the drives' files are still served
    return result;
}
