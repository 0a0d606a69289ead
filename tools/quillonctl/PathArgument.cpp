// Turns a command-line path into a full Windows path, or says why a Unix path has none.
#include "tools/quillonctl/PathArgument.h"

#include "platform/ntdll/DosPath.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

bool IsWindowsPath(const std::string& path)
{
    bool drive = path.size() >= 2 && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    return drive || path[0] == '\\';
}

// The absolute Unix path with "." and ".." applied.
std::string AbsoluteUnixPath(const std::string& path)
{
    std::string unixPath = path;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)))
            unixPath = std::string(cwd) + "/" + path;
    }
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= unixPath.size()) {
        size_t end = unixPath.find('/', start);
        if (end == std::string::npos)
            end = unixPath.size();
        std::string component = unixPath.substr(start, end - start);
        if (component == "..") {
            if (!components.empty())
                components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    std::string normal;
    for (const std::string& component : components)
        normal += "/" + component;
    return normal.empty() ? "/" : normal;
}

const char* FaultText(platform::DosNameFault fault)
{
    switch (fault) {
    case platform::DosNameFault::Backslash: return "holds a backslash";
    case platform::DosNameFault::InvalidCharacter:
        return "holds a character that Windows does not allow in names";
    case platform::DosNameFault::TrailingDotOrSpace: return "ends in a dot or a space";
    case platform::DosNameFault::None: break;
    }
    return "cannot be written";
}

// The last name of the path that a Windows path cannot carry; it lies below any mapped
// folder, since those folders stand for whole drives.
std::string BlockingName(const std::string& unixPath, platform::DosNameFault* fault)
{
    std::string blocking;
    size_t start = 1;
    while (start < unixPath.size()) {
        size_t end = unixPath.find('/', start);
        if (end == std::string::npos)
            end = unixPath.size();
        std::string name = unixPath.substr(start, end - start);
        platform::DosNameFault found = platform::CheckDosName(name);
        if (found != platform::DosNameFault::None) {
            blocking = name;
            *fault = found;
        }
        start = end + 1;
    }
    return blocking;
}

// The Windows path; false with the absolute Unix path when a name stands in the way.
bool ToWindowsPath(const char* argument, std::string* path)
{
    *path = argument;
    if (path->empty() || IsWindowsPath(*path))
        return true;
    std::string unixPath = AbsoluteUnixPath(*path);
    std::string windows;
    NTSTATUS status = platform::DosPathOfUnixPath(unixPath, &windows);
    *path = NT_SUCCESS(status) ? windows : unixPath;
    return status != STATUS_OBJECT_NAME_INVALID;
}

}  // namespace

bool ImagePathArgument(const char* argument, std::string* path)
{
    if (ToWindowsPath(argument, path))
        return true;
    platform::DosNameFault fault = platform::DosNameFault::None;
    std::string name = BlockingName(*path, &fault);
    fprintf(stderr, "quillonctl: %s cannot be written as a Windows path: its name \"%s\" %s.\n",
            argument, name.c_str(), FaultText(fault));
    return false;
}

std::string WindowsPathArgument(const char* argument)
{
    std::string path;
    ToWindowsPath(argument, &path);
    return path;
}
