// The program as a user starts it, on the headless display: from the process's start to
// the main window's first paint with no drives (goal: under 150 ms) and with five drives
// mounted again from "LastMounts" (goal: under 400 ms), a clean end with five drives
// mounted (SIGTERM, as a logout ends it: every drive unmounted, "LastMounts" written,
// the driver removed; goal: under 300 ms), and the processor time the idle program with
// its notification icon uses (goal: none). Each start runs in a session whose host
// already runs, as the kernel does when a user starts a program; the first paint is read
// from the window system's msg trace.
#include <windows.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string BinFolder()
{
    char path[4096] = {};
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self(path, length > 0 ? static_cast<size_t>(length) : 0);
    return self.substr(0, self.rfind('/'));
}

// The host lets a program's instance mapping go when it sees the ended process's
// connection close; a start before that would find the ended one still "running".
void WaitUntilNoInstanceRuns()
{
    for (int i = 0; i < 2000; ++i) {
        HANDLE mapping =
            OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "CInstanceChecker_MMF_Quillon");
        if (mapping == nullptr)
            return;
        CloseHandle(mapping);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// How many of the five remembered drive letters are defined now.
int MountedOfFive()
{
    int mounted = 0;
    char target[MAX_PATH];
    for (const char* drive : {"E:", "F:", "G:", "H:", "I:"})
        mounted += QueryDosDeviceA(drive, target, sizeof target) != 0;
    return mounted;
}

bool Run(const std::string& command)
{
    return system(command.c_str()) == 0;
}

// The private prefix and runtime folder of the whole bench run (one session host, as a
// user's login has one), with sample floppy images.
class BenchSession {
public:
    static BenchSession& Get()
    {
        static BenchSession session;
        return session;
    }

private:
    BenchSession()
    {
        char pattern[] = "/tmp/quillon-start-bench.XXXXXX";
        folder_ = mkdtemp(pattern);
        setenv("QUILLON_PREFIX", (folder_ + "/prefix").c_str(), 1);
        setenv("QUILLON_RUNTIME_DIR", (folder_ + "/run").c_str(), 1);
        setenv("QUILLON_DISPLAY", "headless", 1);
        unsetenv("QUILLON_TRACE");
    }

public:
    ~BenchSession()
    {
        Ctl("stop >/dev/null 2>&1");
        // The host ends once no program is connected and no driver is loaded.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Run("rm -rf '" + folder_ + "'");
    }
    bool Ctl(const std::string& arguments)
    {
        return Run("'" + BinFolder() + "/quillonctl' " + arguments);
    }
    // Remounting at start off: the program starts with no drives.
    bool ForgetDrives()
    {
        return Ctl("reg add 'HKCU\\Software\\Halvorsk\\Quillon\\Settings' /v MountPrevious /t "
                   "REG_DWORD /d 0 >/dev/null");
    }
    // Five floppy images with a FAT file system, remembered as the last mounts, with
    // remounting at start on.
    bool RememberFiveDrives()
    {
        std::string data;
        const char letters[] = "EFGHI";
        for (int i = 0; i < 5; ++i) {
            std::string image = folder_ + "/floppy" + std::to_string(i) + ".img";
            if (!Run("rm -f '" + image + "' && /usr/sbin/mkfs.fat -C -F 12 '" + image +
                     "' 1440 >/dev/null"))
                return false;
            // Drive, image, read-only flag; quillonctl separates the strings by \0.
            data += (i > 0 ? "\\0" : "") + std::string(1, letters[i]) + ":\\0" + image + "\\00";
        }
        const std::string key = "'HKCU\\Software\\Halvorsk\\Quillon\\Settings'";
        return Ctl("reg add " + key + " /v MountPrevious /t REG_DWORD /d 1 >/dev/null") &&
               Ctl("reg add " + key + " /v LastMounts /t REG_MULTI_SZ /d '" + data +
                   "' >/dev/null");
    }

private:
    std::string folder_;
};

// The program started with the msg trace, its standard error read for the trace lines.
class Program {
public:
    Program()
    {
        std::string program = BinFolder() + "/quillon";
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<std::string> environment = {"QUILLON_TRACE=msg"};
        for (char** e = environ; *e != nullptr; ++e)
            if (strncmp(*e, "QUILLON_TRACE=", 14) != 0)
                environment.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {program.data(), nullptr};
        started_ = Clock::now();
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        err_ = pipeFds[0];
    }
    ~Program()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (err_ >= 0)
            close(err_);
    }

    // Waits for the first paint of the main window (title "Quillon"): the time since the
    // start, or a negative time after ten seconds or the program's end.
    double MillisecondsToMainWindowPaint()
    {
        std::string seen;
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            pollfd fd{err_, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0)
                continue;
            char buffer[4096];
            ssize_t got = read(err_, buffer, sizeof buffer);
            if (got <= 0)
                return -1;
            seen.append(buffer, static_cast<size_t>(got));
            size_t line = seen.find("first paint of top-level window");
            if (line != std::string::npos && seen.find("\"Quillon\"", line) != std::string::npos)
                return std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
        }
        return -1;
    }
    // Ends the program as a logout does and waits: the time the end took, or negative.
    double MillisecondsToCleanEnd()
    {
        auto start = Clock::now();
        kill(pid_, SIGTERM);
        int status = 0;
        for (;;) {
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_)
                break;
            if (Clock::now() - start > std::chrono::seconds(10))
                return -1;
            DrainOutput();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        pid_ = -1;
        double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        WaitUntilNoInstanceRuns();
        // After the windows have ended the session, the process ends by returning from
        // its start-up or as the signal says, whichever comes first.
        bool ended = (WIFEXITED(status) &&
                      (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 128 + SIGTERM)) ||
                     (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        return ended ? took : -1;
    }
    // The processor time (user and system) the process has used, in milliseconds.
    double CpuMilliseconds()
    {
        FILE* stat = fopen(("/proc/" + std::to_string(pid_) + "/stat").c_str(), "r");
        if (stat == nullptr)
            return -1;
        char text[2048] = {};
        size_t length = fread(text, 1, sizeof text - 1, stat);
        fclose(stat);
        const char* after = strrchr(text, ')');
        if (after == nullptr || length == 0)
            return -1;
        unsigned long utime = 0, stime = 0;
        // Fields after the command: state, then 10 more before utime and stime.
        if (sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                   &stime) != 2)
            return -1;
        return (utime + stime) * 1000.0 / sysconf(_SC_CLK_TCK);
    }

private:
    void DrainOutput()
    {
        char buffer[4096];
        pollfd fd{err_, POLLIN, 0};
        while (poll(&fd, 1, 0) > 0 && read(err_, buffer, sizeof buffer) > 0) {
        }
    }

    pid_t pid_ = -1;
    int err_ = -1;
    Clock::time_point started_;
};

void StartToFirstPaint(benchmark::State& state, bool fiveDrives)
{
    BenchSession& session = BenchSession::Get();
    if (fiveDrives ? !session.RememberFiveDrives() : !session.ForgetDrives()) {
        state.SkipWithError("the sample images or the settings could not be made");
        return;
    }
    for (auto _ : state) {
        Program program;
        double paint = program.MillisecondsToMainWindowPaint();
        // The drives are mounted before the main window shows (the initialisation mounts them).
        bool drivesAsAsked = MountedOfFive() == (fiveDrives ? 5 : 0);
        double end = program.MillisecondsToCleanEnd();
        if (!drivesAsAsked) {
            state.SkipWithError("the remembered drives were not mounted as asked");
            return;
        }
        if (paint < 0 || end < 0) {
            state.SkipWithError("the program did not paint its main window or end cleanly");
            return;
        }
        state.SetIterationTime(paint / 1000.0);
    }
}

void BM_StartToFirstPaintWithNoDrives(benchmark::State& state)
{
    StartToFirstPaint(state, false);
}
BENCHMARK(BM_StartToFirstPaintWithNoDrives)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_StartToFirstPaintWithFiveDrives(benchmark::State& state)
{
    StartToFirstPaint(state, true);
}
BENCHMARK(BM_StartToFirstPaintWithFiveDrives)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_CleanEndWithFiveDrives(benchmark::State& state)
{
    if (!BenchSession::Get().RememberFiveDrives()) {
        state.SkipWithError("the sample images or the settings could not be made");
        return;
    }
    for (auto _ : state) {
        Program program;
        if (program.MillisecondsToMainWindowPaint() < 0) {
            state.SkipWithError("the program did not paint its main window");
            return;
        }
        state.PauseTiming();
        int before = MountedOfFive();
        state.ResumeTiming();
        double end = program.MillisecondsToCleanEnd();
        if (end < 0 || before != 5 || MountedOfFive() != 0) {
            state.SkipWithError("the five drives were not mounted, or the end left some");
            return;
        }
        state.SetIterationTime(end / 1000.0);
    }
}
BENCHMARK(BM_CleanEndWithFiveDrives)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The idle program with its icon in the notification area: processor time over two
// seconds of nothing happening, per second.
void BM_IdleProgramProcessorTime(benchmark::State& state)
{
    if (!BenchSession::Get().ForgetDrives()) {
        state.SkipWithError("the settings could not be made");
        return;
    }
    double perSecond = 0;
    for (auto _ : state) {
        Program program;
        if (program.MillisecondsToMainWindowPaint() < 0) {
            state.SkipWithError("the program did not paint its main window");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // start-up settles
        double before = program.CpuMilliseconds();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        double after = program.CpuMilliseconds();
        perSecond = (after - before) / 2;
        program.MillisecondsToCleanEnd();
    }
    state.counters["idle_cpu_ms_per_s"] = perSecond;
}
BENCHMARK(BM_IdleProgramProcessorTime)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
