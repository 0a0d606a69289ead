// Parses Windows path forms, normalises their components as Windows does (separators,
// ".", "..", trailing dots and spaces) and resolves them below the mapped folder.
#include "platform/ntdll/DosPath.h"

#include "platform/ntdll/DriveMap.h"

#include <cctype>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsDriveSpec(const std::string& s, size_t at)
{
    return s.size() >= at + 2 && isalpha(static_cast<unsigned char>(s[at])) && s[at + 1] == ':';
}

bool HasInvalidNameCharacter(const std::string& component)
{
    for (unsigned char c : component)
        if (c < 32 || strchr("<>:\"|?*", c))
            return true;
    return false;
}

// Splits at separators and applies ".", ".." and Windows' trimming of trailing dots
// and spaces; ".." never climbs above the root the components hang from.
NTSTATUS NormaliseComponents(const std::string& rest, bool literal,
                             std::vector<std::string>* components, bool checkNames = true)
{
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = start;
        while (end < rest.size() && !(literal ? rest[end] == '\\' : IsSeparator(rest[end])))
            ++end;
        std::string component = rest.substr(start, end - start);
        start = end + 1;
        if (!literal) {
            bool dots = component == "." || component == "..";
            while (!dots && !component.empty() &&
                   (component.back() == '.' || component.back() == ' '))
                component.pop_back();
        }
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            if (!components->empty())
                components->pop_back();
            continue;
        }
        if (checkNames && HasInvalidNameCharacter(component))
            return STATUS_OBJECT_NAME_INVALID;
        components->push_back(component);
    }
    return STATUS_SUCCESS;
}

// The entry of folder whose name equals name without regard to ASCII case, preferring
// the exact name; name itself when there is none.
std::string MatchEntry(const std::string& folder, const std::string& name)
{
    std::string exact = folder + (folder == "/" ? "" : "/") + name;
    struct stat info;
    if (lstat(exact.c_str(), &info) == 0)
        return name;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return name;
    std::string found = name;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::string JoinBelow(const std::string& root, const std::vector<std::string>& components)
{
    std::string path = root.empty() ? "/" : root;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    for (const std::string& component : components) {
        std::string entry = MatchEntry(path, component);
        path += (path == "/" ? "" : "/") + entry;
    }
    return path;
}

std::vector<std::string> SplitUnix(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The names of an absolute Unix path with "." and ".." applied as Windows applies them.
std::vector<std::string> CollapseUnixPath(const std::string& path)
{
    std::vector<std::string> names;
    for (const std::string& part : SplitUnix(path)) {
        if (part == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (part != ".") {
            names.push_back(part);
        }
    }
    return names;
}

std::string JoinDos(const std::string& root, const std::vector<std::string>& components)
{
    std::string path = root;
    for (size_t i = 0; i < components.size(); ++i)
        path += (i ? "\\" : "") + components[i];
    return path;
}

NTSTATUS TranslateDrivePath(char letter, const std::string& rest, bool literal,
                            TranslatedPath* result)
{
    std::string folder = DriveFolder(letter);
    if (folder.empty())
        return STATUS_OBJECT_PATH_NOT_FOUND;
    std::vector<std::string> components;
    NTSTATUS status = NormaliseComponents(rest, literal, &components);
    if (!NT_SUCCESS(status))
        return status;
    result->kind = PathKind::File;
    result->unixPath = JoinBelow(folder, components);
    return STATUS_SUCCESS;
}

// "server\share\rest" after the two leading separators.
NTSTATUS TranslateUncPath(const std::string& unc, bool literal, TranslatedPath* result)
{
    size_t serverEnd = 0;
    while (serverEnd < unc.size() && !IsSeparator(unc[serverEnd]))
        ++serverEnd;
    size_t shareEnd = serverEnd + 1;
    while (shareEnd < unc.size() && !IsSeparator(unc[shareEnd]))
        ++shareEnd;
    if (serverEnd == 0 || serverEnd >= unc.size() || shareEnd == serverEnd + 1)
        return STATUS_BAD_NETWORK_PATH;
    std::string folder =
        ShareFolder(unc.substr(0, serverEnd), unc.substr(serverEnd + 1, shareEnd - serverEnd - 1));
    if (folder.empty())
        return STATUS_BAD_NETWORK_PATH;
    std::vector<std::string> components;
    NTSTATUS status = NormaliseComponents(shareEnd < unc.size() ? unc.substr(shareEnd + 1) : "",
                                          literal, &components);
    if (!NT_SUCCESS(status))
        return status;
    result->kind = PathKind::File;
    result->unixPath = JoinBelow(folder, components);
    return STATUS_SUCCESS;
}

NTSTATUS TranslateRelativePath(const std::string& relative, TranslatedPath* result)
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return STATUS_OBJECT_PATH_NOT_FOUND;
    std::vector<std::string> components = SplitUnix(cwd);
    NTSTATUS status = NormaliseComponents(relative, false, &components);
    if (!NT_SUCCESS(status))
        return status;
    result->kind = PathKind::File;
    result->unixPath = JoinBelow("/", components);
    return STATUS_SUCCESS;
}

// A name in the device namespace: "\\.\E:" and the like, unless it carries a file path
// below a drive ("\\.\C:\x" is the file C:\x).
NTSTATUS TranslateDeviceNamespace(const std::string& name, TranslatedPath* result)
{
    if (IsDriveSpec(name, 0) && name.size() > 2 && IsSeparator(name[2]))
        return TranslateDrivePath(name[0], name.substr(3), false, result);
    if (name.empty())
        return STATUS_OBJECT_NAME_INVALID;
    result->kind = PathKind::Device;
    result->deviceName = "\\??\\" + name;
    return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS TranslateDosPath(const char* rawPath, TranslatedPath* result)
{
    if (!rawPath || !*rawPath)
        return STATUS_OBJECT_PATH_NOT_FOUND;
    std::string path(rawPath);
    *result = TranslatedPath{};
    if (path[0] == '/' && !(path.size() > 1 && path[1] == '/')) {
        result->unixPath = path;
        return STATUS_SUCCESS;
    }
    if (path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\??\\", 0) == 0) {
        std::string rest = path.substr(4);
        if (rest.size() >= 4 && strncasecmp(rest.c_str(), "UNC\\", 4) == 0)
            return TranslateUncPath(rest.substr(4), true, result);
        if (IsDriveSpec(rest, 0) && (rest.size() == 2 || rest[2] == '\\'))
            return rest.size() == 2 ? TranslateDeviceNamespace(rest, result)
                                    : TranslateDrivePath(rest[0], rest.substr(3), true, result);
        return TranslateDeviceNamespace(rest, result);
    }
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == '.' &&
        IsSeparator(path[3]))
        return TranslateDeviceNamespace(path.substr(4), result);
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return TranslateUncPath(path.substr(2), false, result);
    if (IsDriveSpec(path, 0)) {
        size_t restStart = path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
        return TranslateDrivePath(path[0], path.substr(restStart), false, result);
    }
    if (IsSeparator(path[0]))
        return TranslateDrivePath('Z', path.substr(1), false, result);
    return TranslateRelativePath(path, result);
}

NTSTATUS TranslateNtPath(const char* rawPath, TranslatedPath* result)
{
    if (!rawPath || rawPath[0] != '\\')
        return STATUS_OBJECT_PATH_SYNTAX_BAD;
    std::string path(rawPath);
    *result = TranslatedPath{};
    if (path.rfind("\\??\\", 0) == 0) {
        std::string rest = path.substr(4);
        if (rest.size() >= 4 && strncasecmp(rest.c_str(), "UNC\\", 4) == 0)
            return TranslateUncPath(rest.substr(4), true, result);
        if (IsDriveSpec(rest, 0) && rest.size() > 2 && rest[2] == '\\')
            return TranslateDrivePath(rest[0], rest.substr(3), true, result);
    }
    result->kind = PathKind::Device;
    result->deviceName = path;
    return STATUS_SUCCESS;
}

DosNameFault CheckDosName(const std::string& name)
{
    if (name.find('\\') != std::string::npos)
        return DosNameFault::Backslash;
    if (HasInvalidNameCharacter(name))
        return DosNameFault::InvalidCharacter;
    if (!name.empty() && (name.back() == '.' || name.back() == ' '))
        return DosNameFault::TrailingDotOrSpace;
    return DosNameFault::None;
}

NTSTATUS DosPathOfUnixPath(const std::string& unixPath, std::string* dosPath)
{
    if (unixPath.empty() || unixPath[0] != '/')
        return STATUS_OBJECT_PATH_NOT_FOUND;
    std::vector<std::string> names = CollapseUnixPath(unixPath);
    std::string normal;
    for (const std::string& name : names)
        normal += "/" + name;
    if (normal.empty())
        normal = "/";
    const DriveMapping* best = nullptr;
    size_t bestLength = 0;
    std::vector<DriveMapping> map = LoadDriveMap();
    for (const DriveMapping& entry : map) {
        if (entry.name.size() != 2)
            continue;
        std::string folder = entry.folder;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        bool holds = folder == "/" || normal == folder ||
                     (normal.rfind(folder, 0) == 0 && normal[folder.size()] == '/');
        size_t length = folder == "/" ? 0 : folder.size();
        if (holds && (!best || length > bestLength)) {
            best = &entry;
            bestLength = length;
        }
    }
    if (!best)
        return STATUS_OBJECT_PATH_NOT_FOUND;
    std::vector<std::string> below = SplitUnix(normal.substr(bestLength));
    for (const std::string& name : below)
        if (CheckDosName(name) != DosNameFault::None)
            return STATUS_OBJECT_NAME_INVALID;
    *dosPath = JoinDos(best->name + "\\", below);
    return STATUS_SUCCESS;
}

bool UnixPathToDos(const std::string& unixPath, std::string* dosPath)
{
    return NT_SUCCESS(DosPathOfUnixPath(unixPath, dosPath));
}

NTSTATUS FullDosPathName(const char* rawPath, std::string* fullPath)
{
    if (!rawPath || !*rawPath)
        return STATUS_OBJECT_NAME_INVALID;
    std::string path(rawPath);
    if (path[0] == '/' && !(path.size() > 1 && path[1] == '/'))
        return DosPathOfUnixPath(path, fullPath);
    if (path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\??\\", 0) == 0) {
        *fullPath = path;
        return STATUS_SUCCESS;
    }
    std::string root;
    std::string rest;
    bool device = path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
                  path[2] == '.' && IsSeparator(path[3]);
    if (device) {
        // Below a drive of the device namespace the rest is a file path; any other
        // device name stands as it is.
        if (!(IsDriveSpec(path, 4) && path.size() > 6 && IsSeparator(path[6]))) {
            *fullPath = "\\\\.\\" + path.substr(4);
            return STATUS_SUCCESS;
        }
        root = "\\\\.\\" + path.substr(4, 2) + "\\";
        rest = path.substr(7);
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        size_t serverEnd = 2;
        while (serverEnd < path.size() && !IsSeparator(path[serverEnd]))
            ++serverEnd;
        size_t shareEnd = serverEnd + 1;
        while (shareEnd < path.size() && !IsSeparator(path[shareEnd]))
            ++shareEnd;
        if (serverEnd == 2 || shareEnd >= path.size()) {
            // No share, or nothing below it: the name stands as it is, with backslashes.
            std::string unc = path;
            for (char& c : unc)
                if (c == '/')
                    c = '\\';
            *fullPath = unc;
            return STATUS_SUCCESS;
        }
        root = "\\\\" + path.substr(2, serverEnd - 2) + "\\" +
               path.substr(serverEnd + 1, shareEnd - serverEnd - 1) + "\\";
        rest = path.substr(shareEnd + 1);
    } else if (IsDriveSpec(path, 0)) {
        root = path.substr(0, 2) + "\\";
        rest = path.substr(path.size() > 2 && IsSeparator(path[2]) ? 3 : 2);
    } else if (IsSeparator(path[0])) {
        root = "Z:\\";
        rest = path.substr(1);
    } else {
        char cwd[4096];
        if (!getcwd(cwd, sizeof(cwd)))
            return STATUS_OBJECT_PATH_NOT_FOUND;
        std::vector<std::string> components = CollapseUnixPath(cwd);
        NormaliseComponents(path, false, &components, false);
        std::string unixPath;
        for (const std::string& component : components)
            unixPath += "/" + component;
        return DosPathOfUnixPath(unixPath.empty() ? "/" : unixPath, fullPath);
    }
    std::vector<std::string> components;
    NormaliseComponents(rest, false, &components, false);
    *fullPath = JoinDos(root, components);
    return STATUS_SUCCESS;
}

}  // namespace platform
