// quillonctl: runs the program's operations from the command line, without windows.
#include "tools/quillonctl/Commands.h"

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

const Command kCommands[] = {
    {"analyze", RunAnalyze, "analyze [--read-only] [--partition N] IMAGE"},
    {"reg", RunReg, "reg query|add|delete|export KEY [/v NAME] [/t TYPE] [/d DATA] [FILE]"},
    {"mount", RunMount, "mount [--read-only] [--partition N] DRIVE IMAGE"},
    {"unmount", RunUnmount, "unmount DRIVE"},
    {"list", RunList, "list"},
    {"read", RunRead, "read DRIVE [OFFSET [LENGTH]]"},
    {"stop", RunStop, "stop"},
    {"create", RunCreate, "create [--allocate] [--yes] PATH NUMBER UNIT"},
    {"shrink", RunShrink, "shrink PATH"},
};

int PrintHelp(FILE* out)
{
    fprintf(out, "usage: quillonctl COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const Command& command : kCommands)
        fprintf(out, "  %s\n", command.usage);
    return out == stdout ? kExitSuccess : kExitUsage;
}

}  // namespace

int Usage(const char* line)
{
    fprintf(stderr, "usage: quillonctl %s\n", line);
    return kExitUsage;
}

int main(int argc, char** argv)
{
    setlocale(LC_ALL, "");  // the user's decimal separator, as the program selects it
    if (argc < 2)
        return PrintHelp(stderr);
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0 ||
        strcmp(argv[1], "help") == 0)
        return PrintHelp(stdout);
    for (const Command& command : kCommands)
        if (strcmp(argv[1], command.name) == 0)
            return command.run(argc - 2, argv + 2);
    fprintf(stderr, "quillonctl: unknown command '%s'\n", argv[1]);
    return PrintHelp(stderr);
}
