// Reads through the qtd driver at IRP level (queue, worker, bounce buffer, marker check,
// kernel file read) against plain pread on the same file, for a few transfer sizes.
#include "platform/ntdll/DosPath.h"
#include "platform/ntoskrnl/DriverLoader.h"
#include "platform/ntoskrnl/IoManager.h"

#include "common/QtdControl.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr long kImageSize = 64L << 20;

struct Fixture {
    std::string path;
    PDRIVER_OBJECT driver = nullptr;
    PFILE_OBJECT device = nullptr;

    Fixture()
    {
        char name[] = "/tmp/qtd-bench.XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0 || ftruncate(fd, kImageSize) != 0)
            abort();
        close(fd);
        path = name;
        if (!NT_SUCCESS(
                platform::kernel::LoadDriver(QTD_DRIVER_FILE, u"\\Registry\\Bench", &driver)) ||
            !NT_SUCCESS(platform::kernel::OpenDeviceObject(u"\\Device\\Tessaly\\Fixed0", &device)))
            abort();
        std::string dos;
        platform::UnixPathToDos(path, &dos);
        MountRecord record{};
        snprintf(record.FileName, sizeof(record.FileName), "\\??\\%s", dos.c_str());
        record.DiskLength = kImageSize;
        record.DriveKind = Fixed;
        record.ReadOnly = 1;
        IO_STATUS_BLOCK status{};
        KEVENT done;
        KeInitializeEvent(&done, NotificationEvent, FALSE);
        PIRP irp = IoBuildDeviceIoControlRequest(IOCTL_QTD_MOUNT, device->DeviceObject, &record,
                                                 sizeof(record), nullptr, 0, FALSE, &done, &status);
        IoCallDriver(device->DeviceObject, irp);
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        if (!NT_SUCCESS(status.Status))
            abort();
    }
    ~Fixture()
    {
        platform::kernel::CloseDeviceFile(device);
        platform::kernel::UnloadDriver(driver);
        unlink(path.c_str());
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void DriverRead(benchmark::State& state)
{
    Fixture& fixture = Shared();
    size_t length = static_cast<size_t>(state.range(0));
    void* buffer = aligned_alloc(4096, length);
    LONGLONG offset = 0;
    for (auto _ : state) {
        IO_STATUS_BLOCK status{};
        KEVENT done;
        KeInitializeEvent(&done, NotificationEvent, FALSE);
        LARGE_INTEGER at;
        at.QuadPart = offset;
        PIRP irp = IoBuildSynchronousFsdRequest(IRP_MJ_READ, fixture.device->DeviceObject, buffer,
                                                static_cast<ULONG>(length), &at, &done, &status);
        IoCallDriver(fixture.device->DeviceObject, irp);
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        if (status.Status != STATUS_SUCCESS)
            state.SkipWithError("read failed");
        offset = (offset + static_cast<LONGLONG>(length)) % kImageSize;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(length));
    free(buffer);
}

// The image is opened without intermediate buffering, so the fair Linux path is
// O_DIRECT; the cached read shows what the page cache would give.
void DirectRead(benchmark::State& state, int flags)
{
    Fixture& fixture = Shared();
    size_t length = static_cast<size_t>(state.range(0));
    void* buffer = aligned_alloc(4096, length);
    int fd = open(fixture.path.c_str(), O_RDONLY | flags);
    if (fd < 0)
        fd = open(fixture.path.c_str(), O_RDONLY);
    off_t offset = 0;
    for (auto _ : state) {
        if (pread(fd, buffer, length, offset) != static_cast<ssize_t>(length))
            state.SkipWithError("pread failed");
        offset = (offset + static_cast<off_t>(length)) % kImageSize;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(length));
    close(fd);
    free(buffer);
}

BENCHMARK(DriverRead)->Arg(512)->Arg(4096)->Arg(65536)->UseRealTime();
BENCHMARK_CAPTURE(DirectRead, unbuffered, O_DIRECT)->Arg(512)->Arg(4096)->Arg(65536)->UseRealTime();
BENCHMARK_CAPTURE(DirectRead, cached, 0)->Arg(512)->Arg(4096)->Arg(65536)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
