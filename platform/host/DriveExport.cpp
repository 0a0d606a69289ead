// The drives' FUSE file system: its operations, the sector arithmetic of transfers of any
// alignment, and its mounting as drive letters come and go.
#include "platform/host/DriveExport.h"

#include <ntdddisk.h>
#include <winioctl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace host {
namespace {

constexpr const char kDevicePrefix[] = "\\Device\\";
constexpr ULONG kMaxRequest = 1u << 20;  // the largest transfer sent to the device at once

int ErrnoOf(NTSTATUS status)
{
    switch (status) {
    case STATUS_MEDIA_WRITE_PROTECTED: return EROFS;
    case STATUS_ACCESS_DENIED: return EACCES;
    case STATUS_SHARING_VIOLATION: return EBUSY;
    case STATUS_OBJECT_NAME_NOT_FOUND:
    case STATUS_OBJECT_PATH_NOT_FOUND: return ENOENT;
    case STATUS_NO_MEDIA_IN_DEVICE: return ENOMEDIUM;
    case STATUS_INSUFFICIENT_RESOURCES: return ENOMEM;
    default: return EIO;  // a bad block, a dismounted volume, a failing image
    }
}

// The identity of the process that made the current request.
PeerIdentity RequestIdentity()
{
    fuse_context* context = fuse_get_context();
    PeerIdentity peer{context->pid, context->uid, context->gid, {}};
    int count = fuse_getgroups(0, nullptr);
    if (count > 0) {
        peer.groups.resize(static_cast<size_t>(count));
        count = fuse_getgroups(count, peer.groups.data());
        peer.groups.resize(count > 0 ? static_cast<size_t>(count) : 0);
    }
    return peer;
}

DriveExport* Export()
{
    return static_cast<DriveExport*>(fuse_get_context()->private_data);
}

// "/E" names the letter "E"; anything else no drive.
std::string LetterOf(const char* path)
{
    return path[0] == '/' && path[1] && !strchr(path + 1, '/') ? std::string(path + 1)
                                                               : std::string();
}

// An open drive file: its device handle and the facts of the drive.
struct ExportFile {
    std::unique_ptr<OpenObject> device;
    DriveExport::DriveFacts facts;
    std::mutex partialWrites;  // read-modify-writes of one sector never interleave
};

ExportFile* FileOf(fuse_file_info* info)
{
    return reinterpret_cast<ExportFile*>(static_cast<uintptr_t>(info->fh));
}

// Reads whole sectors [start, start + length) into buffer, in requests the device takes.
NTSTATUS ReadSectors(ExportFile& file, uint8_t* buffer, uint64_t start, uint64_t length)
{
    for (uint64_t done = 0; done < length;) {
        ULONG piece = static_cast<ULONG>(std::min<uint64_t>(length - done, kMaxRequest));
        ULONG_PTR read = 0;
        NTSTATUS status =
            file.device->Read(buffer + done, piece, static_cast<LONGLONG>(start + done), &read);
        if (!NT_SUCCESS(status))
            return status;
        if (read != piece)
            return STATUS_DEVICE_DATA_ERROR;
        done += piece;
    }
    return STATUS_SUCCESS;
}

NTSTATUS WriteSectors(ExportFile& file, const uint8_t* buffer, uint64_t start, uint64_t length)
{
    for (uint64_t done = 0; done < length;) {
        ULONG piece = static_cast<ULONG>(std::min<uint64_t>(length - done, kMaxRequest));
        ULONG_PTR written = 0;
        NTSTATUS status =
            file.device->Write(buffer + done, piece, static_cast<LONGLONG>(start + done), &written);
        if (!NT_SUCCESS(status))
            return status;
        if (written != piece)
            return STATUS_DEVICE_DATA_ERROR;
        done += piece;
    }
    return STATUS_SUCCESS;
}

// The bytes of [offset, offset + size) clipped to the disk, as whole sectors around them.
struct SectorSpan {
    uint64_t start = 0;   // first sector's offset
    uint64_t length = 0;  // whole sectors
    uint64_t size = 0;    // the bytes asked for that lie on the disk
};

SectorSpan SpanOf(const DriveExport::DriveFacts& facts, uint64_t offset, uint64_t size)
{
    SectorSpan span;
    if (offset >= facts.length)
        return span;
    span.size = std::min<uint64_t>(size, facts.length - offset);
    uint64_t sector = facts.sectorSize;
    span.start = offset / sector * sector;
    uint64_t end = (offset + span.size + sector - 1) / sector * sector;
    span.length = end - span.start;
    return span;
}

int GetAttributes(const char* path, struct stat* status, fuse_file_info*)
{
    memset(status, 0, sizeof(*status));
    status->st_uid = getuid();
    status->st_gid = getgid();
    if (strcmp(path, "/") == 0) {
        status->st_mode = S_IFDIR | 0500;
        status->st_nlink = 2;
        return 0;
    }
    std::string letter = LetterOf(path);
    std::map<std::string, std::string> drives = Export()->Drives();
    if (letter.empty() || !drives.count(letter))
        return -ENOENT;
    DriveExport::DriveFacts facts;
    NTSTATUS result = Export()->Facts(letter, RequestIdentity(), &facts);
    // A device without a medium (a mount under way) shows an empty disk; one that cannot
    // be opened (gone, or locked by an unmount) is not shown.
    if (!NT_SUCCESS(result) && result != STATUS_NO_MEDIA_IN_DEVICE &&
        result != STATUS_DEVICE_NOT_READY)
        return -ErrnoOf(result);
    status->st_mode = S_IFREG | (NT_SUCCESS(result) && facts.writable ? 0600 : 0400);
    status->st_nlink = 1;
    status->st_size = static_cast<off_t>(facts.length);  // 0 while no medium is in
    status->st_blksize = facts.sectorSize;
    status->st_blocks = static_cast<blkcnt_t>((facts.length + 511) / 512);
    return 0;
}

int ReadDirectory(const char* path, void* entries, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                  fuse_readdir_flags)
{
    if (strcmp(path, "/") != 0)
        return -ENOTDIR;
    fill(entries, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(entries, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    for (const auto& drive : Export()->Drives())
        fill(entries, drive.first.c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int Open(const char* path, fuse_file_info* info)
{
    std::string letter = LetterOf(path);
    if (letter.empty() || !Export()->Drives().count(letter))
        return -ENOENT;
    bool writing = (info->flags & O_ACCMODE) != O_RDONLY;
    PeerIdentity peer = RequestIdentity();
    auto file = std::make_unique<ExportFile>();
    NTSTATUS status = Export()->Facts(letter, peer, &file->facts);
    if (!NT_SUCCESS(status))
        return -ErrnoOf(status);
    if (writing && !file->facts.writable)
        return -EROFS;
    status = Export()->OpenDrive(letter, peer, writing, &file->device);
    if (!NT_SUCCESS(status))
        return -ErrnoOf(status);
    // Every transfer reaches the drive, as on a disk opened without buffering; O_TRUNC
    // leaves a disk as it is.
    info->direct_io = 1;
    info->keep_cache = 0;
    info->fh = reinterpret_cast<uintptr_t>(file.get());
    Export()->FileOpened(fuse_get_context()->fuse, std::shared_ptr<ExportFile>(std::move(file)));
    return 0;
}

int Release(const char*, fuse_file_info* info)
{
    Export()->FileReleased(fuse_get_context()->fuse, FileOf(info));  // closes the device handle
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    ExportFile& file = *FileOf(info);
    if (offset < 0)
        return -EINVAL;
    SectorSpan span = SpanOf(file.facts, static_cast<uint64_t>(offset), size);
    if (span.size == 0)
        return 0;
    uint64_t head = static_cast<uint64_t>(offset) - span.start;
    if (head == 0 && span.length == span.size) {
        NTSTATUS status =
            ReadSectors(file, reinterpret_cast<uint8_t*>(buffer), span.start, span.length);
        return NT_SUCCESS(status) ? static_cast<int>(span.size) : -ErrnoOf(status);
    }
    std::vector<uint8_t> sectors(span.length);
    NTSTATUS status = ReadSectors(file, sectors.data(), span.start, span.length);
    if (!NT_SUCCESS(status))
        return -ErrnoOf(status);
    memcpy(buffer, sectors.data() + head, span.size);
    return static_cast<int>(span.size);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    ExportFile& file = *FileOf(info);
    if (offset < 0)
        return -EINVAL;
    if (size == 0)
        return 0;
    SectorSpan span = SpanOf(file.facts, static_cast<uint64_t>(offset), size);
    if (span.size == 0)
        return -ENOSPC;  // past the end of the disk
    uint64_t head = static_cast<uint64_t>(offset) - span.start;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buffer);
    if (head == 0 && span.length == span.size) {
        NTSTATUS status = WriteSectors(file, bytes, span.start, span.length);
        return NT_SUCCESS(status) ? static_cast<int>(span.size) : -ErrnoOf(status);
    }
    // A partial sector at either end: its old bytes are read first and kept.
    std::lock_guard<std::mutex> guard(file.partialWrites);
    std::vector<uint8_t> sectors(span.length);
    uint64_t sector = file.facts.sectorSize;
    NTSTATUS status = ReadSectors(file, sectors.data(), span.start, sector);
    if (NT_SUCCESS(status) && span.length > sector)
        status = ReadSectors(file, sectors.data() + span.length - sector,
                             span.start + span.length - sector, sector);
    if (!NT_SUCCESS(status))
        return -ErrnoOf(status);
    memcpy(sectors.data() + head, bytes, span.size);
    status = WriteSectors(file, sectors.data(), span.start, span.length);
    return NT_SUCCESS(status) ? static_cast<int>(span.size) : -ErrnoOf(status);
}

// The disk's length cannot change; a truncation to it is no change.
int Truncate(const char* path, off_t size, fuse_file_info*)
{
    std::string letter = LetterOf(path);
    DriveExport::DriveFacts facts;
    NTSTATUS status = Export()->Facts(letter, RequestIdentity(), &facts);
    if (!NT_SUCCESS(status))
        return -ErrnoOf(status);
    return static_cast<uint64_t>(size) == facts.length ? 0 : -EINVAL;
}

int Flush(const char*, fuse_file_info*)
{
    return 0;  // each write has reached the drive when it returned
}

int Sync(const char*, int, fuse_file_info*)
{
    return 0;
}

int FileSystemStatus(const char*, struct statvfs* status)
{
    memset(status, 0, sizeof(*status));
    status->f_bsize = 512;
    status->f_frsize = 512;
    uint64_t blocks = 0;
    std::map<std::string, std::string> drives = Export()->Drives();
    PeerIdentity peer = RequestIdentity();
    for (const auto& drive : drives) {
        DriveExport::DriveFacts facts;
        if (NT_SUCCESS(Export()->Facts(drive.first, peer, &facts)))
            blocks += (facts.length + 511) / 512;
    }
    status->f_blocks = blocks;  // every byte in use: the disks are full-size files
    status->f_files = drives.size();
    status->f_namemax = 1;
    return 0;
}

void* Initialize(fuse_conn_info* connection, fuse_config* config)
{
    // O_TRUNC comes with the open, which leaves the disk as it is, as a block device does.
    if (connection->capable & FUSE_CAP_ATOMIC_O_TRUNC)
        connection->want |= FUSE_CAP_ATOMIC_O_TRUNC;
    connection->max_write = kMaxRequest;
    // Letters come and go at any time: nothing of the folder is cached.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 0;
    config->direct_io = 1;
    return fuse_get_context()->private_data;
}

fuse_operations Operations()
{
    fuse_operations operations{};
    operations.init = Initialize;
    operations.getattr = GetAttributes;
    operations.readdir = ReadDirectory;
    operations.open = Open;
    operations.release = Release;
    operations.read = Read;
    operations.write = Write;
    operations.truncate = Truncate;
    operations.flush = Flush;
    operations.fsync = Sync;
    operations.statfs = FileSystemStatus;
    return operations;
}

// A control without input, its output in out.
NTSTATUS Control(OpenObject& device, ULONG code, void* out, ULONG outLength)
{
    ULONG_PTR information = 0;
    return device.Control(code, nullptr, 0, out, outLength, &information);
}

}  // namespace

DriveExport::DriveExport(const IoService& io, const DosDeviceTable& dosDevices, Opener opener,
                         std::string folder)
    : io_(io), dosDevices_(dosDevices), opener_(std::move(opener)), folder_(std::move(folder))
{
}

DriveExport::~DriveExport()
{
    std::unique_ptr<FuseMount> mount;
    std::vector<std::unique_ptr<FuseMount>> retired;
    {
        std::lock_guard<std::mutex> guard(lock_);
        mount = std::move(mount_);
        retired.swap(retired_);
        // The files still open are left to the process's end, as the loops that serve
        // them are: the devices behind them may be gone already.
        for (auto& open : openFiles_)
            new std::shared_ptr<void>(std::move(open.second));
        openFiles_.clear();
    }
    // Unmounted outside the lock: the requests still served take it.
}

void DriveExport::CleanStaleMount()
{
    if (!CleanStaleFuseMount(folder_))
        fprintf(stderr, "quillon-host: cannot remove the stale mount at %s\n", folder_.c_str());
}

std::map<std::string, std::string> DriveExport::Drives() const
{
    std::map<std::string, std::string> drives;
    for (const auto& link : dosDevices_.All()) {
        const std::string& name = link.first;
        if (name.size() != 2 || name[1] != ':' || !isalpha(static_cast<unsigned char>(name[0])))
            continue;
        std::string device = io_.ResolveLinks("\\??\\" + name);
        if (device.rfind(kDevicePrefix, 0) == 0)
            drives[std::string(1, static_cast<char>(toupper(name[0])))] = device;
    }
    return drives;
}

NTSTATUS DriveExport::OpenDrive(const std::string& letter, const PeerIdentity& peer, bool writing,
                                std::unique_ptr<OpenObject>* object) const
{
    std::map<std::string, std::string> drives = Drives();
    auto found = drives.find(letter);
    if (found == drives.end())
        return STATUS_OBJECT_NAME_NOT_FOUND;
    DWORD access = writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    OpenRequest request{found->second, access, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                        FILE_FLAG_NO_BUFFERING};
    ULONG_PTR information = 0;
    return opener_(peer, request, object, &information);
}

NTSTATUS DriveExport::Facts(const std::string& letter, const PeerIdentity& peer, DriveFacts* facts)
{
    std::map<std::string, std::string> drives = Drives();
    auto found = drives.find(letter);
    if (found == drives.end())
        return STATUS_OBJECT_NAME_NOT_FOUND;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto known = facts_.find(found->second);
        if (known != facts_.end()) {
            *facts = known->second;
            return STATUS_SUCCESS;
        }
    }
    std::unique_ptr<OpenObject> device;
    NTSTATUS status = OpenDrive(letter, peer, false, &device);
    if (!NT_SUCCESS(status))
        return status;
    GET_LENGTH_INFORMATION length{};
    status = Control(*device, IOCTL_DISK_GET_LENGTH_INFO, &length, sizeof(length));
    if (!NT_SUCCESS(status))
        return status;  // no medium yet: asked again next time
    DISK_GEOMETRY geometry{};
    DriveFacts learned;
    learned.length = static_cast<uint64_t>(length.Length.QuadPart);
    if (NT_SUCCESS(Control(*device, IOCTL_DISK_GET_DRIVE_GEOMETRY, &geometry, sizeof(geometry))) &&
        geometry.BytesPerSector != 0)
        learned.sectorSize = geometry.BytesPerSector;
    learned.writable = NT_SUCCESS(Control(*device, IOCTL_DISK_IS_WRITABLE, nullptr, 0));
    *facts = learned;
    if (learned.length == 0)
        return STATUS_SUCCESS;  // an empty device is asked again: its medium may come
    std::lock_guard<std::mutex> guard(lock_);
    facts_[found->second] = learned;
    return STATUS_SUCCESS;
}

void DriveExport::Refresh()
{
    bool wanted = !Drives().empty();
    std::unique_ptr<FuseMount> ending;
    {
        std::lock_guard<std::mutex> guard(lock_);
        facts_.clear();  // a letter changed: its device may hold another disk
        if (wanted && !mount_) {
            CleanStaleFuseMount(folder_);
            static const fuse_operations operations = Operations();
            std::string error;
            mount_ = FuseMount::Start(folder_, operations, this, &error);
            if (!mount_)
                fprintf(stderr, "quillon-host: the drives are not shown in %s: %s\n",
                        folder_.c_str(), error.c_str());
        } else if (!wanted && mount_) {
            // Detached under the lock: a mount made next at the folder is never the one
            // detached.
            mount_->Detach();
            ending = std::move(mount_);
        }
    }
    std::vector<std::unique_ptr<FuseMount>> ended;
    if (ending && ending->Stop(std::chrono::milliseconds(200)))
        ended.push_back(std::move(ending));
    std::vector<std::shared_ptr<void>> dropped;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (ending)
            retired_.push_back(std::move(ending));  // a file is still open in it
        for (auto retired = retired_.begin(); retired != retired_.end();) {
            if (!(*retired)->Stop(std::chrono::milliseconds(0))) {
                ++retired;
                continue;
            }
            ended.push_back(std::move(*retired));
            retired = retired_.erase(retired);
        }
        for (const auto& mount : ended) {
            std::vector<std::shared_ptr<void>> files = TakeFilesOf(mount->Session());
            dropped.insert(dropped.end(), files.begin(), files.end());
        }
    }
    dropped.clear();  // their device handles close outside the lock
}

void DriveExport::FileOpened(fuse* session, std::shared_ptr<void> file)
{
    std::lock_guard<std::mutex> guard(lock_);
    openFiles_.emplace(session, std::move(file));
}

void DriveExport::FileReleased(fuse* session, void* file)
{
    std::shared_ptr<void> released;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto range = openFiles_.equal_range(session);
        for (auto open = range.first; open != range.second; ++open) {
            if (open->second.get() == file) {
                released = std::move(open->second);
                openFiles_.erase(open);
                break;
            }
        }
    }
}

std::vector<std::shared_ptr<void>> DriveExport::TakeFilesOf(fuse* session)
{
    std::vector<std::shared_ptr<void>> files;
    auto range = openFiles_.equal_range(session);
    for (auto open = range.first; open != range.second; ++open)
        files.push_back(std::move(open->second));
    openFiles_.erase(range.first, range.second);
    return files;
}

}  // namespace host
