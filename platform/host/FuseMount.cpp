// Mounting, serving and unmounting a libfuse file system on threads of its own.
#include "platform/host/FuseMount.h"

#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {
namespace {

// The mount table's mount points, with its octal escapes of blanks undone.
std::string Unescape(const std::string& field)
{
    std::string plain;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            plain.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8)));
            i += 3;
        } else {
            plain.push_back(field[i]);
        }
    }
    return plain;
}

bool IsFuseMountPoint(const std::string& folder)
{
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string source, point, type;
        fields >> source >> point >> type;
        if (type.rfind("fuse", 0) == 0 && Unescape(point) == folder)
            return true;
    }
    return false;
}

// A mount nothing serves answers every request with ENOTCONN.
bool IsAbandoned(const std::string& folder)
{
    struct stat status;
    return stat(folder.c_str(), &status) != 0 && errno == ENOTCONN;
}

// Lazily unmounts: directly as root, else through the setuid helper.
bool DetachMount(const std::string& folder)
{
    if (umount2(folder.c_str(), MNT_DETACH) == 0)
        return true;
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        execlp("fusermount3", "fusermount3", "-u", "-z", "-q", folder.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool CleanStaleFuseMount(const std::string& folder)
{
    while (IsFuseMountPoint(folder) && IsAbandoned(folder))
        if (!DetachMount(folder))
            return false;
    return true;
}

FuseMount::FuseMount(fuse* session, std::string folder)
    : session_(session), folder_(std::move(folder))
{
}

std::unique_ptr<FuseMount> FuseMount::Start(const std::string& folder,
                                            const fuse_operations& operations, void* data,
                                            std::string* error)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = "cannot make " + folder + ": " + strerror(errno);
        return nullptr;
    }
    // Only the session's user reaches the files: no allow_other.
    std::vector<const char*> arguments = {"quillon-host", "-o", "fsname=quillon,subtype=drives"};
    fuse_args args =
        FUSE_ARGS_INIT(static_cast<int>(arguments.size()), const_cast<char**>(arguments.data()));
    fuse* session = fuse_new(&args, &operations, sizeof(operations), data);
    fuse_opt_free_args(&args);  // the library may have copied them
    if (!session) {
        *error = "cannot create the file system";
        return nullptr;
    }
    if (fuse_mount(session, folder.c_str()) != 0) {
        fuse_destroy(session);
        *error = "cannot mount at " + folder;
        return nullptr;
    }
    std::unique_ptr<FuseMount> mount(new FuseMount(session, folder));
    std::shared_ptr<LoopState> loop = mount->loop_;
    std::thread([session, loop] {
        fuse_loop_mt(session, 0);
        std::lock_guard<std::mutex> guard(loop->lock);
        loop->ended = true;
        loop->changed.notify_all();
    }).detach();  // awaited through its state, also past the mount's end
    return mount;
}

void FuseMount::Detach()
{
    if (detached_)
        return;
    detached_ = true;
    // The library's own unmount closes the device while the loop's threads read it; a
    // lazy unmount leaves the device to them, and the kernel ends the connection (and
    // with it the loop) as soon as no file is open.
    if (!DetachMount(folder_))
        fprintf(stderr, "quillon-host: cannot unmount %s\n", folder_.c_str());
}

bool FuseMount::Stop(std::chrono::milliseconds wait)
{
    Detach();
    std::unique_lock<std::mutex> guard(loop_->lock);
    return loop_->changed.wait_for(guard, wait, [this] { return loop_->ended; });
}

FuseMount::~FuseMount()
{
    if (Stop(std::chrono::seconds(2))) {
        // The connection has ended, so the library's unmount only closes the device and
        // lets go of the folder's name (it unmounts nothing once the device reports the
        // connection gone).
        fuse_unmount(session_);
        fuse_destroy(session_);
    }
    // Otherwise a process still holds a file open and the loop still serves it: the
    // session is left to the process's end, which closes the connection.
}

}  // namespace host
