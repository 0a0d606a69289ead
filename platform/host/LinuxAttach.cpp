// The attach worker: its queue of requests, the drives it follows and the udisks calls
// that attach and detach their loop devices.
#include "platform/host/LinuxAttach.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

// How often a drive whose disk has no medium yet is looked at again, and for how long:
// a mount defines the letter first and puts the image in a moment later.
constexpr std::chrono::milliseconds kMediumPoll(200);
constexpr std::chrono::seconds kMediumWait(30);

// The loop devices ("loop3") whose backing file lies in folder, as the kernel names it.
std::vector<std::string> LoopDevicesIn(const std::string& folder)
{
    std::vector<std::string> devices;
    DIR* blocks = opendir("/sys/block");
    if (!blocks)
        return devices;
    while (dirent* entry = readdir(blocks)) {
        std::string name = entry->d_name;
        if (name.rfind("loop", 0) != 0)
            continue;
        std::ifstream backing("/sys/block/" + name + "/loop/backing_file");
        std::string file;
        if (std::getline(backing, file) && file.rfind(folder + "/", 0) == 0)
            devices.push_back(name);
    }
    closedir(blocks);
    return devices;
}

// A FUSE mount whose process died answers every request with ENOTCONN.
bool IsAbandonedMount(const std::string& folder)
{
    struct stat status;
    return stat(folder.c_str(), &status) != 0 && errno == ENOTCONN;
}

}  // namespace

LinuxAttach::LinuxAttach(std::string folder)
    : folder_(std::move(folder)), worker_([this] { Work(); })
{
}

LinuxAttach::~LinuxAttach()
{
    Stop();
}

template <typename Job> auto LinuxAttach::Ask(Job job, decltype(job()) fallback) -> decltype(job())
{
    using Answer = decltype(job());
    auto answered = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answer = answered->get_future();
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_)
            return fallback;
        jobs_.push_back([job, answered] { answered->set_value(job()); });
    }
    posted_.notify_one();
    return answer.get();
}

void LinuxAttach::Follow(const std::map<std::string, std::string>& drives)
{
    // A loop device is detached while its file is still served: once the letter's file
    // system is gone its file could only fail.
    Ask(
        [this, drives] {
            DetachGone(drives);
            return true;
        },
        false);
    Post([this, drives] { AddNew(drives); });
}

bool LinuxAttach::Release(const std::string& device)
{
    return Ask([this, device] { return ReleaseNow(device); }, false);
}

void LinuxAttach::LockRefused(const std::string& device)
{
    Post([this, device] {
        for (auto& entry : drives_) {
            Drive& drive = entry.second;
            if (drive.device == device && drive.state == State::Released) {
                drive.state = State::Waiting;
                drive.since = std::chrono::steady_clock::now();
                TryAttach(entry.first, drive);
            }
        }
    });
}

void LinuxAttach::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    posted_.notify_one();
    if (worker_.joinable())
        worker_.join();
}

void LinuxAttach::DetachStale()
{
    if (!IsAbandonedMount(folder_))
        return;
    // Read while the stale mount is still in place: once it is removed the kernel names
    // those files from the detached mount's root.
    std::vector<std::string> stale = LoopDevicesIn(folder_);
    if (stale.empty())
        return;
    Ask(
        [this, stale] {
            for (const std::string& name : stale)
                DetachStaleLoop(name);
            return true;
        },
        false);
}

void LinuxAttach::DetachStaleLoop(const std::string& name)
{
    if (!HaveClient())
        return;
    // udisks names a block device's object by its kernel name.
    std::string block = "/org/freedesktop/UDisks2/block_devices/" + name;
    std::string error;
    if (!client_->MountPoints(block).empty() && !client_->Unmount(block, &error))
        fprintf(stderr, "quillon-host: /dev/%s, left by a killed host, cannot be unmounted: %s\n",
                name.c_str(), error.c_str());
    if (client_->LoopDelete(block, &error))
        fprintf(stderr, "quillon-host: /dev/%s, left by a killed host, is detached from Linux\n",
                name.c_str());
    else
        fprintf(stderr, "quillon-host: /dev/%s, left by a killed host, stays attached: %s\n",
                name.c_str(), error.c_str());
}

void LinuxAttach::Post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_)
            return;
        jobs_.push_back(std::move(job));
    }
    posted_.notify_one();
}

void LinuxAttach::Work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> guard(lock_);
            auto ready = [this] { return stopping_ || !jobs_.empty(); };
            if (AnyWaiting())
                posted_.wait_for(guard, kMediumPoll, ready);
            else
                posted_.wait(guard, ready);
            if (jobs_.empty() && stopping_)
                break;
            if (!jobs_.empty()) {
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
        }
        if (job) {
            job();
            continue;
        }
        for (auto& entry : drives_)
            if (entry.second.state == State::Waiting)
                TryAttach(entry.first, entry.second);
    }
    // The host ends: nothing is left attached to a file that is about to go.
    for (auto& entry : drives_)
        Detach(entry.first, entry.second);
    drives_.clear();
    client_.reset();
}

bool LinuxAttach::AnyWaiting() const
{
    for (const auto& entry : drives_)
        if (entry.second.state == State::Waiting)
            return true;
    return false;
}

void LinuxAttach::DetachGone(const std::map<std::string, std::string>& drives)
{
    for (auto entry = drives_.begin(); entry != drives_.end();) {
        auto now = drives.find(entry->first);
        if (now != drives.end() && now->second == entry->second.device) {
            ++entry;
            continue;
        }
        Detach(entry->first, entry->second);
        entry = drives_.erase(entry);
    }
}

void LinuxAttach::AddNew(const std::map<std::string, std::string>& drives)
{
    for (const auto& drive : drives) {
        if (drives_.count(drive.first))
            continue;
        Drive& added = drives_[drive.first];
        added.device = drive.second;
        added.since = std::chrono::steady_clock::now();
        TryAttach(drive.first, added);
    }
}

bool LinuxAttach::ReleaseNow(const std::string& device)
{
    bool released = false;
    for (auto& entry : drives_) {
        Drive& drive = entry.second;
        if (drive.device != device)
            continue;
        if (drive.state == State::Waiting)
            drive.state = State::Released;  // no attach while the volume is being locked
        else if (drive.state == State::Attached)
            released = Detach(entry.first, drive) || released;
    }
    return released;
}

bool LinuxAttach::HaveClient()
{
    if (client_)
        return true;
    std::string reason;
    client_ = UdisksClient::Connect(&reason);
    if (!client_ && !absenceReported_) {
        fprintf(stderr, "quillon-host: the drives are not attached to Linux: %s\n", reason.c_str());
        absenceReported_ = true;
    }
    return client_ != nullptr;
}

void LinuxAttach::TryAttach(const std::string& letter, Drive& drive)
{
    std::string path = folder_ + "/" + letter;
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || status.st_size == 0) {
        if (std::chrono::steady_clock::now() - drive.since > kMediumWait)
            drive.state = State::Skipped;  // a device that stays empty is not attached
        return;
    }
    if (!HaveClient()) {
        drive.state = State::Skipped;
        return;
    }
    bool readOnly = false;
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == EROFS) {
        readOnly = true;
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        fprintf(stderr, "quillon-host: %s: is not attached to Linux: %s cannot be opened: %s\n",
                letter.c_str(), path.c_str(), strerror(errno));
        drive.state = State::Skipped;
        return;
    }
    std::string error;
    std::string block = client_->LoopSetup(fd, readOnly, &error);
    close(fd);  // the loop device holds the file now
    if (block.empty()) {
        fprintf(stderr, "quillon-host: %s: is not attached to Linux: udisks refused: %s\n",
                letter.c_str(), error.c_str());
        drive.state = State::Skipped;
        return;
    }
    drive.block = block;
    drive.deviceFile = client_->DeviceFile(block);
    drive.state = State::Attached;
    fprintf(stderr, "quillon-host: %s: is attached to Linux as %s%s\n", letter.c_str(),
            drive.deviceFile.empty() ? block.c_str() : drive.deviceFile.c_str(),
            readOnly ? " (read-only)" : "");
}

bool LinuxAttach::Detach(const std::string& letter, Drive& drive)
{
    if (drive.state != State::Attached)
        return false;
    std::string error;
    for (const std::string& point : client_->MountPoints(drive.block)) {
        if (!client_->Unmount(drive.block, &error)) {
            fprintf(stderr,
                    "quillon-host: %s: is in use by Linux: its file system at mount point %s "
                    "cannot be unmounted: %s\n",
                    letter.c_str(), point.c_str(), error.c_str());
            return false;
        }
        break;  // udisks unmounts the file system from all its mount points at once
    }
    if (!client_->LoopDelete(drive.block, &error)) {
        fprintf(stderr, "quillon-host: %s: stays attached to Linux as %s: %s\n", letter.c_str(),
                drive.deviceFile.c_str(), error.c_str());
        return false;
    }
    fprintf(stderr, "quillon-host: %s: is detached from Linux (%s)\n", letter.c_str(),
            drive.deviceFile.c_str());
    drive.state = State::Released;
    drive.block.clear();
    return true;
}

}  // namespace host
