// rc: compiles a resource script into C++ data that registers itself at start-up.
//   rc [-I dir]... SCRIPT.rc OUTPUT.cpp
// An error prints "file:line: error: message" and exits with status 1, failing the build.
#include "ResourceCompiler.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> includes;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-I" && i + 1 < argc)
            includes.push_back(argv[++i]);
        else if (arg.rfind("-I", 0) == 0 && arg.size() > 2)
            includes.push_back(arg.substr(2));
        else
            files.push_back(arg);
    }
    if (files.size() != 2) {
        fprintf(stderr, "usage: rc [-I dir]... SCRIPT.rc OUTPUT.cpp\n");
        return 2;
    }
    rc::ResourceCompiler compiler(includes);
    try {
        compiler.CompileFile(files[0]);
    } catch (const rc::CompileError& error) {
        fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::string output = compiler.GenerateCpp(files[0].substr(files[0].find_last_of('/') + 1));
    std::ofstream out(files[1], std::ios::binary | std::ios::trunc);
    out << output;
    if (!out) {
        fprintf(stderr, "%s: error: cannot write\n", files[1].c_str());
        return 1;
    }
    return 0;
}
