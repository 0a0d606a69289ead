// The hive's storage under real processes: two writers at once, a writer killed in the
// middle of its writes, threads of one process, a damaged hive file set aside, and a
// hive on a full disk that is read without writing and written again once there is room.
#include "platform/advapi32/Hive.h"
#include "tests/support/FillableVolume.h"
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char kKey[] = "Software\\HiveStorageTest";

HKEY CreateKey()
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

std::string RegistryFolder()
{
    std::string path = platform::Hive::User().FilePath();
    return path.substr(0, path.rfind('/'));
}

// Writes `count` values named after the writer, each in its own call; exits 0 when every
// call succeeded.
[[noreturn]] void WriteValues(int writer, int count, int startSignal)
{
    char go;
    if (read(startSignal, &go, 1) != 1)
        _exit(3);
    HKEY key = CreateKey();
    if (!key)
        _exit(2);
    for (int i = 0; i < count; ++i) {
        std::string name = "W" + std::to_string(writer) + "-" + std::to_string(i);
        DWORD value = static_cast<DWORD>(i);
        if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) !=
                ERROR_SUCCESS ||
            RegSetValueExA(key, "Shared", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) !=
                ERROR_SUCCESS)
            _exit(1);
    }
    RegCloseKey(key);
    _exit(0);
}

TEST(HiveStorageTest, TwoProcessesWriteTheSameKeyAtOnce)
{
    const int kCount = 300;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            close(start[1]);
            WriteValues(w, kCount, start[0]);
        }
    }
    close(start[0]);
    ASSERT_EQ(write(start[1], "gg", 2), 2);  // both start together
    close(start[1]);
    for (pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    HKEY key = CreateKey();
    ASSERT_NE(key, nullptr);
    std::set<std::string> names;
    char name[64];
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof(name);
        LONG result = RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(2 * kCount + 1));
    EXPECT_TRUE(names.count("W0-299") && names.count("W1-299") && names.count("Shared"));
    DWORD shared = 0, size = 4;
    ASSERT_EQ(
        RegQueryValueExA(key, "Shared", nullptr, nullptr, reinterpret_cast<BYTE*>(&shared), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(shared, static_cast<DWORD>(kCount - 1));
    RegCloseKey(key);
}

// A payload whose every byte carries the round number, so that a torn write shows.
std::vector<BYTE> Payload(DWORD round)
{
    std::vector<BYTE> data(256 * 1024, static_cast<BYTE>(round * 7 + 1));
    memcpy(data.data(), &round, sizeof(round));
    return data;
}

TEST(HiveStorageTest, WriterKilledInTheMiddleOfWritingLeavesAReadableHive)
{
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE(attempt);
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            close(progress[0]);
            HKEY key = CreateKey();
            for (DWORD round = 0;; ++round) {
                std::vector<BYTE> data = Payload(round);
                if (RegSetValueExA(key, "Payload", 0, REG_BINARY, data.data(),
                                   static_cast<DWORD>(data.size())) != ERROR_SUCCESS ||
                    RegSetValueExA(key, "Round", 0, REG_DWORD, reinterpret_cast<BYTE*>(&round),
                                   4) != ERROR_SUCCESS)
                    _exit(1);
                if (round == 20 && write(progress[1], "w", 1) != 1)
                    _exit(2);
            }
        }
        close(progress[1]);
        char signal;
        ASSERT_EQ(read(progress[0], &signal, 1), 1);
        close(progress[0]);
        usleep(static_cast<useconds_t>(attempt * 3700));
        ASSERT_EQ(kill(writer, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;

        std::string file = platform::Hive::User().FilePath();
        if (testing_support::HaveProgram("sqlite3")) {
            testing_support::TempDir scratch;
            std::string out = scratch.File("check");
            ASSERT_TRUE(testing_support::Shell("sqlite3 '" + file +
                                               "' 'PRAGMA integrity_check' > '" + out + "'"));
            std::vector<BYTE> check = testing_support::ReadWholeFile(out);
            EXPECT_EQ(std::string(check.begin(), check.end()), "ok\n");
        }
        HKEY key = CreateKey();
        ASSERT_NE(key, nullptr);
        std::vector<BYTE> data(256 * 1024);
        DWORD size = static_cast<DWORD>(data.size());
        ASSERT_EQ(RegQueryValueExA(key, "Payload", nullptr, nullptr, data.data(), &size),
                  ERROR_SUCCESS);
        ASSERT_EQ(size, data.size());
        DWORD round;
        memcpy(&round, data.data(), sizeof(round));
        EXPECT_GE(round, 20u);
        EXPECT_EQ(data, Payload(round)) << "a torn payload";
        DWORD stored = 0;
        size = 4;
        ASSERT_EQ(RegQueryValueExA(key, "Round", nullptr, nullptr, reinterpret_cast<BYTE*>(&stored),
                                   &size),
                  ERROR_SUCCESS);
        // Each call is its own transaction: the round value trails the payload by at most one.
        EXPECT_TRUE(stored == round || stored + 1 == round) << stored << " vs " << round;
        RegCloseKey(key);
    }
    for (const std::string& name : FilesIn(RegistryFolder()))
        EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
}

TEST(HiveStorageTest, ThreadsOfOneProcessShareTheHive)
{
    HKEY key = CreateKey();
    ASSERT_NE(key, nullptr);
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (DWORD i = 0; i < 100; ++i) {
                std::string name = "T" + std::to_string(t);
                DWORD back = 0, size = 4;
                if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i),
                                   4) != ERROR_SUCCESS ||
                    RegQueryValueExA(key, name.c_str(), nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&back), &size) != ERROR_SUCCESS ||
                    back != i)
                    ++failures[t];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    RegCloseKey(key);
}

TEST(HiveStorageTest, DamagedHiveIsReportedAndSetAsideNotDeleted)
{
    std::string file = platform::Hive::User().FilePath();
    ASSERT_TRUE(testing_support::Shell("mkdir -p '" + RegistryFolder() + "'"));
    const std::string garbage(8192, 'Q');
    testing_support::WriteTestFile(file, garbage);
    testing_support::WriteTestFile(file + "-wal", std::string("stale log"));

    testing::internal::CaptureStderr();
    HKEY key = CreateKey();
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(key, nullptr) << err;
    EXPECT_NE(err.find(file), std::string::npos) << err;
    EXPECT_NE(err.find("set aside"), std::string::npos) << err;

    // The new hive works; the old bytes are kept beside it under another name.
    DWORD one = 1;
    EXPECT_EQ(RegSetValueExA(key, "V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
    std::string aside, asideLog;
    auto endsWith = [](const std::string& name, const char* suffix) {
        return name.size() >= strlen(suffix) &&
               name.compare(name.size() - strlen(suffix), std::string::npos, suffix) == 0;
    };
    for (const std::string& name : FilesIn(RegistryFolder())) {
        if (name.find("user.db.damaged-") != 0)
            continue;
        if (endsWith(name, "-wal"))
            asideLog = name;
        else if (!endsWith(name, "-shm"))
            aside = name;
    }
    ASSERT_FALSE(aside.empty());
    std::vector<BYTE> kept = testing_support::ReadWholeFile(RegistryFolder() + "/" + aside);
    EXPECT_TRUE(std::string(kept.begin(), kept.end()) == garbage) << "the damaged bytes are kept";
    EXPECT_FALSE(asideLog.empty()) << "the stale log went with the damaged file; "
                                   << testing::PrintToString(FilesIn(RegistryFolder()));
}

TEST(HiveStorageTest, ChildInheritingAnOpenHiveUsesItsOwnConnection)
{
    HKEY key = CreateKey();
    ASSERT_NE(key, nullptr);
    DWORD before = 1;
    ASSERT_EQ(RegSetValueExA(key, "Parent", 0, REG_DWORD, reinterpret_cast<BYTE*>(&before), 4),
              ERROR_SUCCESS);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DWORD two = 2;
        _exit(RegSetValueExA(key, "Child", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4) ==
                      ERROR_SUCCESS
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    DWORD value = 0, size = 4;
    EXPECT_EQ(
        RegQueryValueExA(key, "Child", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    RegCloseKey(key);
}

// Points the prefix (and so the hives' files) elsewhere while it lives.
class PrefixOverride {
public:
    explicit PrefixOverride(const std::string& folder) : previous_(getenv("QUILLON_PREFIX"))
    {
        setenv("QUILLON_PREFIX", folder.c_str(), 1);
    }
    ~PrefixOverride() { setenv("QUILLON_PREFIX", previous_.c_str(), 1); }
    PrefixOverride(const PrefixOverride&) = delete;
    PrefixOverride& operator=(const PrefixOverride&) = delete;

private:
    std::string previous_;
};

TEST(HiveStorageTest, AHiveOnAFullDiskIsReadWithoutWritingAndWrittenOnceThereIsRoom)
{
    testing_support::TempDir temp;
    testing_support::FillableVolume volume(temp.Path());
    if (volume.NotPermitted())
        GTEST_SKIP() << "mounting a tmpfs to fill needs root (CAP_SYS_ADMIN): "
                     << strerror(volume.Error());
    ASSERT_TRUE(volume.Mounted()) << "mount tmpfs: " << strerror(volume.Error());
    PrefixOverride prefix(volume.Path() + "/prefix");
    const std::vector<std::string> path = {"Software", "Full"};
    const DWORD kept = 7, added = 8;
    const BYTE* keptBytes = reinterpret_cast<const BYTE*>(&kept);
    const BYTE* addedBytes = reinterpret_cast<const BYTE*>(&added);
    {
        platform::Hive writer("user.db");
        platform::KeyId key;
        ASSERT_EQ(writer.Resolve(platform::kHiveRootKey, path, true, &key, nullptr), ERROR_SUCCESS);
        ASSERT_EQ(writer.SetValue(key, "Kept", REG_DWORD, keptBytes, 4), ERROR_SUCCESS);
    }  // the last connection is gone, and with it the -shm file of the WAL index
    ASSERT_TRUE(volume.Fill());

    platform::Hive hive("user.db");
    platform::KeyId key;
    bool created = true;
    ASSERT_EQ(hive.Resolve(platform::kHiveRootKey, path, true, &key, &created), ERROR_SUCCESS)
        << "creating a key that exists only reads";
    EXPECT_FALSE(created);
    platform::StoredValue value;
    ASSERT_EQ(hive.QueryValue(key, "kept", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, std::vector<BYTE>(keptBytes, keptBytes + 4));
    platform::KeyInfo info;
    ASSERT_EQ(hive.QueryInfo(key, &info), ERROR_SUCCESS);
    EXPECT_EQ(info.values, 1u);

    platform::KeyId other;
    EXPECT_EQ(hive.SetValue(key, "Added", REG_DWORD, addedBytes, 4), ERROR_DISK_FULL);
    EXPECT_EQ(hive.Resolve(platform::kHiveRootKey, {"Software", "New"}, true, &other, nullptr),
              ERROR_DISK_FULL);
    EXPECT_EQ(hive.QueryValue(key, "Added", &value), ERROR_FILE_NOT_FOUND);

    // The same hive object writes once the disk has room again.
    volume.Empty();
    EXPECT_EQ(hive.SetValue(key, "Added", REG_DWORD, addedBytes, 4), ERROR_SUCCESS);
    ASSERT_EQ(hive.QueryValue(key, "Added", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, std::vector<BYTE>(addedBytes, addedBytes + 4));
    EXPECT_EQ(hive.Resolve(platform::kHiveRootKey, {"Software", "New"}, true, &other, &created),
              ERROR_SUCCESS);
    EXPECT_TRUE(created);
}

}  // namespace
