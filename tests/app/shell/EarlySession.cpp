// For the test programs that hold the program's process-wide objects: the settings
// record detects the system when it is made, before main, and that asks the session
// host. This points the prefix and runtime folder at folders of the test program's own
// before any of those objects is made (an initialiser that runs ahead of C++'s), so no
// host of the user's session is started or joined; they are removed at exit.
#include "tests/support/TestSession.h"
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Plain storage: set before the C++ objects (a std::string here would be made after it).
char g_folder[64];

void RemoveEarlySession()
{
    testing_support::StopSessionHost(std::string(g_folder) + "/run");
    testing_support::RemoveTree(g_folder);
}

__attribute__((constructor(101))) void MakeEarlySession()
{
    char pattern[] = "/tmp/quillon-test-early.XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return;
    snprintf(g_folder, sizeof g_folder, "%s", pattern);
    setenv("QUILLON_PREFIX", (std::string(g_folder) + "/prefix").c_str(), 1);
    setenv("QUILLON_RUNTIME_DIR", (std::string(g_folder) + "/run").c_str(), 1);
    atexit(RemoveEarlySession);
}

}  // namespace
