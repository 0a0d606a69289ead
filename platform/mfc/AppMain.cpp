// The entry point of a program built on the class library, as the library provides it on
// Windows: the program defines its application object and no main function of its own.
#include "platform/mfc/Module.h"
#include "platform/mfc/WinApp.h"

#include <runtimeargs.h>

#include <string>

namespace {

// The command line after the program name, as WinMain receives it.
std::string CommandLineTail()
{
    std::string line;
    for (int i = 1; i < __argc; ++i) {
        if (i > 1)
            line += ' ';
        std::string argument = __argv[i];
        bool quote = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
        line += quote ? "\"" + argument + "\"" : argument;
    }
    return line;
}

}  // namespace

int main()
{
    static std::string commandLine = CommandLineTail();
    return AfxWinMain(AfxGetInstanceHandle(), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
