// Starting Linux programs for the calls that run or open something (WinExec,
// ShellExecute, the desktop queries made when the prefix is set up). A program is always
// started from an argument vector through posix_spawn, never through a shell, so no
// character of a path or an argument has a meaning to anything but the program. The
// child reads /dev/null, keeps none of our descriptors above standard error (a host
// socket held by a browser would keep the session host alive), runs in a session of its
// own with the default signal dispositions, and is always reaped by us.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct SpawnOptions {
    std::string directory;       // the child's current folder; empty: ours
    bool searchPath = false;     // a program name without a slash is looked up on PATH
    bool captureOutput = false;  // standard output goes to a pipe (SpawnedProcess::output)
};

struct SpawnedProcess {
    pid_t pid = -1;
    int output = -1;  // the read end of the child's standard output, when captured
};

// Starts program with argv (argv[0] included). 0 on success, else the errno of the
// failure: ENOENT for a missing program, EACCES, ENOEXEC, ENOMEM, EAGAIN (the
// process limit; also the fault switches ProgramMemory and ProgramLimit).
int SpawnProgram(const std::string& program, const std::vector<std::string>& argv,
                 const SpawnOptions& options, SpawnedProcess* process);

// Waits up to limit for the child to end. True with its wait status once it has ended
// (and is reaped); false while it still runs (the caller then hands it to ReapWhenDone).
bool WaitForExit(pid_t pid, std::chrono::milliseconds limit, int* status);

// Reaps the child whenever it ends, on a thread of its own, so it never stays a zombie.
void ReapWhenDone(pid_t pid);

// Runs program (searched on PATH) with argv and collects its standard output; a program
// still running after limit is killed. True when it ran and exited with status 0.
bool RunForOutput(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                  std::string* output);

}  // namespace platform
