// The desktop entry rules of DesktopEntry.h, as the freedesktop desktop entry format has
// them: the string escapes, the Exec quoting and its reading, the group and key syntax,
// and the XDG base folders.
#include "platform/advapi32/DesktopEntry.h"

#include "platform/ntdll/Prefix.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace platform {
namespace {

const char kReservedInExec[] = " \t\n\"'\\><~|&;$*?#()`";

std::string Variable(const char* name)
{
    const char* value = getenv(name);
    return value && *value ? value : "";
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string QuoteExecArgument(const std::string& argument)
{
    std::string doubled;
    for (char c : argument) {
        doubled += c;
        if (c == '%')
            doubled += '%';
    }
    if (!argument.empty() && argument.find_first_of(kReservedInExec) == std::string::npos)
        return doubled;
    std::string quoted = "\"";
    for (char c : doubled) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::vector<std::string> DataFolders()
{
    std::string home = Variable("XDG_DATA_HOME");
    std::vector<std::string> folders = {home.empty() ? HomeDirectory() + "/.local/share" : home};
    std::string dirs = Variable("XDG_DATA_DIRS");
    if (dirs.empty())
        dirs = "/usr/local/share:/usr/share";
    for (size_t at = 0; at <= dirs.size();) {
        size_t colon = dirs.find(':', at);
        std::string folder = dirs.substr(at, colon == std::string::npos ? colon : colon - at);
        if (!folder.empty())
            folders.push_back(folder);
        if (colon == std::string::npos)
            break;
        at = colon + 1;
    }
    return folders;
}

std::string Trim(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

}  // namespace

std::string EscapeDesktopString(const std::string& value)
{
    std::string escaped;
    for (size_t i = 0; i < value.size(); ++i) {
        switch (value[i]) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        case ' ': escaped += i == 0 ? "\\s" : " "; break;
        default: escaped += value[i];
        }
    }
    return escaped;
}

std::string UnescapeDesktopString(const std::string& value)
{
    std::string plain;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            plain += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': plain += ' '; break;
        case 'n': plain += '\n'; break;
        case 't': plain += '\t'; break;
        case 'r': plain += '\r'; break;
        case '\\': plain += '\\'; break;
        default:  // not an escape: both characters stay
            plain += '\\';
            plain += value[i];
        }
    }
    return plain;
}

std::string ExecValue(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& argument : argv) {
        if (!line.empty())
            line += ' ';
        line += QuoteExecArgument(argument);
    }
    return EscapeDesktopString(line);
}

bool SplitExecValue(const std::string& value, std::vector<std::string>* argv)
{
    std::string line = UnescapeDesktopString(value);
    argv->clear();
    size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            return !argv->empty();
        std::string argument;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] != '"') {
                argument += line[i++];
                continue;
            }
            for (++i;; ++i) {
                if (i >= line.size())
                    return false;  // the quote is never closed
                if (line[i] == '"')
                    break;
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                argument += line[i];
            }
            ++i;
        }
        argv->push_back(argument);
    }
}

bool ReadDesktopEntryKey(const std::string& path, const std::string& key, std::string* value)
{
    std::ifstream in(path);
    std::string line;
    bool inEntryGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inEntryGroup = line == "[Desktop Entry]";
            continue;
        }
        size_t equals = line.find('=');
        if (inEntryGroup && equals != std::string::npos && Trim(line.substr(0, equals)) == key) {
            *value = Trim(line.substr(equals + 1));
            return true;
        }
    }
    return false;
}

std::string FindApplicationEntry(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return std::string();
    std::vector<std::string> forms = {name};
    size_t dash = name.find('-');
    if (dash != std::string::npos)
        forms.push_back(name.substr(0, dash) + "/" + name.substr(dash + 1));
    for (const std::string& folder : DataFolders())
        for (const std::string& form : forms)
            if (IsRegularFile(folder + "/applications/" + form))
                return folder + "/applications/" + form;
    return std::string();
}

std::string AutostartFolder()
{
    std::string config = Variable("XDG_CONFIG_HOME");
    return (config.empty() ? HomeDirectory() + "/.config" : config) + "/autostart";
}

}  // namespace platform
