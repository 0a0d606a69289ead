// The per-user Run key mirrored to XDG autostart entries in a private XDG_CONFIG_HOME: a
// value makes an entry that a real desktop-entry launcher (gio launch, GLib's, as
// desktop sessions use it) starts with exactly the command line's program and arguments;
// deleting the value or the key removes it; other keys make none; entries not made by
// the mirror are never touched.
#include "platform/advapi32/RunKeyMirror.h"
#include "tests/support/StandIn.h"
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::Recording;
using testing_support::ScopedVariable;
using testing_support::TempDir;

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RunKeyMirrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mkdir(programs_.File("my app").c_str(), 0755);
        testing_support::WriteRecordingProgram(Program(), Record());
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &run_, nullptr));
    }
    void TearDown() override { RegCloseKey(run_); }

    std::string Program() const { return programs_.File("my app/run me"); }
    std::string WindowsProgram() const
    {
        std::string path = testing_support::WindowsPath(Program());
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }
    std::string Record() const { return programs_.File("run.record"); }
    std::string Entry(const char* name) const { return platform::RunEntryPath(name); }
    bool EntryExists(const char* name) const { return access(Entry(name).c_str(), F_OK) == 0; }

    LONG Set(HKEY key, const char* name, const std::string& data, DWORD type = REG_SZ)
    {
        return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                              static_cast<DWORD>(data.size() + 1));
    }

    TempDir config_;
    TempDir programs_;
    ScopedVariable configHome_{"XDG_CONFIG_HOME", config_.Path().c_str()};
    HKEY run_ = nullptr;
};

TEST_F(RunKeyMirrorTest, AValueBecomesAnEntryThatStartsItsCommandLine)
{
    std::string line = "\"" + WindowsProgram() +
                       "\" /i \"two words\" 50% $HOME \\\"q\\\" back\\slash `x` 'y' a;b %u";
    ASSERT_EQ(ERROR_SUCCESS, Set(run_, "Quillon", line));
    std::string entry = Entry("Quillon");
    EXPECT_EQ(config_.File("autostart/quillon-run-quillon.desktop"), entry);
    std::string text = testing_support::FileContents(entry);
    EXPECT_NE(std::string::npos, text.find("\nX-Quillon-Run-Value=Quillon\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\nType=Application\n")) << text;

    if (!testing_support::HaveProgram("gio"))
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    // Started as the desktop starts it at login.
    testing_support::ProcessResult launch =
        testing_support::RunProgram({"/usr/bin/gio", "launch", entry});
    ASSERT_EQ(0, launch.status) << launch.err;
    Recording recording;
    ASSERT_TRUE(testing_support::WaitForRecording(Record(), &recording)) << text;
    EXPECT_EQ((std::vector<std::string>{"/i", "two words", "50%", "$HOME", "\"q\"", "back\\slash",
                                        "`x`", "'y'", "a;b", "%u"}),
              recording.arguments)
        << text;
}

TEST_F(RunKeyMirrorTest, TheProgramsOwnAutostartValueStartsItHidden)
{
    // As the settings write it: the program's path in quotes and /i.
    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
    ASSERT_EQ(ERROR_SUCCESS, Set(run_, "Quillon", std::string("\"") + self + "\" /i"));
    std::string text = testing_support::FileContents(Entry("Quillon"));
    char unixSelf[MAX_PATH];
    ssize_t length = readlink("/proc/self/exe", unixSelf, sizeof unixSelf - 1);
    ASSERT_GT(length, 0);
    unixSelf[length] = '\0';
    EXPECT_NE(std::string::npos, text.find(std::string("\nExec=") + unixSelf + " /i\n")) << text;
    EXPECT_NE(std::string::npos, text.find(std::string("\nTryExec=") + unixSelf + "\n")) << text;
}

TEST_F(RunKeyMirrorTest, DeletingTheValueOrTheKeyRemovesTheEntry)
{
    std::string line = "\"" + WindowsProgram() + "\"";
    ASSERT_EQ(ERROR_SUCCESS, Set(run_, "Quillon", line));
    ASSERT_TRUE(EntryExists("Quillon"));
    // Value names compare without regard to case, in the registry and here.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(run_, "QUILLON"));
    EXPECT_FALSE(EntryExists("Quillon"));

    ASSERT_EQ(ERROR_SUCCESS, Set(run_, "First", line));
    ASSERT_EQ(ERROR_SUCCESS, Set(run_, "Second", line));
    ASSERT_TRUE(EntryExists("First") && EntryExists("Second"));
    RegCloseKey(run_);
    run_ = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_CURRENT_USER, kRunKey));
    EXPECT_FALSE(EntryExists("First"));
    EXPECT_FALSE(EntryExists("Second"));
}

TEST_F(RunKeyMirrorTest, AValueThatStartsNothingHasNoEntry)
{
    ASSERT_EQ(ERROR_SUCCESS, Set(run_, "Quillon", "\"" + WindowsProgram() + "\" /i"));
    ASSERT_TRUE(EntryExists("Quillon"));
    // The program is not there any more: nothing would start at login.
    ASSERT_EQ(ERROR_SUCCESS, Set(run_, "Quillon", "\"C:\\No Such\\program.exe\" /i"));
    EXPECT_FALSE(EntryExists("Quillon"));

    ASSERT_EQ(ERROR_SUCCESS, Set(run_, "Quillon", "\"" + WindowsProgram() + "\""));
    DWORD number = 1;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(run_, "Quillon", 0, REG_DWORD,
                                            reinterpret_cast<const BYTE*>(&number), sizeof number));
    EXPECT_FALSE(EntryExists("Quillon")) << "a number starts nothing";

    // A value to be expanded names the program through the environment.
    ScopedVariable folder("QUILLON_TEST_APPS", programs_.Path().c_str());
    ASSERT_EQ(ERROR_SUCCESS,
              Set(run_, "Expanded", "\"%QUILLON_TEST_APPS%/my app/run me\" x", REG_EXPAND_SZ));
    std::string text = testing_support::FileContents(Entry("Expanded"));
    EXPECT_NE(std::string::npos, text.find("\nExec=\"" + Program() + "\" x\n")) << text;
}

TEST_F(RunKeyMirrorTest, OnlyTheRunKeyIsMirrored)
{
    std::string line = "\"" + WindowsProgram() + "\"";
    HKEY other = nullptr, machine = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Other\\Run", 0, nullptr,
                                             0, KEY_ALL_ACCESS, nullptr, &other, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &machine, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, Set(other, "Quillon", line));
    EXPECT_EQ(ERROR_SUCCESS, Set(machine, "Quillon", line));
    EXPECT_FALSE(EntryExists("Quillon"));
    // A key opened through another path to the Run key is the Run key.
    HKEY windows = nullptr, again = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "software\\microsoft\\windows", 0,
                                           KEY_ALL_ACCESS, &windows));
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(windows, "CurrentVersion\\RUN", 0, KEY_ALL_ACCESS, &again));
    EXPECT_EQ(ERROR_SUCCESS, Set(again, "Quillon", line));
    EXPECT_TRUE(EntryExists("Quillon"));
    RegCloseKey(again);
    RegCloseKey(windows);
    RegCloseKey(other);
    RegCloseKey(machine);
}

TEST_F(RunKeyMirrorTest, EntriesNotMadeByTheMirrorAreNeverTouched)
{
    std::string line = "\"" + WindowsProgram() + "\"";
    std::string foreign = "[Desktop Entry]\nType=Application\nName=Mine\nExec=/bin/true\n";
    ASSERT_EQ(0, mkdir(config_.File("autostart").c_str(), 0700));
    testing_support::WriteTestFile(Entry("Quillon"), foreign);
    testing_support::WriteTestFile(config_.File("autostart/quillon-run-other.desktop"), foreign);

    ASSERT_EQ(ERROR_SUCCESS, Set(run_, "Quillon", line)) << "the registry write stands";
    EXPECT_EQ(foreign, testing_support::FileContents(Entry("Quillon")));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(run_, "Quillon"));
    EXPECT_EQ(foreign, testing_support::FileContents(Entry("Quillon")));

    ASSERT_EQ(ERROR_SUCCESS, Set(run_, "Ours", line));
    RegCloseKey(run_);
    run_ = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_CURRENT_USER, kRunKey));
    EXPECT_FALSE(EntryExists("Ours"));
    EXPECT_EQ(foreign, testing_support::FileContents(Entry("Quillon")));
    EXPECT_EQ(foreign,
              testing_support::FileContents(config_.File("autostart/quillon-run-other.desktop")));
}

TEST_F(RunKeyMirrorTest, EveryValueNameHasAFileOfItsOwn)
{
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"Quillon", "quillon-run-quillon.desktop"}, {"QUILLON", "quillon-run-quillon.desktop"},
        {"a b", "quillon-run-a_20b.desktop"},       {"a_20b", "quillon-run-a_5f20b.desktop"},
        {"../x", "quillon-run-_2e_2e_2fx.desktop"}, {"", "quillon-run-.desktop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config_.File(std::string("autostart/") + c.file), Entry(c.name)) << c.name;
}

}  // namespace
