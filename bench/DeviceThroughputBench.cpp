// Transfers through a mounted drive (client, host, driver, image file) beside pread and
// pwrite on the same file opened as the driver opens it (unbuffered, so both bypass the
// page cache), in one run: sequential 1 MiB and random 4 KiB, reads and writes. Also
// reports the session host's memory with the driver's fifteen devices idle.
#include "app/mount/DriverService.h"
#include "app/mount/MountManager.h"
#include "host/HostClient.h"
#include "ntdll/DosPath.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/mman.h>
#include <string>
#include <unistd.h>

namespace {

constexpr uint64_t kImageSize = 512ULL << 20;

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

// One mounted image for the whole run, in a private prefix and runtime folder.
struct Session {
    std::string folder;
    std::string image;
    HANDLE drive = INVALID_HANDLE_VALUE;
    int direct = -1;
    long hostRssKb = 0;
    ErrorMessage error;
    QuietPrompt prompt;
    NoChooser chooser;
    DriverService service{error, prompt};

    Session()
    {
        char pattern[] = "/var/tmp/quillon-bench.XXXXXX";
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
        hostRssKb = HostRss();
        std::string windows;
        platform::UnixPathToDos(image, &windows);
        MountManager manager(error, prompt, chooser);
        MountRecord record;
        if (manager.MountImage("E:", windows.c_str(), &record, FALSE) != MOUNT_OK)
            abort();
        drive = CreateFileA("\\\\.\\E:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
        // The driver's image is open already; this second opener shares it as a reader
        // and writer through Linux directly.
        direct = open(image.c_str(), O_RDWR | O_DIRECT);
        if (drive == INVALID_HANDLE_VALUE || direct < 0)
            abort();
    }

    ~Session()
    {
        CloseHandle(drive);
        close(direct);
        MountManager manager(error, prompt, chooser);
        manager.UnmountDrive("E:");
        service.RemoveDriver();
        host::DisconnectFromHost();
        std::string command = "rm -rf '" + folder + "'";
        if (system(command.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", folder.c_str());
    }

    static long HostRss()
    {
        std::ifstream pidFile;
        std::string line;
        // The host is the process listening on the runtime folder's socket: find it by
        // its lock file's holder through /proc.
        FILE* pipe = popen("pgrep -n quillon-host", "r");
        long pid = 0;
        if (pipe) {
            if (fscanf(pipe, "%ld", &pid) != 1)
                pid = 0;
            pclose(pipe);
        }
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return atol(line.c_str() + 6);
        return 0;
    }
};

Session* g_session = nullptr;

Session& TheSession()
{
    if (!g_session)
        g_session = new Session();
    return *g_session;
}

void* AlignedBuffer(size_t size)
{
    void* buffer = nullptr;
    if (posix_memalign(&buffer, 4096, size) != 0)
        abort();
    memset(buffer, 0x5A, size);
    return buffer;
}

// A buffer of whole 2 MiB pages where the system gives them: the driver's transfer
// buffers are of this kind, so direct transfers from one are measured too.
void* HugePageBuffer(size_t size)
{
    void* buffer = nullptr;
    size_t rounded = (size + (2u << 20) - 1) / (2u << 20) * (2u << 20);
    if (posix_memalign(&buffer, 2u << 20, rounded) != 0)
        abort();
    madvise(buffer, rounded, MADV_HUGEPAGE);
    memset(buffer, 0x5A, rounded);
    return buffer;
}

uint64_t OffsetFor(benchmark::State& state, uint64_t index, size_t size, bool randomly)
{
    static std::mt19937_64 random(7);
    uint64_t slots = kImageSize / size;
    (void)state;
    return (randomly ? random() % slots : index % slots) * size;
}

template <bool Drive, bool Writing, bool HugePages = false> void Transfer(benchmark::State& state)
{
    Session& session = TheSession();
    size_t size = static_cast<size_t>(state.range(0));
    bool randomly = state.range(1) != 0;
    void* buffer = HugePages ? HugePageBuffer(size) : AlignedBuffer(size);
    uint64_t index = 0;
    for (auto _ : state) {
        uint64_t offset = OffsetFor(state, index++, size, randomly);
        if (Drive) {
            LARGE_INTEGER at;
            at.QuadPart = static_cast<LONGLONG>(offset);
            DWORD done = 0;
            SetFilePointerEx(session.drive, at, nullptr, FILE_BEGIN);
            BOOL ok = Writing ? WriteFile(session.drive, buffer, static_cast<DWORD>(size), &done, nullptr)
                              : ReadFile(session.drive, buffer, static_cast<DWORD>(size), &done, nullptr);
            if (!ok || done != size)
                state.SkipWithError("transfer through the drive failed");
        } else {
            ssize_t done = Writing ? pwrite(session.direct, buffer, size, static_cast<off_t>(offset))
                                   : pread(session.direct, buffer, size, static_cast<off_t>(offset));
            if (done != static_cast<ssize_t>(size))
                state.SkipWithError("direct transfer failed");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["host_rss_kB"] = static_cast<double>(session.hostRssKb);
    free(buffer);
}

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Args({1 << 20, 0})->Args({4096, 1})->UseRealTime()->MinTime(1.0);
}

BENCHMARK_TEMPLATE(Transfer, false, false)->Name("Read/direct")->Apply(Sizes);
BENCHMARK_TEMPLATE(Transfer, false, false, true)->Name("Read/direct-hugepage")->Apply(Sizes);
BENCHMARK_TEMPLATE(Transfer, true, false)->Name("Read/drive")->Apply(Sizes);
BENCHMARK_TEMPLATE(Transfer, false, true)->Name("Write/direct")->Apply(Sizes);
BENCHMARK_TEMPLATE(Transfer, false, true, true)->Name("Write/direct-hugepage")->Apply(Sizes);
BENCHMARK_TEMPLATE(Transfer, true, true)->Name("Write/drive")->Apply(Sizes);

} // namespace

// The session ends before the process's thread-local connection goes, so the drive
// is unmounted and the service removed while the host still knows this client.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_session;
    return 0;
}
