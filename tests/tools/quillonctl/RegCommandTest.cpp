// quillonctl reg as a real process on the test's own registry: values set from the
// command line reach the program's settings, queries and exports show what is stored,
// and wrong input is refused with the documented statuses.
#include "app/mount/LastMountsReader.h"
#include "app/shell/AppSettings.h"
#include "app/ui/RegistryKey.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using testing_support::ProcessResult;
using testing_support::RunProgram;

const char kSettings[] = "HKCU\\Software\\Halvorsk\\Quillon\\Settings";

ProcessResult Reg(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {QUILLONCTL_PATH, "reg"});
    return RunProgram(arguments);
}

TEST(RegCommandTest, AddedValuesReachTheProgramsSettings)
{
    ASSERT_EQ(Reg({"add", kSettings, "/v", "MountPrevious", "/t", "REG_DWORD", "/d", "1"}).status, 0);
    ASSERT_EQ(Reg({"add", kSettings, "/v", "TooltipDelay", "/t", "reg_dword", "/d", "0x3e8"}).status,
              0);
    ASSERT_EQ(Reg({"add", kSettings, "/v", "LastMounts", "/t", "REG_MULTI_SZ", "/d",
                   "E:\\0C:\\a.img\\01\\0G:\\0D:\\b.img\\00"})
                  .status,
              0);
    AppSettings settings;
    settings.LoadSettings();
    EXPECT_TRUE(settings.MountPrevious);
    EXPECT_EQ(settings.TooltipDelay, 1000);

    BYTE* buffer = nullptr;
    DWORD size = 0;
    ASSERT_EQ(LastMountsReader::Load(buffer, size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size),
              std::string("E:\0C:\\a.img\0" "1\0G:\0D:\\b.img\0" "0\0\0", 29));
    free(buffer);
}

TEST(RegCommandTest, QueryShowsStoredValuesAndSubKeys)
{
    RegistryKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Settings"), ERROR_SUCCESS);
    key.WriteDword("XbtnQuit", 0);
    key.WriteString("", "default text");
    const BYTE blob[] = {0x00, 0xAB, 0x10};
    key.WriteValue("Blob", blob, sizeof(blob), REG_BINARY);
    key.WriteValue("LastMounts", "F:\0p\0" "1\0", 8, REG_MULTI_SZ);
    key.Close();
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Settings\\Mount Image File"),
              ERROR_SUCCESS);
    key.Close();

    ProcessResult all = Reg({"query", kSettings});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "\nHKEY_CURRENT_USER\\Software\\Halvorsk\\Quillon\\Settings\n"
                       "    XbtnQuit    REG_DWORD    0x0\n"
                       "    (Default)    REG_SZ    default text\n"
                       "    Blob    REG_BINARY    00AB10\n"
                       "    LastMounts    REG_MULTI_SZ    F:\\0p\\01\n"
                       "\n"
                       "HKEY_CURRENT_USER\\Software\\Halvorsk\\Quillon\\Settings\\Mount Image File\n");
    ProcessResult one = Reg({"query", kSettings, "/v", "xbtnquit"});
    ASSERT_EQ(one.status, 0);
    EXPECT_EQ(one.out, "\nHKEY_CURRENT_USER\\Software\\Halvorsk\\Quillon\\Settings\n"
                       "    XbtnQuit    REG_DWORD    0x0\n");
}

TEST(RegCommandTest, ErrorsAndUsage)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"query", "HKCU\\Software\\Missing"}, 1, "unable to find"},
        {{"query", kSettings, "/v", "Missing"}, 1, "unable to find"},
        {{"delete", "HKCU\\Software\\Missing"}, 1, "unable to find"},
        {{"delete", "HKCU"}, 1, "Access is denied."},
        {{"query", "HKXX\\Software"}, 2, "Invalid key name."},
        {{"add", kSettings, "/v", "N", "/t", "REG_DWORD", "/d", "12x"}, 2, "not valid REG_DWORD"},
        {{"add", kSettings, "/v", "N", "/t", "REG_DWORD", "/d", "4294967296"}, 2, "not valid"},
        {{"add", kSettings, "/v", "N", "/t", "REG_BINARY", "/d", "abc"}, 2, "not valid"},
        {{"add", kSettings, "/v", "N", "/t", "REG_WHATEVER"}, 2, "unknown type"},
        {{"add", kSettings, "/d", "1"}, 2, "usage:"},
        {{"query", kSettings, "/bogus"}, 2, "usage:"},
        {{"export", kSettings}, 2, "usage:"},
        {{"frobnicate", kSettings}, 2, "usage:"},
    };
    ASSERT_EQ(Reg({"add", kSettings}).status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        ProcessResult result = Reg(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    HKEY probe;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Settings", 0, KEY_READ,
                            &probe),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(probe, "N", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND)
        << "refused data is not written";
    RegCloseKey(probe);
}

TEST(RegCommandTest, DeleteRemovesAValueOrAWholeTree)
{
    ASSERT_EQ(Reg({"add", "HKCU\\Software\\Tree\\A\\B", "/v", "V", "/d", "x"}).status, 0);
    ASSERT_EQ(Reg({"add", "HKCU\\Software\\Tree\\C"}).status, 0);
    ASSERT_EQ(Reg({"add", "HKCU\\Software\\Tree", "/v", "Top", "/d", "y"}).status, 0);
    ASSERT_EQ(Reg({"delete", "HKCU\\Software\\Tree", "/v", "Top", "/f"}).status, 0);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tree\\A\\B", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(Reg({"delete", "HKCU\\Software\\Tree"}).status, 0);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tree", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(RegCommandTest, ExportWritesRegedit4Text)
{
    RegistryKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Settings"), ERROR_SUCCESS);
    key.WriteDword("GridlinesList", 1);
    key.WriteValue("LastMounts", "E:\0p\0" "1\0\0", 9, REG_MULTI_SZ);
    key.WriteValue("Odd", "a\0b\0", 4, REG_SZ);
    key.Close();
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Settings\\Mount Image File"),
              ERROR_SUCCESS);
    key.WriteString("Image File0", "C:\\my \"disk\".img");
    key.Close();

    testing_support::TempDir folder;
    std::string file = folder.File("settings.reg");
    ProcessResult result = Reg({"export", "HKCU\\Software\\Halvorsk\\Quillon", file});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<uint8_t> bytes = testing_support::ReadWholeFile(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "REGEDIT4\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Halvorsk\\Quillon]\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Halvorsk\\Quillon\\Settings]\r\n"
              "\"GridlinesList\"=dword:00000001\r\n"
              "\"LastMounts\"=hex(7):45,3a,00,70,00,31,00,00,00\r\n"
              "\"Odd\"=hex(1):61,00,62,00\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Halvorsk\\Quillon\\Settings\\Mount Image File]\r\n"
              "\"Image File0\"=\"C:\\\\my \\\"disk\\\".img\"\r\n"
              "\r\n");
}

TEST(RegCommandTest, ExportWrapsLongHexLists)
{
    std::vector<BYTE> blob(100, 0x5a);
    RegistryKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Wide"), ERROR_SUCCESS);
    key.WriteValue("B", blob.data(), static_cast<DWORD>(blob.size()), REG_BINARY);
    key.Close();
    testing_support::TempDir folder;
    ASSERT_EQ(Reg({"export", "HKCU\\Software\\Wide", folder.File("w.reg")}).status, 0);
    std::vector<uint8_t> bytes = testing_support::ReadWholeFile(folder.File("w.reg"));
    std::string text(bytes.begin(), bytes.end());
    size_t start = text.find("\"B\"=hex:");
    ASSERT_NE(start, std::string::npos);
    std::string hex;
    size_t count = 0;
    for (size_t line = start, end; line < text.size(); line = end + 2) {
        end = text.find("\r\n", line);
        std::string row = text.substr(line, end - line);
        if (row.empty())
            break;
        EXPECT_LE(row.size(), 80u) << row;
        hex += row;
    }
    for (size_t i = 0; (i = hex.find("5a", i)) != std::string::npos; i += 2)
        ++count;
    EXPECT_EQ(count, 100u);
}

} // namespace
