// The udisks calls through GDBus, each a synchronous method call with a time limit.
#include "platform/host/UdisksClient.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <cstring>

namespace host {
namespace {

constexpr const char kService[] = "org.freedesktop.UDisks2";
constexpr const char kManager[] = "/org/freedesktop/UDisks2/Manager";
constexpr const char kManagerInterface[] = "org.freedesktop.UDisks2.Manager";
constexpr const char kBlockInterface[] = "org.freedesktop.UDisks2.Block";
constexpr const char kLoopInterface[] = "org.freedesktop.UDisks2.Loop";
constexpr const char kFilesystemInterface[] = "org.freedesktop.UDisks2.Filesystem";
constexpr int kCallMilliseconds = 30000;  // an unmount flushes a file system's writes

// The error's text without the D-Bus error name, and the error freed.
std::string TakeMessage(GError* error)
{
    if (!error)
        return "no answer";
    g_dbus_error_strip_remote_error(error);
    std::string message = error->message;
    g_error_free(error);
    return message;
}

// The options of a call that never waits for a password prompt: the host has nobody
// to ask, and the desktop's policy decides.
GVariant* Options(bool readOnly)
{
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    if (readOnly)
        g_variant_builder_add(&options, "{sv}", "read-only", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&options, "{sv}", "no-user-interaction", g_variant_new_boolean(TRUE));
    return g_variant_builder_end(&options);
}

bool BusHasName(GDBusConnection* bus, const char* method, const char* name, std::string* error)
{
    GError* failure = nullptr;
    bool names = strcmp(method, "ListActivatableNames") == 0;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        names ? nullptr : g_variant_new("(s)", name),
        names ? G_VARIANT_TYPE("(as)") : G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, &failure);
    if (!reply) {
        *error = TakeMessage(failure);
        return false;
    }
    bool found = false;
    if (names) {
        GVariantIter* iterator = nullptr;
        const char* each = nullptr;
        g_variant_get(reply, "(as)", &iterator);
        while (!found && g_variant_iter_next(iterator, "&s", &each))
            found = strcmp(each, name) == 0;
        g_variant_iter_free(iterator);
    } else {
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        found = owned;
    }
    g_variant_unref(reply);
    return found;
}

}  // namespace

UdisksClient::UdisksClient(GDBusConnection* bus) : bus_(bus) {}

UdisksClient::~UdisksClient()
{
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
}

std::unique_ptr<UdisksClient> UdisksClient::Connect(std::string* reason)
{
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!address) {
        *reason = "there is no system bus: " + TakeMessage(error);
        return nullptr;
    }
    // A connection of its own, so that closing it leaves any other user of the bus alone.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (!bus) {
        *reason = "the system bus cannot be reached: " + TakeMessage(error);
        return nullptr;
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    std::unique_ptr<UdisksClient> client(new UdisksClient(bus));
    std::string failure;
    if (BusHasName(bus, "NameHasOwner", kService, &failure) ||
        (failure.empty() && BusHasName(bus, "ListActivatableNames", kService, &failure)))
        return client;
    *reason = failure.empty() ? std::string("udisks is not on the system bus (no ") + kService + ")"
                              : "the system bus does not answer: " + failure;
    return nullptr;
}

std::string UdisksClient::LoopSetup(int fd, bool readOnly, std::string* error)
{
    GError* failure = nullptr;
    GUnixFDList* descriptors = g_unix_fd_list_new();
    int index = g_unix_fd_list_append(descriptors, fd, &failure);  // sends a copy
    if (index < 0) {
        g_object_unref(descriptors);
        *error = TakeMessage(failure);
        return std::string();
    }
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus_, kService, kManager, kManagerInterface, "LoopSetup",
        g_variant_new("(h@a{sv})", index, Options(readOnly)), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, kCallMilliseconds, descriptors, nullptr, nullptr, &failure);
    g_object_unref(descriptors);
    if (!reply) {
        *error = TakeMessage(failure);
        return std::string();
    }
    const char* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    std::string block = path;
    g_variant_unref(reply);
    return block;
}

namespace {

// A property of an interface of a block object, or null.
GVariant* Property(GDBusConnection* bus, const std::string& block, const char* interface,
                   const char* name)
{
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kService, block.c_str(), "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        kCallMilliseconds, nullptr, nullptr);
    if (!reply)
        return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

bool CallWithOptions(GDBusConnection* bus, const std::string& block, const char* interface,
                     const char* method, std::string* error)
{
    GError* failure = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kService, block.c_str(), interface, method, g_variant_new("(@a{sv})", Options(false)),
        nullptr, G_DBUS_CALL_FLAGS_NONE, kCallMilliseconds, nullptr, &failure);
    if (!reply) {
        *error = TakeMessage(failure);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

}  // namespace

std::string UdisksClient::DeviceFile(const std::string& block)
{
    GVariant* device = Property(bus_, block, kBlockInterface, "Device");
    if (!device)
        return std::string();
    std::string file;
    if (g_variant_is_of_type(device, G_VARIANT_TYPE_BYTESTRING))
        file = g_variant_get_bytestring(device);
    g_variant_unref(device);
    return file;
}

std::vector<std::string> UdisksClient::MountPoints(const std::string& block)
{
    std::vector<std::string> points;
    // A block object without a file system has no such interface: nothing is mounted.
    GVariant* mounted = Property(bus_, block, kFilesystemInterface, "MountPoints");
    if (!mounted)
        return points;
    if (g_variant_is_of_type(mounted, G_VARIANT_TYPE_BYTESTRING_ARRAY)) {
        GVariantIter iterator;
        g_variant_iter_init(&iterator, mounted);
        for (GVariant* point; (point = g_variant_iter_next_value(&iterator));) {
            points.push_back(g_variant_get_bytestring(point));
            g_variant_unref(point);
        }
    }
    g_variant_unref(mounted);
    return points;
}

bool UdisksClient::Unmount(const std::string& block, std::string* error)
{
    return CallWithOptions(bus_, block, kFilesystemInterface, "Unmount", error);
}

bool UdisksClient::LoopDelete(const std::string& block, std::string* error)
{
    return CallWithOptions(bus_, block, kLoopInterface, "Delete", error);
}

}  // namespace host
