// What kernel32 tells of the Linux file system under a descriptor: a name for
// GetVolumeInformation and whether it keeps holes, which decides sparse-file support.
#pragma once

namespace platform {

struct FileSystemKind {
    const char* name;
    bool keepsHoles;  // punched ranges free their blocks and read back as zeros
};

// The kind of the file system that holds fd; file systems this table does not know
// (FUSE, network file systems, FAT) count as keeping no holes.
FileSystemKind FileSystemKindOf(int fd);

}  // namespace platform
