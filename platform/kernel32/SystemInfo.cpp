// System facts: the Windows version this platform reports (adjustable through the
// prefix's platform settings) and whether the process runs as a 32-bit program on 64-bit
// Windows, which the session's kernel, the host, answers by its own width.
#include "platform/host/HostClient.h"
#include "platform/kernel32/LastError.h"
#include "platform/ntdll/PlatformSettings.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

void ReportedVersion(DWORD* major, DWORD* minor, DWORD* build)
{
    std::string version = platform::PlatformSetting("windows-version", "6.1.7601");
    unsigned a = 6, b = 1, c = 7601;
    if (sscanf(version.c_str(), "%u.%u.%u", &a, &b, &c) < 2) {
        a = 6;
        b = 1;
        c = 7601;
    }
    *major = a;
    *minor = b;
    *build = c;
}

}  // namespace

// For Windows NT: the major version in the low byte, the minor version in the next, the
// build in the high word with its top bit clear.
DWORD WINAPI GetVersion(void)
{
    DWORD major, minor, build;
    ReportedVersion(&major, &minor, &build);
    return (major & 0xFF) | (minor & 0xFF) << 8 | (build & 0x7FFF) << 16;
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation)
{
    if (!lpVersionInformation ||
        (lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
         lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    memset(reinterpret_cast<char*>(lpVersionInformation) + sizeof(DWORD), 0, size - sizeof(DWORD));
    ReportedVersion(&lpVersionInformation->dwMajorVersion, &lpVersionInformation->dwMinorVersion,
                    &lpVersionInformation->dwBuildNumber);
    lpVersionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
    if (size == sizeof(OSVERSIONINFOEXA))
        reinterpret_cast<LPOSVERSIONINFOEXA>(lpVersionInformation)->wProductType =
            1;  // workstation
    return TRUE;
}

HANDLE WINAPI GetCurrentProcess(void)
{
    return kCurrentProcess;
}

DWORD WINAPI GetCurrentProcessId(void)
{
    return static_cast<DWORD>(getpid());
}

// The session plays 64-bit Windows when its host is a 64-bit program. A 32-bit process
// there runs under WOW64. A 64-bit build of a program stands for the 32-bit program on
// 64-bit Windows (the system is a 32-bit program), so it gets the same answer; on a
// 32-bit host every process is told no.
BOOL WINAPI IsWow64Process(HANDLE hProcess, PBOOL Wow64Process)
{
    if (hProcess != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!Wow64Process) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    host::PayloadWriter request;
    host::Reply reply;
    NTSTATUS status = host::Transact(host::MessageType::SystemInformation, request, &reply);
    host::PayloadReader reader = reply.Body();
    if (NT_SUCCESS(status))
        status = reply.status;
    uint32_t machine = NT_SUCCESS(status) ? reader.U32() : 0;
    if (NT_SUCCESS(status) && !reader.Ok())
        status = STATUS_INVALID_PARAMETER;
    if (!NT_SUCCESS(status)) {
        platform::SetLastNtError(status);
        return FALSE;
    }
    *Wow64Process = machine == IMAGE_FILE_MACHINE_AMD64;
    return TRUE;
}
