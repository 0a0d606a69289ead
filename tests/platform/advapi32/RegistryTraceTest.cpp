// The reg trace: with QUILLON_TRACE=reg every registry call that opens, reads, changes or
// lists keys and values prints a line with its key's path, the value's name and the
// result; with the channel off it prints none. The switch is read once per process, so
// each case runs the calls in a fresh run of this program (a death test that re-runs it).
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;

// Each traced call once (two queries: one found, one not), then the process ends.
void CallTheRegistryAndExit()
{
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\TraceTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    DWORD answer = 42;
    RegSetValueExA(key, "Answer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&answer),
                   sizeof(answer));
    DWORD size = sizeof(answer);
    RegQueryValueExA(key, "Answer", nullptr, nullptr, reinterpret_cast<BYTE*>(&answer), &size);
    RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, nullptr);
    HKEY below = nullptr;
    RegCreateKeyExA(key, "Below", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &below, nullptr);
    RegCloseKey(below);
    char name[64];
    DWORD length = sizeof(name);
    RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    length = sizeof(name);
    RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    RegDeleteValueA(key, "Answer");
    RegDeleteKeyA(key, "Below");
    RegCloseKey(key);
    HKEY opened = nullptr;
    RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\TraceTest", 0, KEY_READ, &opened);
    RegCloseKey(opened);
    exit(0);
}

// True when err holds the line as the reg channel prints it: "[reg <pid>] <text>".
bool HasTraceLine(const std::string& err, const std::string& text)
{
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        std::string line =
            err.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t close = line.find("] ");
        if (line.rfind("[reg ", 0) == 0 && close != std::string::npos &&
            line.find_first_not_of("0123456789", 5) == close && line.substr(close + 2) == text)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Sets QUILLON_TRACE (or removes it, for nullptr) for as long as it lives.
class TraceSetting {
public:
    explicit TraceSetting(const char* channels)
    {
        if (channels)
            setenv("QUILLON_TRACE", channels, 1);
        else
            unsetenv("QUILLON_TRACE");
    }
    ~TraceSetting() { unsetenv("QUILLON_TRACE"); }
    TraceSetting(const TraceSetting&) = delete;
    TraceSetting& operator=(const TraceSetting&) = delete;
};

TEST(RegistryTrace, EachCallPrintsItsKeyValueAndResult)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process reads the switch anew
    const std::string key = "HKEY_CURRENT_USER\\Software\\TraceTest";
    const std::vector<std::string> lines = {
        "RegCreateKeyEx " + key + " = 0",
        "RegSetValueEx " + key + " \"Answer\" type 4, 4 bytes = 0",
        "RegQueryValueEx " + key + " \"Answer\" = 0",
        "RegQueryValueEx " + key + " \"Missing\" = 2",
        "RegCreateKeyEx " + key + "\\Below = 0",
        "RegEnumKeyEx " + key + " #0 = 0 \"Below\"",
        "RegEnumValue " + key + " #0 = 0 \"Answer\"",
        "RegDeleteValue " + key + " \"Answer\" = 0",
        "RegDeleteKey " + key + "\\Below = 0",
        "RegOpenKeyEx " + key + " = 0",
    };
    std::vector<testing::Matcher<const std::string&>> each;
    for (const std::string& line : lines)
        each.push_back(
            testing::Truly([line](const std::string& err) { return HasTraceLine(err, line); }));
    TraceSetting on("host,reg");
    EXPECT_EXIT(CallTheRegistryAndExit(), testing::ExitedWithCode(0), testing::AllOfArray(each));
}

TEST(RegistryTrace, NothingIsPrintedWithTheChannelOff)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* channels :
         {static_cast<const char*>(nullptr), "", "io,host,msg", "registry"}) {
        SCOPED_TRACE(channels ? channels : "(not set)");
        TraceSetting off(channels);
        EXPECT_EXIT(CallTheRegistryAndExit(), testing::ExitedWithCode(0), Not(HasSubstr("[reg ")));
    }
}

}  // namespace
