// quillonctl create [--allocate] [--yes] PATH NUMBER UNIT: creates a blank image as the
// create dialog does; questions are answered yes with --yes, else left unanswered.
#include "app/tools/ImageCreator.h"
#include "tools/quillonctl/Commands.h"
#include "tools/quillonctl/ConsolePrompt.h"
#include "tools/quillonctl/PathArgument.h"

#include <cstring>
#include <string>

namespace {

const char kUsage[] = "create [--allocate] [--yes] PATH NUMBER UNIT";

}  // namespace

int RunCreate(int argc, char** argv)
{
    bool allocate = false;
    bool yes = false;
    const char* operands[3] = {};
    int count = 0;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--allocate") == 0)
            allocate = true;
        else if (strcmp(argv[i], "--yes") == 0)
            yes = true;
        else if (strncmp(argv[i], "--", 2) == 0 || count == 3)
            return Usage(kUsage);
        else
            operands[count++] = argv[i];
    }
    if (count != 3 || !*operands[0])
        return Usage(kUsage);

    std::string path;
    if (!ImagePathArgument(operands[0], &path))
        return kExitFailed;
    ErrorMessage error;
    ConsolePrompt prompt(yes);
    ImageCreator creator(error, prompt);
    BOOL allocateAll = allocate ? TRUE : FALSE;
    int result = creator.CreateImage(path.c_str(), operands[1], operands[2], &allocateAll);
    if (result == CREATE_OK) {
        creator.ShowCreated();
        return kExitSuccess;
    }
    return prompt.Unanswered() ? kExitUnanswered : kExitFailed;
}
