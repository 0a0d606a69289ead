// udisks_stand_in: a small udisks service for the tests, owning org.freedesktop.UDisks2 on
// the bus DBUS_SYSTEM_BUS_ADDRESS names. Manager.LoopSetup really attaches the passed
// file descriptor as a loop device (LOOP_CONFIGURE, read-only when asked; it needs root)
// and publishes a block object with the Block and Loop interfaces; Loop.Delete detaches
// it. With --mounted-at PATH each loop device also reports a file system mounted there,
// whose Unmount fails as busy while the file --busy-while names exists. Every call is
// written to the --log file as a line; --ready names a file made once the name is owned.
// SIGTERM detaches what is still attached and ends the service.
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <glib-unix.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <map>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char kIntrospection[] = R"(<node>
  <interface name="org.freedesktop.UDisks2.Manager">
    <method name="LoopSetup">
      <arg name="fd" type="h" direction="in"/>
      <arg name="options" type="a{sv}" direction="in"/>
      <arg name="resulting_device" type="o" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.UDisks2.Block">
    <property name="Device" type="ay" access="read"/>
    <property name="ReadOnly" type="b" access="read"/>
  </interface>
  <interface name="org.freedesktop.UDisks2.Loop">
    <method name="Delete">
      <arg name="options" type="a{sv}" direction="in"/>
    </method>
    <property name="BackingFile" type="ay" access="read"/>
  </interface>
  <interface name="org.freedesktop.UDisks2.Filesystem">
    <method name="Unmount">
      <arg name="options" type="a{sv}" direction="in"/>
    </method>
    <property name="MountPoints" type="aay" access="read"/>
  </interface>
</node>)";

struct Settings {
    std::string log;
    std::string ready;
    std::string mountedAt;
    std::string busyWhile;
};

struct Loop {
    int number = -1;
    bool readOnly = false;
    std::string backingFile;
    bool mounted = false;
    std::vector<guint> registrations;
};

Settings settings;
GDBusNodeInfo* introspection = nullptr;
GDBusConnection* bus = nullptr;
GMainLoop* mainLoop = nullptr;
std::map<std::string, Loop> loops;  // by object path

void Log(const std::string& line)
{
    FILE* file = fopen(settings.log.c_str(), "a");
    if (!file)
        return;
    fprintf(file, "%s\n", line.c_str());
    fclose(file);
}

std::string DeviceFile(int number)
{
    return "/dev/loop" + std::to_string(number);
}

bool Option(GVariant* options, const char* name)
{
    gboolean value = FALSE;
    return g_variant_lookup(options, name, "b", &value) && value;
}

// The device node of loop device number, made when the machine's /dev lacks it.
int OpenLoopDevice(int number)
{
    std::string path = DeviceFile(number);
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && mknod(path.c_str(), S_IFBLK | 0660, makedev(7, number)) == 0)
        fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    return fd;
}

// Attaches backing to a free loop device; its number, or -1 with errno set.
int AttachLoop(int backing, bool readOnly, const std::string& name)
{
    int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0)
        return -1;
    for (int attempt = 0; attempt < 10; ++attempt) {
        int number = ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0)
            break;
        int device = OpenLoopDevice(number);
        if (device < 0)
            break;
        loop_config config{};
        config.fd = static_cast<__u32>(backing);
        config.info.lo_flags = readOnly ? LO_FLAGS_READ_ONLY : 0;
        snprintf(reinterpret_cast<char*>(config.info.lo_file_name), LO_NAME_SIZE, "%s",
                 name.c_str());
        int result = ioctl(device, LOOP_CONFIGURE, &config);
        int error = errno;
        close(device);
        if (result == 0) {
            close(control);
            return number;
        }
        if (error != EBUSY) {  // EBUSY: another process took that device first
            errno = error;
            break;
        }
    }
    int error = errno;
    close(control);
    errno = error;
    return -1;
}

bool DetachLoop(int number)
{
    int device = OpenLoopDevice(number);
    if (device < 0)
        return false;
    // The device is torn down when this last opener closes it.
    bool detached = ioctl(device, LOOP_CLR_FD, 0) == 0;
    close(device);
    return detached;
}

GVariant* Bytes(const std::string& text)
{
    return g_variant_new_bytestring(text.c_str());
}

void Publish(const std::string& path);

void LoopSetup(GDBusMethodInvocation* invocation, GVariant* parameters)
{
    gint32 index = -1;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(h@a{sv})", &index, &options);
    bool readOnly = Option(options, "read-only");
    bool quiet = Option(options, "no-user-interaction");
    g_variant_unref(options);
    GUnixFDList* descriptors =
        g_dbus_message_get_unix_fd_list(g_dbus_method_invocation_get_message(invocation));
    GError* error = nullptr;
    int fd = descriptors ? g_unix_fd_list_get(descriptors, index, &error) : -1;
    if (fd < 0) {
        if (error)
            g_error_free(error);
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.UDisks2.Error.Failed", "no file descriptor was passed");
        return;
    }
    char link[64];
    snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char target[4096] = {};
    ssize_t length = readlink(link, target, sizeof(target) - 1);
    std::string backing = length > 0 ? std::string(target, static_cast<size_t>(length)) : "";
    int number = AttachLoop(fd, readOnly, backing);
    int attachError = errno;
    close(fd);
    if (number < 0) {
        Log("LoopSetup failed " + std::string(strerror(attachError)));
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.UDisks2.Error.Failed", strerror(attachError));
        return;
    }
    std::string path = "/org/freedesktop/UDisks2/block_devices/loop" + std::to_string(number);
    Loop& loop = loops[path];
    loop.number = number;
    loop.readOnly = readOnly;
    loop.backingFile = backing;
    loop.mounted = !settings.mountedAt.empty();
    Publish(path);
    Log("LoopSetup " + DeviceFile(number) + (readOnly ? " read-only" : " read-write") +
        (quiet ? " no-user-interaction" : " interactive") + " " + backing);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
}

void Unpublish(Loop& loop)
{
    for (guint registration : loop.registrations)
        g_dbus_connection_unregister_object(bus, registration);
    loop.registrations.clear();
}

void Delete(GDBusMethodInvocation* invocation, const std::string& path)
{
    Loop& loop = loops[path];
    if (!DetachLoop(loop.number)) {
        Log("Delete " + DeviceFile(loop.number) + " failed " + strerror(errno));
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.UDisks2.Error.Failed", strerror(errno));
        return;
    }
    Log("Delete " + DeviceFile(loop.number));
    Unpublish(loop);
    loops.erase(path);
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

void Unmount(GDBusMethodInvocation* invocation, const std::string& path)
{
    Loop& loop = loops[path];
    struct stat status;
    if (!settings.busyWhile.empty() && stat(settings.busyWhile.c_str(), &status) == 0) {
        Log("Unmount " + DeviceFile(loop.number) + " busy");
        std::string message = "Error unmounting " + DeviceFile(loop.number) + ": target is busy";
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.UDisks2.Error.DeviceBusy", message.c_str());
        return;
    }
    if (!loop.mounted) {
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.UDisks2.Error.NotMounted", "not mounted");
        return;
    }
    Log("Unmount " + DeviceFile(loop.number));
    loop.mounted = false;
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

void Call(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
          const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer)
{
    std::string name = method;
    if (name == "LoopSetup")
        LoopSetup(invocation, parameters);
    else if (name == "Delete" && loops.count(path))
        Delete(invocation, path);
    else if (name == "Unmount" && loops.count(path))
        Unmount(invocation, path);
    else
        g_dbus_method_invocation_return_dbus_error(invocation,
                                                   "org.freedesktop.DBus.Error.UnknownMethod",
                                                   (std::string(interface) + "." + name).c_str());
}

GVariant* Get(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
              const gchar* property, GError** error, gpointer)
{
    auto found = loops.find(path);
    if (found == loops.end()) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "no such object");
        return nullptr;
    }
    const Loop& loop = found->second;
    std::string name = property;
    if (name == "Device")
        return Bytes(DeviceFile(loop.number));
    if (name == "ReadOnly")
        return g_variant_new_boolean(loop.readOnly);
    if (name == "BackingFile")
        return Bytes(loop.backingFile);
    GVariantBuilder points;
    g_variant_builder_init(&points, G_VARIANT_TYPE_BYTESTRING_ARRAY);
    if (loop.mounted)
        g_variant_builder_add_value(&points, Bytes(settings.mountedAt));
    return g_variant_builder_end(&points);
}

const GDBusInterfaceVTable kVTable = {Call, Get, nullptr, {}};

guint Register(const std::string& path, const char* interface)
{
    return g_dbus_connection_register_object(
        bus, path.c_str(), g_dbus_node_info_lookup_interface(introspection, interface), &kVTable,
        nullptr, nullptr, nullptr);
}

void Publish(const std::string& path)
{
    Loop& loop = loops[path];
    loop.registrations.push_back(Register(path, "org.freedesktop.UDisks2.Block"));
    loop.registrations.push_back(Register(path, "org.freedesktop.UDisks2.Loop"));
    if (loop.mounted)
        loop.registrations.push_back(Register(path, "org.freedesktop.UDisks2.Filesystem"));
}

void NameAcquired(GDBusConnection*, const gchar*, gpointer)
{
    if (!settings.ready.empty())
        g_file_set_contents(settings.ready.c_str(), "ready\n", -1, nullptr);
}

void NameLost(GDBusConnection*, const gchar*, gpointer)
{
    fprintf(stderr, "udisks_stand_in: the name org.freedesktop.UDisks2 is not ours\n");
    g_main_loop_quit(mainLoop);
}

gboolean Terminate(gpointer)
{
    g_main_loop_quit(mainLoop);
    return G_SOURCE_REMOVE;
}

bool ReadArguments(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        std::string value = argv[i + 1];
        if (flag == "--log")
            settings.log = value;
        else if (flag == "--ready")
            settings.ready = value;
        else if (flag == "--mounted-at")
            settings.mountedAt = value;
        else if (flag == "--busy-while")
            settings.busyWhile = value;
        else
            return false;
    }
    return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!ReadArguments(argc, argv)) {
        fprintf(stderr, "usage: udisks_stand_in [--log FILE] [--ready FILE] [--mounted-at PATH] "
                        "[--busy-while FILE]\n");
        return 2;
    }
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
        fprintf(stderr, "udisks_stand_in: no bus: %s\n", error->message);
        return 1;
    }
    introspection = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    mainLoop = g_main_loop_new(nullptr, FALSE);
    g_dbus_connection_register_object(
        bus, "/org/freedesktop/UDisks2/Manager",
        g_dbus_node_info_lookup_interface(introspection, "org.freedesktop.UDisks2.Manager"),
        &kVTable, nullptr, nullptr, nullptr);
    g_unix_signal_add(SIGTERM, Terminate, nullptr);
    g_unix_signal_add(SIGINT, Terminate, nullptr);
    guint owner =
        g_bus_own_name_on_connection(bus, "org.freedesktop.UDisks2", G_BUS_NAME_OWNER_FLAGS_NONE,
                                     NameAcquired, NameLost, nullptr, nullptr);
    g_main_loop_run(mainLoop);
    g_bus_unown_name(owner);
    for (auto& entry : loops)
        if (DetachLoop(entry.second.number))
            Log("Delete " + DeviceFile(entry.second.number) + " at exit");
    return 0;
}
