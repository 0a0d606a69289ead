// Reads and writes the prefix's drive map; re-reads it only when the file changed.
#include "platform/ntdll/DriveMap.h"

#include "platform/ntdll/Prefix.h"

#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string MapFilePath()
{
    std::string prefix = PrefixDirectory();
    return prefix.empty() ? std::string() : prefix + "/dosdevices";
}

std::vector<DriveMapping> DefaultMap()
{
    return {{"C:", HomeDirectory()}, {"Z:", "/"}};
}

std::vector<DriveMapping> ParseMap(std::istream& in)
{
    std::vector<DriveMapping> map;
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        size_t space = line.find_first_of(" \t", start);
        if (space == std::string::npos)
            continue;
        size_t folder = line.find_first_not_of(" \t", space);
        if (folder == std::string::npos || line[folder] != '/')
            continue;
        std::string name = line.substr(start, space - start);
        bool isLetter =
            name.size() == 2 && isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
        bool isShare = name.size() > 2 && name[0] == '\\' && name[1] == '\\';
        if (!isLetter && !isShare)
            continue;
        if (isLetter)
            name[0] = static_cast<char>(toupper(static_cast<unsigned char>(name[0])));
        map.push_back({name, line.substr(folder)});
    }
    return map;
}

struct CachedMap {
    std::mutex lock;
    std::string path;
    struct timespec mtime {};
    off_t size = -1;
    ino_t inode = 0;
    std::vector<DriveMapping> map;
};

CachedMap& Cache()
{
    static CachedMap cache;
    return cache;
}

}  // namespace

std::vector<DriveMapping> LoadDriveMap()
{
    std::string path = MapFilePath();
    if (path.empty())
        return DefaultMap();
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        std::vector<DriveMapping> defaults = DefaultMap();
        SaveDriveMap(defaults);
        return defaults;
    }
    CachedMap& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.path == path && cache.size == info.st_size && cache.inode == info.st_ino &&
        cache.mtime.tv_sec == info.st_mtim.tv_sec && cache.mtime.tv_nsec == info.st_mtim.tv_nsec)
        return cache.map;
    std::ifstream in(path);
    cache.map = ParseMap(in);
    cache.path = path;
    cache.size = info.st_size;
    cache.inode = info.st_ino;
    cache.mtime = info.st_mtim;
    return cache.map;
}

bool SaveDriveMap(const std::vector<DriveMapping>& map)
{
    std::string path = MapFilePath();
    if (path.empty())
        return false;
    std::string temporary = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "# Drive letters and network shares: NAME FOLDER\n";
        for (const DriveMapping& entry : map)
            out << entry.name << ' ' << entry.folder << '\n';
        if (!out.flush())
            return false;
    }
    return rename(temporary.c_str(), path.c_str()) == 0;
}

std::string DriveFolder(char letter)
{
    char upper = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
    for (const DriveMapping& entry : LoadDriveMap())
        if (entry.name.size() == 2 && entry.name[0] == upper)
            return entry.folder;
    return std::string();
}

std::string ShareFolder(const std::string& server, const std::string& share)
{
    std::string wanted = "\\\\" + server + "\\" + share;
    for (const DriveMapping& entry : LoadDriveMap())
        if (strcasecmp(entry.name.c_str(), wanted.c_str()) == 0)
            return entry.folder;
    return std::string();
}

uint32_t MappedDriveLetters()
{
    uint32_t mask = 0;
    for (const DriveMapping& entry : LoadDriveMap())
        if (entry.name.size() == 2 && entry.name[0] >= 'A' && entry.name[0] <= 'Z')
            mask |= 1u << (entry.name[0] - 'A');
    return mask;
}

}  // namespace platform
