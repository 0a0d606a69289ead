// Devices, request packets, their completion and device opens. A packet carries a
// hidden record before it (completion count, boost, what the builder allocated), as the
// object manager keeps a header before each object; completing a packet twice stops
// the process, as it stops the system on Windows.
#include "platform/ntoskrnl/IoManager.h"

#include "platform/ntdll/Trace.h"
#include "platform/ntoskrnl/FaultInjection.h"
#include "platform/ntoskrnl/KernelThread.h"
#include "platform/ntoskrnl/ObjectManager.h"
#include "platform/ntoskrnl/ObjectNamespace.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

namespace platform::kernel {
namespace {

constexpr ULONG kDriverUnloadPending = 0x00000001;  // DRIVER_OBJECT Flags

struct IrpTracking {
    std::atomic<int> completions{0};
    std::atomic<CCHAR> boost{0};
    bool builtRequest = false;     // freed with its buffers when completed
    bool bufferedControl = false;  // SystemBuffer copied back to UserBuffer
    bool bufferedRead = false;
    ULONG outputLength = 0;
};

constexpr size_t kTrackingSpace = (sizeof(IrpTracking) + 15) & ~size_t(15);

// Never destroyed, so a thread still inside the I/O manager at exit finds them intact.
std::mutex& gIoLock = *new std::mutex();  // guards device lists, open counts and driver flags
std::condition_variable& gDeviceClosed = *new std::condition_variable();  // an open ended

IrpTracking* TrackingOf(PIRP irp)
{
    return reinterpret_cast<IrpTracking*>(reinterpret_cast<char*>(irp) - kTrackingSpace);
}

[[noreturn]] void IoBugCheck(const char* what, PIRP irp)
{
    fprintf(stderr, "ntoskrnl: %s (IRP %p)\n", what, static_cast<void*>(irp));
    abort();
}

void FinishBuiltRequest(PIRP irp)
{
    IrpTracking* tracking = TrackingOf(irp);
    bool copies = !NT_ERROR(irp->IoStatus.Status);
    if ((tracking->bufferedControl || tracking->bufferedRead) && copies && irp->UserBuffer &&
        irp->AssociatedIrp.SystemBuffer) {
        size_t length = std::min<ULONG_PTR>(irp->IoStatus.Information, tracking->outputLength);
        memcpy(irp->UserBuffer, irp->AssociatedIrp.SystemBuffer, length);
    }
    free(irp->AssociatedIrp.SystemBuffer);
    irp->AssociatedIrp.SystemBuffer = nullptr;
    while (PMDL mdl = irp->MdlAddress) {
        irp->MdlAddress = mdl->Next;
        MmUnlockPages(mdl);
        IoFreeMdl(mdl);
    }
    if (irp->UserIosb)
        *irp->UserIosb = irp->IoStatus;
    PKEVENT event = irp->UserEvent;
    IoFreeIrp(irp);
    if (event)
        KeSetEvent(event, IO_NO_INCREMENT, FALSE);
}

void FinishRequest(PIRP irp)
{
    if (TrackingOf(irp)->builtRequest) {
        FinishBuiltRequest(irp);
        return;
    }
    if (irp->UserIosb)
        *irp->UserIosb = irp->IoStatus;
    if (irp->UserEvent)
        KeSetEvent(irp->UserEvent, IO_NO_INCREMENT, FALSE);
}

bool InvokesCompletion(UCHAR control, NTSTATUS status, BOOLEAN cancelled)
{
    if (cancelled && (control & SL_INVOKE_ON_CANCEL))
        return true;
    return NT_SUCCESS(status) ? (control & SL_INVOKE_ON_SUCCESS) : (control & SL_INVOKE_ON_ERROR);
}

// Sends a create or close request on a device open and waits for its completion.
NTSTATUS SendFileRequest(PDEVICE_OBJECT device, PFILE_OBJECT file, UCHAR major)
{
    PIRP irp = IoAllocateIrp(device->StackSize, FALSE);
    if (!irp)
        return STATUS_INSUFFICIENT_RESOURCES;
    KEVENT done;
    IO_STATUS_BLOCK status{};
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    TrackingOf(irp)->builtRequest = true;
    irp->UserEvent = &done;
    irp->UserIosb = &status;
    irp->Tail.Overlay.OriginalFileObject = file;
    irp->Tail.Overlay.Thread = CurrentThread();
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = major;
    stack->FileObject = file;
    IoCallDriver(device, irp);
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    return status.Status;
}

void LinkDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT device)
{
    std::lock_guard<std::mutex> guard(gIoLock);
    device->NextDevice = driver->DeviceObject;
    driver->DeviceObject = device;
}

void UnlinkDevice(PDEVICE_OBJECT device)
{
    std::lock_guard<std::mutex> guard(gIoLock);
    PDEVICE_OBJECT* link = &device->DriverObject->DeviceObject;
    while (*link && *link != device)
        link = &(*link)->NextDevice;
    if (*link)
        *link = device->NextDevice;
}

void DestroyFileObject(void* body)
{
    auto* file = static_cast<PFILE_OBJECT>(body);
    delete[] file->FileName.Buffer;
}

}  // namespace

NTSTATUS OpenDeviceObject(const std::u16string& path, PFILE_OBJECT* opened)
{
    *opened = nullptr;
    void* body = nullptr;
    NTSTATUS found = LookupName(path, &body);
    if (!NT_SUCCESS(found))
        return found;
    if (HeaderOf(body)->kind != ObjectKind::Device) {
        DereferenceObject(body);
        return STATUS_OBJECT_TYPE_MISMATCH;
    }
    auto* device = static_cast<PDEVICE_OBJECT>(body);
    {
        std::lock_guard<std::mutex> guard(gIoLock);
        NTSTATUS refused = STATUS_SUCCESS;
        if (device->DriverObject->Flags & kDriverUnloadPending)
            refused = STATUS_DELETE_PENDING;
        else if ((device->Flags & DO_EXCLUSIVE) && device->ReferenceCount > 0)
            refused = STATUS_ACCESS_DENIED;
        if (!NT_SUCCESS(refused)) {
            DereferenceObject(body);
            return refused;
        }
        ++device->ReferenceCount;
    }
    auto* file = static_cast<PFILE_OBJECT>(
        CreateObject(ObjectKind::File, FileType, sizeof(FILE_OBJECT), DestroyFileObject));
    NTSTATUS status = file ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
    if (file) {
        file->Type = IO_TYPE_FILE;
        file->Size = sizeof(FILE_OBJECT);
        file->DeviceObject = device;
        status = SendFileRequest(device, file, IRP_MJ_CREATE);
    }
    if (NT_SUCCESS(status)) {
        *opened = file;
        return status;
    }
    if (file)
        DereferenceObject(file);
    {
        std::lock_guard<std::mutex> guard(gIoLock);
        --device->ReferenceCount;
        gDeviceClosed.notify_all();
    }
    DereferenceObject(body);
    return status;
}

NTSTATUS CloseDeviceFile(PFILE_OBJECT file)
{
    PDEVICE_OBJECT device = file->DeviceObject;
    NTSTATUS status = SendFileRequest(device, file, IRP_MJ_CLOSE);
    DereferenceObject(file);
    {
        std::lock_guard<std::mutex> guard(gIoLock);
        --device->ReferenceCount;
        gDeviceClosed.notify_all();
    }
    DereferenceObject(device);
    return status;
}

int IrpCompletionCount(PIRP irp)
{
    return TrackingOf(irp)->completions.load();
}

CCHAR IrpCompletionBoost(PIRP irp)
{
    return TrackingOf(irp)->boost.load();
}

void BeginDriverUnload(PDRIVER_OBJECT driver)
{
    std::lock_guard<std::mutex> guard(gIoLock);
    driver->Flags |= kDriverUnloadPending;
}

void WaitForDriverDevicesClosed(PDRIVER_OBJECT driver)
{
    std::unique_lock<std::mutex> lock(gIoLock);
    gDeviceClosed.wait(lock, [&] {
        for (PDEVICE_OBJECT device = driver->DeviceObject; device; device = device->NextDevice)
            if (device->ReferenceCount > 0)
                return false;
        return true;
    });
}

NTSTATUS InvalidDeviceRequest(PDEVICE_OBJECT device, PIRP irp)
{
    (void)device;
    irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_INVALID_DEVICE_REQUEST;
}

}  // namespace platform::kernel

using namespace platform::kernel;

extern "C" {

NTSTATUS NTAPI IoCreateDevice(PDRIVER_OBJECT DriverObject, ULONG DeviceExtensionSize,
                              PUNICODE_STRING DeviceName, DEVICE_TYPE DeviceType,
                              ULONG DeviceCharacteristics, BOOLEAN Exclusive,
                              PDEVICE_OBJECT* DeviceObject)
{
    *DeviceObject = nullptr;
    if (ShouldFail(Fault::CreateDevice))
        return STATUS_INSUFFICIENT_RESOURCES;
    constexpr size_t kDeviceSpace = (sizeof(DEVICE_OBJECT) + 15) & ~size_t(15);
    void* body = CreateObject(ObjectKind::Device, platform::kernel::DeviceType,
                              kDeviceSpace + DeviceExtensionSize, nullptr);
    if (!body)
        return STATUS_INSUFFICIENT_RESOURCES;
    auto* device = static_cast<PDEVICE_OBJECT>(body);
    device->Type = IO_TYPE_DEVICE;
    device->Size = static_cast<USHORT>(kDeviceSpace + DeviceExtensionSize);
    device->DriverObject = DriverObject;
    device->DeviceType = DeviceType;
    device->Characteristics = DeviceCharacteristics;
    device->StackSize = 1;
    device->AlignmentRequirement = FILE_BYTE_ALIGNMENT;
    device->Flags = DO_DEVICE_INITIALIZING | (Exclusive ? DO_EXCLUSIVE : 0);
    device->DeviceExtension =
        DeviceExtensionSize ? static_cast<char*>(body) + kDeviceSpace : nullptr;
    if (DeviceName) {
        NTSTATUS status = InsertName(body, ToU16(DeviceName), false);
        if (!NT_SUCCESS(status)) {
            DereferenceObject(body);
            return status;
        }
        device->Flags |= DO_DEVICE_HAS_NAME;
    }
    LinkDevice(DriverObject, device);
    *DeviceObject = device;
    return STATUS_SUCCESS;
}

void NTAPI IoDeleteDevice(PDEVICE_OBJECT DeviceObject)
{
    UnlinkDevice(DeviceObject);
    RemoveName(DeviceObject);
    DereferenceObject(DeviceObject);
}

PIRP NTAPI IoAllocateIrp(CCHAR StackSize, BOOLEAN ChargeQuota)
{
    (void)ChargeQuota;
    if (StackSize < 1)
        return nullptr;
    size_t size = kTrackingSpace + sizeof(IRP) + StackSize * sizeof(IO_STACK_LOCATION);
    void* block = ::operator new (size, std::align_val_t{16}, std::nothrow);
    if (!block)
        return nullptr;
    memset(block, 0, size);
    new (block) IrpTracking();
    auto* irp = reinterpret_cast<PIRP>(static_cast<char*>(block) + kTrackingSpace);
    auto* stacks = reinterpret_cast<PIO_STACK_LOCATION>(irp + 1);
    irp->Type = IO_TYPE_IRP;
    irp->Size = static_cast<USHORT>(sizeof(IRP) + StackSize * sizeof(IO_STACK_LOCATION));
    irp->StackCount = StackSize;
    irp->CurrentLocation = static_cast<CHAR>(StackSize + 1);
    irp->Tail.Overlay.CurrentStackLocation = stacks + StackSize;
    InitializeListHead(&irp->ThreadListEntry);
    return irp;
}

void NTAPI IoFreeIrp(PIRP Irp)
{
    IrpTracking* tracking = TrackingOf(Irp);
    tracking->~IrpTracking();
    ::operator delete (static_cast<void*>(tracking), std::align_val_t{16});
}

NTSTATUS NTAPI IofCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp)
{
    if (--Irp->CurrentLocation <= 0)
        IoBugCheck("NO_MORE_IRP_STACK_LOCATIONS", Irp);
    PIO_STACK_LOCATION stack = --Irp->Tail.Overlay.CurrentStackLocation;
    stack->DeviceObject = DeviceObject;
    PLATFORM_TRACE(Io, "IRP %p major %u to device %p", static_cast<void*>(Irp),
                   stack->MajorFunction, static_cast<void*>(DeviceObject));
    PDRIVER_DISPATCH dispatch =
        stack->MajorFunction <= IRP_MJ_MAXIMUM_FUNCTION
            ? DeviceObject->DriverObject->MajorFunction[stack->MajorFunction]
            : nullptr;
    return (dispatch ? dispatch : InvalidDeviceRequest)(DeviceObject, Irp);
}

void NTAPI IofCompleteRequest(PIRP Irp, CCHAR PriorityBoost)
{
    IrpTracking* tracking = TrackingOf(Irp);
    if (tracking->completions.fetch_add(1) != 0)
        IoBugCheck("MULTIPLE_IRP_COMPLETE_REQUESTS", Irp);
    if (Irp->IoStatus.Status == STATUS_PENDING)
        IoBugCheck("request completed with STATUS_PENDING", Irp);
    tracking->boost.store(PriorityBoost);
    PLATFORM_TRACE(Io, "IRP %p completed: status %#x information %zu boost %d",
                   static_cast<void*>(Irp), static_cast<unsigned>(Irp->IoStatus.Status),
                   static_cast<size_t>(Irp->IoStatus.Information), PriorityBoost);
    while (Irp->CurrentLocation <= Irp->StackCount) {
        PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
        Irp->PendingReturned = (stack->Control & SL_PENDING_RETURNED) != 0;
        PIO_COMPLETION_ROUTINE routine = stack->CompletionRoutine;
        PVOID context = stack->Context;
        UCHAR control = stack->Control;
        ++Irp->CurrentLocation;
        ++Irp->Tail.Overlay.CurrentStackLocation;
        PDEVICE_OBJECT upper = Irp->CurrentLocation <= Irp->StackCount
                                   ? IoGetCurrentIrpStackLocation(Irp)->DeviceObject
                                   : nullptr;
        if (routine && InvokesCompletion(control, Irp->IoStatus.Status, Irp->Cancel)) {
            if (routine(upper, Irp, context) == STATUS_MORE_PROCESSING_REQUIRED)
                return;
        } else if (Irp->PendingReturned && Irp->CurrentLocation <= Irp->StackCount) {
            IoMarkIrpPending(Irp);
        }
    }
    FinishRequest(Irp);
}

PIRP NTAPI IoBuildDeviceIoControlRequest(ULONG IoControlCode, PDEVICE_OBJECT DeviceObject,
                                         PVOID InputBuffer, ULONG InputBufferLength,
                                         PVOID OutputBuffer, ULONG OutputBufferLength,
                                         BOOLEAN InternalDeviceIoControl, PKEVENT Event,
                                         PIO_STATUS_BLOCK IoStatusBlock)
{
    PIRP irp = IoAllocateIrp(DeviceObject->StackSize, FALSE);
    if (!irp)
        return nullptr;
    IrpTracking* tracking = TrackingOf(irp);
    tracking->builtRequest = true;
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction =
        InternalDeviceIoControl ? IRP_MJ_INTERNAL_DEVICE_CONTROL : IRP_MJ_DEVICE_CONTROL;
    stack->Parameters.DeviceIoControl.IoControlCode = IoControlCode;
    stack->Parameters.DeviceIoControl.InputBufferLength = InputBufferLength;
    stack->Parameters.DeviceIoControl.OutputBufferLength = OutputBufferLength;
    ULONG method = IoControlCode & 3;
    size_t systemLength = method == METHOD_BUFFERED
                              ? std::max(InputBufferLength, OutputBufferLength)
                              : (method == METHOD_NEITHER ? 0 : InputBufferLength);
    if (systemLength) {
        void* system = calloc(1, systemLength);
        if (!system) {
            IoFreeIrp(irp);
            return nullptr;
        }
        if (InputBuffer && InputBufferLength)
            memcpy(system, InputBuffer, InputBufferLength);
        irp->AssociatedIrp.SystemBuffer = system;
    }
    if (method == METHOD_BUFFERED) {
        tracking->bufferedControl = true;
        tracking->outputLength = OutputBufferLength;
        irp->UserBuffer = OutputBuffer;
    } else if (method == METHOD_NEITHER) {
        stack->Parameters.DeviceIoControl.Type3InputBuffer = InputBuffer;
        irp->UserBuffer = OutputBuffer;
    } else if (OutputBuffer && OutputBufferLength) {
        PMDL mdl = IoAllocateMdl(OutputBuffer, OutputBufferLength, FALSE, FALSE, irp);
        if (mdl)
            MmProbeAndLockPages(mdl, KernelMode, IoWriteAccess);
    }
    irp->RequestorMode = KernelMode;
    irp->UserIosb = IoStatusBlock;
    irp->UserEvent = Event;
    irp->Tail.Overlay.Thread = CurrentThread();
    return irp;
}

PIRP NTAPI IoBuildSynchronousFsdRequest(ULONG MajorFunction, PDEVICE_OBJECT DeviceObject,
                                        PVOID Buffer, ULONG Length, PLARGE_INTEGER StartingOffset,
                                        PKEVENT Event, PIO_STATUS_BLOCK IoStatusBlock)
{
    PIRP irp = IoAllocateIrp(DeviceObject->StackSize, FALSE);
    if (!irp)
        return nullptr;
    IrpTracking* tracking = TrackingOf(irp);
    tracking->builtRequest = true;
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = static_cast<UCHAR>(MajorFunction);
    bool transfer = MajorFunction == IRP_MJ_READ || MajorFunction == IRP_MJ_WRITE;
    if (transfer) {
        stack->Parameters.Read.Length = Length;
        stack->Parameters.Read.ByteOffset.QuadPart = StartingOffset ? StartingOffset->QuadPart : 0;
        if (DeviceObject->Flags & DO_DIRECT_IO) {
            if (Length) {
                PMDL mdl = IoAllocateMdl(Buffer, Length, FALSE, FALSE, irp);
                if (!mdl) {
                    IoFreeIrp(irp);
                    return nullptr;
                }
                MmProbeAndLockPages(mdl, KernelMode,
                                    MajorFunction == IRP_MJ_READ ? IoWriteAccess : IoReadAccess);
            }
        } else if (DeviceObject->Flags & DO_BUFFERED_IO) {
            void* system = calloc(1, Length ? Length : 1);
            if (!system) {
                IoFreeIrp(irp);
                return nullptr;
            }
            if (MajorFunction == IRP_MJ_WRITE)
                memcpy(system, Buffer, Length);
            irp->AssociatedIrp.SystemBuffer = system;
            tracking->bufferedRead = MajorFunction == IRP_MJ_READ;
            tracking->outputLength = Length;
            irp->UserBuffer = Buffer;
        } else {
            irp->UserBuffer = Buffer;
        }
    }
    irp->RequestorMode = KernelMode;
    irp->UserIosb = IoStatusBlock;
    irp->UserEvent = Event;
    irp->Tail.Overlay.Thread = CurrentThread();
    return irp;
}

}  // extern "C"
