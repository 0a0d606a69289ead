// Share modes between handles of one process and of two processes, lock release when
// a holder closes or dies, and racing exclusive opens.
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::TempDir;

HANDLE Open(const std::string& path, DWORD access, DWORD share)
{
    return CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

// A child process that holds an open of the file until it is told to go or killed.
class Holder {
public:
    Holder(const std::string& path, DWORD access, DWORD share)
    {
        int ready[2], go[2];
        if (pipe(ready) != 0 || pipe(go) != 0)
            abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(go[1]);
            HANDLE h = Open(path, access, share);
            char opened = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
            if (write(ready[1], &opened, 1) != 1)
                _exit(2);
            char unused;
            if (read(go[0], &unused, 1) < 0)
                _exit(2);
            _exit(0);
        }
        close(ready[1]);
        close(go[0]);
        goFd_ = go[1];
        readyFd_ = ready[0];
    }
    ~Holder() { Release(); }

    // Waits for the child's open (children forked back to back race for the file).
    bool Opened()
    {
        if (readyFd_ >= 0) {
            char opened = 'n';
            if (read(readyFd_, &opened, 1) != 1)
                opened = 'n';
            close(readyFd_);
            readyFd_ = -1;
            opened_ = opened == 'y';
        }
        return opened_;
    }

    void Release()
    {
        Opened();
        if (pid_ <= 0)
            return;
        // A byte, not end-of-file: later children hold copies of this pipe's write end.
        char go = 'g';
        if (write(goFd_, &go, 1) != 1)
            kill(pid_, SIGKILL);
        close(goFd_);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    void Kill()
    {
        Opened();
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        close(goFd_);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int goFd_ = -1;
    int readyFd_ = -1;
    bool opened_ = false;
};

const DWORD R = GENERIC_READ;
const DWORD W = GENERIC_WRITE;
const DWORD RW = GENERIC_READ | GENERIC_WRITE;
const DWORD SR = FILE_SHARE_READ;
const DWORD SW = FILE_SHARE_WRITE;
const DWORD SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

struct ShareCase {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
};

const ShareCase kShareCases[] = {
    {R, 0, R, SRW, false},  // an exclusive holder refuses everyone
    {R, SR, R, SR, true},   // readers sharing reading
    {R, SR, R, SRW, true},
    {R, SR, W, SRW, false},  // the holder does not share writing
    {R, SR, RW, SRW, false},
    {RW, SR, R, SR, false},  // the newcomer must share the holder's writing
    {RW, SR, R, SRW, true},
    {RW, SRW, R, SR, false},
    {RW, SRW, RW, SRW, true},
    {W, SW, W, SW, true},
    {W, SW, R, SRW, false},                 // writing shared, reading not
    {R, SRW, R, 0, false},                  // the newcomer refuses the holder's reading
    {FILE_READ_ATTRIBUTES, 0, R, 0, true},  // attribute-only opens take no part
    {R, 0, FILE_READ_ATTRIBUTES, 0, true},
};

TEST(ShareModes, BetweenHandlesOfOneProcess)
{
    TempDir temp;
    std::string path = temp.File("image.img");
    testing_support::WriteTestFile(path, "data");
    for (const ShareCase& c : kShareCases) {
        HANDLE first = Open(path, c.firstAccess, c.firstShare);
        ASSERT_NE(INVALID_HANDLE_VALUE, first);
        HANDLE second = Open(path, c.secondAccess, c.secondShare);
        SCOPED_TRACE(testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare
                                        << " then " << c.secondAccess << "/" << c.secondShare);
        EXPECT_EQ(c.secondOpens, second != INVALID_HANDLE_VALUE);
        if (second == INVALID_HANDLE_VALUE)
            EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
        else
            CloseHandle(second);
        CloseHandle(first);
    }
}

TEST(ShareModes, BetweenProcesses)
{
    TempDir temp;
    std::string path = temp.File("image.img");
    testing_support::WriteTestFile(path, "data");
    for (const ShareCase& c : kShareCases) {
        Holder holder(path, c.firstAccess, c.firstShare);
        ASSERT_TRUE(holder.Opened());
        HANDLE second = Open(path, c.secondAccess, c.secondShare);
        SCOPED_TRACE(testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare
                                        << " then " << c.secondAccess << "/" << c.secondShare);
        EXPECT_EQ(c.secondOpens, second != INVALID_HANDLE_VALUE);
        if (second == INVALID_HANDLE_VALUE)
            EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
        else
            CloseHandle(second);
    }
}

TEST(ShareModes, ARefusedOverwriteLeavesTheFileAlone)
{
    TempDir temp;
    std::string path = temp.File("image.img");
    testing_support::WriteTestFile(path, "precious");
    Holder holder(path, R, SR);
    ASSERT_TRUE(holder.Opened());
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, SRW, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, h);
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_EQ(8u, testing_support::ReadWholeFile(path).size());
}

TEST(ShareModes, LocksGoWhenTheHolderClosesOrDies)
{
    TempDir temp;
    std::string path = temp.File("image.img");
    testing_support::WriteTestFile(path, "data");

    Holder closing(path, RW, 0);
    ASSERT_TRUE(closing.Opened());
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(path, R, SRW));
    closing.Release();
    HANDLE h = Open(path, RW, 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);

    Holder dying(path, RW, 0);
    ASSERT_TRUE(dying.Opened());
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(path, R, SRW));
    dying.Kill();
    h = Open(path, RW, 0);
    EXPECT_NE(INVALID_HANDLE_VALUE, h) << "a killed holder's lock is gone";
    CloseHandle(h);
}

TEST(ShareModes, DeletionNeedsEveryHolderToShareDelete)
{
    TempDir temp;
    std::string path = temp.File("image.img");
    testing_support::WriteTestFile(path, "data");
    {
        Holder holder(path, R, SRW);
        ASSERT_TRUE(holder.Opened());
        EXPECT_FALSE(DeleteFileA(path.c_str()));
        EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    }
    Holder sharing(path, R, SRW | FILE_SHARE_DELETE);
    ASSERT_TRUE(sharing.Opened());
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(ShareModes, RacingExclusiveOpensLetExactlyOneIn)
{
    TempDir temp;
    std::string path = temp.File("image.img");
    testing_support::WriteTestFile(path, "data");
    for (int round = 0; round < 5; ++round) {
        std::vector<std::unique_ptr<Holder>> holders;
        for (int i = 0; i < 4; ++i)
            holders.push_back(std::make_unique<Holder>(path, RW, 0));
        int opened = 0;
        for (auto& holder : holders)
            opened += holder->Opened();
        EXPECT_EQ(1, opened) << "round " << round;
    }
}

}  // namespace
