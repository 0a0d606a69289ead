// The stand-in scripts (plain /bin/sh with printf, a builtin, and /bin/mv by its path, so
// they work whatever PATH a test sets) and the scoped environment variables.
#include "tests/support/StandIn.h"

#include "tests/support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testing_support {
namespace {

constexpr auto kRecordingWait = std::chrono::seconds(20);  // a safety net on a loaded machine

std::string SingleQuoted(const std::string& text)
{
    if (text.find('\'') != std::string::npos)
        throw std::invalid_argument("a stand-in's path holds a single quote: " + text);
    return "'" + text + "'";
}

void WriteScript(const std::string& path, const std::string& body)
{
    WriteTestFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

}  // namespace

ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name)
{
    const char* previous = getenv(name);
    hadValue_ = previous != nullptr;
    previous_ = previous ? previous : "";
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedVariable::~ScopedVariable()
{
    if (hadValue_)
        setenv(name_.c_str(), previous_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

void WriteRecordingProgram(const std::string& path, const std::string& recordFile, int exitStatus)
{
    std::string partial = SingleQuoted(recordFile + ".partial");
    WriteScript(path, "printf '%s\\0' \"$PWD\" \"$@\" > " + partial + " && /bin/mv -f " + partial +
                          " " + SingleQuoted(recordFile) + "\nexit " + std::to_string(exitStatus) +
                          "\n");
}

void WritePrintingProgram(const std::string& path, const std::string& output)
{
    WriteScript(path, "printf '%s' " + SingleQuoted(output) + "\n");
}

bool ReadRecording(const std::string& recordFile, Recording* recording)
{
    if (access(recordFile.c_str(), F_OK) != 0)
        return false;
    std::string bytes = FileContents(recordFile);
    std::vector<std::string> fields;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\0', at);
        if (end == std::string::npos)
            break;
        fields.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    if (fields.empty())
        return false;
    recording->folder = fields[0];
    recording->arguments.assign(fields.begin() + 1, fields.end());
    return true;
}

bool WaitForRecording(const std::string& recordFile, Recording* recording)
{
    auto deadline = std::chrono::steady_clock::now() + kRecordingWait;
    while (!ReadRecording(recordFile, recording)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace testing_support
