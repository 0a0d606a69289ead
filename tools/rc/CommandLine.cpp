// Option parsing and error reporting for the resource tools.
#include "tools/rc/CommandLine.h"

#include <cstdio>

namespace rc {

CommandLine ParseCommandLine(int argc, char** argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-I" && i + 1 < argc)
            line.includes.push_back(argv[++i]);
        else if (arg.rfind("-I", 0) == 0 && arg.size() > 2)
            line.includes.push_back(arg.substr(2));
        else
            line.operands.push_back(arg);
    }
    return line;
}

bool CompileOrReport(ResourceCompiler& compiler, const std::string& script)
{
    try {
        compiler.CompileFile(script);
    } catch (const CompileError& error) {
        fprintf(stderr, "%s\n", error.what());
        return false;
    }
    return true;
}

}  // namespace rc
