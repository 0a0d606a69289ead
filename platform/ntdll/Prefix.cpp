// Locates and creates the prefix and runtime folders from the environment, and the
// prefix's furnished folders.
#include "platform/ntdll/Prefix.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string FromEnvironment(const char* name)
{
    const char* value = getenv(name);
    return value && *value ? std::string(value) : std::string();
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Removes a folder that furnish made (files only, no sub-folders) and what it holds.
void RemoveFlatFolder(const std::string& path)
{
    if (DIR* folder = opendir(path.c_str())) {
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                unlink((path + "/" + name).c_str());
        }
        closedir(folder);
    }
    rmdir(path.c_str());
}

}  // namespace

std::string HomeDirectory()
{
    std::string home = FromEnvironment("HOME");
    if (!home.empty())
        return home;
    if (const passwd* entry = getpwuid(getuid()))
        return entry->pw_dir;
    return "/";
}

bool MakeDirectories(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string PrefixDirectory()
{
    std::string prefix = FromEnvironment("QUILLON_PREFIX");
    if (prefix.empty()) {
        std::string data = FromEnvironment("XDG_DATA_HOME");
        if (data.empty())
            data = HomeDirectory() + "/.local/share";
        prefix = data + "/quillon";
    }
    return MakeDirectories(prefix, 0700) ? prefix : std::string();
}

std::string PrefixFolder(const std::string& name,
                         const std::function<bool(const std::string& folder)>& furnish)
{
    std::string prefix = PrefixDirectory();
    if (prefix.empty())
        return std::string();
    std::string path = prefix + "/" + name;
    if (IsFolder(path))
        return path;
    static std::atomic<unsigned> sequence{0};
    std::string fresh = prefix + "/." + name + ".new-" + std::to_string(getpid()) + "-" +
                        std::to_string(sequence++);
    if (mkdir(fresh.c_str(), 0755) != 0)
        return std::string();
    // A rename onto a folder that another process finished meanwhile fails (it is not
    // empty), and that folder serves.
    if (!furnish(fresh) || rename(fresh.c_str(), path.c_str()) != 0)
        RemoveFlatFolder(fresh);
    return IsFolder(path) ? path : std::string();
}

std::string RuntimeDirectory()
{
    std::string runtime = FromEnvironment("QUILLON_RUNTIME_DIR");
    if (runtime.empty()) {
        std::string xdg = FromEnvironment("XDG_RUNTIME_DIR");
        runtime = xdg.empty() ? "/tmp/quillon-" + std::to_string(getuid()) : xdg + "/quillon";
    }
    if (!MakeDirectories(runtime, 0700))
        return std::string();
    struct stat info;
    if (lstat(runtime.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
        fprintf(stderr, "quillon: runtime folder %s is not a folder of this user\n",
                runtime.c_str());
        return std::string();
    }
    if ((info.st_mode & 0077) != 0)
        chmod(runtime.c_str(), 0700);
    return runtime;
}

}  // namespace platform
