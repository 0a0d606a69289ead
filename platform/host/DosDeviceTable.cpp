// Definition stacks of DOS device names.
#include "platform/host/DosDeviceTable.h"

#include <algorithm>
#include <cctype>

namespace host {

std::string DosDeviceTable::Key(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return key;
}

NTSTATUS DosDeviceTable::Define(DWORD flags, const std::string& name, const std::string& target)
{
    if (name.empty() || name.find('\\') != std::string::npos)
        return STATUS_OBJECT_NAME_INVALID;
    std::lock_guard<std::mutex> guard(lock_);
    std::string key = Key(name);
    if (!(flags & DDD_REMOVE_DEFINITION)) {
        if (target.empty())
            return STATUS_INVALID_PARAMETER;
        // Without a raw target the target is a Windows path, kept in its object form.
        std::string stored = (flags & DDD_RAW_TARGET_PATH) ? target : "\\??\\" + target;
        Entry& entry = entries_[key];
        if (entry.name.empty())
            entry.name = name;
        entry.targets.push_back(stored);
        return STATUS_SUCCESS;
    }
    auto found = entries_.find(key);
    if (found == entries_.end())
        return STATUS_OBJECT_NAME_NOT_FOUND;
    std::vector<std::string>& targets = found->second.targets;
    auto match = targets.end() - 1;  // no target given: the newest definition
    if (!target.empty()) {
        std::string wanted = (flags & DDD_RAW_TARGET_PATH) ? target : "\\??\\" + target;
        bool exact = flags & DDD_EXACT_MATCH_ON_REMOVE;
        auto matches = [&](const std::string& candidate) {
            return exact ? candidate == wanted : candidate.rfind(wanted, 0) == 0;
        };
        auto newest = std::find_if(targets.rbegin(), targets.rend(), matches);
        if (newest == targets.rend())
            return STATUS_OBJECT_NAME_NOT_FOUND;
        match = std::next(newest).base();
    }
    targets.erase(match);
    if (targets.empty())
        entries_.erase(found);
    return STATUS_SUCCESS;
}

std::vector<std::string> DosDeviceTable::Targets(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(lock_);
    auto found = entries_.find(Key(name));
    if (found == entries_.end())
        return {};
    return std::vector<std::string>(found->second.targets.rbegin(), found->second.targets.rend());
}

std::vector<std::pair<std::string, std::string>> DosDeviceTable::All() const
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& [key, entry] : entries_)
        all.emplace_back(entry.name, entry.targets.back());
    return all;
}

DWORD DosDeviceTable::DriveLetters() const
{
    std::lock_guard<std::mutex> guard(lock_);
    DWORD mask = 0;
    for (const auto& [key, entry] : entries_)
        if (key.size() == 2 && key[1] == ':' && key[0] >= 'A' && key[0] <= 'Z')
            mask |= 1u << (key[0] - 'A');
    return mask;
}

}  // namespace host
