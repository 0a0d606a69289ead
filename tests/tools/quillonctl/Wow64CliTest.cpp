// The 32-bit program on both kinds of Windows: the 32-bit quillonctl, run from a program
// folder that holds both builds of the driver as the program's folder does on Windows,
// mounts, reads and unmounts through a 64-bit host (under WOW64, with qtd-x64.sys) and
// through a 32-bit host (with qtd-x86.sys); without IsWow64Process it registers the
// 32-bit driver, which the 64-bit host refuses as a bad image. Needs both configurations
// built (the 32-bit one in build-x86), and says so when one is missing.
#include "platform/ntdll/Prefix.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using testing_support::ProcessResult;

constexpr bool kThisBuildIs64Bit = sizeof(void*) == 8;

std::string Folder(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

// The bin folders of the two configurations: this build's and the other width's.
std::string Bin32()
{
    return kThisBuildIs64Bit ? QUILLON_OTHER_WIDTH_BIN : Folder(QUILLONCTL_PATH);
}
std::string Bin64()
{
    return kThisBuildIs64Bit ? Folder(QUILLONCTL_PATH) : QUILLON_OTHER_WIDTH_BIN;
}

void Copy(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::status(from).permissions());
}

// Sets QUILLON_HOST_PROGRAM, the host a client starts, for as long as it lives.
class HostProgram {
public:
    explicit HostProgram(const std::string& path)
    {
        setenv("QUILLON_HOST_PROGRAM", path.c_str(), 1);
    }
    ~HostProgram() { unsetenv("QUILLON_HOST_PROGRAM"); }
    HostProgram(const HostProgram&) = delete;
    HostProgram& operator=(const HostProgram&) = delete;
};

class Wow64Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const std::string& needed :
             {Bin32() + "/quillonctl", Bin32() + "/quillon-host", Bin32() + "/qtd-x86.sys",
              Bin64() + "/quillon-host", Bin64() + "/qtd-x64.sys"}) {
            if (access(needed.c_str(), R_OK) != 0)
                GTEST_SKIP() << needed
                             << " is not built (cmake --preset x86 && cmake --build --preset x86)";
        }
        Copy(Bin32() + "/quillonctl", program_.File("quillonctl"));
        Copy(Bin32() + "/qtd-x86.sys", program_.File("qtd-x86.sys"));
        Copy(Bin64() + "/qtd-x64.sys", program_.File("qtd-x64.sys"));

        image_ = images_.File("floppy.img");
        ASSERT_TRUE(
            testing_support::Shell("/usr/sbin/mkfs.fat -C -F 12 -n WOW " + image_ + " 1440"));
        // Bytes of their own past the file system's tables, so a read shows where it came from.
        std::string contents = testing_support::FileContents(image_);
        for (size_t i = 64 * 1024; i < contents.size(); ++i)
            contents[i] = static_cast<char>(i * 31 + i / 512);
        testing_support::WriteTestFile(image_, contents);
    }

    ProcessResult Ctl(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), program_.File("quillonctl"));
        return testing_support::RunProgram(arguments);
    }

    std::string RegisteredDriver()
    {
        ProcessResult result =
            Ctl({"reg", "query", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tessaly", "/v",
                 "ImagePath"});
        size_t at = result.out.find("\\\\?\\");
        return at == std::string::npos ? std::string()
                                       : result.out.substr(at, result.out.find('\n', at) - at);
    }

    testing_support::TempDir program_;
    testing_support::TempDir images_;
    std::string image_;
};

TEST_F(Wow64Cli, TheThirtyTwoBitProgramMountsThroughTheHostsDriver)
{
    struct Case {
        const char* what;
        std::string host;
        const char* driver;
    } cases[] = {
        {"64-bit Windows: the program runs under WOW64", Bin64() + "/quillon-host", "qtd-x64.sys"},
        {"32-bit Windows", Bin32() + "/quillon-host", "qtd-x86.sys"},
    };
    std::string contents = testing_support::FileContents(image_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::PrivateRuntime runtime;  // a host of the case's width
        HostProgram host(c.host);
        ProcessResult result = Ctl({"mount", "E:", image_});
        ASSERT_EQ(0, result.status) << result.err;
        EXPECT_EQ("", result.err);
        EXPECT_EQ("\\\\?\\" + testing_support::WindowsPath(program_.Path()) + "\\" + c.driver,
                  RegisteredDriver());
        EXPECT_EQ("E:\t\\Device\\Tessaly\\Floppy0\t" + platform::RuntimeDirectory() + "/drives/E\n",
                  Ctl({"list"}).out);

        result = Ctl({"read", "E:"});
        ASSERT_EQ(0, result.status) << result.err;
        testing_support::ExpectSameBytes(contents, result.out);
        result = Ctl({"read", "E:", "70000", "3000"});
        ASSERT_EQ(0, result.status) << result.err;
        EXPECT_EQ(contents.substr(70000, 3000), result.out) << "an unaligned range";

        result = Ctl({"unmount", "E:"});
        EXPECT_EQ(0, result.status) << result.err;
        result = Ctl({"stop"});
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ("", RegisteredDriver()) << "the service is deleted";
    }
}

TEST_F(Wow64Cli, WithoutIsWow64ProcessTheSixtyFourBitHostRefusesTheThirtyTwoBitDriver)
{
    testing_support::WriteTestFile(std::string(getenv("QUILLON_PREFIX")) + "/platform.conf",
                                   "wow64 = absent\n");
    HostProgram host(Bin64() + "/quillon-host");
    ProcessResult result = Ctl({"mount", "E:", image_});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Failed to start service (" + testing_support::WindowsPath(program_.Path()) +
                  "\\qtd-x86.sys).\n\n%1 is not a valid Win32 application. (error: 0x000000C1)\n",
              result.err);
    EXPECT_EQ("", Ctl({"list"}).out) << "no letter is left defined";
    result = Ctl({"stop"});
    EXPECT_EQ(0, result.status) << result.err;
}

}  // namespace
