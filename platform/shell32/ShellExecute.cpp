// ShellExecuteA: the "open" verb through the desktop's opener, xdg-open. An address (a
// scheme of two or more characters and a colon: "https:", "mailto:") goes to it as it
// is, a Windows path as the Unix path it names; a Linux program file is started itself
// with the parameters, as Windows starts a program. xdg-open gets an argument vector,
// never a shell line, and its answer is waited for a few seconds (an opener still busy
// then has found a program). Results are Windows': above 32 on success; SE_ERR_FNF,
// SE_ERR_PNF, SE_ERR_ACCESSDENIED, SE_ERR_NOASSOC (no desktop program for it, no opener
// at all, or a verb other than open), SE_ERR_ASSOCINCOMPLETE (the opener refused the
// request), SE_ERR_OOM, 0 (out of resources) and ERROR_BAD_FORMAT (a Windows program,
// which cannot run here); the last error tells the same.
#include <shellapi.h>

#include "platform/kernel32/CommandLine.h"
#include "platform/kernel32/ProcessSpawn.h"
#include "platform/ntdll/DosPath.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const INT_PTR kOpened = 42;  // what Windows returns on success
const INT_PTR kOutOfResources = 0;
const auto kOpenerAnswerTime = std::chrono::seconds(5);
const char kOpener[] = "xdg-open";

// xdg-open's documented exit statuses.
enum OpenerStatus {
    kOpenerSucceeded = 0,
    kOpenerSyntaxError = 1,
    kOpenerFileMissing = 2,
    kOpenerToolMissing = 3,
    kOpenerActionFailed = 4,
};

DWORD LastErrorFor(INT_PTR code)
{
    switch (code) {
    case SE_ERR_FNF: return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF: return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED: return ERROR_ACCESS_DENIED;
    case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
    case ERROR_BAD_FORMAT: return ERROR_BAD_FORMAT;
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE: return ERROR_NO_ASSOCIATION;
    case kOutOfResources: return ERROR_NO_SYSTEM_RESOURCES;
    default: return ERROR_SUCCESS;
    }
}

HINSTANCE Result(INT_PTR code)
{
    SetLastError(LastErrorFor(code));
    return reinterpret_cast<HINSTANCE>(code);
}

bool IsAddress(const char* file)
{
    if (!isalpha(static_cast<unsigned char>(file[0])))
        return false;
    size_t i = 1;
    while (isalnum(static_cast<unsigned char>(file[i])) || file[i] == '+' || file[i] == '-' ||
           file[i] == '.')
        ++i;
    return file[i] == ':' && i >= 2;
}

enum class Verb { Open, Explore, Unsupported };

Verb VerbOf(LPCSTR operation)
{
    if (operation == nullptr || *operation == '\0' || strcasecmp(operation, "open") == 0)
        return Verb::Open;
    if (strcasecmp(operation, "explore") == 0)
        return Verb::Explore;
    return Verb::Unsupported;  // edit, print, properties...: nothing on the desktop answers
}

bool IsRelativeWindowsPath(const std::string& path)
{
    bool hasDrive = path.size() >= 2 && path[1] == ':';
    return !hasDrive && !path.empty() && path[0] != '\\' && path[0] != '/';
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The result for a path that stat refused with error.
INT_PTR MissingPathResult(const std::string& unixPath, int error)
{
    switch (error) {
    case ENOENT: {
        std::string folder = unixPath.substr(0, unixPath.rfind('/'));
        return IsFolder(folder.empty() ? "/" : folder) ? SE_ERR_FNF : SE_ERR_PNF;
    }
    case EACCES: return SE_ERR_ACCESSDENIED;
    case ENOTDIR:
    case ELOOP: return SE_ERR_PNF;
    default: return SE_ERR_FNF;
    }
}

// A Windows (or absolute Unix) path as a Unix path, or the failure's result.
INT_PTR TranslateToUnix(const std::string& path, std::string* unixPath)
{
    platform::TranslatedPath translated;
    NTSTATUS status = platform::TranslateDosPath(path.c_str(), &translated);
    if (status == STATUS_OBJECT_NAME_INVALID)
        return SE_ERR_FNF;
    if (!NT_SUCCESS(status))
        return SE_ERR_PNF;  // an unmapped drive letter or share
    if (translated.kind != platform::PathKind::File)
        return SE_ERR_NOASSOC;  // a device: nothing opens it
    *unixPath = translated.unixPath;
    return kOpened;
}

enum class FileKind { Document, LinuxProgram, WindowsProgram };

FileKind KindOf(const std::string& unixPath, const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return FileKind::Document;
    if (platform::CheckStartable(unixPath) == ERROR_BAD_FORMAT)
        return FileKind::WindowsProgram;
    char head[4] = {};
    int fd = open(unixPath.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t got = fd >= 0 ? read(fd, head, sizeof head) : -1;
    if (fd >= 0)
        close(fd);
    bool programHead =
        (got >= 2 && head[0] == '#' && head[1] == '!') ||
        (got == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F');
    return programHead && access(unixPath.c_str(), X_OK) == 0 ? FileKind::LinuxProgram
                                                              : FileKind::Document;
}

INT_PTR SpawnFailureResult(int error)
{
    switch (error) {
    case ENOENT: return SE_ERR_NOASSOC;  // no opener installed
    case EACCES: return SE_ERR_ACCESSDENIED;
    case ENOEXEC: return ERROR_BAD_FORMAT;
    case ENOMEM: return SE_ERR_OOM;
    default: return kOutOfResources;
    }
}

INT_PTR OpenerResult(int status)
{
    if (!WIFEXITED(status))
        return SE_ERR_ASSOCINCOMPLETE;
    switch (WEXITSTATUS(status)) {
    case kOpenerSucceeded: return kOpened;
    case kOpenerFileMissing: return SE_ERR_FNF;
    case kOpenerToolMissing:
    case kOpenerActionFailed: return SE_ERR_NOASSOC;
    case kOpenerSyntaxError:
    default: return SE_ERR_ASSOCINCOMPLETE;
    }
}

INT_PTR RunOpener(const std::string& target, const std::string& directory)
{
    platform::SpawnOptions options;
    options.searchPath = true;
    options.directory = directory;
    platform::SpawnedProcess process;
    int error = platform::SpawnProgram(kOpener, {kOpener, target}, options, &process);
    if (error != 0)
        return SpawnFailureResult(error);
    int status = 0;
    if (!platform::WaitForExit(process.pid, kOpenerAnswerTime, &status)) {
        platform::ReapWhenDone(process.pid);
        return kOpened;
    }
    return OpenerResult(status);
}

INT_PTR RunProgram(const std::string& program, LPCSTR parameters, const std::string& directory)
{
    std::vector<std::string> argv = {program};
    // The parameters are a command line's arguments, as the program's runtime splits them.
    for (std::string& argument :
         platform::CommandLineArguments(std::string("x ") + (parameters ? parameters : "")))
        argv.push_back(std::move(argument));
    platform::SpawnOptions options;
    options.directory = directory;
    platform::SpawnedProcess process;
    int error = platform::SpawnProgram(program, argv, options, &process);
    if (error != 0)
        return SpawnFailureResult(error);
    platform::ReapWhenDone(process.pid);
    return kOpened;
}

// The Unix form of lpDirectory (empty when none is given), or the failure's result.
INT_PTR WorkingFolder(LPCSTR directory, std::string* unixFolder)
{
    if (directory == nullptr || *directory == '\0')
        return kOpened;
    INT_PTR result = TranslateToUnix(directory, unixFolder);
    if (result != kOpened)
        return result == SE_ERR_NOASSOC ? SE_ERR_PNF : result;
    return IsFolder(*unixFolder) ? kOpened : SE_ERR_PNF;
}

INT_PTR OpenPath(Verb verb, const std::string& path, LPCSTR parameters,
                 const std::string& directory)
{
    std::string unixPath;
    INT_PTR result = TranslateToUnix(path, &unixPath);
    if (result != kOpened)
        return result;
    struct stat info;
    if (stat(unixPath.c_str(), &info) != 0)
        return MissingPathResult(unixPath, errno);
    if (verb == Verb::Explore && !S_ISDIR(info.st_mode))
        return SE_ERR_NOASSOC;
    switch (KindOf(unixPath, info)) {
    case FileKind::WindowsProgram: return ERROR_BAD_FORMAT;
    case FileKind::LinuxProgram: return RunProgram(unixPath, parameters, directory);
    case FileKind::Document: break;
    }
    // A document's parameters mean nothing to its program, as on Windows.
    return RunOpener(unixPath, directory);
}

}  // namespace

// The owner window would own error boxes, which this shell never shows; the show command
// is the opened program's own business on Linux.
HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                               LPCSTR lpDirectory, INT)
{
    Verb verb = VerbOf(lpOperation);
    if (verb == Verb::Unsupported)
        return Result(SE_ERR_NOASSOC);
    if (lpFile == nullptr || *lpFile == '\0')
        return Result(SE_ERR_FNF);
    std::string directory;
    INT_PTR result = WorkingFolder(lpDirectory, &directory);
    if (result != kOpened)
        return Result(result);
    if (IsAddress(lpFile))
        return Result(verb == Verb::Open ? RunOpener(lpFile, directory) : SE_ERR_NOASSOC);
    std::string path = lpFile;
    if (lpDirectory != nullptr && *lpDirectory != '\0' && IsRelativeWindowsPath(path))
        path = std::string(lpDirectory) + "\\" + path;
    return Result(OpenPath(verb, path, lpParameters, directory));
}
