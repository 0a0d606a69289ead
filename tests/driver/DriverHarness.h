// The qtd driver loaded in process against the kernel stand-in, with opens of its
// devices and request packets sent at IRP level: each request is built by the test,
// carries a completion routine that keeps the packet, and reports its status,
// Information, completion count, priority boost and what dispatch returned.
#pragma once

#include <ntddk.h>

#include "common/QtdControl.h"
#include "platform/ntoskrnl/IoManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace driver_test {

struct Reply {
    NTSTATUS returned = 0;  // what the dispatch routine returned
    NTSTATUS status = 0;
    ULONG_PTR information = 0;
    int completions = 0;
    CCHAR boost = 0;
    std::vector<uint8_t> output;  // the reply buffer of a control request
};

// A request in flight: sent at construction, collected by Wait.
class PendingRequest {
public:
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    ~PendingRequest();
    Reply Wait();

private:
    friend class DeviceOpen;
    PendingRequest() = default;
    void Send(PDEVICE_OBJECT device);

    PIRP irp_ = nullptr;
    KEVENT done_{};
    NTSTATUS returned_ = 0;
    ULONG outputLength_ = 0;
    bool collected_ = false;
};

// An open of one device; closed (IRP_MJ_CLOSE) at the end.
class DeviceOpen {
public:
    explicit DeviceOpen(const std::u16string& name);
    ~DeviceOpen();
    DeviceOpen(const DeviceOpen&) = delete;
    DeviceOpen& operator=(const DeviceOpen&) = delete;

    NTSTATUS OpenStatus() const { return openStatus_; }
    PDEVICE_OBJECT Device() const { return file_ ? file_->DeviceObject : nullptr; }
    NTSTATUS Close();

    std::unique_ptr<PendingRequest> StartControl(ULONG code, const void* input, ULONG inputLength,
                                                 ULONG outputLength);
    std::unique_ptr<PendingRequest> StartTransfer(UCHAR major, void* buffer, ULONG length,
                                                  LONGLONG offset);
    Reply Control(ULONG code, const void* input = nullptr, ULONG inputLength = 0,
                  ULONG outputLength = 0);
    // buffer must stay valid until the reply; reads fill it.
    Reply Read(void* buffer, ULONG length, LONGLONG offset);
    Reply Write(const void* buffer, ULONG length, LONGLONG offset);
    Reply Mount(const MountRecord& record);
    Reply Unmount();

private:
    PFILE_OBJECT file_ = nullptr;
    NTSTATUS openStatus_;
};

// Loads the driver of this build's width (qtd-x64.sys, or qtd-x86.sys in the 32-bit
// build); unloads it at the end when still loaded.
class LoadedDriver {
public:
    LoadedDriver();
    ~LoadedDriver();
    LoadedDriver(const LoadedDriver&) = delete;
    LoadedDriver& operator=(const LoadedDriver&) = delete;

    NTSTATUS LoadStatus() const { return status_; }
    PDRIVER_OBJECT Driver() const { return driver_; }
    NTSTATUS Unload();

private:
    PDRIVER_OBJECT driver_ = nullptr;
    NTSTATUS status_;
};

// A sector-aligned buffer of zeroes.
class AlignedBuffer {
public:
    explicit AlignedBuffer(size_t size);
    ~AlignedBuffer();
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    uint8_t* Data() { return data_; }
    size_t Size() const { return size_; }

private:
    uint8_t* data_;
    size_t size_;
};

std::u16string DeviceName(const char* pattern, unsigned number);
// The object path of a file for a mount record ("\??\Z:\tmp\...").
std::string NtPathOf(const std::string& unixPath);
MountRecord MakeRecord(const std::string& unixPath, LONGLONG diskLength, WORD driveKind,
                       bool readOnly = false, LONGLONG imageOffset = 0, UCHAR partitionType = 0);

const char* DriverFile();

}  // namespace driver_test
