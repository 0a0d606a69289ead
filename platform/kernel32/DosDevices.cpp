// DOS device names: DefineDosDeviceA and QueryDosDeviceA ask the session host, whose
// namespace holds the links the program makes; GetLogicalDrives adds the drive letters
// of the prefix's drive map, which stand for folders of this machine.
#include "platform/host/HostClient.h"
#include "platform/kernel32/FaultSwitches.h"
#include "platform/kernel32/LastError.h"
#include "platform/ntdll/DriveMap.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A folder's drive letter answers QueryDosDevice with a name of its own kind.
const char kFolderDevicePrefix[] = "\\Device\\HostFolder\\";

bool IsDriveName(const std::string& name)
{
    return name.size() == 2 && isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

// Sends a request; false with the last error set when the exchange failed.
bool AskHost(host::MessageType type, const host::PayloadWriter& request, host::Reply* reply,
             host::StartPolicy policy = host::StartPolicy::StartHost)
{
    NTSTATUS status = host::Transact(type, request, reply, policy);
    if (!NT_SUCCESS(status)) {
        platform::SetLastNtError(status);
        return false;
    }
    return true;
}

// The names and targets of the host's links, as pairs.
std::vector<std::pair<std::string, std::string>> HostLinks(const std::string& name,
                                                           NTSTATUS* status)
{
    std::vector<std::pair<std::string, std::string>> links;
    host::PayloadWriter request;
    request.String(name);
    host::Reply reply;
    *status = host::Transact(host::MessageType::QueryDosDevice, request, &reply,
                             host::StartPolicy::OnlyIfRunning);
    if (*status == STATUS_CONNECTION_REFUSED) {
        *status = STATUS_OBJECT_NAME_NOT_FOUND;  // no host: it holds no links
        return links;
    }
    if (!NT_SUCCESS(*status))
        return links;
    host::PayloadReader reader = reply.Body();
    *status = reply.status;
    uint32_t count = NT_SUCCESS(*status) ? reader.U32() : 0;
    for (uint32_t i = 0; i < count && reader.Ok(false); ++i) {
        std::string linkName = reader.String();
        std::string target = reader.String();
        links.emplace_back(linkName, target);
    }
    if (!reader.Ok())
        *status = STATUS_INVALID_PARAMETER;
    return links;
}

// Copies the zero-terminated strings and the final zero into the caller's buffer.
DWORD CopyMultiString(const std::vector<std::string>& strings, LPSTR buffer, DWORD capacity)
{
    size_t needed = 1;
    for (const std::string& s : strings)
        needed += s.size() + 1;
    if (needed > capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    char* at = buffer;
    for (const std::string& s : strings) {
        memcpy(at, s.c_str(), s.size() + 1);
        at += s.size() + 1;
    }
    *at = '\0';
    return static_cast<DWORD>(needed);
}

}  // namespace

BOOL WINAPI DefineDosDeviceA(DWORD dwFlags, LPCSTR lpDeviceName, LPCSTR lpTargetPath)
{
    if (!lpDeviceName || !*lpDeviceName || strchr(lpDeviceName, '\\') ||
        (!(dwFlags & DDD_REMOVE_DEFINITION) && (!lpTargetPath || !*lpTargetPath))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (platform::faults::FailCall(platform::faults::Fault::DefineDosDevice))
        return FALSE;
    host::PayloadWriter request;
    request.U32(dwFlags).String(lpDeviceName).String(lpTargetPath ? lpTargetPath : "");
    host::Reply reply;
    if (!AskHost(host::MessageType::DefineDosDevice, request, &reply))
        return FALSE;
    NTSTATUS status = reply.Body().Ok() ? reply.status : STATUS_INVALID_PARAMETER;
    if (!NT_SUCCESS(status)) {
        platform::SetLastNtError(status);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI QueryDosDeviceA(LPCSTR lpDeviceName, LPSTR lpTargetPath, DWORD ucchMax)
{
    std::string name = lpDeviceName ? lpDeviceName : "";
    NTSTATUS status;
    std::vector<std::pair<std::string, std::string>> links = HostLinks(name, &status);
    if (!NT_SUCCESS(status) && status != STATUS_OBJECT_NAME_NOT_FOUND) {
        platform::SetLastNtError(status);
        return 0;
    }
    std::vector<std::string> answer;
    if (name.empty()) {
        // Every name: the host's links, then the mapped letters not shadowed by one.
        for (const auto& link : links)
            answer.push_back(link.first);
        uint32_t mapped = platform::MappedDriveLetters();
        for (int i = 0; i < 26; ++i) {
            std::string letter = {static_cast<char>('A' + i), ':'};
            bool shadowed = false;
            for (const auto& link : links)
                shadowed |= link.first == letter;
            if ((mapped >> i) & 1 && !shadowed)
                answer.push_back(letter);
        }
    } else {
        for (const auto& link : links)
            answer.push_back(link.second);
        if (answer.empty() && IsDriveName(name) && !platform::DriveFolder(name[0]).empty())
            answer.push_back(std::string(kFolderDevicePrefix) +
                             static_cast<char>(toupper(static_cast<unsigned char>(name[0]))));
        if (answer.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
    }
    return CopyMultiString(answer, lpTargetPath, ucchMax);
}

DWORD WINAPI GetLogicalDrives(void)
{
    DWORD mask = platform::MappedDriveLetters();
    host::PayloadWriter request;
    host::Reply reply;
    NTSTATUS status = host::Transact(host::MessageType::LogicalDrives, request, &reply,
                                     host::StartPolicy::OnlyIfRunning);
    if (NT_SUCCESS(status)) {
        host::PayloadReader reader = reply.Body();
        DWORD links = reader.U32();
        if (reader.Ok() && NT_SUCCESS(reply.status))
            mask |= links;
    }
    SetLastError(ERROR_SUCCESS);
    return mask;
}
