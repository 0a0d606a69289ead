// quillonctl create and shrink as real processes: exit statuses, the messages on
// standard error, the questions answered by --yes, a create killed halfway or failing
// while it replaces a file, the progress line on a terminal (and its throttle), and
// Ctrl-C typed on the terminal cancelling a shrink.
#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/DriveMap.h"
#include "tests/support/ExFatVolume.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::ExFatVolume;
using testing_support::MakeZeroFile;
using testing_support::ProcessResult;
using testing_support::ReadWholeFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteTestFile;

const std::string kQuillonctl = QUILLONCTL_PATH;

ProcessResult Quillonctl(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), kQuillonctl);
    return RunProgram(arguments);
}

off_t SizeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// A run on a pseudo-terminal: everything the program writes, and its status.
// interruptWhen: once the output holds this text, Ctrl-C is typed.
struct TerminalRun {
    int status = -1;
    std::string output;
    long milliseconds = 0;
};

TerminalRun RunOnTerminal(const std::vector<std::string>& arguments,
                          const std::string& interruptWhen = "")
{
    TerminalRun run;
    int master = -1;
    auto started = std::chrono::steady_clock::now();
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        std::vector<char*> args;
        args.push_back(const_cast<char*>(kQuillonctl.c_str()));
        for (const std::string& argument : arguments)
            args.push_back(const_cast<char*>(argument.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    bool interrupted = false;
    for (;;) {
        pollfd fd = {master, POLLIN, 0};
        if (poll(&fd, 1, 20000) <= 0)
            break;
        char buffer[4096];
        ssize_t got = read(master, buffer, sizeof(buffer));
        if (got <= 0)
            break;  // EIO once the child has closed the terminal
        run.output.append(buffer, static_cast<size_t>(got));
        if (!interruptWhen.empty() && !interrupted &&
            run.output.find(interruptWhen) != std::string::npos) {
            interrupted = true;
            char ctrlC = 0x03;  // the terminal turns it into SIGINT for its foreground
            EXPECT_EQ(1, write(master, &ctrlC, 1));
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    run.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(CreateCommand, WrongUsageGivesStatusTwo)
{
    const std::vector<std::string> cases[] = {
        {"create"},
        {"create", "a.img", "1"},
        {"create", "a.img", "1", "MB", "extra"},
        {"create", "--sparse", "a.img", "1", "MB"},
        {"create", "", "1", "MB"},
    };
    for (const auto& arguments : cases) {
        ProcessResult result = Quillonctl(arguments);
        EXPECT_EQ(2, result.status);
        EXPECT_NE(std::string::npos, result.err.find("usage: quillonctl create")) << result.err;
    }
}

TEST(CreateCommand, CreatesAndAsksBeforeReplacing)
{
    TempDir temp;
    std::string path = temp.File("a.img");
    ProcessResult created = Quillonctl({"create", path, "1440", "kb"});
    EXPECT_EQ(0, created.status);
    EXPECT_EQ("Image file was successfully created.\n", created.err);
    ASSERT_EQ(1474560, SizeOf(path));
    EXPECT_EQ(0xF0, ReadWholeFile(path)[0x15]);

    ProcessResult unanswered = Quillonctl({"create", path, "1", "MB"});
    EXPECT_EQ(3, unanswered.status);
    EXPECT_EQ(testing_support::WindowsPath(path) + " already exists.\nDo you want to replace it?\n",
              unanswered.err);
    EXPECT_EQ(1474560, SizeOf(path));

    ProcessResult replaced = Quillonctl({"create", "--yes", path, "1", "MB"});
    EXPECT_EQ(0, replaced.status);
    EXPECT_EQ(1048576, SizeOf(path));
}

TEST(CreateCommand, FailuresGiveStatusOneWithTheMessage)
{
    TempDir temp;
    std::string path = temp.File("ro.img");
    WriteTestFile(path, "x");
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    ProcessResult readOnly = Quillonctl({"create", "--yes", path, "1", "MB"});
    EXPECT_EQ(1, readOnly.status);
    EXPECT_EQ(testing_support::WindowsPath(path) + " is read only.\n", readOnly.err);

    ProcessResult missing = Quillonctl({"create", temp.File("no/a.img"), "1", "MB"});
    EXPECT_EQ(1, missing.status);
    EXPECT_NE(std::string::npos, missing.err.find("Failed to create ")) << missing.err;
    EXPECT_NE(std::string::npos, missing.err.find("(error: 0x00000003)")) << missing.err;
}

TEST(CreateCommand, VolumeWithoutSparseFilesNeedsYes)
{
    TempDir temp;
    ExFatVolume volume(temp.Path());
    if (!volume.Mounted())
        GTEST_SKIP() << "no exFAT volume (needs root, exfatprogs, exfat-fuse, /dev/fuse)";
    std::vector<platform::DriveMapping> map = platform::LoadDriveMap();
    map.push_back({"X:", volume.MountPoint()});
    ASSERT_TRUE(platform::SaveDriveMap(map));

    ProcessResult unanswered = Quillonctl({"create", "X:\\a.img", "2", "MB"});
    EXPECT_EQ(3, unanswered.status);
    EXPECT_EQ("The file system on X:\\ requires all disk space for image file to be allocated "
              "now.\nDo you want to continue?\n",
              unanswered.err);
    EXPECT_EQ(-1, SizeOf(volume.File("a.img")));

    ProcessResult created = Quillonctl({"create", "--yes", "X:\\a.img", "2", "MB"});
    EXPECT_EQ(0, created.status) << created.err;
    EXPECT_EQ(2097152, SizeOf(volume.File("a.img")));
}

TEST(CreateCommand, AFailingReplacementKeepsTheOldFile)
{
    TempDir temp;
    std::string path = temp.File("a.img");
    WriteTestFile(path, "old contents");
    ProcessResult failed = Quillonctl({"create", "--yes", path, "-1", "kB"});
    EXPECT_EQ(1, failed.status);
    std::string message = "Failed to set size for " + testing_support::WindowsPath(path) + ".";
    EXPECT_NE(std::string::npos, failed.err.find(message)) << failed.err;
    EXPECT_EQ("old contents", testing_support::FileContents(path));
    EXPECT_EQ(-1, SizeOf(path + ".quillon-new"));
}

// A create killed while it writes leaves the file it was replacing as it was (the new
// one grows under its temporary name), and the next create of that name removes what
// the killed one left. On exFAT the space is reserved by writing zeros, which gives the
// kill its time.
TEST(CreateCommand, AKilledCreateLeavesTheOldFileAndTheNextCreateClearsUp)
{
    TempDir temp;
    ExFatVolume volume(temp.Path(), 256);
    if (!volume.Mounted())
        GTEST_SKIP() << "no exFAT volume (needs root, exfatprogs, exfat-fuse, /dev/fuse)";
    std::vector<platform::DriveMapping> map = platform::LoadDriveMap();
    std::erase_if(map, [](const platform::DriveMapping& entry) { return entry.name == "X:"; });
    map.push_back({"X:", volume.MountPoint()});
    ASSERT_TRUE(platform::SaveDriveMap(map));
    std::string target = volume.File("a.img"), left = target + ".quillon-new";
    WriteTestFile(target, "old contents");

    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(kQuillonctl.c_str(), kQuillonctl.c_str(), "create", "--allocate", "--yes",
              "X:\\a.img", "200", "MB", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Killed once the new image is past its boot sector, wherever it grows.
    bool killed = false, ended = false;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!killed && !ended && std::chrono::steady_clock::now() < deadline) {
        if (std::max(SizeOf(left), SizeOf(target)) > (1 << 20))
            killed = kill(child, SIGKILL) == 0;
        else if (waitpid(child, &status, WNOHANG) == child)
            ended = true;
        else
            usleep(1000);
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(killed) << "the create ended (status " << status << ") before it was killed";
    std::string kept = testing_support::FileContents(target);
    EXPECT_TRUE(kept == "old contents") << "the target holds " << kept.size() << " bytes";
    EXPECT_GT(SizeOf(left), 1 << 20) << "the killed create's file is left under its temporary name";

    ProcessResult next = Quillonctl({"create", "--allocate", "--yes", "X:\\a.img", "1", "MB"});
    EXPECT_EQ(0, next.status) << next.err;
    EXPECT_EQ(1048576, SizeOf(target));
    EXPECT_EQ(-1, SizeOf(left));
}

TEST(ShrinkCommand, ShrinksAndReportsTheSizes)
{
    TempDir temp;
    std::string path = temp.File("a.img");
    WriteTestFile(path, std::string(3 << 20, '\0') + "end");
    ProcessResult result = Quillonctl({"shrink", path});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("The number of bytes the image file occupies on disk was successfully shrunk from "
              "3.00 MB to 4.00 kB.\n",
              result.err);
    EXPECT_EQ(std::string::npos, result.err.find('\r'));  // no progress line off a terminal

    EXPECT_EQ(2, Quillonctl({"shrink"}).status);
    EXPECT_EQ(2, Quillonctl({"shrink", path, path}).status);
    ProcessResult missing = Quillonctl({"shrink", temp.File("missing.img")});
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ("Failed to get size on disk for " +
                  testing_support::WindowsPath(temp.File("missing.img")) +
                  ".\n\nThe system cannot find the file specified. (error: 0x00000002)\n",
              missing.err);
}

TEST(ShrinkCommand, ProgressLineOnATerminalIsThrottled)
{
    TempDir temp;
    std::string path = temp.File("big.img");
    MakeZeroFile(path, 1ULL << 30);  // 1024 blocks, each one a progress event
    TerminalRun run = RunOnTerminal({"shrink", path});
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Progress [100 %]  1.00 GB of 1.00 GB"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find(" elapsed / ")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("successfully shrunk")) << run.output;
    // At most one redraw per 100 ms, plus the final one.
    size_t draws = CountOf(run.output, "\rProgress [");
    EXPECT_GE(draws, 1u);
    EXPECT_LE(draws, static_cast<size_t>(run.milliseconds / 100 + 2)) << run.milliseconds << " ms";
}

TEST(ShrinkCommand, CtrlCCancelsWithStatus130)
{
    TempDir temp;
    std::string path = temp.File("huge.img");
    MakeZeroFile(path, 1ULL << 40);  // far more than the test ever waits for
    TerminalRun run = RunOnTerminal({"shrink", path}, "\rProgress [");
    EXPECT_EQ(130, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("successfully shrunk")) << run.output;
    EXPECT_EQ(static_cast<off_t>(1ULL << 40), SizeOf(path));
    EXPECT_LT(run.milliseconds, 20000);
}

}  // namespace
