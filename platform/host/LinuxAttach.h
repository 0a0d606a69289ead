// The drives' disk files attached to Linux as loop devices through udisks, so that the
// desktop mounts their file systems and the file manager shows them: each letter that
// points at a device gets one once its disk has a medium, read-only when the drive is.
// A loop device is released before its drive's volume is locked (its file system
// unmounted first; one in use stays, and so does the lock's failure), and when the
// letter goes or the host ends. All udisks calls are made on one worker thread: udisks
// opens and reads the drive files, which the FUSE threads and the device table serve,
// so no thread those need ever waits on udisks.
#pragma once

#include "platform/host/UdisksClient.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

class LinuxAttach {
public:
    // folder: where the drives' files are served.
    explicit LinuxAttach(std::string folder);
    // Stops (see Stop).
    ~LinuxAttach();
    LinuxAttach(const LinuxAttach&) = delete;
    LinuxAttach& operator=(const LinuxAttach&) = delete;

    // Follows the letters that now point at devices ("E" to its device name): detaches
    // those gone or pointing elsewhere, then returns (before their files go), and
    // attaches the new ones once their files are served.
    void Follow(const std::map<std::string, std::string>& drives);
    // Before a lock of the device's volume is judged: detaches its loop device,
    // unmounting its file system first. True when a loop device was detached (its file
    // is then being closed); false when there was none or its file system is in use.
    bool Release(const std::string& device);
    // The lock after a Release was refused: the drive stays, and is attached again.
    void LockRefused(const std::string& device);
    // Detaches every loop device and ends the worker; later calls do nothing.
    void Stop();
    // At the host's start, before the stale mount a killed host left in the folder is
    // removed: detaches the loop devices still attached to its files (which only fail).
    void DetachStale();

private:
    enum class State { Waiting, Attached, Released, Skipped };
    struct Drive {
        std::string device;
        State state = State::Waiting;
        std::string block;       // the loop device's udisks object, while Attached
        std::string deviceFile;  // "/dev/loop3"
        std::chrono::steady_clock::time_point since;
    };

    void Post(std::function<void()> job);
    // Posts a job and waits for its answer; fallback when the worker has stopped.
    template <typename Job> auto Ask(Job job, decltype(job()) fallback) -> decltype(job());
    void Work();
    void DetachGone(const std::map<std::string, std::string>& drives);
    void AddNew(const std::map<std::string, std::string>& drives);
    bool ReleaseNow(const std::string& device);
    void TryAttach(const std::string& letter, Drive& drive);
    bool Detach(const std::string& letter, Drive& drive);
    void DetachStaleLoop(const std::string& name);
    bool HaveClient();
    bool AnyWaiting() const;

    std::string folder_;
    std::mutex lock_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> jobs_;  // guarded by lock_
    bool stopping_ = false;                   // guarded by lock_

    // The worker's own.
    std::map<std::string, Drive> drives_;  // by letter
    std::unique_ptr<UdisksClient> client_;
    bool absenceReported_ = false;

    std::thread worker_;  // started last, when all it uses is there
};

}  // namespace host
