// The test entry point's sessions: each gives a test its own prefix (its own registry)
// and runtime folder, and its end leaves nothing behind: no folders, no open hive of the
// old prefix, and no session host, not even one that a still connected program keeps
// from ending by itself. A suite may share one session, and so one host, on request.
#include "platform/host/HostClient.h"
#include "tests/support/TestSession.h"
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kSessionKey[] = "Software\\TestSessionTest";

std::string Variable(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The host's pid from a handshake on this thread's connection, or -1.
pid_t Hello()
{
    host::PayloadWriter request;
    request.U32(host::kProtocolVersion);
    host::Reply reply;
    if (host::Transact(host::MessageType::Hello, request, &reply) != STATUS_SUCCESS)
        return -1;
    host::PayloadReader reader = reply.Body();
    reader.U32();  // the host's protocol version
    pid_t pid = static_cast<pid_t>(reader.U32());
    return reader.Ok() && reply.status == STATUS_SUCCESS ? pid : -1;
}

// Alive and not a zombie waiting for its reaper.
bool ProcessAlive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

LONG WriteSessionValue(DWORD value)
{
    HKEY key = nullptr;
    LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, kSessionKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    result = RegSetValueExA(key, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
    return result;
}

LONG OpenSessionKey()
{
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, kSessionKey, 0, KEY_READ, &key);
    if (result == ERROR_SUCCESS)
        RegCloseKey(key);
    return result;
}

TEST(TestSession, EachSessionHasFoldersAndARegistryOfItsOwnAndRemovesThem)
{
    const std::string outerPrefix = Variable("QUILLON_PREFIX");
    const std::string outerRuntime = Variable("QUILLON_RUNTIME_DIR");
    ASSERT_FALSE(outerPrefix.empty()) << "the entry point gave this test a session";
    ASSERT_EQ(ERROR_SUCCESS, WriteSessionValue(1));

    std::string prefix, runtime;
    {
        testing_support::TestSession session;
        prefix = session.Prefix();
        runtime = session.Runtime();
        EXPECT_EQ(prefix, Variable("QUILLON_PREFIX"));
        EXPECT_EQ(runtime, Variable("QUILLON_RUNTIME_DIR"));
        EXPECT_NE(prefix, outerPrefix);
        struct stat info;
        ASSERT_EQ(0, stat(prefix.c_str(), &info));
        EXPECT_EQ(0700u, info.st_mode & 0777);
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenSessionKey())
            << "the outer session's hive stays open in the inner one";
        ASSERT_EQ(ERROR_SUCCESS, WriteSessionValue(2));
        // A folder left without rights, as tests of refused writes leave them.
        std::string locked = prefix + "/locked";
        ASSERT_EQ(0, mkdir(locked.c_str(), 0700));
        testing_support::WriteTestFile(locked + "/file", std::string("x"));
        ASSERT_EQ(0, chmod(locked.c_str(), 0));
        EXPECT_TRUE(session.End());
    }
    EXPECT_FALSE(Exists(prefix));
    EXPECT_FALSE(Exists(runtime));
    EXPECT_EQ(outerPrefix, Variable("QUILLON_PREFIX"));
    EXPECT_EQ(outerRuntime, Variable("QUILLON_RUNTIME_DIR"));

    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kSessionKey, 0, KEY_READ, &key));
    DWORD value = 0, size = 4;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Value", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(1u, value) << "the outer session's hive is read again after the inner one";
    RegCloseKey(key);
}

TEST(TestSession, EndStopsAHostThatAConnectedProgramKeepsRunning)
{
    testing_support::TestSession session;
    pid_t hostPid = Hello();
    ASSERT_GT(hostPid, 0);
    host::DisconnectFromHost();
    // Another program stays connected: the host would never end by itself.
    int ready[2], release[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(release));
    pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        alarm(30);
        close(release[1]);
        char connected = Hello() == hostPid ? 'y' : 'n';
        if (write(ready[1], &connected, 1) != 1)
            _exit(2);
        char unused;
        _exit(read(release[0], &unused, 1) < 0 ? 2 : 0);
    }
    close(ready[1]);
    close(release[0]);
    char connected = 'n';
    ASSERT_EQ(1, read(ready[0], &connected, 1));
    EXPECT_EQ('y', connected);

    EXPECT_TRUE(session.End());
    EXPECT_FALSE(ProcessAlive(hostPid)) << "the host outlived its test";
    EXPECT_FALSE(Exists(session.Runtime()));
    close(release[1]);
    close(ready[0]);
    int status = 0;
    EXPECT_EQ(program, waitpid(program, &status, 0));
}

TEST(TestSession, StoppingAFolderWithoutAHostSucceedsAtOnce)
{
    testing_support::TempDir folder;
    EXPECT_TRUE(testing_support::StopSessionHost(folder.Path()));
    testing_support::WriteTestFile(folder.File("host.lock"), std::string());
    EXPECT_TRUE(testing_support::StopSessionHost(folder.Path())) << "a lock nobody holds";
}

// A suite that asks to share: its tests meet the host SetUpTestSuite started, in the
// suite's own prefix.
class SharedSession : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing_support::ShareSessionAcrossSuite();
        suitePrefix_ = Variable("QUILLON_PREFIX");
        suiteHost_ = Hello();
    }
    static void TearDownTestSuite() { host::DisconnectFromHost(); }

    static std::string suitePrefix_;
    static pid_t suiteHost_;
};
std::string SharedSession::suitePrefix_;
pid_t SharedSession::suiteHost_ = -1;

TEST_F(SharedSession, TheFirstTestMeetsTheSuitesHost)
{
    ASSERT_GT(suiteHost_, 0);
    EXPECT_EQ(suitePrefix_, Variable("QUILLON_PREFIX"));
    EXPECT_EQ(suiteHost_, Hello());
}

TEST_F(SharedSession, TheSecondTestMeetsItToo)
{
    ASSERT_GT(suiteHost_, 0);
    EXPECT_EQ(suitePrefix_, Variable("QUILLON_PREFIX"));
    EXPECT_EQ(suiteHost_, Hello());
}

// A suite that does not: each test has a session of its own, apart from the suite's.
class OwnSessions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { suitePrefix_ = Variable("QUILLON_PREFIX"); }
    static std::string suitePrefix_;
};
std::string OwnSessions::suitePrefix_;

TEST_F(OwnSessions, TheTestsPrefixIsNotTheSuites)
{
    EXPECT_FALSE(suitePrefix_.empty());
    EXPECT_NE(suitePrefix_, Variable("QUILLON_PREFIX"));
    EXPECT_TRUE(Exists(suitePrefix_)) << "the suite's session lasts until the suite ends";
}

}  // namespace
