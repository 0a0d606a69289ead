// The drives as disk files for Linux tools: while a drive letter of the session points
// at a device of the kernel's namespace, a FUSE file system in the drives folder holds
// one file per such letter ("E"), as long as the disk. Its reads and writes become read
// and write requests to the device, opened as the drive's own opens are (so an open file
// is an open handle of the volume, and a lock of the volume fails while it is held),
// under the identity of the process that opened the file, split and merged to whole
// sectors as the driver wants them.
#pragma once

#include "platform/host/DosDeviceTable.h"
#include "platform/host/FuseMount.h"
#include "platform/host/IoService.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

class DriveExport {
public:
    DriveExport(const IoService& io, const DosDeviceTable& dosDevices, Opener opener,
                std::string folder);
    // Unmounts the file system.
    ~DriveExport();
    DriveExport(const DriveExport&) = delete;
    DriveExport& operator=(const DriveExport&) = delete;

    // Removes a mount a killed host left in the folder (at the host's start).
    void CleanStaleMount();
    // Follows a change of the DOS device names: mounts the file system when a letter
    // points at a device, unmounts it when none does any more.
    void Refresh();

    // What a drive's file shows: its length and sector size, and whether it takes writes.
    struct DriveFacts {
        uint64_t length = 0;
        uint32_t sectorSize = 512;
        bool writable = false;
    };
    // The letters that point at devices ("E"), with their device names.
    std::map<std::string, std::string> Drives() const;
    // Opens a drive's device as the drive's own opens do, for the given identity.
    NTSTATUS OpenDrive(const std::string& letter, const PeerIdentity& peer, bool writing,
                       std::unique_ptr<OpenObject>* object) const;
    // The facts of a drive, asked of its device once per definition of the letter.
    NTSTATUS Facts(const std::string& letter, const PeerIdentity& peer, DriveFacts* facts);

    // The open files, by the session that serves them. The kernel drops the release of a
    // file closed after its mount was lazily unmounted: once that mount's loop has
    // ended, the files it leaves are closed here, else their handles would hold the
    // volume for ever.
    void FileOpened(fuse* session, std::shared_ptr<void> file);
    void FileReleased(fuse* session, void* file);

private:
    // Closes the files left by a mount whose loop has ended; called with lock_ held, the
    // files are destroyed by the caller outside it.
    std::vector<std::shared_ptr<void>> TakeFilesOf(fuse* session);

    const IoService& io_;
    const DosDeviceTable& dosDevices_;
    Opener opener_;
    std::string folder_;

    std::mutex lock_;
    std::unique_ptr<FuseMount> mount_;                       // guarded by lock_
    std::vector<std::unique_ptr<FuseMount>> retired_;        // still serving an open file
    std::map<std::string, DriveFacts> facts_;                // by device name, guarded by lock_
    std::multimap<fuse*, std::shared_ptr<void>> openFiles_;  // guarded by lock_
};

}  // namespace host
