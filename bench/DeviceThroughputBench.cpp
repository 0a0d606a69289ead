// Transfers through a mounted drive (client, host, driver, image file) beside pread and
// pwrite on the same file opened as the driver opens it (unbuffered, so both bypass the
// page cache), in one run: sequential 1 MiB and random 4 KiB, reads and writes. Also
// reports the session host's memory with the driver's fifteen devices idle.
#include "bench/MountedImage.h"
#include "bench/TakeTurns.h"
#include "platform/host/HostClient.h"
#include "platform/ntdll/DosPath.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/mman.h>
#include <string>
#include <unistd.h>

namespace {

constexpr uint64_t kImageSize = 512ULL << 20;

// One mounted image for the whole run, in a private prefix and runtime folder.
struct Session {
    bench::MountedImage mounted{"quillon-bench", kImageSize};
    HANDLE drive = INVALID_HANDLE_VALUE;
    int direct = -1;
    long hostRssKb = 0;

    Session()
    {
        hostRssKb = HostRss();
        mounted.Mount();
        drive = CreateFileA("\\\\.\\E:", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_NO_BUFFERING, nullptr);
        // The driver's image is open already; this second opener shares it as a reader
        // and writer through Linux directly.
        direct = open(mounted.image.c_str(), O_RDWR | O_DIRECT);
        if (drive == INVALID_HANDLE_VALUE || direct < 0)
            abort();
    }

    ~Session()
    {
        CloseHandle(drive);
        close(direct);
    }

    // The resident memory of the host serving this bench's runtime folder: the host
    // answers a greeting with its process id.
    static long HostRss()
    {
        host::PayloadWriter request;
        request.U32(host::kProtocolVersion);
        host::Reply reply;
        if (host::Transact(host::MessageType::Hello, request, &reply,
                           host::StartPolicy::OnlyIfRunning) != STATUS_SUCCESS)
            return 0;
        host::PayloadReader answer = reply.Body();
        answer.U32();  // the host's protocol version
        uint32_t pid = answer.U32();
        if (!answer.Ok() || reply.status != STATUS_SUCCESS)
            return 0;
        std::ifstream file("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(file, line))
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

// The three paths measured side by side. Each streams through its own third of the image,
// sequentially or at random slots: a block one path has just read is never the next
// path's, so none is served from a cache below the file system that another filled.
enum Path { kDrive, kDirect, kDirectHugePage, kPaths };
const char* const kPathNames[kPaths] = {"drive", "direct", "direct_hugepage"};

// One path's transfers: its buffer and where in its third the next one lies. The shared
// turn thread runs them, each path on a thread of its own.
class PathRunner {
public:
    PathRunner(Session& session, Path path, size_t size, bool randomly)
        : session_(session), path_(path), size_(size), randomly_(randomly),
          buffer_(path == kDirectHugePage ? HugePageBuffer(size) : AlignedBuffer(size)),
          random_(11 + path), thread_([this] { return TransferOnce(writing_, NextOffset()); })
    {
    }
    ~PathRunner() { free(buffer_); }
    PathRunner(const PathRunner&) = delete;
    PathRunner& operator=(const PathRunner&) = delete;

    // Runs count transfers on the path's thread: the seconds they took, or a negative
    // number when one failed or came back short. The turn thread's lock hands writing_
    // over to it.
    double Run(bool writing, int count)
    {
        writing_ = writing;
        return thread_.Run(count);
    }

private:
    uint64_t NextOffset()
    {
        uint64_t slots = kImageSize / kPaths / size_;
        return slots * size_ * path_ + (randomly_ ? random_() % slots : next_++ % slots) * size_;
    }

    bool TransferOnce(bool writing, uint64_t offset)
    {
        if (path_ != kDrive) {
            ssize_t done = writing
                               ? pwrite(session_.direct, buffer_, size_, static_cast<off_t>(offset))
                               : pread(session_.direct, buffer_, size_, static_cast<off_t>(offset));
            return done == static_cast<ssize_t>(size_);
        }
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD done = 0;
        SetFilePointerEx(session_.drive, at, nullptr, FILE_BEGIN);
        BOOL ok =
            writing ? WriteFile(session_.drive, buffer_, static_cast<DWORD>(size_), &done, nullptr)
                    : ReadFile(session_.drive, buffer_, static_cast<DWORD>(size_), &done, nullptr);
        return ok && done == size_;
    }

    Session& session_;
    Path path_;
    size_t size_;
    bool randomly_;
    void* buffer_;
    uint64_t next_ = 0;
    std::mt19937_64 random_;
    bool writing_ = false;
    bench::TurnThread thread_;  // last: it starts once everything it uses is set
};

// The disk's speed drifts by a factor of two within a minute, so the paths take turns in
// rounds of a few tens of milliseconds and each round's figures count for all three
// alike. A round is long enough that the drive's first transfer, which finds the host's
// threads asleep after the other paths' turns, weighs little.
// Time and the rates of the benchmark line are the drive's; the counters give each path
// in MB/s and transfers per second, and the drive's share of the direct path's speed.
template <bool Writing> void Transfer(benchmark::State& state)
{
    Session& session = TheSession();
    size_t size = static_cast<size_t>(state.range(0));
    bool randomly = state.range(1) != 0;
    int perRound = size >= (1u << 20) ? 64 : 256;
    PathRunner first(session, kDrive, size, randomly);
    PathRunner second(session, kDirect, size, randomly);
    PathRunner third(session, kDirectHugePage, size, randomly);
    PathRunner* runners[kPaths] = {&first, &second, &third};
    double seconds[kPaths] = {};
    int round = 0;
    for (auto _ : state) {
        // Each path goes first in every third round.
        for (int turn = 0; turn < kPaths; ++turn) {
            int path = (round + turn) % kPaths;
            double taken = runners[path]->Run(Writing, perRound);
            if (taken < 0) {
                state.SkipWithError("a transfer failed");
                return;
            }
            seconds[path] += taken;
            if (path == kDrive)
                state.SetIterationTime(taken);
        }
        ++round;
    }
    double transfers = static_cast<double>(state.iterations()) * perRound;
    state.SetItemsProcessed(static_cast<int64_t>(transfers));
    state.SetBytesProcessed(static_cast<int64_t>(transfers * static_cast<double>(size)));
    for (int path = 0; path < kPaths; ++path) {
        state.counters[std::string(kPathNames[path]) + "_MBps"] =
            transfers * static_cast<double>(size) / seconds[path] / 1e6;
        state.counters[std::string(kPathNames[path]) + "_per_s"] = transfers / seconds[path];
    }
    state.counters["ratio"] = seconds[kDirect] / seconds[kDrive];
    state.counters["host_rss_kB"] = static_cast<double>(session.hostRssKb);
}

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Args({1 << 20, 0})
        ->Args({4096, 1})
        ->UseManualTime()
        ->MinTime(2.0)
        ->Unit(benchmark::kMicrosecond);
}

// One empty request to the host and its answer: what every transfer through a drive pays
// for crossing to the host and back, without the driver and the disk.
void HostRoundTrip(benchmark::State& state)
{
    TheSession();
    for (auto _ : state) {
        host::PayloadWriter request;
        request.U32(host::kProtocolVersion);
        host::Reply reply;
        if (host::Transact(host::MessageType::Hello, request, &reply,
                           host::StartPolicy::OnlyIfRunning) != STATUS_SUCCESS) {
            state.SkipWithError("the host did not answer");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(HostRoundTrip)->UseRealTime()->MinTime(1.0);
BENCHMARK_TEMPLATE(Transfer, false)->Name("Read")->ArgNames({"size", "random"})->Apply(Sizes);
BENCHMARK_TEMPLATE(Transfer, true)->Name("Write")->ArgNames({"size", "random"})->Apply(Sizes);

}  // namespace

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
