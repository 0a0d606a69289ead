// The image modules: finding and reading the file, the PE headers and section table, the
// resource directory walk (type, name, language), the loaded modules with their
// reference counts, and FindResource, LoadResource, LockResource, SizeofResource and
// FreeResource over them.
#include "platform/kernel32/ImageModule.h"

#include "platform/kernel32/WindowsFolder.h"
#include "platform/ntdll/DosPath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const DWORD kSubdirectory = 0x80000000;
const DWORD kNamedEntry = 0x80000000;
const size_t kLargestImage = 64u << 20;  // a resource file larger than this is refused
const WORD kLargestSectionCount = 96;    // as the PE format allows

bool IsFolderName(const std::string& name)
{
    return name.find_first_of("\\/") != std::string::npos || (name.size() >= 2 && name[1] == ':');
}

// The file name LoadLibrary looks for: ".dll" added to a name without an extension, a
// trailing dot meaning none.
std::string WithDefaultExtension(const std::string& name)
{
    if (!name.empty() && name.back() == '.')
        return name.substr(0, name.find_last_not_of('.') + 1);
    size_t separator = name.find_last_of("\\/:");
    size_t dot = name.rfind('.');
    bool hasExtension =
        dot != std::string::npos && (separator == std::string::npos || dot > separator);
    return hasExtension ? name : name + ".dll";
}

std::string FileNameOf(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    for (char& c : name)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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

// A path is used as it is; a bare name is looked for in the program's folder, the
// Windows folder and the current folder.
DWORD FindImageFile(const char* requested, std::string* unixPath)
{
    std::string name = WithDefaultExtension(requested);
    if (IsFolderName(name)) {
        TranslatedPath translated;
        if (!NT_SUCCESS(TranslateDosPath(name.c_str(), &translated)) ||
            translated.kind != PathKind::File || !IsRegularFile(translated.unixPath))
            return ERROR_MOD_NOT_FOUND;
        *unixPath = translated.unixPath;
        return ERROR_SUCCESS;
    }
    char current[PATH_MAX];
    std::string folders[] = {ProgramFolder(), WindowsFolder(),
                             getcwd(current, sizeof current) ? current : ""};
    for (const std::string& folder : folders) {
        if (!folder.empty() && IsRegularFile(folder + "/" + name)) {
            *unixPath = folder + "/" + name;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_MOD_NOT_FOUND;
}

DWORD ReadImageFile(const std::string& path, std::vector<BYTE>* bytes)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND;
    struct stat info;
    DWORD error = ERROR_SUCCESS;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        error = ERROR_ACCESS_DENIED;
    else if (static_cast<size_t>(info.st_size) > kLargestImage)
        error = ERROR_BAD_EXE_FORMAT;
    size_t done = 0;
    if (error == ERROR_SUCCESS) {
        bytes->resize(static_cast<size_t>(info.st_size));
        while (done < bytes->size()) {
            ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        bytes->resize(done);
    }
    close(fd);
    return error;
}

struct LoadedImage {
    std::string unixPath;
    std::string fileName;  // lower case, for GetModuleHandle
    bool asDataFile = false;
    unsigned references = 0;
    ResourceImage image;
};

std::mutex g_imagesLock;
std::vector<std::unique_ptr<LoadedImage>> g_images;  // guarded by g_imagesLock

LoadedImage* LookupLocked(HMODULE module)
{
    for (auto& loaded : g_images)
        if (reinterpret_cast<HMODULE>(loaded.get()) == module)
            return loaded.get();
    return nullptr;
}

// The image whose data entry hResInfo is, or null with the last error set.
LoadedImage* ImageOfEntryLocked(HMODULE module, HRSRC hResInfo)
{
    LoadedImage* loaded = LookupLocked(module);
    if (loaded == nullptr || hResInfo == nullptr || !loaded->image.Holds(hResInfo)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return loaded;
}

}  // namespace

bool ResourceImage::Read(size_t offset, void* out, size_t size) const
{
    if (offset > bytes_.size() || size > bytes_.size() - offset)
        return false;
    memcpy(out, bytes_.data() + offset, size);
    return true;
}

bool ResourceImage::FileOffset(DWORD rva, DWORD size, size_t* offset) const
{
    for (const Section& section : sections_) {
        uint64_t start = section.virtualAddress;
        uint64_t extent = std::max(section.virtualSize, section.rawSize);
        if (rva < start || uint64_t{rva} + size > start + extent)
            continue;
        uint64_t at = uint64_t{section.rawOffset} + (rva - start);
        if (at + size > uint64_t{section.rawOffset} + section.rawSize || at + size > bytes_.size())
            return false;
        *offset = static_cast<size_t>(at);
        return true;
    }
    return false;
}

DWORD ResourceImage::Parse(std::vector<BYTE> bytes)
{
    bytes_ = std::move(bytes);
    sections_.clear();
    resourceSize_ = 0;
    DWORD peOffset = 0;
    char signature[4] = {};
    WORD header[2] = {};  // "MZ"
    if (!Read(0, header, 2) || memcmp(header, "MZ", 2) != 0 || !Read(0x3C, &peOffset, 4) ||
        !Read(peOffset, signature, 4) || memcmp(signature, "PE\0\0", 4) != 0)
        return ERROR_BAD_EXE_FORMAT;
    WORD sectionCount = 0, optionalSize = 0, characteristics = 0, magic = 0;
    size_t fileHeader = size_t{peOffset} + 4, optional = fileHeader + 20;
    if (!Read(fileHeader + 2, &sectionCount, 2) || !Read(fileHeader + 16, &optionalSize, 2) ||
        !Read(fileHeader + 18, &characteristics, 2) || !Read(optional, &magic, 2) ||
        !Read(optional + 16, &entryPoint_, 4) || sectionCount > kLargestSectionCount)
        return ERROR_BAD_EXE_FORMAT;
    size_t directories;
    if (magic == 0x10B)
        directories = 96;
    else if (magic == 0x20B)
        directories = 112;
    else
        return ERROR_BAD_EXE_FORMAT;
    isDll_ = (characteristics & 0x2000) != 0;
    for (WORD i = 0; i < sectionCount; ++i) {
        size_t at = optional + optionalSize + size_t{i} * 40;
        Section section{};
        if (!Read(at + 8, &section.virtualSize, 4) || !Read(at + 12, &section.virtualAddress, 4) ||
            !Read(at + 16, &section.rawSize, 4) || !Read(at + 20, &section.rawOffset, 4))
            return ERROR_BAD_EXE_FORMAT;
        sections_.push_back(section);
    }
    DWORD directoryCount = 0, resourceRva = 0, resourceSize = 0;
    if (!Read(optional + directories - 4, &directoryCount, 4))
        return ERROR_BAD_EXE_FORMAT;
    if (directoryCount > 2 && optionalSize >= directories + 3 * 8 &&
        Read(optional + directories + 16, &resourceRva, 4) &&
        Read(optional + directories + 20, &resourceSize, 4) && resourceRva != 0 &&
        FileOffset(resourceRva, resourceSize, &resourceOffset_))
        resourceSize_ = resourceSize;
    return ERROR_SUCCESS;
}

bool ResourceImage::Holds(const void* pointer) const
{
    auto* p = static_cast<const BYTE*>(pointer);
    return !bytes_.empty() && p >= bytes_.data() && p < bytes_.data() + bytes_.size();
}

bool ResourceImage::NameMatches(DWORD nameField, LPCSTR name) const
{
    if (IS_INTRESOURCE(name))
        return (nameField & kNamedEntry) == 0 &&
               (nameField & 0xFFFF) == reinterpret_cast<ULONG_PTR>(name);
    if ((nameField & kNamedEntry) == 0)
        return false;
    DWORD at = nameField & ~kNamedEntry;
    WORD length = 0;
    if (at > resourceSize_ || !Read(resourceOffset_ + at, &length, 2) ||
        size_t{at} + 2 + size_t{length} * 2 > resourceSize_)
        return false;
    int wanted = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
    if (wanted <= 0 || wanted - 1 != length)
        return false;
    std::vector<WCHAR> units(static_cast<size_t>(wanted));
    MultiByteToWideChar(CP_UTF8, 0, name, -1, units.data(), wanted);
    for (WORD i = 0; i < length; ++i) {
        WCHAR stored = 0;
        Read(resourceOffset_ + at + 2 + size_t{i} * 2, &stored, 2);
        auto fold = [](WCHAR c) { return c >= 'a' && c <= 'z' ? static_cast<WCHAR>(c - 32) : c; };
        if (fold(stored) != fold(units[i]))
            return false;
    }
    return true;
}

bool ResourceImage::FindInDirectory(DWORD dir, LPCSTR name, DWORD* target) const
{
    WORD counts[2] = {};  // named entries, id entries
    if (size_t{dir} + 16 > resourceSize_ || !Read(resourceOffset_ + dir + 12, counts, 4))
        return false;
    size_t entries = size_t{counts[0]} + counts[1];
    for (size_t i = 0; i < entries; ++i) {
        size_t at = size_t{dir} + 16 + i * 8;
        DWORD fields[2];
        if (at + 8 > resourceSize_ || !Read(resourceOffset_ + at, fields, 8))
            return false;
        if (name == nullptr || NameMatches(fields[0], name)) {
            *target = fields[1];
            return true;
        }
    }
    return false;
}

const BYTE* ResourceImage::FindEntry(LPCSTR name, LPCSTR type) const
{
    if (resourceSize_ == 0) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    auto normalise = [](LPCSTR n) {
        return !IS_INTRESOURCE(n) && n[0] == '#' ? MAKEINTRESOURCE(atoi(n + 1)) : n;
    };
    DWORD typeDir = 0, nameDir = 0, entry = 0;
    if (type == nullptr || !FindInDirectory(0, normalise(type), &typeDir) ||
        (typeDir & kSubdirectory) == 0) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (name == nullptr || !FindInDirectory(typeDir & ~kSubdirectory, normalise(name), &nameDir) ||
        (nameDir & kSubdirectory) == 0) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Any language: this platform has one user interface language.
    if (!FindInDirectory(nameDir & ~kSubdirectory, nullptr, &entry) ||
        (entry & kSubdirectory) != 0 || size_t{entry} + 16 > resourceSize_) {
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        return nullptr;
    }
    return bytes_.data() + resourceOffset_ + entry;
}

const BYTE* ResourceImage::EntryData(const BYTE* entry, DWORD* size) const
{
    DWORD fields[2];  // RVA, size
    size_t at = static_cast<size_t>(entry - bytes_.data());
    size_t offset = 0;
    if (!Holds(entry) || !Read(at, fields, 8) || !FileOffset(fields[0], fields[1], &offset))
        return nullptr;
    *size = fields[1];
    return bytes_.data() + offset;
}

HMODULE LoadImageModule(const char* path, bool asDataFile)
{
    std::string unixPath;
    DWORD error = FindImageFile(path, &unixPath);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }
    std::lock_guard lock(g_imagesLock);
    for (auto& loaded : g_images) {
        if (loaded->unixPath == unixPath && loaded->asDataFile == asDataFile) {
            ++loaded->references;
            return reinterpret_cast<HMODULE>(loaded.get());
        }
    }
    auto loaded = std::make_unique<LoadedImage>();
    std::vector<BYTE> bytes;
    error = ReadImageFile(unixPath, &bytes);
    if (error == ERROR_SUCCESS)
        error = loaded->image.Parse(std::move(bytes));
    if (error == ERROR_SUCCESS && !asDataFile && loaded->image.IsDll() &&
        loaded->image.HasEntryPoint())
        error = ERROR_BAD_EXE_FORMAT;  // its initialisation would have to run
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }
    loaded->unixPath = unixPath;
    loaded->fileName = FileNameOf(unixPath);
    loaded->asDataFile = asDataFile;
    loaded->references = 1;
    g_images.push_back(std::move(loaded));
    return reinterpret_cast<HMODULE>(g_images.back().get());
}

bool IsImageModule(HMODULE module)
{
    std::lock_guard lock(g_imagesLock);
    return LookupLocked(module) != nullptr;
}

bool FreeImageModule(HMODULE module)
{
    std::lock_guard lock(g_imagesLock);
    for (auto it = g_images.begin(); it != g_images.end(); ++it) {
        if (reinterpret_cast<HMODULE>(it->get()) != module)
            continue;
        if (--(*it)->references == 0)
            g_images.erase(it);
        return true;
    }
    return false;
}

HMODULE FindLoadedImageModule(const char* name)
{
    std::string wanted = FileNameOf(WithDefaultExtension(name));
    std::lock_guard lock(g_imagesLock);
    for (auto& loaded : g_images)
        if (!loaded->asDataFile && loaded->fileName == wanted)
            return reinterpret_cast<HMODULE>(loaded.get());
    return nullptr;
}

}  // namespace platform

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType)
{
    std::lock_guard lock(platform::g_imagesLock);
    platform::LoadedImage* loaded = platform::LookupLocked(hModule);
    if (loaded == nullptr) {
        // The program's own resources are the window system's tables, not an image.
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<BYTE*>(loaded->image.FindEntry(lpName, lpType)));
}

HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo)
{
    std::lock_guard lock(platform::g_imagesLock);
    platform::LoadedImage* loaded = platform::ImageOfEntryLocked(hModule, hResInfo);
    if (loaded == nullptr)
        return nullptr;
    DWORD size = 0;
    const BYTE* data = loaded->image.EntryData(reinterpret_cast<const BYTE*>(hResInfo), &size);
    if (data == nullptr)
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return const_cast<BYTE*>(data);
}

LPVOID WINAPI LockResource(HGLOBAL hResData)
{
    return hResData;
}

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo)
{
    std::lock_guard lock(platform::g_imagesLock);
    platform::LoadedImage* loaded = platform::ImageOfEntryLocked(hModule, hResInfo);
    DWORD size = 0;
    if (loaded != nullptr &&
        loaded->image.EntryData(reinterpret_cast<const BYTE*>(hResInfo), &size) == nullptr) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return size;
}

BOOL WINAPI FreeResource(HGLOBAL)
{
    // Obsolete: a resource lives as long as its module.
    return FALSE;
}
