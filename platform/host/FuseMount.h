// A libfuse file system mounted at a folder and served on its own threads (the library's
// multithreaded loop), unmounted (lazily, so a file still held open never blocks it)
// when it is stopped; and the removal of a mount left behind by a process that died.
#pragma once

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <string>
#include <mutex>

namespace host {

class FuseMount {
public:
    // Mounts the operations at folder (made when missing); null with error set when the
    // mount failed. data is the operations' private data.
    static std::unique_ptr<FuseMount> Start(const std::string& folder,
                                            const fuse_operations& operations, void* data,
                                            std::string* error);
    // Unmounts and waits for the loop to end (see Stop).
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    // Unmounts the folder lazily: a file still open goes on being served.
    void Detach();
    // Detaches and waits up to wait for the loop's threads to end, which they do once no
    // file is open any more. False when they have not ended; the loop then ends with that
    // file's close, or with the process.
    bool Stop(std::chrono::milliseconds wait);
    // The library's session, which the requests it serves name.
    fuse* Session() const { return session_; }

private:
    FuseMount(fuse* session, std::string folder);

    struct LoopState {
        std::mutex lock;
        std::condition_variable changed;
        bool ended = false;  // guarded by lock
    };

    fuse* session_;
    std::string folder_;
    std::shared_ptr<LoopState> loop_ = std::make_shared<LoopState>();
    bool detached_ = false;
};

// Unmounts a FUSE mount at folder that nothing serves any more (its process died); one
// that is served is left alone. True when the folder is free of such a mount afterwards.
bool CleanStaleFuseMount(const std::string& folder);

}  // namespace host
