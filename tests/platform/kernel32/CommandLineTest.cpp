// WinExec and the command-line rules under it: the C runtime's splitting as a table of
// the documented examples, quoting that splits back unchanged, and the program search
// of CreateProcess over real files (quoted and unquoted names, shortest first, .exe
// appended, PATH), with the programs started for real and what they got recorded.
#include "platform/kernel32/CommandLine.h"
#include "platform/kernel32/FaultSwitches.h"
#include "tests/support/StandIn.h"
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::Recording;
using testing_support::TempDir;
using testing_support::WindowsPath;
using testing_support::WriteRecordingProgram;

TEST(CommandLineArguments, SplitAsTheCRuntimeSplits)
{
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    } cases[] = {
        // The examples of the C runtime's documentation.
        {R"(prog "a b c" d e)", {"a b c", "d", "e"}},
        {R"(prog "ab\"c" "\\" d)", {"ab\"c", "\\", "d"}},
        {R"(prog a\\\b d"e f"g h)", {R"(a\\\b)", "de fg", "h"}},
        {R"(prog a\\\"b c d)", {R"(a\"b)", "c", "d"}},
        {R"(prog a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}},
        {R"(prog a"b"" c d)", {"ab\"", "c", "d"}},
        // argv[0]: quotes group, no backslash rules, the first blank outside quotes ends it.
        {R"("C:\Program Files\Quillon\quillon.exe" /i)", {"/i"}},
        {R"(C:\Program Files\Quillon\quillon.exe /i)", {R"(Files\Quillon\quillon.exe)", "/i"}},
        {R"("prog"name x)", {"x"}},
        {R"(C:\dir\ "a")", {"a"}},
        // Blanks, empty and unclosed arguments.
        {"prog", {}},
        {"prog \t  ", {}},
        {"prog\ta\t\tb", {"a", "b"}},
        {R"(prog "" x)", {"", "x"}},
        {R"(prog "unclosed arg)", {"unclosed arg"}},
        {R"(prog trailing\)", {"trailing\\"}},
        {R"(prog $(touch x);|`y`)", {"$(touch", "x);|`y`"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.arguments, platform::CommandLineArguments(c.line)) << c.line;
}

TEST(CommandLineArguments, QuotedArgumentsSplitBackUnchanged)
{
    std::vector<std::string> arguments = {
        "",     "plain", "a b",        "tab\there",     "line\nbreak",  "\"",
        "a\\",  "a\\\\", "a\\\"b",     "\\\\srv\\sh\\", "C:\\Pro Fi\\", "50% \"q\" \\\"",
        "\"\"", "\\",    "end\\ \\\\", "$(x) ; | `y`",
    };
    std::string line = "prog";
    for (const std::string& argument : arguments)
        line += " " + platform::QuoteCommandLineArgument(argument);
    EXPECT_EQ(arguments, platform::CommandLineArguments(line)) << line;
    EXPECT_EQ("plain", platform::QuoteCommandLineArgument("plain"));
}

// Programs in a folder with blanks in its names, as in CreateProcess's documented example
// "c:\program files\sub dir\program name".
class WinExecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mkdir(Unix("program files").c_str(), 0755);
        mkdir(Unix("program files/sub dir").c_str(), 0755);
        mkdir(Unix("bin").c_str(), 0755);
    }

    std::string Unix(const std::string& name) const { return folder_.File(name); }
    std::string Windows(const std::string& name) const
    {
        std::string path = WindowsPath(folder_.Path()) + "\\" + name;
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }
    std::string Record(const std::string& program) const { return Unix(program) + ".record"; }
    // A recording program at name (a Unix name below the folder).
    void Program(const std::string& name) { WriteRecordingProgram(Unix(name), Record(name)); }

    // Runs WinExec and, on success, waits for the program's record.
    UINT Run(const std::string& line, const std::string& expectedProgram, Recording* recording)
    {
        UINT result = WinExec(line.c_str(), SW_SHOWNORMAL);
        if (result > 31) {
            EXPECT_TRUE(testing_support::WaitForRecording(Record(expectedProgram), recording))
                << line << " did not start " << expectedProgram;
        }
        return result;
    }

    TempDir folder_;
};

TEST_F(WinExecTest, FindsTheProgramAsCreateProcessDoes)
{
    Program("program files/sub dir/program name.exe");
    Program("tool");
    Program("both.exe");
    Program("both");
    Program("bin/standin-tool");
    testing_support::ScopedVariable path("PATH", (Unix("bin") + ":/usr/bin:/bin").c_str());
    struct Case {
        std::string line;
        std::string program;  // which one runs
        std::vector<std::string> arguments;
    } cases[] = {
        // Quoted: the name ends at the quote; ".exe" is appended to a name without one.
        {"\"" + Windows("program files\\sub dir\\program name") + "\" x \"y z\"",
         "program files/sub dir/program name.exe",
         {"x", "y z"}},
        // Unquoted: tried at each blank, so the whole line names the program here, and the
        // program's own runtime splits its argv[0] at the first blank, as on Windows.
        {Windows("program files\\sub dir\\program name") + " x",
         "program files/sub dir/program name.exe",
         {"files\\sub", "dir\\program", "name", "x"}},
        // A Linux program has no extension; NAME.exe comes before NAME.
        {Windows("tool") + " a\\\\\"b c\" $(touch pwned);`x`",
         "tool",
         {"a\\b c", "$(touch", "pwned);`x`"}},
        {Windows("both"), "both.exe", {}},
        {Windows("tool.") + " dot", "tool", {"dot"}},
        // A name without a folder is searched for, PATH last.
        {"standin-tool 1 2", "bin/standin-tool", {"1", "2"}},
        // An absolute Unix path names the file too.
        {"\"" + Unix("tool") + "\" unix", "tool", {"unix"}},
    };
    for (const Case& c : cases) {
        unlink(Record(c.program).c_str());
        Recording recording;
        EXPECT_GT(Run(c.line, c.program, &recording), 31u) << c.line;
        EXPECT_EQ(c.arguments, recording.arguments) << c.line;
    }
    EXPECT_NE(0, access(Unix("pwned").c_str(), F_OK)) << "a shell read the command line";
}

TEST_F(WinExecTest, ShortestNameComesFirstAsWindowsDocuments)
{
    // "c:\program.exe" wins over "c:\program files\sub dir\program name.exe".
    Program("program files/sub dir/program name.exe");
    Program("program.exe");
    Recording recording;
    EXPECT_GT(Run(Windows("program files\\sub dir\\program name"), "program.exe", &recording), 31u);
    EXPECT_EQ((std::vector<std::string>{"files\\sub", "dir\\program", "name"}),
              recording.arguments);
    // The quoted name is not cut.
    Recording quoted;
    EXPECT_GT(Run("\"" + Windows("program files\\sub dir\\program name") + "\"",
                  "program files/sub dir/program name.exe", &quoted),
              31u);
}

TEST_F(WinExecTest, FailuresGiveTheDocumentedCodes)
{
    testing_support::WriteTestFile(Unix("document.exe"), "not a program");
    char windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    testing_support::ScopedVariable path("PATH", Unix("bin").c_str());
    struct Case {
        std::string line;
        UINT result;
    } cases[] = {
        {Windows("missing") + " x", ERROR_FILE_NOT_FOUND},
        {"\"" + Windows("no folder\\program") + "\"", ERROR_PATH_NOT_FOUND},
        {"no-such-program-anywhere", ERROR_FILE_NOT_FOUND},
        {"", ERROR_FILE_NOT_FOUND},
        {"   ", ERROR_FILE_NOT_FOUND},
        // A Windows program cannot run here: the .exe file is invalid for this system.
        {std::string("\"") + windows + "\\winhlp32.exe\"", ERROR_BAD_FORMAT},
        {Windows("document"), ERROR_ACCESS_DENIED},  // no right to execute it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, WinExec(c.line.c_str(), SW_SHOW)) << c.line;
        EXPECT_EQ(c.result, GetLastError()) << c.line;
    }
    EXPECT_EQ(static_cast<UINT>(ERROR_FILE_NOT_FOUND), WinExec(nullptr, SW_SHOW));
}

TEST_F(WinExecTest, OutOfMemoryOrResourcesIsZero)
{
    Program("tool");
    for (auto fault :
         {platform::faults::Fault::ProgramMemory, platform::faults::Fault::ProgramLimit}) {
        platform::faults::InjectFault(fault);
        EXPECT_EQ(0u, WinExec(Windows("tool").c_str(), SW_SHOW));
        EXPECT_EQ(platform::faults::FaultError(fault), GetLastError());
    }
    EXPECT_NE(0, access(Record("tool").c_str(), F_OK)) << "the program ran anyway";
}

TEST_F(WinExecTest, StartedProgramKeepsNoDescriptorOfOurs)
{
    // A descriptor without close-on-exec, as a socket to the session host could be.
    int pipeEnds[2];
    ASSERT_EQ(0, pipe(pipeEnds));
    ASSERT_EQ(57, dup2(pipeEnds[1], 57));
    std::string record = Record("lister");
    testing_support::WriteTestFile(
        Unix("lister"),
        "#!/bin/sh\ncd /proc/$$/fd && set -- *\nprintf '%s\\0' \"$PWD\" \"$@\" > '" + record +
            ".partial' && /bin/mv '" + record + ".partial' '" + record + "'\n");
    chmod(Unix("lister").c_str(), 0755);
    Recording recording;
    UINT result = Run(Windows("lister"), "lister", &recording);
    close(57);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    ASSERT_GT(result, 31u);
    for (const std::string& fd : recording.arguments)
        EXPECT_NE("57", fd) << "the started program inherited our descriptor";
    EXPECT_NE(recording.arguments.end(),
              std::find(recording.arguments.begin(), recording.arguments.end(), "0"));
}

}  // namespace
