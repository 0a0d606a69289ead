// Desktop entry files, the freedesktop.org format of the .desktop files through which the
// Linux desktop starts programs: the escapes of string values, the quoting of the Exec
// key's arguments, reading a key, and the folders that hold the entries (the
// applications of the data folders, the autostart folder of the configuration folder).
#pragma once

#include <string>
#include <vector>

namespace platform {

// A string value's escapes: backslash, line break, tab and carriage return as \\, \n,
// \t and \r, a leading space as \s. UnescapeDesktopString undoes them.
std::string EscapeDesktopString(const std::string& value);
std::string UnescapeDesktopString(const std::string& value);

// The Exec value that starts argv: each argument in double quotes where it holds a
// reserved character (blanks, quotes, backslash, shell characters) or is empty, with ",
// `, $ and \ escaped inside; every % doubled (field codes); then the string escapes.
std::string ExecValue(const std::vector<std::string>& argv);

// The arguments of an Exec value, its string escapes and quoting undone; field codes
// stay as they are written. False for an unclosed quote or an empty value.
bool SplitExecValue(const std::string& value, std::vector<std::string>* argv);

// The raw value of key in a file's [Desktop Entry] group; false when it has none.
bool ReadDesktopEntryKey(const std::string& path, const std::string& key, std::string* value);

// The file of an application's entry ("name.desktop") in $XDG_DATA_HOME/applications
// (default ~/.local/share) or in those of $XDG_DATA_DIRS (default /usr/local/share and
// /usr/share); a "-" of the name may stand for a sub-folder. Empty when none holds it.
std::string FindApplicationEntry(const std::string& name);

// $XDG_CONFIG_HOME/autostart, by default ~/.config/autostart: the entries the desktop
// starts when the user logs in.
std::string AutostartFolder();

}  // namespace platform
