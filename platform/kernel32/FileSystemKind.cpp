// File system kinds by their statfs magic numbers.
#include "platform/kernel32/FileSystemKind.h"

#include <sys/vfs.h>

namespace platform {
namespace {

struct KnownFileSystem {
    unsigned long magic;
    FileSystemKind kind;
};

const KnownFileSystem kKnown[] = {
    {0xEF53, {"ext4", true}},  // ext2, ext3 and ext4 share the magic
    {0x58465342, {"xfs", true}},     {0x9123683E, {"btrfs", true}},
    {0x01021994, {"tmpfs", true}},   {0xF2F52010, {"f2fs", true}},
    {0x2FC12FC1, {"zfs", true}},     {0xCA451A4E, {"bcachefs", true}},
    {0x794C7630, {"overlay", true}},  // passes hole punching to its upper file system
    {0x4D44, {"FAT", false}},        {0x2011BAB0, {"exFAT", false}},
    {0x5346544E, {"NTFS", false}},   {0x65735546, {"FUSE", false}},
    {0x6969, {"NFS", false}},        {0xFF534D42, {"CIFS", false}},
    {0x9660, {"CDFS", false}},       {0x73717368, {"squashfs", false}},
};

}  // namespace

FileSystemKind FileSystemKindOf(int fd)
{
    struct statfs info;
    if (fstatfs(fd, &info) != 0)
        return {"unknown", false};
    for (const KnownFileSystem& known : kKnown)
        if (static_cast<unsigned long>(info.f_type) == known.magic)
            return known.kind;
    return {"unknown", false};
}

}  // namespace platform
