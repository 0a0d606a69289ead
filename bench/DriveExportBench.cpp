// Reads through a drive's disk file in the drives folder (Linux tool, FUSE, host, driver,
// image) beside ReadFile on the drive itself and pread on the image file opened
// unbuffered, in one run: sequential 1 MiB and random 4 KiB. The export is meant to reach
// at least 0.7 of the drive path at 1 MiB and 0.5 at 4 KiB.
#include "app/mount/DriverService.h"
#include "app/mount/MountManager.h"
#include "platform/host/HostClient.h"
#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/DrivesFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr uint64_t kImageSize = 256ULL << 20;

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

// One mounted image for the whole run, in a private prefix and runtime folder, opened
// three ways.
struct Session {
    std::string folder;
    std::string image;
    HANDLE drive = INVALID_HANDLE_VALUE;
    int exported = -1;
    int direct = -1;
    ErrorMessage error;
    QuietPrompt prompt;
    NoChooser chooser;
    DriverService service{error, prompt};

    Session()
    {
        char pattern[] = "/var/tmp/quillon-export-bench.XXXXXX";
        folder = mkdtemp(pattern);
        setenv("QUILLON_PREFIX", (folder + "/prefix").c_str(), 1);
        setenv("QUILLON_RUNTIME_DIR", (folder + "/run").c_str(), 1);
        image = folder + "/disk.img";
        {
            std::ofstream out(image, std::ios::binary);
            std::vector<char> block(1 << 20);
            std::mt19937 random(1);
            for (char& c : block)
                c = static_cast<char>(random());
            for (uint64_t written = 0; written < kImageSize; written += block.size())
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        if (service.InstallDriver(TRUE) != INSTALL_OK)
            abort();
        std::string windows;
        platform::UnixPathToDos(image, &windows);
        MountManager manager(error, prompt, chooser);
        MountRecord record;
        if (manager.MountImage("E:", windows.c_str(), &record, FALSE) != MOUNT_OK)
            abort();
        drive = CreateFileA("\\\\.\\E:", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
        exported = open(platform::DriveExportPath("E:").c_str(), O_RDONLY);
        direct = open(image.c_str(), O_RDONLY | O_DIRECT);
        if (drive == INVALID_HANDLE_VALUE || exported < 0 || direct < 0)
            abort();
    }

    ~Session()
    {
        CloseHandle(drive);
        close(exported);
        close(direct);
        MountManager manager(error, prompt, chooser);
        manager.UnmountDrive("E:");
        service.RemoveDriver();
        host::DisconnectFromHost();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

Session& TheSession()
{
    static Session* session = new Session();  // ended by the main below
    return *session;
}

enum Path { kDrive, kExport, kImage };

bool ReadAt(Session& session, Path path, void* buffer, size_t size, uint64_t offset)
{
    if (path == kDrive) {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD read = 0;
        return SetFilePointerEx(session.drive, at, nullptr, FILE_BEGIN) &&
               ReadFile(session.drive, buffer, static_cast<DWORD>(size), &read, nullptr) &&
               read == size;
    }
    int fd = path == kExport ? session.exported : session.direct;
    return pread(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// Arguments: the path, the transfer size, and 1 for random offsets (else sequential).
void Read(benchmark::State& state)
{
    Session& session = TheSession();
    Path path = static_cast<Path>(state.range(0));
    size_t size = static_cast<size_t>(state.range(1));
    bool randomly = state.range(2) != 0;
    void* buffer = nullptr;
    if (posix_memalign(&buffer, 4096, size) != 0)
        abort();
    std::mt19937_64 random(7 + path);
    uint64_t slots = kImageSize / size;
    uint64_t next = 0;
    for (auto _ : state) {
        uint64_t slot = randomly ? random() % slots : next++ % slots;
        if (!ReadAt(session, path, buffer, size, slot * size)) {
            state.SkipWithError("a read failed");
            break;
        }
    }
    free(buffer);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    static const char* const kNames[] = {"drive", "export", "image"};
    state.SetLabel(kNames[path]);
}

void Cases(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"path", "size", "random"});
    for (int64_t path : {kDrive, kExport, kImage}) {
        benchmark->Args({path, 1 << 20, 0});
        benchmark->Args({path, 4096, 1});
    }
}

BENCHMARK(Read)->Apply(Cases)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete &TheSession();
    return 0;
}
