// The platform's state folders of one test: a private prefix and runtime folder, set in
// QUILLON_PREFIX and QUILLON_RUNTIME_DIR while the session lives. The test entry point
// opens one for every test (and one for every suite, where SetUpTestSuite runs), so the
// tests of one program never see each other's registry, drive map, platform.conf or
// session host, whether CTest runs each in a process of its own or the program runs whole.
#pragma once

#include <string>

namespace testing_support {

class TestSession {
public:
    // Makes the two folders (mode 0700, below /tmp), drops what the process keeps open of
    // the folders in force (this thread's host connection, the open hives) and points the
    // variables at the new ones.
    TestSession();
    ~TestSession() { End(); }
    TestSession(const TestSession&) = delete;
    TestSession& operator=(const TestSession&) = delete;

    // Stops the session host of the runtime folder, closes what the process keeps open
    // of the prefix, points the variables back where they were and removes both folders.
    // False when the host would not end (the test entry point then fails the run); a
    // second call does nothing.
    bool End();

    const std::string& Prefix() const { return prefix_; }
    const std::string& Runtime() const { return runtime_; }

private:
    std::string prefix_;
    std::string runtime_;
    std::string previousPrefix_;
    std::string previousRuntime_;
    bool ended_ = false;
};

// Ends the session host serving runtimeFolder, if one does: this thread's connection is
// dropped and the host (found by the lock it holds on the folder's host.lock) is killed,
// since one with a driver loaded would never end by itself; then waits until it has
// released the folder. False when it is still there after a generous wait.
bool StopSessionHost(const std::string& runtimeFolder);

// Called from a fixture's SetUpTestSuite: the tests of this suite share the suite's
// session (so a host started there serves them all), which ends after TearDownTestSuite.
void ShareSessionAcrossSuite();

// Whether the running suite asked to share its session; the test entry point asks.
bool SuiteSharesSession();
// Forgets the request at the end of a suite.
void EndSuiteSharing();

}  // namespace testing_support
