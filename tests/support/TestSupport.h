// Shared test fixtures: a private temporary folder, file helpers and running programs
// of the build as real processes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder (mode 0755, below /tmp), removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Removes path and everything below it, first making writable and searchable the folders
// a test left without those rights (symbolic links are removed, never followed).
void RemoveTree(const std::string& path);

void WriteTestFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteTestFile(const std::string& path, const std::string& bytes);
std::vector<uint8_t> ReadWholeFile(const std::string& path);
// A file of size zero bytes, made sparse by truncate.
void MakeZeroFile(const std::string& path, uint64_t size);
// A file's bytes as a string (empty when it cannot be read).
std::string FileContents(const std::string& path);
// Compares two byte strings, reporting the first difference instead of megabytes.
void ExpectSameBytes(const std::string& expected, const std::string& actual);
// The Windows form of an absolute Unix path through the drive map.
std::string WindowsPath(const std::string& unixPath);

// A runtime folder of its own (so a session host of its own) for as long as it lives;
// at the end its host is stopped and the previous folder is restored.
class PrivateRuntime {
public:
    PrivateRuntime();
    ~PrivateRuntime();
    PrivateRuntime(const PrivateRuntime&) = delete;
    PrivateRuntime& operator=(const PrivateRuntime&) = delete;

private:
    std::string previous_;
    std::string folder_;
};

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs argv[0] with the given arguments and collects its output.
ProcessResult RunProgram(const std::vector<std::string>& argv);

// Runs a shell command; true when it exits with 0. The output is discarded.
bool Shell(const std::string& command);

// True when the program is on PATH (tests of real tools skip without them).
bool HaveProgram(const char* name);

}  // namespace testing_support
