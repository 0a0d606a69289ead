// ShellExecuteA against a stand-in xdg-open on PATH that records what it was given and
// exits with the status a case asks for: addresses passed as they are, Windows paths as
// the Unix paths they name (shell characters and all, as one argument), relative names
// below the directory, each of Windows' result codes, programs started themselves, and
// the last error beside the result.
#include "platform/kernel32/FaultSwitches.h"
#include "tests/support/StandIn.h"
#include "tests/support/TestSupport.h"

#include <shellapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::Recording;
using testing_support::ScopedVariable;
using testing_support::TempDir;
using testing_support::WindowsPath;

INT_PTR Code(HINSTANCE result)
{
    return reinterpret_cast<INT_PTR>(result);
}

class ShellExecuteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mkdir(tools_.File("bin").c_str(), 0755);
        mkdir(Doc("sub dir").c_str(), 0755);
        testing_support::WriteTestFile(Doc("read me; $(touch pwned) & 'it'.htm"), "<html>");
        testing_support::WriteTestFile(Doc("sub dir/index.html"), "<html>");
        Opener(0);
    }

    std::string Doc(const std::string& name) const { return docs_.File(name); }
    // name with Windows separators below the documents folder.
    std::string WindowsDoc(const std::string& name) const
    {
        return WindowsPath(docs_.Path()) + "\\" + name;
    }
    std::string OpenerRecord() const { return tools_.File("opener.record"); }
    // The stand-in opener, exiting with status.
    void Opener(int status)
    {
        testing_support::WriteRecordingProgram(tools_.File("bin/xdg-open"), OpenerRecord(), status);
    }

    TempDir tools_;
    TempDir docs_;
    ScopedVariable path_{"PATH", tools_.File("bin").c_str()};
};

TEST_F(ShellExecuteTest, OpensThroughTheDesktopOpenerWithEachResult)
{
    std::string document = "read me; $(touch pwned) & 'it'.htm";
    struct Case {
        const char* what;
        const char* verb;
        std::string file;
        std::string directory;  // empty: none given
        int openerStatus;
        INT_PTR result;
        std::string opened;  // what the opener got; empty: it never ran
    } cases[] = {
        {"an address", "open", "https://example.com/a?b=c&d=$(id)", "", 0, 42,
         "https://example.com/a?b=c&d=$(id)"},
        {"another scheme, default verb", nullptr, "mailto:ann@example.com", "", 0, 42,
         "mailto:ann@example.com"},
        {"a Windows path", "open", WindowsDoc(document), "", 0, 42, Doc(document)},
        {"a Unix path", "Open", Doc(document), "", 0, 42, Doc(document)},
        {"a name below the directory", "open", "index.html", WindowsDoc("sub dir"), 0, 42,
         Doc("sub dir/index.html")},
        {"a folder", "open", WindowsDoc("sub dir"), "", 0, 42, Doc("sub dir")},
        {"a folder explored", "explore", WindowsDoc("sub dir"), "", 0, 42, Doc("sub dir")},
        {"a file explored", "explore", WindowsDoc(document), "", 0, SE_ERR_NOASSOC, ""},
        {"a missing file", "open", WindowsDoc("missing.htm"), "", 0, SE_ERR_FNF, ""},
        {"a missing folder", "open", WindowsDoc("gone\\index.html"), "", 0, SE_ERR_PNF, ""},
        {"an unmapped drive", "open", "Q:\\index.html", "", 0, SE_ERR_PNF, ""},
        {"a missing directory", "open", "index.html", WindowsDoc("gone"), 0, SE_ERR_PNF, ""},
        {"a verb nothing answers", "print", WindowsDoc(document), "", 0, SE_ERR_NOASSOC, ""},
        {"no file", "open", "", "", 0, SE_ERR_FNF, ""},
        {"the opener found no file", "open", WindowsDoc(document), "", 2, SE_ERR_FNF,
         Doc(document)},
        {"the opener lacks a tool", "open", WindowsDoc(document), "", 3, SE_ERR_NOASSOC,
         Doc(document)},
        {"no program for the type", "open", "https://example.com/", "", 4, SE_ERR_NOASSOC,
         "https://example.com/"},
        {"the opener refused the request", "open", WindowsDoc(document), "", 1,
         SE_ERR_ASSOCINCOMPLETE, Doc(document)},
    };
    for (const Case& c : cases) {
        Opener(c.openerStatus);
        unlink(OpenerRecord().c_str());
        INT_PTR result = Code(ShellExecuteA(nullptr, c.verb, c.file.c_str(), nullptr,
                                            c.directory.empty() ? nullptr : c.directory.c_str(),
                                            SW_SHOWDEFAULT));
        EXPECT_EQ(c.result, result) << c.what;
        Recording recording;
        bool ran = testing_support::ReadRecording(OpenerRecord(), &recording);
        EXPECT_EQ(!c.opened.empty(), ran) << c.what;
        if (ran && !c.opened.empty()) {
            EXPECT_EQ(std::vector<std::string>{c.opened}, recording.arguments) << c.what;
        }
    }
    EXPECT_NE(0, access(Doc("pwned").c_str(), F_OK)) << "a shell read the path";
    EXPECT_NE(0, access(tools_.File("pwned").c_str(), F_OK)) << "a shell read the path";
}

TEST_F(ShellExecuteTest, TheOpenerRunsInTheDirectoryGiven)
{
    ASSERT_GT(Code(ShellExecuteA(nullptr, "open", "index.html", nullptr,
                                 WindowsDoc("sub dir").c_str(), SW_SHOW)),
              32);
    Recording recording;
    ASSERT_TRUE(testing_support::ReadRecording(OpenerRecord(), &recording));
    EXPECT_EQ(Doc("sub dir"), recording.folder);
}

TEST_F(ShellExecuteTest, TheLastErrorTellsTheCause)
{
    struct Case {
        std::string file;
        const char* verb;
        INT_PTR result;
        DWORD error;
    } cases[] = {
        {WindowsDoc("missing.htm"), "open", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
        {WindowsDoc("gone\\x.htm"), "open", SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
        {WindowsDoc("sub dir\\index.html"), "properties", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {WindowsDoc("sub dir\\index.html"), "open", 42, ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        SetLastError(0xDEAD);
        EXPECT_EQ(c.result,
                  Code(ShellExecuteA(nullptr, c.verb, c.file.c_str(), nullptr, nullptr, SW_SHOW)))
            << c.file;
        EXPECT_EQ(c.error, GetLastError()) << c.file;
    }
}

TEST_F(ShellExecuteTest, WithoutAnOpenerNothingIsAssociated)
{
    TempDir empty;
    ScopedVariable path("PATH", empty.Path().c_str());
    EXPECT_EQ(SE_ERR_NOASSOC, Code(ShellExecuteA(nullptr, "open", "https://example.com/", nullptr,
                                                 nullptr, SW_SHOW)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_ASSOCIATION), GetLastError());
}

TEST_F(ShellExecuteTest, OutOfMemoryAndOutOfResources)
{
    platform::faults::InjectFault(platform::faults::Fault::ProgramMemory);
    EXPECT_EQ(SE_ERR_OOM, Code(ShellExecuteA(nullptr, "open", "https://example.com/", nullptr,
                                             nullptr, SW_SHOW)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    platform::faults::InjectFault(platform::faults::Fault::ProgramLimit);
    EXPECT_EQ(
        0, Code(ShellExecuteA(nullptr, "open", "https://example.com/", nullptr, nullptr, SW_SHOW)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_SYSTEM_RESOURCES), GetLastError());
    EXPECT_NE(0, access(OpenerRecord().c_str(), F_OK)) << "the opener ran anyway";
}

TEST_F(ShellExecuteTest, AccessDeniedToTheFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root is never denied access to a folder";
    std::string locked = Doc("locked");
    mkdir(locked.c_str(), 0755);
    testing_support::WriteTestFile(locked + "/page.htm", "<html>");
    chmod(locked.c_str(), 0);
    INT_PTR result = Code(ShellExecuteA(nullptr, "open", WindowsDoc("locked\\page.htm").c_str(),
                                        nullptr, nullptr, SW_SHOW));
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(SE_ERR_ACCESSDENIED, result);
}

TEST_F(ShellExecuteTest, ProgramsAreStartedWithTheirParameters)
{
    // A Linux program is started itself, as Windows starts an .exe; a Windows program
    // cannot run here and never reaches the opener either.
    std::string program = Doc("sub dir/tool");
    testing_support::WriteRecordingProgram(program, program + ".record");
    INT_PTR result = Code(ShellExecuteA(nullptr, "open", WindowsDoc("sub dir\\tool").c_str(),
                                        "\"two words\" \\\"quoted\\\" $(touch pwned)",
                                        WindowsDoc("sub dir").c_str(), SW_SHOW));
    EXPECT_GT(result, 32);
    Recording recording;
    ASSERT_TRUE(testing_support::WaitForRecording(program + ".record", &recording));
    EXPECT_EQ((std::vector<std::string>{"two words", "\"quoted\"", "$(touch", "pwned)"}),
              recording.arguments);
    EXPECT_EQ(Doc("sub dir"), recording.folder);

    char windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    EXPECT_EQ(ERROR_BAD_FORMAT,
              Code(ShellExecuteA(nullptr, "open", (std::string(windows) + "\\winhlp32.exe").c_str(),
                                 nullptr, nullptr, SW_SHOW)));
    EXPECT_NE(0, access(OpenerRecord().c_str(), F_OK)) << "the opener got a program";
}

}  // namespace
