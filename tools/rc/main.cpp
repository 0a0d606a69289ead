// rc: compiles a resource script into C++ data that registers itself at start-up.
//   rc [-I dir]... SCRIPT.rc OUTPUT.cpp
// An error prints "file:line: error: message" and exits with status 1, failing the build.
#include "tools/rc/CommandLine.h"
#include "tools/rc/ResourceCompiler.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    rc::CommandLine line = rc::ParseCommandLine(argc, argv);
    const std::vector<std::string>& files = line.operands;
    if (files.size() != 2) {
        fprintf(stderr, "usage: rc [-I dir]... SCRIPT.rc OUTPUT.cpp\n");
        return 2;
    }
    rc::ResourceCompiler compiler(line.includes);
    if (!rc::CompileOrReport(compiler, files[0]))
        return 1;
    std::string output = compiler.GenerateCpp(files[0].substr(files[0].find_last_of('/') + 1));
    std::ofstream out(files[1], std::ios::binary | std::ios::trunc);
    out << output;
    if (!out) {
        fprintf(stderr, "%s: error: cannot write\n", files[1].c_str());
        return 1;
    }
    return 0;
}
