// The service control manager's client calls: each one is a request to the session's
// service control manager in the host; an SC_HANDLE is the host's handle number. The
// calls that can fail for a caller consume their fault switches first.
#include "platform/host/HostClient.h"
#include "platform/kernel32/FaultSwitches.h"

#include <windows.h>

#include <cstring>

namespace {

using host::PayloadReader;
using host::PayloadWriter;
using host::ServiceOp;
using platform::faults::FailCall;
using platform::faults::Fault;

uint64_t HandleValue(SC_HANDLE handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

// Sends an operation; false with the last error set when it failed. The manager's Win32
// error comes wrapped in the reply's status.
bool Ask(PayloadWriter& request, host::Reply* reply)
{
    NTSTATUS transport = host::Transact(host::MessageType::ServiceControl, request, reply);
    if (!NT_SUCCESS(transport)) {
        SetLastError(transport == STATUS_CONNECTION_REFUSED ? RPC_S_SERVER_UNAVAILABLE
                                                            : RtlNtStatusToDosError(transport));
        return false;
    }
    DWORD error = NT_SUCCESS(reply->status) ? ERROR_SUCCESS : RtlNtStatusToDosError(reply->status);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

SC_HANDLE AskForHandle(PayloadWriter& request)
{
    host::Reply reply;
    if (!Ask(request, &reply))
        return nullptr;
    PayloadReader reader = reply.Body();
    uint64_t handle = reader.U64();
    // A handle number a 32-bit program cannot hold is refused, never cut short.
    if (!reader.Ok() || handle == 0 || handle > UINTPTR_MAX) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return reinterpret_cast<SC_HANDLE>(static_cast<uintptr_t>(handle));
}

PayloadWriter Operation(ServiceOp op, SC_HANDLE handle)
{
    PayloadWriter request;
    request.U32(static_cast<uint32_t>(op)).U64(HandleValue(handle));
    return request;
}

bool ReadStatusFields(PayloadReader& reader, DWORD* fields, int count)
{
    for (int i = 0; i < count; ++i)
        fields[i] = reader.U32();
    return reader.Ok();
}

}  // namespace

SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess)
{
    if (lpMachineName && *lpMachineName) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);  // only the local machine is reachable
        return nullptr;
    }
    if (lpDatabaseName && *lpDatabaseName && lstrcmpiA(lpDatabaseName, "ServicesActive") != 0) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    if (FailCall(Fault::OpenSCManager))
        return nullptr;
    PayloadWriter request = Operation(ServiceOp::OpenManager, nullptr);
    request.U32(dwDesiredAccess);
    return AskForHandle(request);
}

SC_HANDLE WINAPI CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR lpDisplayName,
                                DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType,
                                DWORD dwErrorControl, LPCSTR lpBinaryPathName, LPCSTR,
                                LPDWORD lpdwTagId, LPCSTR, LPCSTR, LPCSTR)
{
    if (!lpServiceName || !lpBinaryPathName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (lpdwTagId) {
        SetLastError(ERROR_INVALID_PARAMETER);  // tags belong to load order groups, not given
        return nullptr;
    }
    if (FailCall(Fault::CreateService))
        return nullptr;
    PayloadWriter request = Operation(ServiceOp::Create, hSCManager);
    request.String(lpServiceName)
        .String(lpDisplayName ? lpDisplayName : "")
        .U32(dwDesiredAccess)
        .U32(dwServiceType)
        .U32(dwStartType)
        .U32(dwErrorControl)
        .String(lpBinaryPathName);
    return AskForHandle(request);
}

SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess)
{
    if (!lpServiceName) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return nullptr;
    }
    if (FailCall(Fault::OpenService))
        return nullptr;
    PayloadWriter request = Operation(ServiceOp::Open, hSCManager);
    request.String(lpServiceName).U32(dwDesiredAccess);
    return AskForHandle(request);
}

BOOL WINAPI StartServiceA(SC_HANDLE hService, DWORD, LPCSTR*)
{
    if (FailCall(Fault::StartService))
        return FALSE;
    PayloadWriter request = Operation(ServiceOp::Start, hService);
    host::Reply reply;
    return Ask(request, &reply) ? TRUE : FALSE;
}

BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus)
{
    if (FailCall(Fault::ControlService))
        return FALSE;
    PayloadWriter request = Operation(ServiceOp::Control, hService);
    request.U32(dwControl);
    host::Reply reply;
    bool ok = Ask(request, &reply);
    DWORD error = GetLastError();
    // The status comes back also when the service was not active.
    SERVICE_STATUS status{};
    PayloadReader fields = reply.Body();
    if (lpServiceStatus && ReadStatusFields(fields, &status.dwServiceType, 7))
        *lpServiceStatus = status;
    SetLastError(error);
    return ok ? TRUE : FALSE;
}

BOOL WINAPI QueryServiceStatusEx(SC_HANDLE hService, SC_STATUS_TYPE InfoLevel, LPBYTE lpBuffer,
                                 DWORD cbBufSize, LPDWORD pcbBytesNeeded)
{
    if (InfoLevel != SC_STATUS_PROCESS_INFO) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (pcbBytesNeeded)
        *pcbBytesNeeded = sizeof(SERVICE_STATUS_PROCESS);
    if (cbBufSize < sizeof(SERVICE_STATUS_PROCESS) || !lpBuffer) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    PayloadWriter request = Operation(ServiceOp::Query, hService);
    host::Reply reply;
    if (!Ask(request, &reply))
        return FALSE;
    PayloadReader reader = reply.Body();
    SERVICE_STATUS_PROCESS status{};
    if (!ReadStatusFields(reader, &status.dwServiceType, 9)) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    memcpy(lpBuffer, &status, sizeof(status));
    return TRUE;
}

BOOL WINAPI DeleteService(SC_HANDLE hService)
{
    if (FailCall(Fault::DeleteService))
        return FALSE;
    PayloadWriter request = Operation(ServiceOp::Delete, hService);
    host::Reply reply;
    return Ask(request, &reply) ? TRUE : FALSE;
}

BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject)
{
    PayloadWriter request = Operation(ServiceOp::Close, hSCObject);
    host::Reply reply;
    return Ask(request, &reply) ? TRUE : FALSE;
}
