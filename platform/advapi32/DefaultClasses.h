// The file classes a Windows installation registers that programs rely on, filled when a
// prefix's HKEY_CLASSES_ROOT is first made: .htm and .html name the class "htmlfile",
// whose shell\open\command is the desktop's default web browser (xdg-mime's handler of
// http addresses, else of text/html, and that application entry's Exec) written as a
// Windows command line with "%1" for the document. Without xdg-mime or a browser the
// classes stay absent, as on a system where nothing opens web pages.
#pragma once

#include "platform/advapi32/Hive.h"

#include <string>
#include <vector>

namespace platform {

// Fills the classes below classesRoot, the key HKEY_CLASSES_ROOT stands for.
void FillDefaultClasses(Hive& hive, KeyId classesRoot);

// The default browser's command line, such as "Z:\usr\bin\firefox" "%1"; empty when the
// desktop names none.
std::string DesktopBrowserCommand();

// An Exec value's argument vector as a Windows command line: the program (found on PATH
// when named without a folder) by its Windows path in quotes, the first file or address
// field code (%u %U %f %F) as "%1" and the other field codes dropped, "%1" appended when
// there is none. Empty when the program cannot be found or has no Windows path.
std::string CommandLineOfExec(const std::vector<std::string>& argv);

}  // namespace platform
