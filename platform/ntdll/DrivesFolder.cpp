// The drives folder from platform.conf and the runtime folder.
#include "platform/ntdll/DrivesFolder.h"

#include "platform/ntdll/PlatformSettings.h"
#include "platform/ntdll/Prefix.h"

#include <cctype>
#include <sys/stat.h>

namespace platform {

std::string DrivesFolder()
{
    std::string runtime = RuntimeDirectory();
    if (runtime.empty())
        return std::string();
    return PlatformSetting("drives-folder", runtime + "/drives");
}

std::string DriveExportPath(const std::string& drive)
{
    if (drive.size() != 2 || drive[1] != ':' || !isalpha(static_cast<unsigned char>(drive[0])))
        return std::string();
    std::string folder = DrivesFolder();
    if (folder.empty())
        return std::string();
    std::string path =
        folder + "/" +
        std::string(1, static_cast<char>(toupper(static_cast<unsigned char>(drive[0]))));
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? path : std::string();
}

}  // namespace platform
