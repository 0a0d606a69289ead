// The Windows folder and the image modules: GetWindowsDirectory's buffer rules, the
// folder's winhlp32.exe read by a real tool (objdump) and loaded through LoadLibrary and
// LoadLibraryEx with its cursor resources, reference counts, and damaged images that must
// fail cleanly instead of being read past their end.
#include "platform/kernel32/HelpProgramImage.h"
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

using testing_support::TempDir;

std::string WindowsDirectory()
{
    char buffer[MAX_PATH];
    UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, sizeof buffer);
    return std::string(buffer, length);
}

std::string HelpProgramPath()
{
    return WindowsDirectory() + "\\winhlp32.exe";
}

TEST(WindowsDirectory, NamesTheFolderOfThePrefixWithItsBufferRules)
{
    std::string prefix = getenv("QUILLON_PREFIX");
    std::string expected = testing_support::WindowsPath(prefix + "/windows");
    EXPECT_EQ(expected, WindowsDirectory());
    struct stat info;
    ASSERT_EQ(0, stat((prefix + "/windows/winhlp32.exe").c_str(), &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));

    // Too small: the size needed, the terminator counted, and the buffer untouched.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(expected.size() + 1, GetWindowsDirectoryA(small, sizeof small));
    EXPECT_EQ('x', small[0]);
    EXPECT_EQ(expected.size() + 1, GetWindowsDirectoryA(nullptr, 0));
    std::vector<char> exact(expected.size() + 1, 'x');
    EXPECT_EQ(expected.size(), GetWindowsDirectoryA(exact.data(), static_cast<UINT>(exact.size())));
    EXPECT_EQ(expected, exact.data());
}

TEST(WindowsDirectory, AFolderOnceMadeIsNotFurnishedAgain)
{
    std::string program = std::string(getenv("QUILLON_PREFIX")) + "/windows/winhlp32.exe";
    WindowsDirectory();
    ASSERT_EQ(0, unlink(program.c_str()));
    WindowsDirectory();
    EXPECT_NE(0, access(program.c_str(), F_OK)) << "a removed file came back";
    EXPECT_EQ(nullptr, LoadLibraryA(HelpProgramPath().c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
}

TEST(HelpProgram, IsAnImageARealToolReads)
{
    if (!testing_support::HaveProgram("objdump"))
        GTEST_SKIP() << "objdump (binutils) is not installed";
    WindowsDirectory();
    std::string path = std::string(getenv("QUILLON_PREFIX")) + "/windows/winhlp32.exe";
    testing_support::ProcessResult dump =
        testing_support::RunProgram({"/usr/bin/objdump", "-p", path});
    ASSERT_EQ(0, dump.status) << dump.err;
    EXPECT_NE(std::string::npos, dump.out.find("file format pei-i386")) << dump.out;
    // The resource tree: RT_CURSOR 1 and RT_GROUP_CURSOR 12 holding name 106.
    size_t group = dump.out.find("Entry: ID: 0x00000c");
    ASSERT_NE(std::string::npos, group) << dump.out;
    EXPECT_NE(std::string::npos, dump.out.find("Entry: ID: 0x00006a", group)) << dump.out;
    EXPECT_NE(std::string::npos, dump.out.find("Entry: ID: 0x000001")) << dump.out;
}

TEST(HelpProgram, LoadsWithTheHandCursorResources)
{
    for (bool asDataFile : {false, true}) {
        HMODULE module = asDataFile ? LoadLibraryExA(HelpProgramPath().c_str(), nullptr,
                                                     LOAD_LIBRARY_AS_DATAFILE)
                                    : LoadLibraryA(HelpProgramPath().c_str());
        ASSERT_NE(nullptr, module) << GetLastError();
        HRSRC groupInfo = FindResourceA(module, MAKEINTRESOURCE(106), RT_GROUP_CURSOR);
        ASSERT_NE(nullptr, groupInfo);
        ASSERT_EQ(20u, SizeofResource(module, groupInfo));
        auto* group = static_cast<const BYTE*>(LockResource(LoadResource(module, groupInfo)));
        ASSERT_NE(nullptr, group);
        WORD header[3], width, imageId;
        memcpy(header, group, sizeof header);
        memcpy(&width, group + 6, 2);
        memcpy(&imageId, group + 18, 2);
        EXPECT_EQ(0, header[0]);
        EXPECT_EQ(2, header[1]) << "a cursor group";
        EXPECT_EQ(1, header[2]);
        EXPECT_EQ(32, width);

        HRSRC imageInfo = FindResourceA(module, MAKEINTRESOURCE(imageId), RT_CURSOR);
        ASSERT_NE(nullptr, imageInfo);
        auto* image = static_cast<const BYTE*>(LockResource(LoadResource(module, imageInfo)));
        ASSERT_NE(nullptr, image);
        WORD hotSpot[2];
        memcpy(hotSpot, image, sizeof hotSpot);
        EXPECT_EQ(platform::kHelpHandHotSpot.x, hotSpot[0]);
        EXPECT_EQ(platform::kHelpHandHotSpot.y, hotSpot[1]);
        BITMAPINFOHEADER dib;
        memcpy(&dib, image + 4, sizeof dib);
        EXPECT_EQ(32, dib.biWidth);
        EXPECT_EQ(64, dib.biHeight) << "the XOR and AND masks";
        EXPECT_EQ(1, dib.biBitCount);
        EXPECT_EQ(4 + sizeof dib + 8 + 2 * 128, SizeofResource(module, imageInfo));

        // "#106" names the integer resource; what is not there is told apart.
        EXPECT_EQ(groupInfo, FindResourceA(module, "#106", MAKEINTRESOURCE(12)));
        EXPECT_EQ(nullptr, FindResourceA(module, MAKEINTRESOURCE(107), RT_GROUP_CURSOR));
        EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());
        EXPECT_EQ(nullptr, FindResourceA(module, MAKEINTRESOURCE(106), RT_BITMAP));
        EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND), GetLastError());
        EXPECT_EQ(nullptr, GetProcAddress(module, "WinMain"));
        EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST(HelpProgram, ReferencesAreCountedAndTheModuleIsFoundByName)
{
    HMODULE first = LoadLibraryA(HelpProgramPath().c_str());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, LoadLibraryA("winhlp32.exe")) << "the Windows folder is searched";
    EXPECT_EQ(first, GetModuleHandleA("WINHLP32.EXE"));
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_NE(nullptr, FindResourceA(first, MAKEINTRESOURCE(106), RT_GROUP_CURSOR));
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(nullptr, GetModuleHandleA("winhlp32.exe"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
    EXPECT_EQ(nullptr, FindResourceA(first, MAKEINTRESOURCE(106), RT_GROUP_CURSOR));
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
}

// Offsets in winhlp32.exe as HelpProgramImage lays it out (objdump shows the same).
const size_t kCharacteristics = 0x56;
const size_t kEntryPoint = 0x68;
const size_t kGroupTypeEntry = 0x21C;  // the RT_GROUP_CURSOR entry's directory offset
const size_t kCursorDataEntry = 0x280;

void PutDword(std::vector<uint8_t>* bytes, size_t at, DWORD value)
{
    memcpy(bytes->data() + at, &value, sizeof value);
}

TEST(ImageModule, DamagedImagesFailCleanly)
{
    std::vector<uint8_t> good = platform::HelpProgramImage();
    TempDir folder;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        DWORD loadError;      // 0: it loads
        DWORD findError;      // of the cursor group, when it loads
        bool dataUnreadable;  // the cursor image's data entry points outside the file
    };
    std::vector<uint8_t> headersOnly(good.begin(), good.begin() + 0x140);
    std::vector<uint8_t> sectionCut(good.begin(), good.begin() + 0x220);
    std::vector<uint8_t> wildDirectory = good;
    PutDword(&wildDirectory, kGroupTypeEntry, 0xFFFFFFF0);
    std::vector<uint8_t> wildData = good;
    PutDword(&wildData, kCursorDataEntry, 0x7FFFFFF0);
    std::vector<uint8_t> notPe = good;
    notPe[0x40] = 'N';
    std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    Case cases[] = {
        {"headers cut short", headersOnly, ERROR_BAD_EXE_FORMAT, 0, false},
        {"no PE signature", notPe, ERROR_BAD_EXE_FORMAT, 0, false},
        {"a text file", text, ERROR_BAD_EXE_FORMAT, 0, false},
        {"resource section cut short", sectionCut, 0, ERROR_RESOURCE_DATA_NOT_FOUND, false},
        {"directory offset past the end", wildDirectory, 0, ERROR_RESOURCE_NAME_NOT_FOUND, false},
        {"data address past the end", wildData, 0, 0, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        std::string path = folder.File("image" + std::to_string(index++) + ".exe");
        testing_support::WriteTestFile(path, c.bytes);
        HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (c.loadError != 0) {
            EXPECT_EQ(nullptr, module) << c.what;
            EXPECT_EQ(c.loadError, GetLastError()) << c.what;
            continue;
        }
        ASSERT_NE(nullptr, module) << c.what;
        HRSRC group = FindResourceA(module, MAKEINTRESOURCE(106), RT_GROUP_CURSOR);
        if (c.findError != 0) {
            EXPECT_EQ(nullptr, group) << c.what;
            EXPECT_EQ(c.findError, GetLastError()) << c.what;
        }
        HRSRC image = FindResourceA(module, MAKEINTRESOURCE(1), RT_CURSOR);
        if (c.dataUnreadable) {
            ASSERT_NE(nullptr, image) << c.what;
            EXPECT_EQ(nullptr, LoadResource(module, image)) << c.what;
            EXPECT_EQ(0u, SizeofResource(module, image)) << c.what;
        }
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST(ImageModule, ADllWhoseCodeWouldRunLoadsOnlyAsData)
{
    std::vector<uint8_t> dll = platform::HelpProgramImage();
    dll[kCharacteristics + 1] |= 0x20;  // IMAGE_FILE_DLL
    PutDword(&dll, kEntryPoint, 0x1000);
    TempDir folder;
    std::string path = folder.File("code.dll");
    testing_support::WriteTestFile(path, dll);
    EXPECT_EQ(nullptr, LoadLibraryA(testing_support::WindowsPath(path).c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_EXE_FORMAT), GetLastError());
    HMODULE data = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, data);
    EXPECT_NE(nullptr, FindResourceA(data, MAKEINTRESOURCE(106), RT_GROUP_CURSOR));
    EXPECT_TRUE(FreeLibrary(data));
    // Without an extension, LoadLibrary looks for the name with ".dll".
    EXPECT_EQ(nullptr, LoadLibraryA(testing_support::WindowsPath(folder.File("code")).c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_EXE_FORMAT), GetLastError());
    EXPECT_EQ(nullptr, LoadLibraryA(testing_support::WindowsPath(folder.File("absent")).c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
}

}  // namespace
