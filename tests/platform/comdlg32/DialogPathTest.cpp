// The Windows paths of the open and save dialogs: names typed into the file name field
// taken relative to the folder shown or as full, root, drive or Unix paths, and a path's
// folder, parent, last name and extension.
#include "platform/comdlg32/DialogPath.h"

#include <gtest/gtest.h>

#include "platform/ntdll/DriveMap.h"
#include "platform/ntdll/Prefix.h"
#include "tests/support/TestSupport.h"

#include <string>

namespace {

TEST(DialogPath, ResolvesTypedTextAgainstTheFolderShown)
{
    testing_support::TempDir dir;
    ASSERT_TRUE(platform::SaveDriveMap(
        {{"C:", platform::HomeDirectory()}, {"D:", dir.Path()}, {"Z:", "/"}}));
    struct Case {
        const char* folder;
        std::string typed;
        std::string expected;  // empty: refused
    };
    const Case cases[] = {
        {"D:\\Images", "a.img", "D:\\Images\\a.img"},
        {"D:\\", "a.img", "D:\\a.img"},
        {"D:\\Images", "sub\\a.img", "D:\\Images\\sub\\a.img"},
        {"D:\\Images", "sub/a.img", "D:\\Images\\sub\\a.img"},
        {"D:\\Images", "..\\a.img", "D:\\a.img"},
        {"D:\\Images", "..\\..\\..\\a.img", "D:\\a.img"},  // never above the root
        {"D:\\Images", "\\a.img", "D:\\a.img"},            // from the drive's root
        {"D:\\Images", "E:\\x\\a.img", "E:\\x\\a.img"},
        {"D:\\Images", "e:a.img", "e:\\a.img"},
        {"D:\\Images", "E:", "E:\\"},
        {"D:\\Images", "  \"a b.img\"  ", "D:\\Images\\a b.img"},
        {"D:\\Images", ".", "D:\\Images"},
        {"D:\\Images", "..", "D:\\"},
        {"D:\\Images", "x\\", "D:\\Images\\x"},
        {"D:\\Images", dir.Path() + "/sub/a.img", "D:\\sub\\a.img"},  // a Unix path, mapped
        {"D:\\Images", "\\\\server\\share\\a.img", "\\\\server\\share\\a.img"},
        {"D:\\Images", "", ""},
        {"D:\\Images", "   ", ""},
    };
    for (const Case& c : cases) {
        std::string full;
        bool resolved = platform::ResolveTypedPath(c.folder, c.typed, &full);
        EXPECT_EQ(resolved ? full : std::string(), c.expected) << c.folder << " + " << c.typed;
    }
}

TEST(DialogPath, SplitsPathsIntoFolderNameAndExtension)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* parent;
        const char* name;
    };
    const Case cases[] = {
        {"D:\\Images\\a.img", "D:\\Images", "D:\\Images", "a.img"},
        {"D:\\a.img", "D:\\", "D:\\", "a.img"},
        {"D:\\", "D:\\", "", ""},
        {"\\\\server\\share\\a.img", "\\\\server\\share\\", "\\\\server\\share\\", "a.img"},
        {"\\\\server\\share\\", "\\\\server\\share\\", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::FolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(platform::ParentFolder(c.path), c.parent) << c.path;
        EXPECT_EQ(platform::LastName(c.path), c.name) << c.path;
    }
    EXPECT_EQ(platform::JoinPath("D:\\", "a"), "D:\\a");
    EXPECT_EQ(platform::JoinPath("D:\\x", "a"), "D:\\x\\a");
    EXPECT_EQ(platform::ExtensionStart("a.img"), 2u);
    EXPECT_EQ(platform::ExtensionStart("a.tar.gz"), 6u);
    EXPECT_EQ(platform::ExtensionStart("a."), 2u);
    EXPECT_EQ(platform::ExtensionStart("README"), std::string::npos);
}

}  // namespace
