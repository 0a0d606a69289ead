// The C runtime's parsed argument vector of the program (__argc, __argv), as the
// Windows runtime library provides it to code that has no access to main's arguments.
#pragma once

extern "C" {
extern int __argc;
extern char** __argv;
}
