// Stand-in programs for the tests of what starts programs (WinExec, ShellExecute, the
// desktop queries, autostart entries): small shell scripts that record what they were
// given or print a chosen answer, and environment variables set for one scope.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Sets (or, with a null value, unsets) an environment variable until the end of the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::string previous_;
    bool hadValue_;
};

// What a recording program was started with.
struct Recording {
    std::string folder;                  // its working folder
    std::vector<std::string> arguments;  // argv[1] on
};

// Writes an executable script at path that records its working folder and arguments
// into recordFile (each ended by a NUL byte, so line breaks stay inside an argument; the
// file appears whole) and exits with exitStatus.
void WriteRecordingProgram(const std::string& path, const std::string& recordFile,
                           int exitStatus = 0);

// Writes an executable script at path that prints output and exits with 0.
void WritePrintingProgram(const std::string& path, const std::string& output);

// Reads the record, waiting (a generous while, as a safety net) for a program that runs
// on its own to write it. False when it never appears.
bool WaitForRecording(const std::string& recordFile, Recording* recording);

// The record when it is there now (for a program that was waited for, or never ran).
bool ReadRecording(const std::string& recordFile, Recording* recording);

}  // namespace testing_support
