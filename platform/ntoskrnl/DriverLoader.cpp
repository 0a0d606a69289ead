// Driver loading with the dynamic loader: a file of another width or machine is refused
// as a bad image, and the object is opened with every symbol bound at once, so a driver
// calling something this kernel lacks fails to load instead of failing later.
#include "platform/ntoskrnl/DriverLoader.h"

#include "platform/ntdll/Trace.h"
#include "platform/ntoskrnl/IoManager.h"
#include "platform/ntoskrnl/ObjectManager.h"
#include "platform/ntoskrnl/ObjectNamespace.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::kernel {
namespace {

struct LoadedDriver {
    void* module;
    std::u16string* registryPath;
};

void DestroyDriverObject(void* body)
{
    auto* driver = static_cast<PDRIVER_OBJECT>(body);
    delete[] driver->DriverName.Buffer;
    delete static_cast<LoadedDriver*>(driver->DriverSection);
}

NTSTATUS MissingFileStatus(const std::string& path)
{
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    struct stat info;
    if (folder.empty() || (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
        return STATUS_OBJECT_NAME_NOT_FOUND;
    return STATUS_OBJECT_PATH_NOT_FOUND;
}

// The identifying fields of an ELF header, the same at the same offsets in both classes.
struct ImageIdentity {
    unsigned char fileClass;  // ELFCLASS32 or ELFCLASS64: the width
    unsigned char byteOrder;
    uint16_t type;
    uint16_t machine;
};

bool ReadIdentity(const unsigned char* header, ImageIdentity* identity)
{
    if (memcmp(header, ELFMAG, SELFMAG) != 0)
        return false;
    identity->fileClass = header[EI_CLASS];
    identity->byteOrder = header[EI_DATA];
    memcpy(&identity->type, header + offsetof(Elf32_Ehdr, e_type), sizeof(identity->type));
    memcpy(&identity->machine, header + offsetof(Elf32_Ehdr, e_machine), sizeof(identity->machine));
    return true;
}
static_assert(offsetof(Elf32_Ehdr, e_type) == offsetof(Elf64_Ehdr, e_type) &&
              offsetof(Elf32_Ehdr, e_machine) == offsetof(Elf64_Ehdr, e_machine));

// This kernel's own identity, from its header as the loader mapped it.
ImageIdentity KernelIdentity()
{
    static const ImageIdentity identity = [] {
        ImageIdentity own{};
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&LoadDriver), &info) && info.dli_fbase)
            ReadIdentity(static_cast<const unsigned char*>(info.dli_fbase), &own);
        return own;
    }();
    return identity;
}

// True when the file is a shared object built for this kernel's width and machine. A
// driver of the other width is a bad image, as a 32-bit driver is to 64-bit Windows and
// the other way round; it is refused before the dynamic loader sees it.
bool IsDriverImageForThisKernel(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char header[sizeof(Elf64_Ehdr)] = {};
    ssize_t got = read(fd, header, sizeof(header));
    close(fd);
    ImageIdentity driver;
    if (got < static_cast<ssize_t>(sizeof(Elf32_Ehdr)) || !ReadIdentity(header, &driver))
        return false;
    ImageIdentity kernel = KernelIdentity();
    return driver.fileClass == kernel.fileClass && driver.byteOrder == kernel.byteOrder &&
           driver.machine == kernel.machine && driver.type == ET_DYN;
}

std::u16string DriverNameFor(const std::string& path)
{
    std::string base = path.substr(path.find_last_of('/') + 1);
    base = base.substr(0, base.find('.'));
    return u"\\Driver\\" + FromUtf8(base);
}

void SetCountedString(UNICODE_STRING* target, const std::u16string& text)
{
    target->Buffer = new WCHAR[text.size() + 1];
    memcpy(target->Buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    target->Length = static_cast<USHORT>(text.size() * sizeof(WCHAR));
    target->MaximumLength = static_cast<USHORT>((text.size() + 1) * sizeof(WCHAR));
}

}  // namespace

NTSTATUS LoadDriver(const std::string& unixPath, const std::u16string& registryPath,
                    PDRIVER_OBJECT* loaded)
{
    *loaded = nullptr;
    struct stat info;
    if (stat(unixPath.c_str(), &info) != 0)
        return errno == ENOENT ? MissingFileStatus(unixPath) : STATUS_ACCESS_DENIED;
    if (!S_ISREG(info.st_mode) || !IsDriverImageForThisKernel(unixPath)) {
        PLATFORM_TRACE(Driver, "load %s: not a driver for this kernel's width and machine",
                       unixPath.c_str());
        return STATUS_INVALID_IMAGE_FORMAT;
    }
    void* module = dlopen(unixPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // A driver importing a routine this kernel lacks fails as Windows fails it.
        const char* error = dlerror();
        PLATFORM_TRACE(Driver, "load %s: %s", unixPath.c_str(), error);
        return error && strstr(error, "undefined symbol") ? STATUS_PROCEDURE_NOT_FOUND
                                                          : STATUS_INVALID_IMAGE_FORMAT;
    }
    auto entry = reinterpret_cast<PDRIVER_INITIALIZE>(dlsym(module, "DriverEntry"));
    if (!entry) {
        dlclose(module);
        return STATUS_DRIVER_ENTRYPOINT_NOT_FOUND;
    }
    auto* driver = static_cast<PDRIVER_OBJECT>(
        CreateObject(ObjectKind::Driver, DriverType, sizeof(DRIVER_OBJECT), DestroyDriverObject));
    if (!driver) {
        dlclose(module);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    driver->Type = IO_TYPE_DRIVER;
    driver->Size = sizeof(DRIVER_OBJECT);
    driver->DriverInit = entry;
    driver->DriverSection = new LoadedDriver{module, new std::u16string(registryPath)};
    SetCountedString(&driver->DriverName, DriverNameFor(unixPath));
    for (PDRIVER_DISPATCH& dispatch : driver->MajorFunction)
        dispatch = InvalidDeviceRequest;

    UNICODE_STRING registry;
    SetCountedString(&registry, registryPath);
    NTSTATUS status = entry(driver, &registry);
    delete[] registry.Buffer;
    PLATFORM_TRACE(Driver, "DriverEntry of %s -> %#x", unixPath.c_str(),
                   static_cast<unsigned>(status));
    if (!NT_SUCCESS(status)) {
        // A driver that failed keeps nothing; devices it left behind would point into
        // the unloaded file, so the file then stays mapped.
        if (!driver->DeviceObject)
            dlclose(module);
        delete static_cast<LoadedDriver*>(driver->DriverSection)->registryPath;
        if (!driver->DeviceObject)
            DereferenceObject(driver);
        return status;
    }
    for (PDEVICE_OBJECT device = driver->DeviceObject; device; device = device->NextDevice)
        device->Flags &= ~DO_DEVICE_INITIALIZING;
    *loaded = driver;
    return STATUS_SUCCESS;
}

NTSTATUS UnloadDriver(PDRIVER_OBJECT driver)
{
    if (!driver->DriverUnload)
        return STATUS_INVALID_DEVICE_REQUEST;
    BeginDriverUnload(driver);
    WaitForDriverDevicesClosed(driver);
    driver->DriverUnload(driver);
    auto* loaded = static_cast<LoadedDriver*>(driver->DriverSection);
    if (driver->DeviceObject) {
        PLATFORM_TRACE(Driver, "unload left devices behind; the driver file stays mapped");
    } else {
        dlclose(loaded->module);
    }
    delete loaded->registryPath;
    loaded->registryPath = nullptr;
    DereferenceObject(driver);
    return STATUS_SUCCESS;
}

}  // namespace platform::kernel
