// What the benches that read through a mounted drive share: a private prefix and runtime
// folder below /var/tmp, an image of random bytes out of the page cache, the driver
// service installed, the image mounted as E: on request, and all of it undone at the end.
#pragma once

#include "app/mount/DriverService.h"
#include "app/mount/MountManager.h"
#include "bench/TakeTurns.h"
#include "platform/host/HostClient.h"
#include "platform/ntdll/DosPath.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace bench {

// Messages go to standard error; partition questions are declined.
class QuietPrompt : public IUserPrompt {
public:
    int MessageBox(const char* text, UINT) override
    {
        fprintf(stderr, "%s\n", text);
        return IDOK;
    }
};

class NoChooser : public IPartitionChooser {
public:
    bool ChoosePartition(const std::string (&)[4], int*) override { return false; }
};

class MountedImage {
public:
    // Makes the folder (named after tag), the image of size bytes and the service.
    MountedImage(const char* tag, uint64_t size)
    {
        std::string pattern = std::string("/var/tmp/") + tag + ".XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data()))
            abort();
        folder = name.data();
        setenv("QUILLON_PREFIX", (folder + "/prefix").c_str(), 1);
        setenv("QUILLON_RUNTIME_DIR", (folder + "/run").c_str(), 1);
        image = folder + "/disk.img";
        WriteRandomImage(size);
        DropFromPageCache(image);
        if (service_.InstallDriver(TRUE) != INSTALL_OK)
            abort();
    }

    ~MountedImage()
    {
        MountManager manager(error_, prompt_, chooser_);
        if (mounted_)
            manager.UnmountDrive("E:");
        service_.RemoveDriver();
        host::DisconnectFromHost();
        std::error_code error;
        if (std::filesystem::remove_all(folder, error) == static_cast<std::uintmax_t>(-1))
            fprintf(stderr, "could not remove %s: %s\n", folder.c_str(), error.message().c_str());
    }

    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    // Mounts the image as E:; its handles are the caller's to open and close first.
    void Mount()
    {
        std::string windows;
        platform::UnixPathToDos(image, &windows);
        MountManager manager(error_, prompt_, chooser_);
        MountRecord record;
        if (manager.MountImage("E:", windows.c_str(), &record, FALSE) != MOUNT_OK)
            abort();
        mounted_ = true;
    }

    std::string folder;
    std::string image;

private:
    void WriteRandomImage(uint64_t size)
    {
        std::ofstream out(image, std::ios::binary);
        std::vector<char> block(1 << 20);
        std::mt19937 random(1);
        for (char& c : block)
            c = static_cast<char>(random());
        for (uint64_t written = 0; written < size; written += block.size())
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }

    ErrorMessage error_;
    QuietPrompt prompt_;
    NoChooser chooser_;
    DriverService service_{error_, prompt_};
    bool mounted_ = false;
};

}  // namespace bench
