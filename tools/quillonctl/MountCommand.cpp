// quillonctl mount [--read-only] [--partition N] DRIVE IMAGE: starts the driver service
// when it is not running, then mounts the image as the mount command does.
#include "app/mount/DriverService.h"
#include "app/mount/MountManager.h"
#include "tools/quillonctl/Commands.h"
#include "tools/quillonctl/ConsolePrompt.h"
#include "tools/quillonctl/DriveCommands.h"
#include "tools/quillonctl/PathArgument.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char kUsage[] = "mount [--read-only] [--partition N] DRIVE IMAGE";

}  // namespace

int RunMount(int argc, char** argv)
{
    bool readOnly = false;
    int partition = -1;
    std::vector<const char*> operands;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--read-only") == 0) {
            readOnly = true;
        } else if (strcmp(argv[i], "--partition") == 0) {
            char* end = nullptr;
            if (i + 1 >= argc)
                return Usage(kUsage);
            long value = strtol(argv[++i], &end, 10);
            if (*end || end == argv[i] || value < 0 || value > 3)
                return Usage(kUsage);
            partition = static_cast<int>(value);
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return Usage(kUsage);
        } else {
            operands.push_back(argv[i]);
        }
    }
    if (operands.size() != 2)
        return Usage(kUsage);
    std::string drive;
    if (!ParseDriveArgument(operands[0], &drive))
        return kExitUsage;
    std::string image;
    if (!ImagePathArgument(operands[1], &image))
        return kExitFailed;

    ErrorMessage error;
    ConsolePrompt prompt;
    DriverService service(error, prompt);
    BOOL isNT, isWow64;
    DWORD major, minor;
    DetectSystem(&isNT, &isWow64, &major, &minor);
    if (service.InstallDriver(isWow64) != INSTALL_OK)
        return kExitFailed;

    ConsolePartitionChooser chooser(partition);
    MountManager manager(error, prompt, chooser);
    MountRecord record;
    int result = manager.MountImage(drive.c_str(), image.c_str(), &record, readOnly ? TRUE : FALSE);
    if (result == MOUNT_ANALYSIS_FAILED && chooser.Asked() && !prompt.Unanswered()) {
        if (chooser.ChoiceNotOffered()) {
            fprintf(stderr, "quillonctl: partition %d is not offered\n", partition);
            return Usage(kUsage);
        }
        return kExitUnanswered;
    }
    return result == MOUNT_OK ? kExitSuccess : kExitFailed;
}
