// The raw volume layer over a small in-memory device: lock only for the sole handle,
// no new opens while locked, dismount cutting other handles off, unlock and the lock's
// end with its handle, and every other request passing to the device.
#include "platform/host/RawVolume.h"

#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using host::OpenObject;

struct MemoryDisk {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4096, 0x5A);
    int opens = 0;
    int closes = 0;
    ULONG lastControl = 0;
};

class MemoryDevice : public OpenObject {
public:
    explicit MemoryDevice(MemoryDisk& disk) : disk_(disk) { ++disk_.opens; }
    ~MemoryDevice() override { ++disk_.closes; }
    NTSTATUS Read(void* buffer, ULONG length, LONGLONG offset, ULONG_PTR* information) override
    {
        memcpy(buffer, disk_.bytes.data() + offset, length);
        *information = length;
        return STATUS_SUCCESS;
    }
    NTSTATUS Write(const void* buffer, ULONG length, LONGLONG offset,
                   ULONG_PTR* information) override
    {
        memcpy(disk_.bytes.data() + offset, buffer, length);
        *information = length;
        return STATUS_SUCCESS;
    }
    NTSTATUS Control(ULONG code, const void*, ULONG, void*, ULONG, ULONG_PTR* information) override
    {
        disk_.lastControl = code;
        *information = 0;
        return STATUS_SUCCESS;
    }

private:
    MemoryDisk& disk_;
};

class RawVolumeTest : public ::testing::Test {
protected:
    RawVolumeTest()
    {
        opener_ = host::RawVolumeOpener([this](const host::PeerIdentity&,
                                               const host::OpenRequest& request,
                                               std::unique_ptr<OpenObject>* object, ULONG_PTR*) {
            *object =
                std::make_unique<MemoryDevice>(request.name == "\\Device\\B" ? diskB_ : diskA_);
            return STATUS_SUCCESS;
        });
    }
    NTSTATUS Open(std::unique_ptr<OpenObject>* object, const char* name = "\\Device\\A")
    {
        host::OpenRequest request{name, GENERIC_READ | GENERIC_WRITE, 3, OPEN_EXISTING, 0};
        ULONG_PTR information = 0;
        return opener_(host::PeerIdentity{1, 0, 0, {}, nullptr, 0}, request, object, &information);
    }
    static NTSTATUS Fsctl(OpenObject& handle, ULONG code)
    {
        ULONG_PTR information = 0;
        return handle.Control(code, nullptr, 0, nullptr, 0, &information);
    }
    static NTSTATUS ReadSector(OpenObject& handle)
    {
        uint8_t sector[512];
        ULONG_PTR information = 0;
        return handle.Read(sector, sizeof(sector), 0, &information);
    }

    MemoryDisk diskA_, diskB_;
    host::Opener opener_;
};

TEST_F(RawVolumeTest, LockNeedsTheOnlyHandleAndKeepsOthersOut)
{
    std::unique_ptr<OpenObject> first, second, third;
    ASSERT_EQ(STATUS_SUCCESS, Open(&first));
    ASSERT_EQ(STATUS_SUCCESS, Open(&second));
    EXPECT_EQ(STATUS_ACCESS_DENIED, Fsctl(*first, FSCTL_LOCK_VOLUME)) << "another handle is open";
    second.reset();
    ASSERT_EQ(STATUS_SUCCESS, Fsctl(*first, FSCTL_LOCK_VOLUME));
    EXPECT_EQ(STATUS_ACCESS_DENIED, Fsctl(*first, FSCTL_LOCK_VOLUME)) << "locked once";
    EXPECT_EQ(STATUS_ACCESS_DENIED, Open(&third)) << "no new opens while locked";
    std::unique_ptr<OpenObject> other;
    EXPECT_EQ(STATUS_SUCCESS, Open(&other, "\\Device\\B")) << "other devices are not affected";
    EXPECT_EQ(STATUS_SUCCESS, ReadSector(*first)) << "the locking handle works on";
    ASSERT_EQ(STATUS_SUCCESS, Fsctl(*first, FSCTL_UNLOCK_VOLUME));
    EXPECT_EQ(STATUS_NOT_LOCKED, Fsctl(*first, FSCTL_UNLOCK_VOLUME));
    EXPECT_EQ(STATUS_SUCCESS, Open(&third));
}

TEST_F(RawVolumeTest, TheLockEndsWithItsHandle)
{
    std::unique_ptr<OpenObject> first, second;
    ASSERT_EQ(STATUS_SUCCESS, Open(&first));
    ASSERT_EQ(STATUS_SUCCESS, Fsctl(*first, FSCTL_LOCK_VOLUME));
    first.reset();
    EXPECT_EQ(STATUS_SUCCESS, Open(&second));
    EXPECT_EQ(STATUS_SUCCESS, Fsctl(*second, FSCTL_LOCK_VOLUME));
}

TEST_F(RawVolumeTest, DismountCutsOtherHandlesOff)
{
    std::unique_ptr<OpenObject> locker, earlier, later;
    ASSERT_EQ(STATUS_SUCCESS, Open(&earlier));
    // Unmounting: lock (needs earlier closed), detach, dismount, unlock.
    EXPECT_EQ(STATUS_SUCCESS, Fsctl(*earlier, FSCTL_DISMOUNT_VOLUME)) << "dismount without a lock";
    EXPECT_EQ(STATUS_VOLUME_DISMOUNTED, ReadSector(*earlier));
    earlier.reset();

    ASSERT_EQ(STATUS_SUCCESS, Open(&locker));
    ASSERT_EQ(STATUS_SUCCESS, Fsctl(*locker, FSCTL_LOCK_VOLUME));
    ASSERT_EQ(STATUS_SUCCESS, Fsctl(*locker, FSCTL_DISMOUNT_VOLUME));
    EXPECT_EQ(STATUS_SUCCESS, ReadSector(*locker));
    ASSERT_EQ(STATUS_SUCCESS, Fsctl(*locker, FSCTL_UNLOCK_VOLUME));
    EXPECT_EQ(STATUS_SUCCESS, ReadSector(*locker)) << "the handle goes on with the new mount";
    ASSERT_EQ(STATUS_SUCCESS, Open(&later));
    EXPECT_EQ(STATUS_SUCCESS, ReadSector(*later)) << "the next open mounts again";
}

TEST_F(RawVolumeTest, OtherRequestsReachTheDevice)
{
    std::unique_ptr<OpenObject> handle;
    ASSERT_EQ(STATUS_SUCCESS, Open(&handle));
    const ULONG diskLength = CTL_CODE(FILE_DEVICE_DISK, 0x17, METHOD_BUFFERED, FILE_READ_ACCESS);
    EXPECT_EQ(STATUS_SUCCESS, Fsctl(*handle, diskLength));
    EXPECT_EQ(diskLength, diskA_.lastControl);
    const ULONG otherFsctl =
        CTL_CODE(FILE_DEVICE_FILE_SYSTEM, 49, METHOD_BUFFERED, FILE_ANY_ACCESS);
    EXPECT_EQ(STATUS_INVALID_DEVICE_REQUEST, Fsctl(*handle, otherFsctl));
    EXPECT_EQ(diskLength, diskA_.lastControl) << "file-system controls stop at the volume";
    handle.reset();
    EXPECT_EQ(diskA_.opens, diskA_.closes);
}

}  // namespace
