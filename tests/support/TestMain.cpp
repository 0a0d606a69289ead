// Test entry point: every test process gets its own prefix and runtime folder, so
// tests run in parallel and never touch a user's state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string MakeTemporaryFolder(const char* tag)
{
    std::string pattern = std::string("/tmp/quillon-test-") + tag + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        abort();
    return buffer.data();
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::string prefix = MakeTemporaryFolder("prefix");
    std::string runtime = MakeTemporaryFolder("run");
    setenv("QUILLON_PREFIX", prefix.c_str(), 1);
    setenv("QUILLON_RUNTIME_DIR", runtime.c_str(), 1);
    // Windows stay on the headless display even when the tests run under X; the X11
    // display tests choose it themselves.
    setenv("QUILLON_DISPLAY", "headless", 1);
    int result = RUN_ALL_TESTS();
    std::string cleanup = "chmod -R u+rwX '" + prefix + "' '" + runtime + "' 2>/dev/null; rm -rf '" +
                          prefix + "' '" + runtime + "'";
    if (system(cleanup.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", prefix.c_str());
    return result;
}
