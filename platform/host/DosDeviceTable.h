// The session's DOS device names ("E:" and the like): each name holds a stack of
// definitions, the newest of which is its target, as DefineDosDevice builds them.
// Names compare without regard to case.
#pragma once

#include <windows.h>
#include <ntstatus.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace host {

class DosDeviceTable {
public:
    // DefineDosDevice: pushes a definition, or with DDD_REMOVE_DEFINITION removes the
    // newest one (or the one whose target matches).
    NTSTATUS Define(DWORD flags, const std::string& name, const std::string& target);

    // The targets of one name, newest first; empty when it is not defined.
    std::vector<std::string> Targets(const std::string& name) const;
    // Every defined name with its current target.
    std::vector<std::pair<std::string, std::string>> All() const;
    // Bit n for each defined name that is the drive letter 'A' + n.
    DWORD DriveLetters() const;

private:
    struct Entry {
        std::string name;                  // as first defined
        std::vector<std::string> targets;  // oldest first
    };
    static std::string Key(const std::string& name);

    mutable std::mutex lock_;
    std::map<std::string, Entry> entries_;  // guarded by lock_
};

}  // namespace host
