// Turns a command-line path into a full Windows path.
#include "tools/quillonctl/PathArgument.h"

#include "ntdll/DosPath.h"

#include <cctype>
#include <climits>
#include <unistd.h>
#include <vector>

namespace {

bool IsFullWindowsPath(const std::string& path)
{
    bool driveAbsolute = path.size() >= 3 && isalpha(static_cast<unsigned char>(path[0])) &&
                         path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    bool network = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
    return driveAbsolute || network;
}

} // namespace

std::string WindowsPathArgument(const char* argument)
{
    std::string path(argument);
    if (path.empty() || IsFullWindowsPath(path))
        return path;
    std::string unixPath = path;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof(cwd)))
            return path;
        std::string relative = path;
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        unixPath = std::string(cwd) + "/" + relative;
    }
    // Collapse "." and ".." so the Windows form names the same file.
    std::string normal;
    size_t start = 0;
    std::vector<std::string> components;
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
    for (const std::string& component : components)
        normal += "/" + component;
    if (components.empty())
        normal.push_back('/');
    std::string windows;
    return platform::UnixPathToDos(normal, &windows) ? windows : normal;
}
