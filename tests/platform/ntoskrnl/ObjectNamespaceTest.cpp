// The object namespace: directories made temporary go with their last handle, names
// collide and need their parent, links are followed, case does not matter.
#include "ntoskrnl/ObjectNamespace.h"

#include <ntddk.h>

#include <gtest/gtest.h>

namespace {

using platform::kernel::ListDirectory;
using platform::kernel::NameExists;

NTSTATUS CreateDirectory(const char16_t* path, ULONG attributes, HANDLE* handle)
{
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, path);
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &name, attributes, nullptr, nullptr);
    return ZwCreateDirectoryObject(handle, DIRECTORY_ALL_ACCESS, &object);
}

TEST(ObjectNamespaceTest, PermanentDirectoryMadeTemporaryGoesWithItsHandle)
{
    HANDLE handle;
    ASSERT_EQ(CreateDirectory(u"\\Device\\NsTest", OBJ_PERMANENT, &handle), STATUS_SUCCESS);
    HANDLE second;
    EXPECT_EQ(CreateDirectory(u"\\DEVICE\\nstest", 0, &second), STATUS_OBJECT_NAME_COLLISION);
    EXPECT_EQ(CreateDirectory(u"\\Device\\Missing\\Child", 0, &second), STATUS_OBJECT_PATH_NOT_FOUND);
    EXPECT_EQ(CreateDirectory(u"relative", 0, &second), STATUS_OBJECT_NAME_INVALID);
    EXPECT_EQ(ZwMakeTemporaryObject(handle), STATUS_SUCCESS);
    EXPECT_TRUE(NameExists(u"\\Device\\NsTest"));
    EXPECT_EQ(ZwClose(handle), STATUS_SUCCESS);
    EXPECT_FALSE(NameExists(u"\\Device\\NsTest"));
    EXPECT_EQ(ZwClose(handle), STATUS_INVALID_HANDLE);
}

TEST(ObjectNamespaceTest, PermanentDirectoryOutlivesItsHandle)
{
    HANDLE handle;
    ASSERT_EQ(CreateDirectory(u"\\Device\\Kept", OBJ_PERMANENT, &handle), STATUS_SUCCESS);
    ZwClose(handle);
    EXPECT_TRUE(NameExists(u"\\Device\\Kept"));
    auto entries = ListDirectory(u"\\device");
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].typeName, "Directory");
}

TEST(ObjectNamespaceTest, DevicesAndLinks)
{
    DRIVER_OBJECT driver{};
    HANDLE directory;
    ASSERT_EQ(CreateDirectory(u"\\Device\\LinkTest", 0, &directory), STATUS_SUCCESS);
    UNICODE_STRING deviceName, linkName;
    RtlInitUnicodeString(&deviceName, u"\\Device\\LinkTest\\Disk0");
    RtlInitUnicodeString(&linkName, u"\\??\\T:");
    PDEVICE_OBJECT device;
    ASSERT_EQ(IoCreateDevice(&driver, 16, &deviceName, FILE_DEVICE_DISK, 0, FALSE, &device), STATUS_SUCCESS);
    PDEVICE_OBJECT duplicate;
    EXPECT_EQ(IoCreateDevice(&driver, 16, &deviceName, FILE_DEVICE_DISK, 0, FALSE, &duplicate),
              STATUS_OBJECT_NAME_COLLISION);
    EXPECT_EQ(duplicate, nullptr);
    EXPECT_EQ(driver.DeviceObject, device);
    ASSERT_EQ(IoCreateSymbolicLink(&linkName, &deviceName), STATUS_SUCCESS);
    void* found = platform::kernel::LookupName(u"\\??\\t:");
    EXPECT_EQ(found, device);
    if (found)
        ObDereferenceObject(found);
    auto entries = ListDirectory(u"\\Device\\LinkTest");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, u"Disk0");
    EXPECT_EQ(entries[0].typeName, "Device");
    EXPECT_EQ(IoDeleteSymbolicLink(&linkName), STATUS_SUCCESS);
    EXPECT_EQ(platform::kernel::LookupName(u"\\??\\T:"), nullptr);
    IoDeleteDevice(device);
    EXPECT_EQ(driver.DeviceObject, nullptr);
    EXPECT_TRUE(ListDirectory(u"\\Device\\LinkTest").empty());
    ZwClose(directory);
}

} // namespace
