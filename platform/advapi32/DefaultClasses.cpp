// The default file classes: asking xdg-mime (an argument vector, never a shell line) for
// the web browser's application entry, reading its Exec, and writing the classes.
#include "platform/advapi32/DefaultClasses.h"

#include "platform/advapi32/DesktopEntry.h"
#include "platform/kernel32/CommandLine.h"
#include "platform/kernel32/ProcessSpawn.h"
#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/Trace.h"

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const auto kQueryTime = std::chrono::seconds(5);
const char kPlaceholder[] = "%1";

// The absolute path of a program named in an Exec value.
std::string ProgramPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program[0] == '/' ? program : std::string();
    const char* path = getenv("PATH");
    std::string entries = path ? path : "";
    for (size_t at = 0; at <= entries.size();) {
        size_t colon = entries.find(':', at);
        std::string folder = entries.substr(at, colon == std::string::npos ? colon : colon - at);
        std::string candidate = folder + "/" + program;
        struct stat info;
        if (!folder.empty() && folder[0] == '/' && stat(candidate.c_str(), &info) == 0 &&
            S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos)
            break;
        at = colon + 1;
    }
    return std::string();
}

// One argument with its field codes replaced: the first file or address code becomes
// the placeholder, %% a percent sign, every other code nothing.
std::string ReplaceFieldCodes(const std::string& argument, bool* placed)
{
    std::string replaced;
    for (size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] != '%' || i + 1 == argument.size()) {
            replaced += argument[i];
            continue;
        }
        char code = argument[++i];
        if (code == '%') {
            replaced += '%';
        } else if ((code == 'u' || code == 'U' || code == 'f' || code == 'F') && !*placed) {
            replaced += kPlaceholder;
            *placed = true;
        }
    }
    return replaced;
}

std::string FirstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    size_t end = line.find_last_not_of(" \t\r");
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

LONG SetString(Hive& hive, KeyId key, const std::string& name, const std::string& value)
{
    return hive.SetValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
}

}  // namespace

std::string CommandLineOfExec(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return std::string();
    std::string program = ProgramPath(argv[0]), windowsProgram;
    if (program.empty() || !UnixPathToDos(program, &windowsProgram))
        return std::string();
    std::string line = "\"" + windowsProgram + "\"";
    bool placed = false;
    for (size_t i = 1; i < argv.size(); ++i) {
        std::string argument = ReplaceFieldCodes(argv[i], &placed);
        if (argument.empty() && !argv[i].empty())
            continue;  // a field code standing alone that expands to nothing
        line += " " + (argument == kPlaceholder ? "\"%1\"" : QuoteCommandLineArgument(argument));
    }
    return placed ? line : line + " \"%1\"";
}

std::string DesktopBrowserCommand()
{
    for (const char* type : {"x-scheme-handler/http", "text/html"}) {
        std::string answer;
        if (!RunForOutput({"xdg-mime", "query", "default", type}, kQueryTime, &answer))
            continue;
        std::string entry = FindApplicationEntry(FirstLine(answer));
        std::string exec;
        std::vector<std::string> argv;
        if (entry.empty() || !ReadDesktopEntryKey(entry, "Exec", &exec) ||
            !SplitExecValue(exec, &argv))
            continue;
        std::string command = CommandLineOfExec(argv);
        if (!command.empty())
            return command;
    }
    return std::string();
}

void FillDefaultClasses(Hive& hive, KeyId classesRoot)
{
    std::string command = DesktopBrowserCommand();
    PLATFORM_TRACE(Reg, "classes: web browser %s\n", command.empty() ? "(none)" : command.c_str());
    if (command.empty())
        return;
    for (const char* extension : {".htm", ".html"}) {
        KeyId key;
        if (hive.Resolve(classesRoot, {extension}, true, &key, nullptr) == ERROR_SUCCESS) {
            SetString(hive, key, "", "htmlfile");
            SetString(hive, key, "Content Type", "text/html");
        }
    }
    KeyId open;
    if (hive.Resolve(classesRoot, {"htmlfile", "shell", "open", "command"}, true, &open, nullptr) ==
        ERROR_SUCCESS)
        SetString(hive, open, "", command);
}

}  // namespace platform
