// WinExec: the command line's program is found as CreateProcess finds it and started with
// the arguments its C runtime would see, as an argument vector (no shell reads the
// line). Results as documented: above 31 on success; 0 (out of memory or resources),
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_BAD_FORMAT (also a Windows program,
// which cannot run here) and ERROR_ACCESS_DENIED (no right to execute it) on failure.
#include "platform/kernel32/CommandLine.h"
#include "platform/kernel32/ProcessSpawn.h"

#include <cerrno>

namespace {

// What Windows returns for a started program (a value above 31).
const UINT kStarted = 33;

UINT FailWith(DWORD error)
{
    SetLastError(error);
    return static_cast<UINT>(error);
}

// The result for a start that failed after the program was found.
UINT FailedStart(int error)
{
    switch (error) {
    case ENOENT: return FailWith(ERROR_FILE_NOT_FOUND);  // removed meanwhile
    case EACCES: return FailWith(ERROR_ACCESS_DENIED);
    case ENOEXEC: return FailWith(ERROR_BAD_FORMAT);
    case ENOMEM: SetLastError(ERROR_NOT_ENOUGH_MEMORY); return 0;
    default: SetLastError(ERROR_NO_SYSTEM_RESOURCES); return 0;
    }
}

}  // namespace

// The show command is the started program's own business on Linux.
UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT)
{
    if (lpCmdLine == nullptr)
        return FailWith(ERROR_FILE_NOT_FOUND);
    std::string program;
    DWORD error = platform::FindCommandLineProgram(lpCmdLine, &program);
    if (error == ERROR_SUCCESS)
        error = platform::CheckStartable(program);
    if (error != ERROR_SUCCESS)
        return FailWith(error);
    std::vector<std::string> argv = {program};
    for (std::string& argument : platform::CommandLineArguments(lpCmdLine))
        argv.push_back(std::move(argument));
    platform::SpawnedProcess process;
    int failure = platform::SpawnProgram(program, argv, {}, &process);
    if (failure != 0)
        return FailedStart(failure);
    platform::ReapWhenDone(process.pid);
    SetLastError(ERROR_SUCCESS);
    return kStarted;
}
