// __argc and __argv: captured before main from the arguments the C library hands to
// the program's initialisers.
#include <runtimeargs.h>

extern "C" {
int __argc = 0;
char** __argv = nullptr;
}

namespace {

void CaptureArguments(int argc, char** argv, char**)
{
    __argc = argc;
    __argv = argv;
}

__attribute__((section(".init_array"),
               used)) void (*const kCaptureArguments)(int, char**, char**) = CaptureArguments;

}  // namespace
