// HKEY_CLASSES_ROOT's .htm class filled from the desktop's default web browser when a
// prefix's classes are first made, with a stand-in xdg-mime on PATH and the browser's
// application entry in a private XDG_DATA_HOME; then the hyperlink control's fallback
// run on it (the command cut at "%1", the address appended, WinExec), which must start
// the browser with the address.
#include "platform/advapi32/DefaultClasses.h"
#include "platform/advapi32/Hive.h"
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

// A class key's default value, or the error of reading it.
std::string DefaultValue(HKEY root, const char* key, LONG* status)
{
    HKEY opened = nullptr;
    *status = RegOpenKeyExA(root, key, 0, KEY_READ, &opened);
    if (*status != ERROR_SUCCESS)
        return std::string();
    char value[260] = {};
    DWORD size = sizeof value - 1;
    *status =
        RegQueryValueExA(opened, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(opened);
    return value;
}

class DefaultClassesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mkdir(tools_.File("bin").c_str(), 0755);
        mkdir(tools_.File("web browser").c_str(), 0755);
        mkdir(data_.File("applications").c_str(), 0755);
        testing_support::WriteRecordingProgram(Browser(), tools_.File("browser.record"));
    }

    std::string Browser() const { return tools_.File("web browser/browse"); }
    std::string WindowsBrowser() const
    {
        std::string path = testing_support::WindowsPath(Browser());
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }
    // A stand-in xdg-mime that names entry as the default application of type only.
    void XdgMime(const std::string& type, const std::string& entry)
    {
        std::string path = tools_.File("bin/xdg-mime");
        testing_support::WriteTestFile(path, "#!/bin/sh\n[ \"$1 $2 $3\" = 'query default " + type +
                                                 "' ] && printf '%s\\n' '" + entry + "'\nexit 0\n");
        chmod(path.c_str(), 0755);
    }
    void Application(const std::string& name, const std::string& exec)
    {
        testing_support::WriteTestFile(data_.File("applications/" + name),
                                       "[Desktop Action New]\nExec=/bin/false\n\n[Desktop Entry]\n"
                                       "Type=Application\nName=Browser\nExec=" +
                                           exec + "\n");
    }

    TempDir tools_;
    TempDir data_;
    // Only the stand-ins: a real xdg-mime of the machine must not answer.
    ScopedVariable path_{"PATH", tools_.File("bin").c_str()};
    ScopedVariable dataHome_{"XDG_DATA_HOME", data_.Path().c_str()};
    ScopedVariable dataDirs_{"XDG_DATA_DIRS", data_.File("none").c_str()};
};

TEST_F(DefaultClassesTest, HtmOpensWithTheDesktopsBrowser)
{
    XdgMime("x-scheme-handler/http", "test-browser.desktop");
    Application("test-browser.desktop", "\"" + Browser() + "\" --new-window %u");
    LONG status;
    EXPECT_EQ("htmlfile", DefaultValue(HKEY_CLASSES_ROOT, ".htm", &status));
    EXPECT_EQ(ERROR_SUCCESS, status);
    EXPECT_EQ("htmlfile", DefaultValue(HKEY_CLASSES_ROOT, ".html", &status));
    std::string command =
        DefaultValue(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", &status);
    ASSERT_EQ(ERROR_SUCCESS, status);
    EXPECT_EQ("\"" + WindowsBrowser() + "\" --new-window \"%1\"", command);

    // The hyperlink control's fallback: cut at the quoted placeholder, append the address.
    std::string address = "https://example.com/?a=1&b=$(id)";
    std::string line = command.substr(0, command.find("\"%1\"")) + " " + address;
    ASSERT_GT(WinExec(line.c_str(), SW_SHOW), 31u) << line;
    Recording recording;
    ASSERT_TRUE(testing_support::WaitForRecording(tools_.File("browser.record"), &recording));
    EXPECT_EQ((std::vector<std::string>{"--new-window", address}), recording.arguments);
}

TEST_F(DefaultClassesTest, TheHtmlHandlerServesWhenNoneTakesHttp)
{
    XdgMime("text/html", "vendor-viewer.desktop");
    // A "-" of the name may stand for a sub-folder of applications/.
    mkdir(data_.File("applications/vendor").c_str(), 0755);
    testing_support::WriteTestFile(data_.File("applications/vendor/viewer.desktop"),
                                   "[Desktop Entry]\nExec=\"" + Browser() + "\"\n");
    LONG status;
    EXPECT_EQ("\"" + WindowsBrowser() + "\" \"%1\"",
              DefaultValue(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", &status));
    EXPECT_EQ(ERROR_SUCCESS, status);
}

TEST_F(DefaultClassesTest, WithoutABrowserTheClassesStayAbsent)
{
    // xdg-mime is missing altogether here.
    LONG status;
    DefaultValue(HKEY_CLASSES_ROOT, ".htm", &status);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, status);
    DefaultValue(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", &status);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, status);
    // Classes of its own a program may still register.
    HKEY made = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, ".img", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &made, nullptr));
    RegCloseKey(made);
}

TEST_F(DefaultClassesTest, ClassesAreFilledOnceWhenFirstMade)
{
    XdgMime("x-scheme-handler/http", "test-browser.desktop");
    Application("test-browser.desktop", Browser() + " %U");
    HKEY command = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", 0,
                                           KEY_ALL_ACCESS, &command));
    const char mine[] = "\"C:\\mine.exe\" \"%1\"";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(command, nullptr, 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(mine), sizeof mine));
    RegCloseKey(command);
    // Another process, or this one after the hives were opened anew, finds it as left.
    platform::Hive::CloseProcessHives();
    LONG status;
    EXPECT_EQ(mine, DefaultValue(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", &status));
}

TEST(CommandLineOfExec, FieldCodesBecomeThePlaceholder)
{
    ScopedVariable path("PATH", "/bin");
    struct Case {
        std::vector<std::string> exec;
        std::string command;
    } cases[] = {
        {{"/usr/bin/web", "%U"}, R"("Z:\usr\bin\web" "%1")"},
        {{"/usr/bin/web", "--a", "%u", "%i", "%f"}, R"("Z:\usr\bin\web" --a "%1")"},
        {{"/usr/bin/web"}, R"("Z:\usr\bin\web" "%1")"},
        {{"/usr/bin/web", "--url=%u", "100%%", "%c%k"}, R"("Z:\usr\bin\web" --url=%1 100%)"},
        {{"/usr/bin/web", "two words", "", "%F"}, R"("Z:\usr\bin\web" "two words" "" "%1")"},
        {{"sh", "%u"}, R"("Z:\bin\sh" "%1")"},
        {{"relative/web", "%u"}, ""},
        {{"no-such-program-on-path", "%u"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.command, platform::CommandLineOfExec(c.exec))
            << (c.exec.empty() ? "(empty)" : c.exec[0]);
}

}  // namespace
