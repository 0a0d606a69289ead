// Drive arguments, checked as the mount manager checks drive names.
#include "tools/quillonctl/DriveCommands.h"

#include "app/mount/DriveNames.h"
#include "tools/quillonctl/ConsolePrompt.h"

#include <cctype>

bool ParseDriveArgument(const char* argument, std::string* drive)
{
    ErrorMessage error;
    ConsolePrompt prompt;
    OperationPrompt report(error, prompt);
    if (!CheckDriveName(argument, report))
        return false;
    *drive = {static_cast<char>(toupper(static_cast<unsigned char>(argument[0]))), ':'};
    return true;
}
