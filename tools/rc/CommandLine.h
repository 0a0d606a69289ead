// What the rc and rcpreview programs share: "-I dir" options and the other operands,
// and compiling a script with its error reported.
#pragma once

#include "tools/rc/ResourceCompiler.h"

#include <string>
#include <vector>

namespace rc {

struct CommandLine {
    std::vector<std::string> includes;  // from -I dir or -Idir
    std::vector<std::string> operands;
};

CommandLine ParseCommandLine(int argc, char** argv);

// Compiles the script; false after printing the error (file:line: error: ...).
bool CompileOrReport(ResourceCompiler& compiler, const std::string& script);

}  // namespace rc
