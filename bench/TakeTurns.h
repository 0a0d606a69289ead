// What the benches that compare paths side by side share: dropping an image from the page
// cache before a run, and a thread per path that runs a number of transfers when asked,
// so the paths can take turns in short rounds and a drifting disk weighs on all alike.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace bench {

// Unbuffered transfers over cached pages first write back or drop them, and buffered ones
// would be served from memory; whichever path came first would pay or gain, so the image
// starts out of the cache.
inline void DropFromPageCache(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 || fsync(fd) != 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0)
        abort();
    close(fd);
}

// Runs one path's transfers on a thread of its own: a thread doing unbuffered I/O is
// drawn to the processor that takes the disk's interrupts, and a path whose requests
// cross to another process would, on the same thread, sit there spinning while that
// process waits for the disk.
class TurnThread {
public:
    // transferOnce does one transfer and says whether it succeeded in full.
    explicit TurnThread(std::function<bool()> transferOnce)
        : transferOnce_(std::move(transferOnce)), thread_(&TurnThread::Serve, this)
    {
    }
    ~TurnThread()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    TurnThread(const TurnThread&) = delete;
    TurnThread& operator=(const TurnThread&) = delete;

    // Runs count transfers on the thread: the seconds they took, or a negative number
    // when one failed.
    double Run(int count)
    {
        std::unique_lock<std::mutex> lock(lock_);
        pending_ = count;
        changed_.notify_all();
        changed_.wait(lock, [&] { return pending_ == 0; });
        return seconds_;
    }

private:
    void Serve()
    {
        std::unique_lock<std::mutex> lock(lock_);
        for (;;) {
            changed_.wait(lock, [&] { return ending_ || pending_ > 0; });
            if (ending_)
                return;
            auto start = std::chrono::steady_clock::now();
            bool ok = true;
            for (int i = 0; i < pending_ && ok; ++i)
                ok = transferOnce_();
            seconds_ =
                ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                   : -1;
            pending_ = 0;
            changed_.notify_all();
        }
    }

    std::function<bool()> transferOnce_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool ending_ = false;
    int pending_ = 0;
    double seconds_ = 0;
    std::thread thread_;  // last: it starts once everything it uses is set
};

}  // namespace bench
