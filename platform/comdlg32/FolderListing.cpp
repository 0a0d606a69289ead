// Reads a folder through the drive map (TranslateDosPath) and the mapped drive letters.
#include "platform/comdlg32/FolderListing.h"

#include "platform/comdlg32/FileFilter.h"
#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/DriveMap.h"
#include "platform/ntdll/StatusTable.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <strings.h>
#include <sys/stat.h>

namespace platform {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool SortsBefore(const FolderEntry& a, const FolderEntry& b)
{
    if (a.folder != b.folder)
        return a.folder;
    int folded = strcasecmp(a.name.c_str(), b.name.c_str());
    return folded != 0 ? folded < 0 : a.name < b.name;
}

}  // namespace

bool ListFolder(const std::string& folder, const std::string& patterns, bool showHidden,
                std::vector<FolderEntry>* entries)
{
    entries->clear();
    TranslatedPath translated;
    NTSTATUS status = TranslateDosPath(folder.c_str(), &translated);
    if (!NT_SUCCESS(status) || translated.kind != PathKind::File) {
        SetLastError(NT_SUCCESS(status) ? ERROR_PATH_NOT_FOUND : RtlNtStatusToDosError(status));
        return false;
    }
    std::unique_ptr<DIR, DirCloser> dir(opendir(translated.unixPath.c_str()));
    if (!dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                         : Win32ErrorFromErrno(errno));
        return false;
    }
    std::string base = translated.unixPath;
    if (base.empty() || base.back() != '/')
        base += '/';
    while (dirent* d = readdir(dir.get())) {
        std::string name = d->d_name;
        if (name == "." || name == ".." || CheckDosName(name) != DosNameFault::None)
            continue;
        if (name[0] == '.' && !showHidden)
            continue;
        struct stat info;
        if (stat((base + name).c_str(), &info) != 0)
            continue;  // a link to nothing
        bool isFolder = S_ISDIR(info.st_mode);
        if (!isFolder && (!S_ISREG(info.st_mode) || !MatchesPatterns(name, patterns)))
            continue;
        entries->push_back(FolderEntry{name, isFolder});
    }
    std::sort(entries->begin(), entries->end(), SortsBefore);
    return true;
}

std::vector<char> MappedDrives()
{
    std::vector<char> letters;
    for (const DriveMapping& mapping : LoadDriveMap())
        if (mapping.name.size() == 2 && mapping.name[1] == ':')
            letters.push_back(
                static_cast<char>(toupper(static_cast<unsigned char>(mapping.name[0]))));
    std::sort(letters.begin(), letters.end());
    letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
    return letters;
}

}  // namespace platform
