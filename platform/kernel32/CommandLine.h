// Windows command lines: the program a command line starts, found as CreateProcess finds
// it; the arguments the started program's C runtime sees; and an argument written back
// so that it splits the same way. WinExec, ShellExecute and the Run key's autostart
// entries all read command lines through these.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// The arguments after argv[0], split as the Microsoft C runtime splits a command line:
// blanks separate arguments outside double quotes; 2n backslashes before a quote give n
// and the quote toggles quoting, 2n+1 give n and a literal quote; inside quotes a doubled
// quote gives one literal quote and ends the quoting; other backslashes are literal.
// argv[0] ends at the first blank outside quotes and takes no backslash rules.
std::vector<std::string> CommandLineArguments(const std::string& commandLine);

// The argument quoted (only when it must be) so that CommandLineArguments gives it back.
std::string QuoteCommandLineArgument(const std::string& argument);

// The Unix path of the program file that commandLine starts. A quoted name is taken to
// its closing quote; an unquoted one is tried at each blank, shortest first, as Windows
// does ("c:\program files\a b" tries c:\program, then c:\program files\a, then the
// whole). A name without an extension is tried with ".exe" appended, then as it is
// (Linux programs carry none). A name with a folder is a Windows (or absolute Unix)
// path; one without is looked for in the program's folder, the current folder, the
// Windows folder and the PATH folders. ERROR_SUCCESS, ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND (the folder of the name is missing).
DWORD FindCommandLineProgram(const std::string& commandLine, std::string* program);

// Whether the program file can be started here: ERROR_SUCCESS, ERROR_BAD_FORMAT for a
// Windows program (an "MZ" image, which this platform cannot run) and
// ERROR_ACCESS_DENIED for a file without the right to execute it.
DWORD CheckStartable(const std::string& program);

}  // namespace platform
