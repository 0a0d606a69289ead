// The shrink against the direct Linux path, in one run on the same 1 GiB file of mixed
// data and zero runs (kept in the page cache, below /tmp or QUILLON_BENCH_DIR):
//   Shrink            ShrinkOperation on a fresh full copy (read, scan, punch)
//   DigHoles          util-linux fallocate --dig-holes on a fresh full copy
//   Scan              ReadFile through kernel32 and the zero-run scan, nothing zeroed
//   PlainRead         read(2) into a 1 MiB buffer, nothing examined
//   ScannerInMemory   the zero-run scan alone over a buffer of 1 MiB (cached) or 64 MiB
// Copies are made with the timer paused.
#include "app/tools/ShrinkOperation.h"
#include "app/tools/ZeroRunScanner.h"
#include "bench/MixedImage.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kMiB = 1048576;
constexpr size_t kFileSize = 1024 * kMiB;

class NullPrompt : public IUserPrompt {
public:
    int MessageBox(const char*, UINT) override { return IDOK; }
};

class NullSink : public IProgressSink {
public:
    void PostProgress(UINT) override {}
};

class CountingRanges : public IZeroRangeSink {
public:
    bool ZeroRange(ULONGLONG start, ULONGLONG end) override
    {
        bytes += end - start;
        ++count;
        return true;
    }
    ULONGLONG bytes = 0;
    ULONGLONG count = 0;
};

struct Files {
    std::string folder;
    std::string original;
    std::string work;
};

const Files& TheFiles()
{
    static Files files = [] {
        const char* base = getenv("QUILLON_BENCH_DIR");
        std::string pattern = std::string(base ? base : "/tmp") + "/quillon-bench.XXXXXX";
        std::vector<char> folder(pattern.begin(), pattern.end());
        folder.push_back('\0');
        if (!mkdtemp(folder.data()))
            abort();
        Files made{folder.data(), std::string(folder.data()) + "/mixed.img",
                   std::string(folder.data()) + "/work.img"};
        bench::WriteSettledFile(made.original, bench::MixedContents(kFileSize));
        return made;
    }();
    return files;
}

// A full copy (every zero written as data) of the original as the work file.
void FreshCopy()
{
    bench::CopyWholeFile(TheFiles().original, TheFiles().work);
}

ULONGLONG AllocatedBytes(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<ULONGLONG>(info.st_blocks) * 512 : 0;
}

void BM_Shrink(benchmark::State& state)
{
    std::string path = bench::WindowsPath(TheFiles().work);
    NullPrompt prompt;
    NullSink sink;
    std::atomic<LONG> cancel{0};
    for (auto _ : state) {
        state.PauseTiming();
        FreshCopy();
        state.ResumeTiming();
        ErrorMessage error;
        ProgressMeter meter;
        if (ShrinkOperation(error, prompt, meter, sink, cancel).Run(path.c_str()) != SHRINK_OK) {
            state.SkipWithError(error.text.c_str());
            break;
        }
    }
    state.counters["allocated_MiB"] = static_cast<double>(AllocatedBytes(TheFiles().work)) / kMiB;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// Runs a program found on PATH with these arguments, no shell between: true when it
// exits with 0.
bool RunProgram(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_DigHoles(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        FreshCopy();
        state.ResumeTiming();
        if (!RunProgram({"fallocate", "--dig-holes", TheFiles().work})) {
            state.SkipWithError("fallocate --dig-holes failed");
            break;
        }
    }
    state.counters["allocated_MiB"] = static_cast<double>(AllocatedBytes(TheFiles().work)) / kMiB;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_Scan(benchmark::State& state)
{
    std::string path = bench::WindowsPath(TheFiles().original);
    std::vector<BYTE> block(SHRINK_BLOCK_SIZE);
    CountingRanges ranges;
    for (auto _ : state) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        ZeroRunScanner scanner(ranges);
        ULONGLONG offset = 0;
        DWORD read = 0;
        while (ReadFile(file, block.data(), SHRINK_BLOCK_SIZE, &read, nullptr) && read > 0) {
            scanner.ScanBlock(block.data(), read, offset);
            offset += read;
        }
        scanner.FinishAt(offset);
        CloseHandle(file);
    }
    state.counters["ranges"] = static_cast<double>(ranges.count / state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_PlainRead(benchmark::State& state)
{
    std::vector<char> block(SHRINK_BLOCK_SIZE);
    for (auto _ : state) {
        int fd = open(TheFiles().original.c_str(), O_RDONLY);
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        while (read(fd, block.data(), block.size()) > 0)
            benchmark::DoNotOptimize(block.data());
        close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// Arg: the buffer's size in MiB (1: in the caches, 64: from memory).
void BM_ScannerInMemory(benchmark::State& state)
{
    std::vector<unsigned char> contents =
        bench::MixedContents(static_cast<size_t>(state.range(0)) * kMiB);
    CountingRanges ranges;
    for (auto _ : state) {
        ZeroRunScanner scanner(ranges);
        for (size_t offset = 0; offset < contents.size(); offset += SHRINK_BLOCK_SIZE)
            scanner.ScanBlock(contents.data() + offset, SHRINK_BLOCK_SIZE, offset);
        scanner.FinishAt(contents.size());
    }
    benchmark::DoNotOptimize(ranges.bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * contents.size()));
}

BENCHMARK(BM_Shrink)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DigHoles)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ScannerInMemory)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TheFiles();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Files& files = TheFiles();
    unlink(files.work.c_str());
    unlink(files.original.c_str());
    rmdir(files.folder.c_str());
    return 0;
}
