// The drives attached to Linux as loop devices through udisks ("linux-attach = yes"):
// against a stand-in udisks service on a private bus (which as root really attaches the
// passed file as a loop device), a mounted drive gets a loop device backed by its export
// file, read-only for a read-only drive; an unmount detaches it first (unmounting its
// file system first) and succeeds; a busy file system makes the unmount fail to lock and
// keeps the drive; an unmount another holder refuses attaches the drive again; a letter
// removed otherwise is detached; a killed host's loop device is detached by the next;
// without the setting nothing is attached; without udisks on the bus drives mount as
// always and the host says so once. And against the machine's own udisks daemon, where
// one runs.
#include "platform/ntdll/Prefix.h"
#include "tests/platform/host/HostProcess.h"
#include "tests/support/TestSupport.h"

#include "platform/host/HostClient.h"

#include <windows.h>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using host_testing::Ctl;
using host_testing::IsMountPoint;
using host_testing::Pattern;

using testing_support::FileContents;
using testing_support::ProcessResult;

constexpr int kWaitMilliseconds = 10000;

bool Exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// What the kernel says of loop device "/dev/loopN": the file behind it (empty once it is
// detached; tests running at once may have attached the same device again to another
// file) and whether it is read-only.
std::string SysBlock(const std::string& device, const std::string& entry)
{
    std::string name = device.substr(device.rfind('/') + 1);
    std::string text = FileContents("/sys/block/" + name + "/" + entry);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string BackingFile(const std::string& device)
{
    return Exists("/sys/block/" + device.substr(device.rfind('/') + 1) + "/loop/backing_file")
               ? SysBlock(device, "loop/backing_file")
               : std::string();
}

// A program run in the background, ended with SIGTERM (then SIGKILL) when it goes.
class Background {
public:
    explicit Background(const std::vector<std::string>& argv)
    {
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> args;
            for (const std::string& arg : argv)
                args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~Background()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        for (int waited = 0; waited < 5000; waited += 20) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_)
                return;
            usleep(20000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool Running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

// A message bus of the test's own (dbus-daemon with a configuration of ours), named to
// the programs started from here as their system bus.
class PrivateSystemBus {
public:
    explicit PrivateSystemBus(const testing_support::TempDir& temp)
    {
        std::string socket = temp.File("system_bus_socket");
        std::string config = temp.File("bus.conf");
        testing_support::WriteTestFile(
            config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                    "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig>\n  <type>session</type>\n  <listen>unix:path=" +
                        socket +
                        "</listen>\n  <auth>EXTERNAL</auth>\n"
                        "  <policy context=\"default\">\n"
                        "    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n"
                        "    <allow send_destination=\"*\"/>\n    <allow receive_sender=\"*\"/>\n"
                        "  </policy>\n</busconfig>\n");
        daemon_ = std::make_unique<Background>(std::vector<std::string>{
            "/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile"});
        ready_ = host_testing::WaitFor([&] { return Exists(socket); }, kWaitMilliseconds);
        Name("unix:path=" + socket);
    }
    ~PrivateSystemBus()
    {
        daemon_.reset();
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    // A bus address that nothing answers at: no system bus at all.
    static void NameNone(const testing_support::TempDir& temp)
    {
        Name("unix:path=" + temp.File("no_bus_here"));
    }

    bool Ready() const { return ready_; }

private:
    static void Name(const std::string& address)
    {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    }

    std::unique_ptr<Background> daemon_;
    bool ready_ = false;
};

// The stand-in udisks service on the private bus, with its log of calls.
class UdisksStandIn {
public:
    UdisksStandIn(const testing_support::TempDir& temp, std::vector<std::string> options)
        : log_(temp.File("udisks.log"))
    {
        std::string ready = temp.File("udisks.ready");
        unlink(ready.c_str());
        unlink(log_.c_str());
        std::vector<std::string> argv = {UDISKS_STAND_IN_PATH, "--log", log_, "--ready", ready};
        argv.insert(argv.end(), options.begin(), options.end());
        service_ = std::make_unique<Background>(argv);
        ready_ = host_testing::WaitFor([&] { return Exists(ready); }, kWaitMilliseconds);
    }

    bool Ready() const { return ready_; }
    std::string Log() const { return Exists(log_) ? FileContents(log_) : std::string(); }

    // The loop device of the n-th LoopSetup ("/dev/loop3") once it is logged, or empty.
    std::string WaitForLoop(size_t n = 1) const
    {
        std::string device;
        host_testing::WaitFor(
            [&] {
                std::istringstream lines(Log());
                size_t seen = 0;
                for (std::string line; std::getline(lines, line);)
                    if (line.rfind("LoopSetup /dev/", 0) == 0 && ++seen == n)
                        device = line.substr(10, line.find(' ', 10) - 10);
                return !device.empty();
            },
            kWaitMilliseconds);
        return device;
    }

private:
    std::string log_;
    std::unique_ptr<Background> service_;
    bool ready_ = false;
};

class LinuxAttach : public ::testing::Test {
protected:
    void SetUp() override { folder_ = platform::RuntimeDirectory() + "/drives"; }

    void TearDown() override
    {
        Ctl({"stop"});
        host::DisconnectFromHost();
        pid_t pid = host_testing::Hello();
        if (pid > 0) {
            Ctl({"stop"});
            host::DisconnectFromHost();
            host_testing::WaitFor([&] { return !host_testing::ProcessAlive(pid); }, 10000);
        }
        EXPECT_EQ(std::string::npos, HostLog().find("Sanitizer")) << HostLog();
        standIn_.reset();
        bus_.reset();
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        if (IsMountPoint(folder_))
            umount2(folder_.c_str(), MNT_DETACH);  // never leave a mount behind
    }

    void TurnOn()
    {
        testing_support::WriteTestFile(platform::PrefixDirectory() + "/platform.conf",
                                       "linux-attach = yes\n");
    }

    // The private bus with the stand-in service on it, given its options.
    bool StartUdisks(std::vector<std::string> options = {})
    {
        bus_ = std::make_unique<PrivateSystemBus>(temp_);
        if (!bus_->Ready())
            return false;
        standIn_ = std::make_unique<UdisksStandIn>(temp_, std::move(options));
        return standIn_->Ready();
    }

    std::string MakeImage(const char* name, size_t size, unsigned seed)
    {
        std::string image = temp_.File(name);
        testing_support::WriteTestFile(image, Pattern(size, seed));
        return image;
    }

    void Mount(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {"mount"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ProcessResult mounted = Ctl(command);
        ASSERT_EQ(0, mounted.status) << mounted.err;
    }

    std::string HostLog() const
    {
        std::string log = platform::RuntimeDirectory() + "/host.log";
        return Exists(log) ? FileContents(log) : std::string();
    }

    std::string Export(const char* letter) const { return folder_ + "/" + letter; }

    testing_support::PrivateRuntime runtime_;
    testing_support::TempDir temp_;
    std::string folder_;
    std::unique_ptr<PrivateSystemBus> bus_;
    std::unique_ptr<UdisksStandIn> standIn_;
};

#define REQUIRE_ROOT()  \
    if (geteuid() != 0) \
    GTEST_SKIP() << "the stand-in udisks attaches real loop devices, which needs root"
#define REQUIRE_STAND_IN(...)      \
    if (!StartUdisks(__VA_ARGS__)) \
    GTEST_SKIP() << "no private message bus could be started (dbus-daemon missing?)"

// One kind of drive and file system state, and what its loop device must show.
struct AttachCase {
    const char* name;
    bool readOnly;
    bool fileSystemMounted;  // the stand-in reports a mounted file system on it
};

void PrintTo(const AttachCase& c, std::ostream* out)
{
    *out << c.name;
}

class LinuxAttachCases : public LinuxAttach, public ::testing::WithParamInterface<AttachCase> {};

// The drive gets a loop device whose backing file is its export file, read-only when
// the drive is; the loop device reads the image's bytes (and a write through it lands
// in the image); the unmount unmounts a mounted file system, detaches the loop device
// and succeeds.
TEST_P(LinuxAttachCases, DriveGetsALoopDeviceThatUnmountDetaches)
{
    REQUIRE_ROOT();
    const AttachCase& c = GetParam();
    std::vector<std::string> options;
    if (c.fileSystemMounted)
        options = {"--mounted-at", "/media/quillon/DISK"};
    REQUIRE_STAND_IN(options);
    TurnOn();
    std::string image = MakeImage("disk.img", 1 << 20, 1);
    std::string bytes = FileContents(image);
    if (c.readOnly)
        Mount({"--read-only", "E:", image});
    else
        Mount({"E:", image});

    std::string device = standIn_->WaitForLoop();
    ASSERT_FALSE(device.empty()) << "no loop device was set up:\n" << HostLog();
    EXPECT_EQ(Export("E"), BackingFile(device));
    EXPECT_EQ(c.readOnly ? "1" : "0", SysBlock(device, "ro"));
    EXPECT_NE(std::string::npos,
              standIn_->Log().find(c.readOnly ? " read-only no-user-interaction"
                                              : " read-write no-user-interaction"))
        << standIn_->Log();
    EXPECT_TRUE(host_testing::WaitFor(
        [&] { return HostLog().find("E: is attached to Linux as " + device) != std::string::npos; },
        kWaitMilliseconds))
        << HostLog();

    int fd = open(device.c_str(), c.readOnly ? O_RDONLY : O_RDWR);
    ASSERT_GE(fd, 0) << strerror(errno);
    std::string head(8192, '\0');
    EXPECT_EQ(8192, pread(fd, head.data(), head.size(), 0));
    EXPECT_EQ(bytes.substr(0, 8192), head);
    std::string written = Pattern(4096, 2);
    if (!c.readOnly) {
        EXPECT_EQ(4096, pwrite(fd, written.data(), written.size(), 65536)) << strerror(errno);
        EXPECT_EQ(0, fsync(fd)) << strerror(errno);
    }
    close(fd);

    ProcessResult unmounted = Ctl({"unmount", "E:"});
    EXPECT_EQ(0, unmounted.status) << unmounted.err << "\n" << HostLog();
    EXPECT_NE(Export("E"), BackingFile(device)) << "the loop device is still attached";
    std::string calls = standIn_->Log();
    size_t unmount = calls.find("Unmount " + device);
    size_t deleted = calls.find("Delete " + device);
    EXPECT_NE(std::string::npos, deleted) << calls;
    if (c.fileSystemMounted) {
        EXPECT_NE(std::string::npos, unmount) << calls;
        EXPECT_LT(unmount, deleted) << "the loop device went before its file system";
    } else {
        EXPECT_EQ(std::string::npos, unmount) << calls;
    }
    if (!c.readOnly) {
        EXPECT_EQ(written, FileContents(image).substr(65536, 4096));
    }
}

INSTANTIATE_TEST_SUITE_P(Drives, LinuxAttachCases,
                         ::testing::Values(AttachCase{"Writable", false, false},
                                           AttachCase{"ReadOnly", true, false},
                                           AttachCase{"WithMountedFileSystem", false, true}),
                         [](const ::testing::TestParamInfo<AttachCase>& info) {
                             return std::string(info.param.name);
                         });

// A file system in use on the loop device: the unmount fails to lock the drive, the host
// log names the mount point, and drive and loop device stay; once it is no longer in
// use the unmount goes through.
TEST_F(LinuxAttach, BusyFileSystemKeepsTheDriveMounted)
{
    REQUIRE_ROOT();
    std::string busy = temp_.File("busy");
    testing_support::WriteTestFile(busy, std::string("in use\n"));
    REQUIRE_STAND_IN({"--mounted-at", "/media/quillon/BUSY DISK", "--busy-while", busy});
    TurnOn();
    Mount({"E:", MakeImage("disk.img", 1 << 20, 3)});
    std::string device = standIn_->WaitForLoop();
    ASSERT_FALSE(device.empty()) << HostLog();

    ProcessResult refused = Ctl({"unmount", "E:"});
    EXPECT_NE(0, refused.status);
    EXPECT_NE(std::string::npos, refused.err.find("Failed to lock E:.")) << refused.err;
    EXPECT_NE(std::string::npos,
              HostLog().find("E: is in use by Linux: its file system at mount point "
                             "/media/quillon/BUSY DISK cannot be unmounted"))
        << HostLog();
    EXPECT_EQ(Export("E"), BackingFile(device)) << "the busy loop device was detached";
    EXPECT_NE(std::string::npos, Ctl({"list"}).out.find("E:\t")) << "the drive went";
    EXPECT_EQ(std::string::npos, standIn_->Log().find("Delete ")) << standIn_->Log();

    unlink(busy.c_str());
    ProcessResult unmounted = Ctl({"unmount", "E:"});
    EXPECT_EQ(0, unmounted.status) << unmounted.err << "\n" << HostLog();
    EXPECT_NE(Export("E"), BackingFile(device));
}

// Another holder on Linux (a program with the drive's file open) keeps the unmount from
// locking after the loop device was detached: the unmount fails as it does for any
// holder, the drive stays, and its loop device is attached again.
TEST_F(LinuxAttach, UnmountRefusedByAnotherHolderAttachesAgain)
{
    REQUIRE_ROOT();
    REQUIRE_STAND_IN();
    TurnOn();
    Mount({"E:", MakeImage("disk.img", 1 << 20, 9)});
    std::string device = standIn_->WaitForLoop();
    ASSERT_FALSE(device.empty()) << HostLog();
    int fd = open(Export("E").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << strerror(errno);

    ProcessResult refused = Ctl({"unmount", "E:"});
    EXPECT_NE(0, refused.status);
    EXPECT_NE(std::string::npos, refused.err.find("Failed to lock E:.")) << refused.err;
    EXPECT_NE(std::string::npos, standIn_->Log().find("Delete " + device)) << standIn_->Log();
    std::string again = standIn_->WaitForLoop(2);
    ASSERT_FALSE(again.empty()) << "not attached again:\n" << HostLog();
    EXPECT_EQ(Export("E"), BackingFile(again));

    close(fd);
    ProcessResult unmounted = Ctl({"unmount", "E:"});
    EXPECT_EQ(0, unmounted.status) << unmounted.err << "\n" << HostLog();
    EXPECT_NE(Export("E"), BackingFile(again));
}

// A letter removed without an unmount (its definition deleted by a program) takes its
// loop device with it; defined again it gets a new one.
TEST_F(LinuxAttach, LetterRemovedOtherwiseIsDetached)
{
    REQUIRE_ROOT();
    REQUIRE_STAND_IN();
    TurnOn();
    Mount({"E:", MakeImage("disk.img", 1 << 20, 4)});
    std::string device = standIn_->WaitForLoop();
    ASSERT_FALSE(device.empty()) << HostLog();
    char target[MAX_PATH] = {};
    ASSERT_NE(0u, QueryDosDeviceA("E:", target, sizeof(target))) << GetLastError();

    ASSERT_TRUE(DefineDosDeviceA(
        DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE | DDD_RAW_TARGET_PATH, "E:", target))
        << GetLastError();
    EXPECT_TRUE(host_testing::WaitFor(
        [&] { return standIn_->Log().find("Delete " + device) != std::string::npos; },
        kWaitMilliseconds))
        << standIn_->Log();
    EXPECT_NE(Export("E"), BackingFile(device));

    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "E:", target)) << GetLastError();
    host::DisconnectFromHost();
    std::string again = standIn_->WaitForLoop(2);
    EXPECT_FALSE(again.empty()) << standIn_->Log();
    ProcessResult unmounted = Ctl({"unmount", "E:"});
    EXPECT_EQ(0, unmounted.status) << unmounted.err << "\n" << HostLog() << standIn_->Log();
    if (!again.empty()) {
        EXPECT_NE(Export("E"), BackingFile(again));
    }
}

// A killed host leaves its loop device attached to a file nothing serves any more: the
// next host detaches it before it removes the stale mount, then attaches the drive anew.
TEST_F(LinuxAttach, KilledHostsLoopDeviceIsDetachedByTheNextHost)
{
    REQUIRE_ROOT();
    REQUIRE_STAND_IN();
    TurnOn();
    std::string image = MakeImage("disk.img", 1 << 20, 10);
    Mount({"E:", image});
    std::string device = standIn_->WaitForLoop();
    ASSERT_FALSE(device.empty()) << HostLog();
    pid_t pid = host_testing::Hello();
    host::DisconnectFromHost();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(0, kill(pid, SIGKILL));
    ASSERT_TRUE(host_testing::WaitFor([&] { return !host_testing::ProcessAlive(pid); }, 10000));
    EXPECT_EQ(Export("E"), BackingFile(device));

    Mount({"E:", image});
    std::string again = standIn_->WaitForLoop(2);
    ASSERT_FALSE(again.empty()) << standIn_->Log() << HostLog();
    std::string calls = standIn_->Log();
    size_t deleted = calls.find("Delete " + device);
    EXPECT_NE(std::string::npos, deleted) << calls;
    EXPECT_LT(deleted, calls.find("LoopSetup " + again, calls.find('\n')))
        << "the stale loop device was not detached first:\n"
        << calls;
    EXPECT_NE(std::string::npos,
              HostLog().find(device + ", left by a killed host, is detached from Linux"))
        << HostLog();
    EXPECT_EQ(Export("E"), BackingFile(again));
    EXPECT_EQ(FileContents(image).substr(0, 4096), FileContents(Export("E")).substr(0, 4096));
    ProcessResult unmounted = Ctl({"unmount", "E:"});
    EXPECT_EQ(0, unmounted.status) << unmounted.err << "\n" << HostLog();
}

// Without the setting the stand-in is never called, though it is on the bus.
TEST_F(LinuxAttach, SettingOffAttachesNothing)
{
    REQUIRE_STAND_IN();
    std::string image = MakeImage("disk.img", 1 << 20, 5);
    Mount({"E:", image});
    EXPECT_EQ(FileContents(image), FileContents(Export("E")));
    EXPECT_FALSE(host_testing::WaitFor(
        [&] { return standIn_->Log().find("LoopSetup") != std::string::npos; }, 1500))
        << standIn_->Log();
    EXPECT_EQ(0, Ctl({"unmount", "E:"}).status);
    EXPECT_EQ("", standIn_->Log());
    EXPECT_EQ(std::string::npos, HostLog().find("Linux")) << HostLog();
}

// With the setting but no udisks (no system bus; a bus where nobody owns the name),
// drives mount, serve and unmount as always, and the host says once why it attaches none.
TEST_F(LinuxAttach, WithoutUdisksDrivesMountAndTheHostSaysSoOnce)
{
    struct Case {
        const char* name;
        bool busRuns;
        const char* reason;
    };
    const Case cases[] = {
        {"no system bus", false,
         "the drives are not attached to Linux: the system bus cannot be "
         "reached"},
        {"no udisks on the bus", true,
         "the drives are not attached to Linux: udisks is not on the system bus"},
    };
    TurnOn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.busRuns) {
            bus_ = std::make_unique<PrivateSystemBus>(temp_);
            if (!bus_->Ready())
                GTEST_SKIP() << "no private message bus could be started (dbus-daemon missing?)";
        } else {
            PrivateSystemBus::NameNone(temp_);
        }
        std::string first = MakeImage("first.img", 1 << 20, 6);
        std::string second = MakeImage("second.img", 1 << 20, 7);
        Mount({"E:", first});
        Mount({"F:", second});
        EXPECT_EQ(FileContents(first), FileContents(Export("E")));
        EXPECT_EQ(FileContents(second), FileContents(Export("F")));
        EXPECT_TRUE(host_testing::WaitFor(
            [&] { return HostLog().find(c.reason) != std::string::npos; }, kWaitMilliseconds))
            << HostLog();
        ProcessResult unmounted = Ctl({"unmount", "E:"});
        EXPECT_EQ(0, unmounted.status) << unmounted.err;
        unmounted = Ctl({"unmount", "F:"});
        EXPECT_EQ(0, unmounted.status) << unmounted.err;
        std::string log = HostLog();
        EXPECT_EQ(1u, Count(log, "not attached to Linux")) << log;
        EXPECT_EQ(0u, Count(log, "is attached to Linux")) << log;
        // The next case starts with a host of its own, and its own log.
        TearDown();
        unlink((platform::RuntimeDirectory() + "/host.log").c_str());
    }
}

// Whether a udisks daemon owns its name on the machine's own system bus.
bool MachineRunsUdisks(std::string* reason)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
        *reason = std::string("there is no system bus: ") + error->message;
        g_error_free(error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.UDisks2"), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        *reason = std::string("the system bus does not answer: ") + error->message;
        g_error_free(error);
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    *reason = "no udisks daemon owns org.freedesktop.UDisks2 on the system bus";
    return owned;
}

// The machine's own udisks attaches the drive, and the unmount detaches it.
TEST_F(LinuxAttach, MachinesUdisksAttachesAndDetachesTheDrive)
{
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    std::string reason;
    if (!MachineRunsUdisks(&reason))
        GTEST_SKIP() << reason;
    TurnOn();
    Mount({"--read-only", "E:", MakeImage("disk.img", 1 << 20, 8)});
    std::string device;
    ASSERT_TRUE(host_testing::WaitFor(
        [&] {
            std::string log = HostLog();
            size_t at = log.find("E: is attached to Linux as ");
            if (at == std::string::npos)
                return false;
            at += strlen("E: is attached to Linux as ");
            device = log.substr(at, log.find_first_of(" \n", at) - at);
            return true;
        },
        kWaitMilliseconds))
        << HostLog();
    EXPECT_EQ(Export("E"), BackingFile(device));
    EXPECT_EQ("1", SysBlock(device, "ro"));
    ProcessResult unmounted = Ctl({"unmount", "E:"});
    EXPECT_EQ(0, unmounted.status) << unmounted.err << "\n" << HostLog();
    EXPECT_NE(Export("E"), BackingFile(device));
}

}  // namespace
