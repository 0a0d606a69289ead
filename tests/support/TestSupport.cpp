// Temporary folders, files and child processes for tests; folders are removed through
// std::filesystem, never a shell.
#include "tests/support/TestSupport.h"

#include "platform/host/HostClient.h"
#include "platform/ntdll/DosPath.h"
#include "tests/support/TestSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

TempDir::TempDir()
{
    // Below /tmp, not the private prefix, so a test may hand files to another user.
    std::string pattern = "/tmp/quillon-test-files.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
    chmod(path_.c_str(), 0755);
}

TempDir::~TempDir()
{
    RemoveTree(path_);
}

PrivateRuntime::PrivateRuntime()
{
    const char* previous = getenv("QUILLON_RUNTIME_DIR");
    previous_ = previous ? previous : "";
    char pattern[] = "/tmp/quillon-test-run.XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    chmod(folder_.c_str(), 0700);
    setenv("QUILLON_RUNTIME_DIR", folder_.c_str(), 1);
    host::DisconnectFromHost();
}

PrivateRuntime::~PrivateRuntime()
{
    if (!StopSessionHost(folder_))
        ADD_FAILURE() << "the session host of " << folder_ << " did not end";
    if (previous_.empty())
        unsetenv("QUILLON_RUNTIME_DIR");
    else
        setenv("QUILLON_RUNTIME_DIR", previous_.c_str(), 1);
    RemoveTree(folder_);
}

namespace {

// Gives the owner every right on each folder below path (not through symbolic links), so
// that their entries can be listed and removed.
void MakeFoldersWritable(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->is_directory(error) && !entry->is_symlink(error))
            MakeFoldersWritable(entry->path());
}

}  // namespace

void RemoveTree(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_symlink(path, error) && fs::is_directory(path, error))
        MakeFoldersWritable(path);
    fs::remove_all(path, error);
    if (error)
        fprintf(stderr, "could not remove %s: %s\n", path.c_str(), error.message().c_str());
}

void WriteTestFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WriteTestFile(const std::string& path, const std::string& bytes)
{
    WriteTestFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void MakeZeroFile(const std::string& path, uint64_t size)
{
    int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
        throw std::runtime_error("cannot make " + path);
    close(fd);
}

std::string FileContents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void ExpectSameBytes(const std::string& expected, const std::string& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin());
    EXPECT_TRUE(mismatch.first == expected.end())
        << "first difference at offset " << (mismatch.first - expected.begin());
}

std::string WindowsPath(const std::string& unixPath)
{
    std::string dos;
    EXPECT_TRUE(platform::UnixPathToDos(unixPath, &dos)) << unixPath;
    return dos;
}

ProcessResult RunProgram(const std::vector<std::string>& argv)
{
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    ProcessResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
            if (got <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(got));
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

bool Shell(const std::string& command)
{
    std::string quiet = "(" + command + ") >/dev/null 2>&1";
    return system(quiet.c_str()) == 0;
}

bool HaveProgram(const char* name)
{
    return Shell(std::string("command -v ") + name + " || test -x /usr/sbin/" + name +
                 " || test -x /sbin/" + name);
}

}  // namespace testing_support
