// Reads platform.conf from the prefix on each query (it is small and rarely asked).
#include "platform/ntdll/PlatformSettings.h"

#include "platform/ntdll/Prefix.h"

#include <fstream>

namespace platform {
namespace {

std::string Trim(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t\r");
    size_t end = text.find_last_not_of(" \t\r");
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

}  // namespace

std::string PlatformSetting(const std::string& key, const std::string& fallback)
{
    std::string prefix = PrefixDirectory();
    if (prefix.empty())
        return fallback;
    std::ifstream in(prefix + "/platform.conf");
    std::string line;
    while (std::getline(in, line)) {
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        if (Trim(line.substr(0, equals)) == key)
            return Trim(line.substr(equals + 1));
    }
    return fallback;
}

}  // namespace platform
