// Windows path forms translated through a drive map of the test's own prefix.
#include "platform/ntdll/DosPath.h"
#include "platform/ntdll/DriveMap.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::PathKind;
using platform::TranslatedPath;
using testing_support::TempDir;

class DosPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        c_ = temp_.File("c");
        share_ = temp_.File("share");
        mkdir(c_.c_str(), 0755);
        mkdir(share_.c_str(), 0755);
        mkdir((c_ + "/Data").c_str(), 0755);
        testing_support::WriteTestFile(c_ + "/Data/File.IMG", "x");
        ASSERT_TRUE(platform::SaveDriveMap({{"C:", c_}, {"Z:", "/"}, {"\\\\srv\\share", share_}}));
    }

    TempDir temp_;
    std::string c_, share_;
};

TEST_F(DosPathTest, FilePathsTranslate)
{
    struct Case {
        const char* path;
        std::string unixPath;
    } cases[] = {
        {"Z:\\tmp\\a.iso", "/tmp/a.iso"},
        {"z:/tmp/a.iso", "/tmp/a.iso"},
        {"C:\\x\\y", c_ + "/x/y"},
        {"C:x", c_ + "/x"},
        {"C:\\..\\..\\x", c_ + "/x"},
        {"C:\\a\\.\\b\\..\\c", c_ + "/a/c"},
        {"C:\\name. . ", c_ + "/name"},
        {"C:\\a\\\\b", c_ + "/a/b"},
        {"C:\\", c_},
        {"C:\\data\\file.img", c_ + "/Data/File.IMG"},
        {"C:\\DATA\\new.img", c_ + "/Data/new.img"},
        {"\\\\srv\\share\\disk.img", share_ + "/disk.img"},
        {"\\\\SRV\\SHARE\\disk.img", share_ + "/disk.img"},
        {"\\\\?\\C:\\x", c_ + "/x"},
        {"\\??\\C:\\x", c_ + "/x"},
        {"\\\\?\\UNC\\srv\\share\\x", share_ + "/x"},
        {"\\\\.\\C:\\x", c_ + "/x"},
        {"\\tmp\\x", "/tmp/x"},
        {"/var/tmp/x", "/var/tmp/x"},
    };
    for (const Case& c : cases) {
        TranslatedPath translated;
        ASSERT_EQ(STATUS_SUCCESS, platform::TranslateDosPath(c.path, &translated)) << c.path;
        EXPECT_EQ(PathKind::File, translated.kind) << c.path;
        EXPECT_EQ(c.unixPath, translated.unixPath) << c.path;
    }
}

TEST_F(DosPathTest, RelativePathsStartAtTheCurrentFolder)
{
    char saved[4096];
    ASSERT_NE(nullptr, getcwd(saved, sizeof(saved)));
    ASSERT_EQ(0, chdir(c_.c_str()));
    TranslatedPath translated;
    NTSTATUS status = platform::TranslateDosPath("sub\\..\\data\\f.img", &translated);
    ASSERT_EQ(0, chdir(saved));
    ASSERT_EQ(STATUS_SUCCESS, status);
    EXPECT_EQ(c_ + "/Data/f.img", translated.unixPath);
}

TEST_F(DosPathTest, FailuresGiveWindowsStatuses)
{
    struct Case {
        const char* path;
        NTSTATUS status;
    } cases[] = {
        {"Q:\\x", STATUS_OBJECT_PATH_NOT_FOUND},          {"", STATUS_OBJECT_PATH_NOT_FOUND},
        {"\\\\other\\share\\x", STATUS_BAD_NETWORK_PATH}, {"\\\\srv", STATUS_BAD_NETWORK_PATH},
        {"\\\\srv\\", STATUS_BAD_NETWORK_PATH},           {"\\\\", STATUS_BAD_NETWORK_PATH},
        {"C:\\a<b", STATUS_OBJECT_NAME_INVALID},          {"C:\\a\\b?", STATUS_OBJECT_NAME_INVALID},
        {"C:\\a:b", STATUS_OBJECT_NAME_INVALID},
    };
    for (const Case& c : cases) {
        TranslatedPath translated;
        EXPECT_EQ(c.status, platform::TranslateDosPath(c.path, &translated)) << c.path;
    }
}

TEST_F(DosPathTest, DeviceNamesStayInTheKernelNamespace)
{
    struct Case {
        const char* path;
        bool nt;
        const char* deviceName;
    } cases[] = {
        {"\\\\.\\E:", false, "\\??\\E:"},
        {"\\\\.\\PhysicalDrive0", false, "\\??\\PhysicalDrive0"},
        {"\\??\\E:", true, "\\??\\E:"},
        {"\\Device\\Tessaly\\Fixed0", true, "\\Device\\Tessaly\\Fixed0"},
    };
    for (const Case& c : cases) {
        TranslatedPath translated;
        NTSTATUS status = c.nt ? platform::TranslateNtPath(c.path, &translated)
                               : platform::TranslateDosPath(c.path, &translated);
        ASSERT_EQ(STATUS_SUCCESS, status) << c.path;
        EXPECT_EQ(PathKind::Device, translated.kind) << c.path;
        EXPECT_EQ(c.deviceName, translated.deviceName) << c.path;
    }
}

TEST_F(DosPathTest, ObjectManagerFilePathsTranslate)
{
    TranslatedPath translated;
    ASSERT_EQ(STATUS_SUCCESS, platform::TranslateNtPath("\\??\\C:\\data\\FILE.img", &translated));
    EXPECT_EQ(PathKind::File, translated.kind);
    EXPECT_EQ(c_ + "/Data/File.IMG", translated.unixPath);
    ASSERT_EQ(STATUS_SUCCESS, platform::TranslateNtPath("\\??\\UNC\\srv\\share\\y", &translated));
    EXPECT_EQ(share_ + "/y", translated.unixPath);
    EXPECT_EQ(STATUS_OBJECT_PATH_NOT_FOUND, platform::TranslateNtPath("\\??\\Q:\\x", &translated));
    EXPECT_EQ(STATUS_OBJECT_PATH_SYNTAX_BAD, platform::TranslateNtPath("C:\\x", &translated));
}

TEST_F(DosPathTest, UnixPathsTakeTheClosestMappedFolder)
{
    struct Case {
        std::string unixPath;
        const char* dosPath;
    } cases[] = {
        {"/tmp/a.iso", "Z:\\tmp\\a.iso"},
        {c_ + "/x/y.img", "C:\\x\\y.img"},
        {c_, "C:\\"},
        {c_ + "x", nullptr},  // a sibling with a longer name is not below C:
        {"/", "Z:\\"},
    };
    for (const Case& c : cases) {
        std::string dos;
        ASSERT_TRUE(platform::UnixPathToDos(c.unixPath, &dos)) << c.unixPath;
        if (c.dosPath)
            EXPECT_EQ(c.dosPath, dos) << c.unixPath;
        else
            EXPECT_EQ('Z', dos[0]) << c.unixPath;
    }
    std::string dos;
    EXPECT_FALSE(platform::UnixPathToDos("relative/x", &dos));
}

// A Unix name keeps its backslashes as characters; where a Windows path cannot carry a
// name as it is, the Unix path has no Windows form instead of one naming another file.
TEST_F(DosPathTest, UnixNamesAWindowsPathCannotCarryHaveNoWindowsForm)
{
    struct Case {
        std::string unixPath;
        NTSTATUS status;
        const char* dosPath;
    } cases[] = {
        {"/tmp/names/back\\slash.img", STATUS_OBJECT_NAME_INVALID, nullptr},
        {"/tmp/back\\/x.img", STATUS_OBJECT_NAME_INVALID, nullptr},
        {"/tmp/t.img.", STATUS_OBJECT_NAME_INVALID, nullptr},
        {"/tmp/t.img ", STATUS_OBJECT_NAME_INVALID, nullptr},
        {"/tmp/dir./t.img", STATUS_OBJECT_NAME_INVALID, nullptr},
        {"/tmp/...", STATUS_OBJECT_NAME_INVALID, nullptr},
        {"/tmp/a:b.img", STATUS_OBJECT_NAME_INVALID, nullptr},
        {"/tmp/a?.img", STATUS_OBJECT_NAME_INVALID, nullptr},
        {"/tmp/tab\t.img", STATUS_OBJECT_NAME_INVALID, nullptr},
        {"relative/x", STATUS_OBJECT_PATH_NOT_FOUND, nullptr},
        {"/tmp/./a/../b.img", STATUS_SUCCESS, "Z:\\tmp\\b.img"},
        {"/tmp/.hidden", STATUS_SUCCESS, "Z:\\tmp\\.hidden"},
        {"/tmp/bad\xff\xfe.img", STATUS_SUCCESS, "Z:\\tmp\\bad\xff\xfe.img"},
        {c_ + "/a b/c.img", STATUS_SUCCESS, "C:\\a b\\c.img"},
    };
    for (const Case& c : cases) {
        std::string dos;
        EXPECT_EQ(c.status, platform::DosPathOfUnixPath(c.unixPath, &dos)) << c.unixPath;
        EXPECT_EQ(NT_SUCCESS(c.status), platform::UnixPathToDos(c.unixPath, &dos)) << c.unixPath;
        if (c.dosPath) {
            EXPECT_EQ(c.dosPath, dos) << c.unixPath;
        }
    }
    // Only the names below the mapped folder count: a folder mapped as a drive may have
    // any name.
    std::string odd = temp_.File("odd.");
    ASSERT_EQ(0, mkdir(odd.c_str(), 0755));
    ASSERT_TRUE(platform::SaveDriveMap({{"D:", odd}, {"Z:", "/"}}));
    std::string dos;
    EXPECT_EQ(STATUS_SUCCESS, platform::DosPathOfUnixPath(odd + "/x.img", &dos));
    EXPECT_EQ("D:\\x.img", dos);
}

TEST_F(DosPathTest, CheckDosNameSaysWhatStandsInTheWay)
{
    using platform::DosNameFault;
    struct Case {
        const char* name;
        DosNameFault fault;
    } cases[] = {
        {"plain.img", DosNameFault::None},
        {"back\\slash", DosNameFault::Backslash},
        {"a|b", DosNameFault::InvalidCharacter},
        {"a\x01", DosNameFault::InvalidCharacter},
        {"end.", DosNameFault::TrailingDotOrSpace},
        {"end ", DosNameFault::TrailingDotOrSpace},
        {".start", DosNameFault::None},
        {"in side", DosNameFault::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fault, platform::CheckDosName(c.name)) << c.name;
}

// The full path an open uses, in every path form: what GetFullPathName answers and the
// name the mount record carries.
TEST_F(DosPathTest, FullPathNamesFollowTheOpen)
{
    char saved[4096];
    ASSERT_NE(nullptr, getcwd(saved, sizeof(saved)));
    ASSERT_EQ(0, chdir((c_ + "/Data").c_str()));
    struct Case {
        std::string path;
        std::string full;
    } cases[] = {
        {"C:\\x\\y.img", "C:\\x\\y.img"},
        {"c:/x/./z/../y.img", "c:\\x\\y.img"},
        {"C:\\x\\t.img.", "C:\\x\\t.img"},
        {"C:\\x\\t.img. . ", "C:\\x\\t.img"},
        {"C:\\dir.\\t.img", "C:\\dir\\t.img"},
        {"C:\\..\\..\\x", "C:\\x"},
        {"C:x", "C:\\x"},
        {"C:\\", "C:\\"},
        {"C:\\a<b", "C:\\a<b"},
        {"\\tmp\\x.img", "Z:\\tmp\\x.img"},
        {"\\\\srv\\share\\a\\..\\b.img.", "\\\\srv\\share\\b.img"},
        {"//srv/share/x", "\\\\srv\\share\\x"},
        {"\\\\srv\\share", "\\\\srv\\share"},
        {"\\\\srv", "\\\\srv"},
        {"\\\\?\\C:\\x\\t.img.", "\\\\?\\C:\\x\\t.img."},
        {"\\\\.\\C:\\x\\..\\t.img", "\\\\.\\C:\\t.img"},
        {"\\\\.\\E:", "\\\\.\\E:"},
        {"/tmp/../var/x.img", "Z:\\var\\x.img"},
        {"f.img", "C:\\Data\\f.img"},
        {"sub\\..\\..\\g.img.", "C:\\g.img"},
        {"./sub/h.img", "C:\\Data\\sub\\h.img"},
    };
    for (const Case& c : cases) {
        std::string full;
        EXPECT_EQ(STATUS_SUCCESS, platform::FullDosPathName(c.path.c_str(), &full)) << c.path;
        EXPECT_EQ(c.full, full) << c.path;
    }
    std::string full;
    EXPECT_EQ(STATUS_OBJECT_NAME_INVALID, platform::FullDosPathName("/tmp/back\\slash.img", &full));
    EXPECT_EQ(STATUS_OBJECT_NAME_INVALID, platform::FullDosPathName("", &full));
    ASSERT_EQ(0, chdir(saved));
}

TEST_F(DosPathTest, MissingMapFileGetsTheDefaults)
{
    ASSERT_EQ(0, unlink((std::string(getenv("QUILLON_PREFIX")) + "/dosdevices").c_str()));
    EXPECT_EQ("/", platform::DriveFolder('Z'));
    EXPECT_EQ(std::string(getenv("HOME")), platform::DriveFolder('c'));
    EXPECT_EQ((1u << 2) | (1u << 25), platform::MappedDriveLetters());
}

}  // namespace
