// Paths from the command line. One that begins with a drive ("C:\x", "C:x") or a
// backslash ("\\server\share\x", "\x") is a Windows path and is taken as it is. Any
// other is a Unix path, absolute or relative to the current folder, whose backslashes
// are characters of its names; it becomes the full Windows path of the same file
// through the drive map, so the record names a file the driver can open from any
// folder. A Unix path with a name that a Windows path cannot carry as it is (one with a
// backslash, a character Windows refuses, or a trailing dot or space that Windows drops)
// has no Windows form: it would name another file.
#pragma once

#include <string>

// The Windows path of an image argument; false, after a message on standard error that
// says which name stands in the way, for a Unix path without a Windows form.
bool ImagePathArgument(const char* argument, std::string* path);

// The Windows path of a file argument, or the absolute Unix path where it has no Windows
// form (the file calls take an absolute Unix path as that very file).
std::string WindowsPathArgument(const char* argument);
