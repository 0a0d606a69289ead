// The Run key's autostart entries: recognising the key, turning a value's command line
// into the program's Unix path and its arguments (as WinExec would start it), writing the
// entry beside its place in the autostart folder and moving it in whole, and removing
// only entries that carry our mark.
#include "platform/advapi32/RunKeyMirror.h"

#include "platform/advapi32/DesktopEntry.h"
#include "platform/kernel32/CommandLine.h"
#include "platform/ntdll/Prefix.h"
#include "platform/ntdll/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <strings.h>
#include <unistd.h>

namespace platform {
namespace {

const std::vector<std::string> kRunKeyPath = {"Software", "Microsoft", "Windows", "CurrentVersion",
                                              "Run"};
const char kEntryPrefix[] = "quillon-run-";
const char kEntrySuffix[] = ".desktop";
const char kMarkKey[] = "X-Quillon-Run-Value";

// The value name as a file name: lower case letters, digits and '-' as they are, every
// other byte as _XX, so different names never share a file.
std::string EntryFileName(const std::string& name)
{
    std::string file = kEntryPrefix;
    for (unsigned char c : name) {
        unsigned char lower = c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
        if ((lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9') || c == '-') {
            file += static_cast<char>(lower);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "_%02x", c);
            file += hex;
        }
    }
    return file + kEntrySuffix;
}

// Whether the file is an entry we made (for the name, when one is given).
bool IsOurEntry(const std::string& path, const std::string* name)
{
    std::string mark;
    if (!ReadDesktopEntryKey(path, kMarkKey, &mark))
        return false;
    return name == nullptr || strcasecmp(UnescapeDesktopString(mark).c_str(), name->c_str()) == 0;
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// %NAME% replaced by the environment variable's value; unknown names stay as written,
// as ExpandEnvironmentStrings leaves them.
std::string ExpandEnvironment(const std::string& text)
{
    std::string expanded;
    for (size_t i = 0; i < text.size();) {
        size_t close = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
        const char* value = close != std::string::npos
                                ? getenv(text.substr(i + 1, close - i - 1).c_str())
                                : nullptr;
        if (value != nullptr) {
            expanded += value;
            i = close + 1;
        } else {
            expanded += text[i++];
        }
    }
    return expanded;
}

std::string EntryText(const std::string& name, const std::string& commandLine,
                      const std::vector<std::string>& argv)
{
    std::string program = argv[0].substr(argv[0].rfind('/') + 1);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           EscapeDesktopString(name.empty() ? program : name) +
           "\n"
           "Comment=" +
           EscapeDesktopString("Started at login by the Windows Run value: " + commandLine) +
           "\n"
           "Exec=" +
           ExecValue(argv) +
           "\n"
           "TryExec=" +
           EscapeDesktopString(argv[0]) + "\n" + kMarkKey + "=" + EscapeDesktopString(name) + "\n";
}

// Writes the entry beside its place and moves it in, so the desktop never reads half of
// it; an entry of that name that is not ours stays as it is.
void WriteEntry(const std::string& name, const std::string& text)
{
    std::string path = RunEntryPath(name);
    if (Exists(path) && !IsOurEntry(path, &name)) {
        PLATFORM_TRACE(Reg, "autostart: %s is not ours; left alone\n", path.c_str());
        return;
    }
    if (!MakeDirectories(AutostartFolder(), 0700))
        return;
    std::string temporary = path + ".new-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text;
        if (!out.flush()) {
            out.close();
            unlink(temporary.c_str());
            return;
        }
    }
    if (rename(temporary.c_str(), path.c_str()) != 0)
        unlink(temporary.c_str());
    PLATFORM_TRACE(Reg, "autostart: wrote %s\n", path.c_str());
}

void RemoveEntry(const std::string& name)
{
    std::string path = RunEntryPath(name);
    if (Exists(path) && IsOurEntry(path, &name) && unlink(path.c_str()) == 0)
        PLATFORM_TRACE(Reg, "autostart: removed %s\n", path.c_str());
}

// The argument vector the value's command line starts, or empty when it starts nothing.
std::vector<std::string> StartedArguments(const std::string& commandLine)
{
    std::string program;
    if (FindCommandLineProgram(commandLine, &program) != ERROR_SUCCESS ||
        CheckStartable(program) != ERROR_SUCCESS)
        return {};
    std::vector<std::string> argv = {program};
    for (std::string& argument : CommandLineArguments(commandLine))
        argv.push_back(std::move(argument));
    return argv;
}

}  // namespace

bool IsRunKey(const KeyObject& base, const std::vector<std::string>& path)
{
    if (base.hive != &Hive::User())
        return false;
    KeyId key = 0, run = 0;
    return base.hive->Resolve(base.id, path, false, &key, nullptr) == ERROR_SUCCESS &&
           base.hive->Resolve(kHiveRootKey, kRunKeyPath, false, &run, nullptr) == ERROR_SUCCESS &&
           key == run;
}

void MirrorRunValueSet(const KeyObject& key, const std::string& name, DWORD type, const BYTE* data,
                       DWORD size)
{
    if (!IsRunKey(key))
        return;
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || data == nullptr) {
        RemoveEntry(name);
        return;
    }
    const char* text = reinterpret_cast<const char*>(data);
    std::string commandLine(text, strnlen(text, size));
    if (type == REG_EXPAND_SZ)
        commandLine = ExpandEnvironment(commandLine);
    std::vector<std::string> argv = StartedArguments(commandLine);
    if (argv.empty()) {
        PLATFORM_TRACE(Reg, "autostart: %s starts no program here\n", commandLine.c_str());
        RemoveEntry(name);
        return;
    }
    WriteEntry(name, EntryText(name, commandLine, argv));
}

void MirrorRunValueDeleted(const KeyObject& key, const std::string& name)
{
    if (IsRunKey(key))
        RemoveEntry(name);
}

void MirrorRunKeyDeleted()
{
    std::string folder = AutostartFolder();
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return;
    while (dirent* entry = readdir(listing)) {
        std::string file = entry->d_name;
        std::string path = folder + "/" + file;
        if (file.rfind(kEntryPrefix, 0) == 0 && IsOurEntry(path, nullptr))
            unlink(path.c_str());
    }
    closedir(listing);
}

std::string RunEntryPath(const std::string& name)
{
    return AutostartFolder() + "/" + EntryFileName(name);
}

}  // namespace platform
