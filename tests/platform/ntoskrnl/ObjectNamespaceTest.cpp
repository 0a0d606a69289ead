// The object namespace: directories made temporary go with their last handle, names
// collide and need their parent, links are followed, case does not matter, and every
// malformed name or link that leads nowhere fails with its status instead of hanging.
#include "platform/ntoskrnl/ObjectNamespace.h"

#include "platform/ntoskrnl/ObjectManager.h"

#include <ntddk.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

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
    EXPECT_EQ(CreateDirectory(u"\\Device\\Missing\\Child", 0, &second),
              STATUS_OBJECT_PATH_NOT_FOUND);
    EXPECT_EQ(CreateDirectory(u"relative", 0, &second), STATUS_OBJECT_PATH_SYNTAX_BAD);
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
    ASSERT_EQ(IoCreateDevice(&driver, 16, &deviceName, FILE_DEVICE_DISK, 0, FALSE, &device),
              STATUS_SUCCESS);
    PDEVICE_OBJECT duplicate;
    EXPECT_EQ(IoCreateDevice(&driver, 16, &deviceName, FILE_DEVICE_DISK, 0, FALSE, &duplicate),
              STATUS_OBJECT_NAME_COLLISION);
    EXPECT_EQ(duplicate, nullptr);
    EXPECT_EQ(driver.DeviceObject, device);
    ASSERT_EQ(IoCreateSymbolicLink(&linkName, &deviceName), STATUS_SUCCESS);
    void* found = nullptr;
    EXPECT_EQ(platform::kernel::LookupName(u"\\??\\t:", &found), STATUS_SUCCESS);
    EXPECT_EQ(found, device);
    if (found)
        ObDereferenceObject(found);
    auto entries = ListDirectory(u"\\Device\\LinkTest");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, u"Disk0");
    EXPECT_EQ(entries[0].typeName, "Device");
    EXPECT_EQ(IoDeleteSymbolicLink(&linkName), STATUS_SUCCESS);
    EXPECT_EQ(platform::kernel::LookupName(u"\\??\\T:", &found), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(found, nullptr);
    IoDeleteDevice(device);
    EXPECT_EQ(driver.DeviceObject, nullptr);
    EXPECT_TRUE(ListDirectory(u"\\Device\\LinkTest").empty());
    ZwClose(directory);
}

// Looks a name up on a thread of its own, so that a walk that never ends fails the test
// instead of hanging it. The stuck walk holds the namespace lock, so the process cannot
// go on: it ends at once, with the name in the failure.
NTSTATUS LookupWithin(const std::u16string& name, void** object)
{
    using Result = std::pair<NTSTATUS, void*>;
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> done = promise->get_future();
    std::thread([name, promise] {
        void* found = nullptr;
        NTSTATUS status = platform::kernel::LookupName(name, &found);
        promise->set_value({status, found});
    }).detach();
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the lookup of \"" << platform::kernel::ToUtf8(name) << "\" never ends";
        fflush(stdout);
        std::_Exit(1);
    }
    Result result = done.get();
    *object = result.second;
    return result.first;
}

// A counted string over text, which must outlive it (names may hold any character).
UNICODE_STRING Counted(const std::u16string& text)
{
    UNICODE_STRING name;
    name.Buffer = const_cast<PWSTR>(reinterpret_cast<const WCHAR*>(text.c_str()));
    name.Length = static_cast<USHORT>(text.size() * sizeof(WCHAR));
    name.MaximumLength = name.Length;
    return name;
}

// A directory with one device in it, and links of every kind that can go wrong.
class NameWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CreateDirectory(u"\\Device\\Walk", 0, &directory_), STATUS_SUCCESS);
        UNICODE_STRING deviceName;
        RtlInitUnicodeString(&deviceName, u"\\Device\\Walk\\Disk0");
        ASSERT_EQ(IoCreateDevice(&driver_, 0, &deviceName, FILE_DEVICE_DISK, 0, FALSE, &device_),
                  STATUS_SUCCESS);
        const std::pair<std::u16string, std::u16string> links[] = {
            {u"Good", u"\\Device\\Walk\\Disk0"},
            {u"Folder", u"\\Device\\Walk"},
            {u"Chain1", u"\\??\\Chain2"},
            {u"Chain2", u"\\??\\Chain3"},
            {u"Chain3", u"\\??\\Good"},
            {u"Relative", u"Foo"},
            {u"Empty", u""},
            {u"Trailing", u"\\Device\\Walk\\"},
            {u"Doubled", u"\\Device\\\\Walk\\Disk0"},
            {u"Dangling", u"\\Device\\Walk\\Disk9"},
            {u"Self", u"\\??\\Self"},
            {u"Ping", u"\\??\\Pong"},
            {u"Pong", u"\\??\\Ping"},
            {u"Growing", u"\\??\\Growing\\x"},
            {u"Huge", u"\\??\\Huge\\" + std::u16string(20000, u'x')},
        };
        for (const auto& [name, target] : links) {
            links_.push_back(u"\\??\\" + name);
            UNICODE_STRING linkName = Counted(links_.back());
            UNICODE_STRING targetName = Counted(target);
            ASSERT_EQ(IoCreateSymbolicLink(&linkName, &targetName), STATUS_SUCCESS);
        }
    }
    void TearDown() override
    {
        for (const std::u16string& link : links_) {
            UNICODE_STRING linkName = Counted(link);
            IoDeleteSymbolicLink(&linkName);
        }
        if (device_)
            IoDeleteDevice(device_);
        if (directory_)
            ZwClose(directory_);
    }

    std::vector<std::u16string> links_;
    DRIVER_OBJECT driver_{};
    HANDLE directory_ = nullptr;
    PDEVICE_OBJECT device_ = nullptr;
};

TEST_F(NameWalk, MalformedNamesAndLinksFailWithTheirStatus)
{
    const std::u16string kNothing, kRoot = u"\\", kFolder = u"\\Device\\Walk",
                                   kDevice = u"\\Device\\Walk\\Disk0";
    struct Case {
        std::u16string name;
        NTSTATUS expected;
        const std::u16string& finds;  // the name of the object found
    };
    const Case cases[] = {
        {u"", STATUS_OBJECT_NAME_INVALID, kNothing},
        {u"E:", STATUS_OBJECT_PATH_SYNTAX_BAD, kNothing},
        {u"Foo", STATUS_OBJECT_PATH_SYNTAX_BAD, kNothing},
        {u"Device\\Walk\\Disk0", STATUS_OBJECT_PATH_SYNTAX_BAD, kNothing},
        {u"\\", STATUS_SUCCESS, kRoot},
        {u"\\\\", STATUS_OBJECT_NAME_INVALID, kNothing},
        {u"\\Device\\", STATUS_OBJECT_NAME_INVALID, kNothing},
        {u"\\Device\\\\Walk", STATUS_OBJECT_NAME_INVALID, kNothing},
        {u"\\\\Device\\Walk", STATUS_OBJECT_NAME_INVALID, kNothing},
        {u"\\Device\\Walk\\Disk0\\", STATUS_OBJECT_NAME_INVALID, kNothing},
        {u"\\device\\WALK\\disk0", STATUS_SUCCESS, kDevice},
        {u"\\Device\\Walk\\Disk0\\Below", STATUS_OBJECT_NAME_NOT_FOUND, kNothing},
        {u"\\Device\\Walk\\Disk1", STATUS_OBJECT_NAME_NOT_FOUND, kNothing},
        {u"\\Missing\\Disk0", STATUS_OBJECT_NAME_NOT_FOUND, kNothing},
        {u"\\??\\Good", STATUS_SUCCESS, kDevice},
        {u"\\??\\good\\", STATUS_OBJECT_NAME_INVALID, kNothing},
        {u"\\??\\Folder", STATUS_SUCCESS, kFolder},
        {u"\\??\\Folder\\Disk0", STATUS_SUCCESS, kDevice},
        {u"\\??\\Folder\\\\Disk0", STATUS_OBJECT_NAME_INVALID, kNothing},
        {u"\\??\\Chain1", STATUS_SUCCESS, kDevice},
        {u"\\??\\Relative", STATUS_OBJECT_PATH_SYNTAX_BAD, kNothing},
        {u"\\??\\Relative\\Disk0", STATUS_OBJECT_PATH_SYNTAX_BAD, kNothing},
        {u"\\??\\Empty", STATUS_OBJECT_NAME_INVALID, kNothing},
        {u"\\??\\Trailing", STATUS_OBJECT_NAME_INVALID, kNothing},
        {u"\\??\\Trailing\\Disk0", STATUS_OBJECT_NAME_INVALID, kNothing},
        {u"\\??\\Doubled", STATUS_OBJECT_NAME_INVALID, kNothing},
        {u"\\??\\Dangling", STATUS_OBJECT_NAME_NOT_FOUND, kNothing},
        {u"\\??\\Self", STATUS_OBJECT_NAME_NOT_FOUND, kNothing},
        {u"\\??\\Ping", STATUS_OBJECT_NAME_NOT_FOUND, kNothing},
        {u"\\??\\Growing", STATUS_OBJECT_NAME_NOT_FOUND, kNothing},
        {u"\\??\\Huge", STATUS_NAME_TOO_LONG, kNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::kernel::ToUtf8(c.name));
        void* found = nullptr;
        EXPECT_EQ(LookupWithin(c.name, &found), c.expected);
        EXPECT_EQ(found ? platform::kernel::HeaderOf(found)->name : kNothing, c.finds);
        if (found)
            ObDereferenceObject(found);
    }
}

TEST_F(NameWalk, MalformedNamesAreNotCreated)
{
    const std::pair<std::u16string, NTSTATUS> cases[] = {
        {u"", STATUS_OBJECT_NAME_INVALID},
        {u"Walk2", STATUS_OBJECT_PATH_SYNTAX_BAD},
        {u"\\Device\\Walk2\\", STATUS_OBJECT_NAME_INVALID},
        {u"\\Device\\\\Walk2", STATUS_OBJECT_NAME_INVALID},
        {u"\\", STATUS_OBJECT_NAME_COLLISION},
        {u"\\Device\\Walk", STATUS_OBJECT_NAME_COLLISION},
        {u"\\Device\\Walk2", STATUS_SUCCESS},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(platform::kernel::ToUtf8(name));
        UNICODE_STRING counted = Counted(name);
        OBJECT_ATTRIBUTES object;
        InitializeObjectAttributes(&object, &counted, 0, nullptr, nullptr);
        HANDLE handle = nullptr;
        EXPECT_EQ(ZwCreateDirectoryObject(&handle, DIRECTORY_ALL_ACCESS, &object), expected);
        if (handle)
            ZwClose(handle);
    }
}

}  // namespace
