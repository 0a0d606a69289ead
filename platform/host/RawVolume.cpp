// Per-device volume state shared by that device's handles.
#include "platform/host/RawVolume.h"

#include <winioctl.h>

#include <chrono>
#include <condition_variable>

namespace host {
namespace {

// How long a lock waits for the handles of holders that let go to close: the kernel
// closes a loop device's file a moment after the device is detached.
constexpr std::chrono::seconds kReleaseWait(5);

struct VolumeState {
    std::string device;
    std::shared_ptr<const VolumeHolders> holders;
    std::mutex lock;
    std::condition_variable closed;  // a handle closed
    int openHandles = 0;             // guarded by lock
    const void* lockedBy = nullptr;  // the handle holding the lock, guarded by lock
    unsigned mountGeneration = 1;    // advanced by each dismount, guarded by lock
};

class Volumes {
public:
    explicit Volumes(VolumeHolders holders)
        : holders_(std::make_shared<const VolumeHolders>(std::move(holders)))
    {
    }

    std::shared_ptr<VolumeState> ForDevice(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::shared_ptr<VolumeState> state = states_[name].lock();
        if (!state) {
            state = std::make_shared<VolumeState>();
            state->device = name;
            state->holders = holders_;
            states_[name] = state;
        }
        return state;
    }

private:
    std::shared_ptr<const VolumeHolders> holders_;
    std::mutex lock_;
    std::map<std::string, std::weak_ptr<VolumeState>> states_;  // guarded by lock_
};

class VolumeHandle : public OpenObject {
public:
    VolumeHandle(std::unique_ptr<OpenObject> device, std::shared_ptr<VolumeState> volume,
                 unsigned generation)
        : device_(std::move(device)), volume_(std::move(volume)), generation_(generation)
    {
    }

    ~VolumeHandle() override
    {
        std::lock_guard<std::mutex> guard(volume_->lock);
        --volume_->openHandles;
        if (volume_->lockedBy == this)
            volume_->lockedBy = nullptr;
        volume_->closed.notify_all();
    }

    NTSTATUS Read(void* buffer, ULONG length, LONGLONG offset, ULONG_PTR* information) override
    {
        *information = 0;
        NTSTATUS status = Usable();
        return NT_SUCCESS(status) ? device_->Read(buffer, length, offset, information) : status;
    }

    NTSTATUS Write(const void* buffer, ULONG length, LONGLONG offset,
                   ULONG_PTR* information) override
    {
        *information = 0;
        NTSTATUS status = Usable();
        return NT_SUCCESS(status) ? device_->Write(buffer, length, offset, information) : status;
    }

    NTSTATUS Control(ULONG code, const void* in, ULONG inLength, void* out, ULONG outLength,
                     ULONG_PTR* information) override
    {
        *information = 0;
        switch (code) {
        case FSCTL_LOCK_VOLUME: return LockVolume();
        case FSCTL_UNLOCK_VOLUME: return UnlockVolume();
        case FSCTL_DISMOUNT_VOLUME: return DismountVolume();
        default: break;
        }
        if (DEVICE_TYPE_FROM_CTL_CODE(code) == FILE_DEVICE_FILE_SYSTEM)
            return STATUS_INVALID_DEVICE_REQUEST;  // the raw file system knows no others
        NTSTATUS status = Usable();
        return NT_SUCCESS(status)
                   ? device_->Control(code, in, inLength, out, outLength, information)
                   : status;
    }

private:
    // A handle of a volume dismounted since it was opened is cut off, except the one
    // that holds the lock.
    NTSTATUS Usable()
    {
        std::lock_guard<std::mutex> guard(volume_->lock);
        if (generation_ != volume_->mountGeneration && volume_->lockedBy != this)
            return STATUS_VOLUME_DISMOUNTED;
        return STATUS_SUCCESS;
    }

    // The holders outside are asked to let go without the volume's lock held: their
    // files are closed (and a file system on them flushed) through handles of this volume.
    NTSTATUS LockVolume()
    {
        const VolumeHolders& holders = *volume_->holders;
        bool asked = holders.release && OthersOpen();
        bool released = asked && holders.release(volume_->device);
        NTSTATUS status;
        {
            std::unique_lock<std::mutex> guard(volume_->lock);
            if (released)
                volume_->closed.wait_for(guard, kReleaseWait,
                                         [this] { return volume_->openHandles == 1; });
            status = JudgeLock();
        }
        if (asked && !NT_SUCCESS(status) && holders.refused)
            holders.refused(volume_->device);
        return status;
    }

    bool OthersOpen()
    {
        std::lock_guard<std::mutex> guard(volume_->lock);
        return volume_->openHandles != 1;
    }

    // Called with the volume's lock held.
    NTSTATUS JudgeLock()
    {
        if (volume_->lockedBy == this)
            return STATUS_ACCESS_DENIED;  // a volume is locked once
        if (volume_->lockedBy || volume_->openHandles != 1)
            return STATUS_ACCESS_DENIED;
        volume_->lockedBy = this;
        return STATUS_SUCCESS;
    }

    NTSTATUS UnlockVolume()
    {
        std::lock_guard<std::mutex> guard(volume_->lock);
        if (volume_->lockedBy != this)
            return STATUS_NOT_LOCKED;
        volume_->lockedBy = nullptr;
        return STATUS_SUCCESS;
    }

    NTSTATUS DismountVolume()
    {
        std::lock_guard<std::mutex> guard(volume_->lock);
        if (volume_->lockedBy && volume_->lockedBy != this)
            return STATUS_ACCESS_DENIED;
        ++volume_->mountGeneration;
        // The locking handle goes on with the new mount; one that dismounted without the
        // lock is cut off with the others.
        generation_ = volume_->lockedBy == this ? volume_->mountGeneration : 0;
        return STATUS_SUCCESS;
    }

    std::unique_ptr<OpenObject> device_;
    std::shared_ptr<VolumeState> volume_;
    unsigned generation_;
};

}  // namespace

Opener RawVolumeOpener(Opener deviceOpener, VolumeHolders holders)
{
    auto volumes = std::make_shared<Volumes>(std::move(holders));
    return [volumes, deviceOpener](const PeerIdentity& peer, const OpenRequest& request,
                                   std::unique_ptr<OpenObject>* object, ULONG_PTR* information) {
        std::shared_ptr<VolumeState> volume = volumes->ForDevice(request.name);
        unsigned generation;
        {
            std::lock_guard<std::mutex> guard(volume->lock);
            if (volume->lockedBy)
                return STATUS_ACCESS_DENIED;  // a locked volume admits no new opens
            generation = volume->mountGeneration;
        }
        std::unique_ptr<OpenObject> device;
        NTSTATUS status = deviceOpener(peer, request, &device, information);
        if (!NT_SUCCESS(status))
            return status;
        {
            std::lock_guard<std::mutex> guard(volume->lock);
            if (volume->lockedBy)
                return STATUS_ACCESS_DENIED;  // locked while the device opened
            ++volume->openHandles;
            generation = volume->mountGeneration;
        }
        *object = std::make_unique<VolumeHandle>(std::move(device), volume, generation);
        return STATUS_SUCCESS;
    };
}

}  // namespace host
