// Reads through a drive's disk file in the drives folder (Linux tool, FUSE, host, driver,
// image) beside ReadFile on the drive itself and pread on the image file opened
// unbuffered, in one run: sequential 1 MiB and random 4 KiB. The three paths take turns in
// short rounds, each on a thread of its own and in its own third of the image. The export
// is meant to reach at least 0.7 of the drive path at 1 MiB and 0.5 at 4 KiB.
#include "bench/MountedImage.h"
#include "bench/TakeTurns.h"
#include "platform/host/HostClient.h"
#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/DrivesFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

constexpr uint64_t kImageSize = 256ULL << 20;

// One mounted image for the whole run, in a private prefix and runtime folder, opened
// three ways.
struct Session {
    bench::MountedImage mounted{"quillon-export-bench", kImageSize};
    HANDLE drive = INVALID_HANDLE_VALUE;
    int exported = -1;
    int direct = -1;

    Session()
    {
        mounted.Mount();
        drive = CreateFileA("\\\\.\\E:", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
        exported = open(platform::DriveExportPath("E:").c_str(), O_RDONLY);
        direct = open(mounted.image.c_str(), O_RDONLY | O_DIRECT);
        if (drive == INVALID_HANDLE_VALUE || exported < 0 || direct < 0)
            abort();
    }

    ~Session()
    {
        CloseHandle(drive);
        close(exported);
        close(direct);
    }
};

Session& TheSession()
{
    static Session* session = new Session();  // ended by the main below
    return *session;
}

// Each path reads its own third of the image, so a block one path has just read is never
// the next path's and none is served from a cache below the file system another filled.
enum Path { kDrive, kExport, kImage, kPaths };
const char* const kPathNames[kPaths] = {"drive", "export", "image"};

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

// One path's reads: its buffer and where in its third the next read lies.
class PathReader {
public:
    PathReader(Session& session, Path path, size_t size, bool randomly)
        : session_(session), path_(path), size_(size), randomly_(randomly), random_(7 + path)
    {
        if (posix_memalign(&buffer_, 4096, size) != 0)
            abort();
    }
    ~PathReader() { free(buffer_); }
    PathReader(const PathReader&) = delete;
    PathReader& operator=(const PathReader&) = delete;

    bool ReadOnce() { return ReadAt(session_, path_, buffer_, size_, NextOffset()); }

private:
    uint64_t NextOffset()
    {
        uint64_t slots = kImageSize / kPaths / size_;
        return slots * size_ * path_ + (randomly_ ? random_() % slots : next_++ % slots) * size_;
    }

    Session& session_;
    Path path_;
    size_t size_;
    bool randomly_;
    void* buffer_ = nullptr;
    uint64_t next_ = 0;
    std::mt19937_64 random_;
};

// The disk's speed drifts within a minute, so the paths take turns in rounds of some tens
// of milliseconds and each round's figures count for all three alike; each path goes
// first in every third round. Time and the rates of the benchmark line are the export's;
// the counters give each path in MB/s and transfers per second, and the export's share of
// the drive path's speed.
// Arguments: the transfer size, and 1 for random offsets (else sequential).
void Read(benchmark::State& state)
{
    Session& session = TheSession();
    size_t size = static_cast<size_t>(state.range(0));
    bool randomly = state.range(1) != 0;
    int perRound = size >= (1u << 20) ? 64 : 256;
    std::vector<std::unique_ptr<PathReader>> readers;
    std::vector<std::unique_ptr<bench::TurnThread>> threads;
    for (int path = 0; path < kPaths; ++path) {
        readers.push_back(
            std::make_unique<PathReader>(session, static_cast<Path>(path), size, randomly));
        PathReader* reader = readers.back().get();
        threads.push_back(
            std::make_unique<bench::TurnThread>([reader] { return reader->ReadOnce(); }));
    }
    double seconds[kPaths] = {};
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < kPaths; ++turn) {
            int path = (round + turn) % kPaths;
            double taken = threads[path]->Run(perRound);
            if (taken < 0) {
                state.SkipWithError("a read failed");
                return;
            }
            seconds[path] += taken;
            if (path == kExport)
                state.SetIterationTime(taken);
        }
        ++round;
    }
    threads.clear();  // before the readers they call
    double transfers = static_cast<double>(state.iterations()) * perRound;
    state.SetItemsProcessed(static_cast<int64_t>(transfers));
    state.SetBytesProcessed(static_cast<int64_t>(transfers * static_cast<double>(size)));
    for (int path = 0; path < kPaths; ++path) {
        state.counters[std::string(kPathNames[path]) + "_MBps"] =
            transfers * static_cast<double>(size) / seconds[path] / 1e6;
        state.counters[std::string(kPathNames[path]) + "_per_s"] = transfers / seconds[path];
    }
    state.counters["ratio"] = seconds[kDrive] / seconds[kExport];
}

BENCHMARK(Read)
    ->ArgNames({"size", "random"})
    ->Args({1 << 20, 0})
    ->Args({4096, 1})
    ->UseManualTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete &TheSession();
    return 0;
}
