// The shrink through the progress dialog against quillonctl shrink, in one run on the
// same 1 GiB image of mixed data and zero runs (kept in the page cache, below /tmp or
// QUILLON_BENCH_DIR), each on a fresh full copy made with the timer paused:
//   ProgressDialog   CProgressDlg run modally on the headless display: its worker
//                    thread, the events posted per block and the throttled updates
//   Quillonctl       build/bin/quillonctl shrink as a process of its own
//   Interleaved      the two in turn within each iteration; dialog_cost_pct is the
//                    dialog's time over quillonctl's, less 100 (goal: under 5), and
//                    dialog_cpu_cost_pct the same for the processor time of all their
//                    threads, which a busy machine disturbs less than the time
// The result message the worker shows is answered at once by the application, so
// neither side waits for a user.
#include "app/tools/ProgressDlg.h"

#include "bench/MixedImage.h"

#include <benchmark/benchmark.h>

#include <afxwin.h>
#include <commctrl.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kMiB = 1048576;
constexpr size_t kFileSize = 1024 * kMiB;

// The application of the dialog: its message boxes are answered OK without a window.
class CBenchApp : public CWinApp {
public:
    CBenchApp() : CWinApp("Quillon") {}
    int DoMessageBox(LPCTSTR, UINT, UINT) override
    {
        ++messages;
        return IDOK;
    }
    int messages = 0;
};

CBenchApp theApp;

struct Files {
    std::string folder;
    std::string original;
    std::string work;
};

const Files& TheFiles()
{
    static Files files = [] {
        const char* base = getenv("QUILLON_BENCH_DIR");
        std::string pattern = std::string(base ? base : "/tmp") + "/quillon-dialog-bench.XXXXXX";
        std::vector<char> folder(pattern.begin(), pattern.end());
        folder.push_back('\0');
        if (!mkdtemp(folder.data()))
            abort();
        std::string root = folder.data();
        // The platform's state of this run only, never the user's.
        setenv("QUILLON_PREFIX", (root + "/prefix").c_str(), 1);
        setenv("QUILLON_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("QUILLON_DISPLAY", "headless", 1);
        Files made{root, root + "/mixed.img", root + "/work.img"};
        bench::WriteSettledFile(made.original, bench::MixedContents(kFileSize));
        return made;
    }();
    return files;
}

void FreshCopy()
{
    bench::CopyWholeFile(TheFiles().original, TheFiles().work);
}

// One modal run of the progress dialog over the work file; true after a success.
bool ShrinkThroughDialog()
{
    std::string path = bench::WindowsPath(TheFiles().work);
    CProgressDlg dialog;
    dialog.SetOperation(OPERATION_SHRINK, path.c_str());
    return dialog.DoModal() == IDOK;
}

double g_childCpuSeconds = 0;  // of the last quillonctl run

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// Processor time of all threads of this process so far.
double OwnCpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

bool ShrinkThroughQuillonctl()
{
    std::string program = QUILLONCTL_FILE;
    std::string command = "shrink";
    std::string path = TheFiles().work;
    char* argv[] = {program.data(), command.data(), path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage;
    while (wait4(child, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return false;
    g_childCpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ProgressDialog(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        FreshCopy();
        state.ResumeTiming();
        if (!ShrinkThroughDialog()) {
            state.SkipWithError("the shrink through the dialog failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_Quillonctl(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        FreshCopy();
        state.ResumeTiming();
        if (!ShrinkThroughQuillonctl()) {
            state.SkipWithError("quillonctl shrink failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

struct Cost {
    double seconds = 0;
    double cpuSeconds = 0;  // of every thread that ran the shrink
};

// What one run costs on a fresh copy; a run in a child process reports its own time.
template <typename Run> Cost MeasureOnFreshCopy(Run run, bool inChild, bool* ok)
{
    FreshCopy();
    double cpuStart = OwnCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    *ok = run() && *ok;
    Cost cost;
    cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.cpuSeconds = inChild ? g_childCpuSeconds : OwnCpuSeconds() - cpuStart;
    return cost;
}

// Both in turn, so that a change of the machine's load touches both alike.
void BM_Interleaved(benchmark::State& state)
{
    Cost dialog;
    Cost quillonctl;
    bool ok = true;
    for (auto _ : state) {
        Cost dialogRun = MeasureOnFreshCopy(ShrinkThroughDialog, false, &ok);
        Cost quillonctlRun = MeasureOnFreshCopy(ShrinkThroughQuillonctl, true, &ok);
        dialog.seconds += dialogRun.seconds;
        dialog.cpuSeconds += dialogRun.cpuSeconds;
        quillonctl.seconds += quillonctlRun.seconds;
        quillonctl.cpuSeconds += quillonctlRun.cpuSeconds;
        state.SetIterationTime(dialogRun.seconds + quillonctlRun.seconds);
    }
    if (!ok) {
        state.SkipWithError("a shrink failed");
        return;
    }
    double n = static_cast<double>(state.iterations());
    state.counters["dialog_s"] = dialog.seconds / n;
    state.counters["quillonctl_s"] = quillonctl.seconds / n;
    state.counters["dialog_cost_pct"] = (dialog.seconds / quillonctl.seconds - 1.0) * 100.0;
    state.counters["dialog_cpu_cost_pct"] =
        (dialog.cpuSeconds / quillonctl.cpuSeconds - 1.0) * 100.0;
}

BENCHMARK(BM_ProgressDialog)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Quillonctl)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Interleaved)->Unit(benchmark::kMillisecond)->Iterations(6)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const Files& files = TheFiles();
    AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
    INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);
    // The first dialog loads the fonts and the display, the first process the binary.
    bool warmed = true;
    MeasureOnFreshCopy(ShrinkThroughDialog, false, &warmed);
    MeasureOnFreshCopy(ShrinkThroughQuillonctl, true, &warmed);
    if (!warmed)
        fprintf(stderr, "the warm-up shrinks failed\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    unlink(files.work.c_str());
    unlink(files.original.c_str());
    std::string cleanUp = "rm -rf '" + files.folder + "'";
    if (system(cleanUp.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", files.folder.c_str());
    return 0;
}
