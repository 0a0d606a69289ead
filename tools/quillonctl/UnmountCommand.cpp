// quillonctl unmount DRIVE: unmounts as the unmount command does, without asking.
#include "app/mount/MountManager.h"
#include "tools/quillonctl/Commands.h"
#include "tools/quillonctl/ConsolePrompt.h"
#include "tools/quillonctl/DriveCommands.h"

int RunUnmount(int argc, char** argv)
{
    if (argc != 1)
        return Usage("unmount DRIVE");
    std::string drive;
    if (!ParseDriveArgument(argv[0], &drive))
        return kExitUsage;
    ErrorMessage error;
    ConsolePrompt prompt;
    ConsolePartitionChooser chooser(-1);
    MountManager manager(error, prompt, chooser);
    return manager.UnmountDrive(drive.c_str()) == UNMOUNT_OK ? kExitSuccess : kExitFailed;
}
