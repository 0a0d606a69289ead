// The command-line rules of CommandLine.h: the C runtime's splitting and its inverse,
// and CreateProcess's search for the program file.
#include "platform/kernel32/CommandLine.h"

#include "platform/kernel32/WindowsFolder.h"
#include "platform/ntdll/DosPath.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The index just past the C runtime's argv[0].
size_t EndOfProgramName(const std::string& line)
{
    bool quoted = false;
    size_t i = 0;
    for (; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (!quoted && IsBlank(line[i]))
            break;
    }
    return i;
}

// Reads one argument starting at *at (not at a blank) and leaves *at past it.
std::string ReadArgument(const std::string& line, size_t* at)
{
    std::string argument;
    bool quoted = false;
    size_t i = *at;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
        size_t backslashes = 0;
        while (i < line.size() && line[i] == '\\') {
            ++backslashes;
            ++i;
        }
        if (i < line.size() && line[i] == '"') {
            argument.append(backslashes / 2, '\\');
            if (backslashes % 2 == 1) {
                argument += '"';
            } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                argument += '"';
                quoted = false;
                ++i;
            } else {
                quoted = !quoted;
            }
            ++i;
        } else {
            argument.append(backslashes, '\\');
            if (i < line.size() && (quoted || !IsBlank(line[i])))
                argument += line[i++];
        }
    }
    *at = i;
    return argument;
}

// The program names a command line may start, in the order Windows tries them.
std::vector<std::string> ProgramNameCandidates(const std::string& line)
{
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    if (line[start] == '"') {
        size_t end = line.find('"', start + 1);
        return {line.substr(start + 1, end == std::string::npos ? end : end - start - 1)};
    }
    std::vector<std::string> candidates;
    for (size_t at = start;;) {
        size_t blank = line.find_first_of(" \t", at);
        candidates.push_back(
            line.substr(start, blank == std::string::npos ? blank : blank - start));
        if (blank == std::string::npos)
            break;
        at = line.find_first_not_of(" \t", blank);
        if (at == std::string::npos)
            break;
    }
    return candidates;
}

bool HasFolder(const std::string& name)
{
    return name.find_first_of("\\/") != std::string::npos || (name.size() >= 2 && name[1] == ':');
}

// NAME.exe then NAME for a name without an extension; a trailing dot asks for none.
std::vector<std::string> NameVariants(const std::string& name)
{
    if (!name.empty() && name.back() == '.')
        return {name.substr(0, name.find_last_not_of('.') + 1)};
    size_t lastSeparator = name.find_last_of("\\/:");
    size_t dot = name.rfind('.');
    bool hasExtension =
        dot != std::string::npos && (lastSeparator == std::string::npos || dot > lastSeparator);
    if (hasExtension)
        return {name};
    return {name + ".exe", name};
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ProgramFolder()
{
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return std::string();
    std::string path(self, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/'));
}

std::string CurrentFolder()
{
    char folder[PATH_MAX];
    return getcwd(folder, sizeof folder) ? folder : std::string();
}

// Where a program named without a folder is looked for, in WinExec's documented order.
std::vector<std::string> SearchFolders()
{
    std::vector<std::string> folders = {ProgramFolder(), CurrentFolder(), WindowsFolder()};
    const char* path = getenv("PATH");
    std::string entries = path ? path : "";
    for (size_t at = 0; at <= entries.size();) {
        size_t colon = entries.find(':', at);
        std::string entry = entries.substr(at, colon == std::string::npos ? colon : colon - at);
        folders.push_back(entry.empty() ? CurrentFolder() : entry);
        if (colon == std::string::npos)
            break;
        at = colon + 1;
    }
    return folders;
}

DWORD FindNameWithFolder(const std::string& name, std::string* program)
{
    DWORD error = ERROR_PATH_NOT_FOUND;
    for (const std::string& variant : NameVariants(name)) {
        TranslatedPath translated;
        if (!NT_SUCCESS(TranslateDosPath(variant.c_str(), &translated)) ||
            translated.kind != PathKind::File)
            continue;
        if (IsRegularFile(translated.unixPath)) {
            *program = translated.unixPath;
            return ERROR_SUCCESS;
        }
        std::string folder = translated.unixPath.substr(0, translated.unixPath.rfind('/'));
        if (IsFolder(folder.empty() ? "/" : folder))
            error = ERROR_FILE_NOT_FOUND;
    }
    return error;
}

DWORD FindNameOnSearchPath(const std::string& name, std::string* program)
{
    std::vector<std::string> variants = NameVariants(name);
    for (const std::string& folder : SearchFolders()) {
        if (folder.empty())
            continue;
        for (const std::string& variant : variants) {
            std::string path = folder + "/" + variant;
            if (IsRegularFile(path)) {
                *program = path;
                return ERROR_SUCCESS;
            }
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

}  // namespace

std::vector<std::string> CommandLineArguments(const std::string& commandLine)
{
    std::vector<std::string> arguments;
    size_t at = EndOfProgramName(commandLine);
    for (;;) {
        while (at < commandLine.size() && IsBlank(commandLine[at]))
            ++at;
        if (at >= commandLine.size())
            return arguments;
        arguments.push_back(ReadArgument(commandLine, &at));
    }
}

std::string QuoteCommandLineArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < argument.size() && argument[i] == '\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            quoted.append(backslashes * 2, '\\');
            break;
        }
        if (argument[i] == '"')
            quoted.append(backslashes * 2 + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        quoted += argument[i];
    }
    return quoted + "\"";
}

DWORD FindCommandLineProgram(const std::string& commandLine, std::string* program)
{
    DWORD error = ERROR_FILE_NOT_FOUND;
    for (const std::string& name : ProgramNameCandidates(commandLine)) {
        if (name.empty())
            continue;
        error = HasFolder(name) ? FindNameWithFolder(name, program)
                                : FindNameOnSearchPath(name, program);
        if (error == ERROR_SUCCESS)
            return error;
    }
    return error;
}

DWORD CheckStartable(const std::string& program)
{
    int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char head[2] = {};
        ssize_t got = read(fd, head, sizeof head);
        close(fd);
        if (got == 2 && head[0] == 'M' && head[1] == 'Z')
            return ERROR_BAD_FORMAT;
    }
    return access(program.c_str(), X_OK) == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace platform
