// quillonctl reg as a real process on the test's own registry: values set from the
// command line reach the program's settings, queries and exports show what is stored,
// wrong input is refused with the documented statuses, names beyond the registry's
// limits are refused while longer ones stored earlier stay readable, exports refuse
// names that would break the .reg text, and a hive on a full disk can still be read.
#include "platform/advapi32/Hive.h"
#include "app/core/RegistryKey.h"
#include "app/mount/LastMountsReader.h"
#include "app/shell/AppSettings.h"
#include "tests/support/FillableVolume.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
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
    ASSERT_EQ(Reg({"add", kSettings, "/v", "MountPrevious", "/t", "REG_DWORD", "/d", "1"}).status,
              0);
    ASSERT_EQ(
        Reg({"add", kSettings, "/v", "TooltipDelay", "/t", "reg_dword", "/d", "0x3e8"}).status, 0);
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
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), std::string("E:\0C:\\a.img\0"
                                                                              "1\0G:\0D:\\b.img\0"
                                                                              "0\0\0",
                                                                              29));
    free(buffer);
}

TEST(RegCommandTest, QueryShowsStoredValuesAndSubKeys)
{
    RegistryKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Settings"),
              ERROR_SUCCESS);
    key.WriteDword("XbtnQuit", 0);
    key.WriteString("", "default text");
    const BYTE blob[] = {0x00, 0xAB, 0x10};
    key.WriteValue("Blob", blob, sizeof(blob), REG_BINARY);
    key.WriteValue("LastMounts",
                   "F:\0p\0"
                   "1\0",
                   8, REG_MULTI_SZ);
    key.Close();
    ASSERT_EQ(
        key.Create(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Settings\\Mount Image File"),
        ERROR_SUCCESS);
    key.Close();

    ProcessResult all = Reg({"query", kSettings});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out,
              "\nHKEY_CURRENT_USER\\Software\\Halvorsk\\Quillon\\Settings\n"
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
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Settings"),
              ERROR_SUCCESS);
    key.WriteDword("GridlinesList", 1);
    key.WriteValue("LastMounts",
                   "E:\0p\0"
                   "1\0\0",
                   9, REG_MULTI_SZ);
    key.WriteValue("Odd", "a\0b\0", 4, REG_SZ);
    key.Close();
    ASSERT_EQ(
        key.Create(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Settings\\Mount Image File"),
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

const char kLongRoot[] = "HKEY_CURRENT_USER\\Software\\P2";

TEST(RegCommandTest, NamesBeyondTheLimitsAreRefusedAndTheParentStaysUsable)
{
    const std::string parent = "HKCU\\Software\\P2";
    const std::string key255(255, 'k'), value16383(16383, 'v');
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {"a key name of 255", {"add", parent + "\\" + key255}, 0},
        {"a key name of 256", {"add", parent + "\\" + std::string(256, 'l')}, 1},
        {"a key name of 300 inside a path",
         {"add", parent + "\\" + std::string(300, 'm') + "\\Below"},
         1},
        {"a value name of 16383", {"add", parent, "/v", value16383, "/d", "x"}, 0},
        {"a value name of 16384", {"add", parent, "/v", std::string(16384, 'w'), "/d", "x"}, 1},
        {"a value name of 17000", {"add", parent, "/v", std::string(17000, 'y'), "/d", "x"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessResult result = Reg(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.status != 0) {
            EXPECT_EQ(result.err, "ERROR: The parameter is incorrect.\r\n");
        }
    }

    ProcessResult query = Reg({"query", parent});
    ASSERT_EQ(query.status, 0) << query.err;
    EXPECT_EQ(query.out, std::string("\n") + kLongRoot + "\n    " + value16383 +
                             "    REG_SZ    x\n\n" + kLongRoot + "\\" + key255 + "\n");
    testing_support::TempDir folder;
    ProcessResult exported = Reg({"export", parent, folder.File("p2.reg")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::string text = testing_support::FileContents(folder.File("p2.reg"));
    EXPECT_NE(text.find("[" + std::string(kLongRoot) + "\\" + key255 + "]\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"" + value16383 + "\"=\"x\"\r\n"), std::string::npos);
    ProcessResult deleted = Reg({"delete", parent, "/f"});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    HKEY probe;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\P2", 0, KEY_READ, &probe),
              ERROR_FILE_NOT_FOUND);
}

// Writes rows into the hive file as a build without the name limits stored them, below
// the existing key HKCU\Software\<parent>.
class EarlierHive {
public:
    explicit EarlierHive(const char* parent)
    {
        HKEY key;
        std::string path = std::string("Software\\") + parent;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(sqlite3_open(platform::Hive::User().FilePath().c_str(), &db_), SQLITE_OK);
        sqlite3_busy_timeout(db_, 10000);
        parent_ = Child(Child(1, "SOFTWARE"), Upper(parent));
    }
    ~EarlierHive() { sqlite3_close(db_); }

    int64_t Parent() const { return parent_; }

    int64_t AddKey(int64_t parent, const std::string& name)
    {
        Run("INSERT INTO keys(parent, name, folded) VALUES(?, ?, ?)", parent, name);
        return sqlite3_last_insert_rowid(db_);
    }
    void AddValue(int64_t key, const std::string& name, const std::string& text)
    {
        Run("INSERT INTO vals(key, name, folded, type, data) VALUES(?, ?, ?, 1, ?)", key, name,
            text + '\0');
    }

private:
    static std::string Upper(std::string name)
    {
        for (char& c : name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return name;
    }
    int64_t Child(int64_t parent, const std::string& folded)
    {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db_, "SELECT id FROM keys WHERE parent = ? AND folded = ?", -1, &select,
                           nullptr);
        sqlite3_bind_int64(select, 1, parent);
        sqlite3_bind_text(select, 2, folded.c_str(), -1, SQLITE_TRANSIENT);
        int64_t id = sqlite3_step(select) == SQLITE_ROW ? sqlite3_column_int64(select, 0) : -1;
        sqlite3_finalize(select);
        EXPECT_GE(id, 0) << folded;
        return id;
    }
    void Run(const char* sql, int64_t owner, const std::string& name, const std::string& blob = "")
    {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), SQLITE_OK);
        sqlite3_bind_int64(statement, 1, owner);
        sqlite3_bind_text(statement, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 3, Upper(name).c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_bind_parameter_count(statement) == 4)
            sqlite3_bind_blob(statement, 4, blob.data(), static_cast<int>(blob.size()),
                              SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db_);
        sqlite3_finalize(statement);
    }

    sqlite3* db_ = nullptr;
    int64_t parent_ = -1;
};

TEST(RegCommandTest, LongNamesStoredEarlierCanBeQueriedExportedAndDeleted)
{
    const std::string longKey(300, 'n'), longValue(17000, 'q');
    {
        EarlierHive hive("Earlier");
        int64_t child = hive.AddKey(hive.Parent(), longKey);
        hive.AddValue(hive.Parent(), longValue, "long name");
        hive.AddValue(child, "Inside", "below the long key");
        hive.AddKey(child, "Leaf");
    }
    const std::string parent = "HKEY_CURRENT_USER\\Software\\Earlier";

    ProcessResult query = Reg({"query", parent});
    ASSERT_EQ(query.status, 0) << query.err;
    EXPECT_EQ(query.out, "\n" + parent + "\n    " + longValue + "    REG_SZ    long name\n\n" +
                             parent + "\\" + longKey + "\n");
    ProcessResult inside = Reg({"query", parent + "\\" + longKey});
    ASSERT_EQ(inside.status, 0) << inside.err;
    EXPECT_EQ(inside.out, "\n" + parent + "\\" + longKey +
                              "\n    Inside    REG_SZ    below the long key\n\n" + parent + "\\" +
                              longKey + "\\Leaf\n");

    testing_support::TempDir folder;
    ProcessResult exported = Reg({"export", parent, folder.File("earlier.reg")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(testing_support::FileContents(folder.File("earlier.reg")),
              "REGEDIT4\r\n\r\n[" + parent + "]\r\n\"" + longValue + "\"=\"long name\"\r\n\r\n[" +
                  parent + "\\" + longKey + "]\r\n\"Inside\"=\"below the long key\"\r\n\r\n[" +
                  parent + "\\" + longKey + "\\Leaf]\r\n\r\n");

    ProcessResult deleted = Reg({"delete", parent});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    HKEY probe;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Earlier", 0, KEY_READ, &probe),
              ERROR_FILE_NOT_FOUND);
}

TEST(RegCommandTest, ExportRefusesNamesThatWouldBreakItsLines)
{
    struct Case {
        const char* what;
        std::string subKey;     // below the case's own key; backslashes make levels
        std::string valueName;  // set on the sub-key when not empty
        std::string refused;    // what the message names
    };
    const Case cases[] = {
        {"a key name that starts a section of its own", "x]\r\n[HKEY_LOCAL_MACHINE\\Evil", "",
         "the key \"HKEY_CURRENT_USER\\Software\\Forge0\\x]\\r\\n[HKEY_LOCAL_MACHINE\""},
        {"a key name with a line feed", "a\nb", "",
         "the key \"HKEY_CURRENT_USER\\Software\\Forge1\\a\\nb\""},
        {"a key name with a carriage return", "Deeper\\a\rb", "",
         "the key \"HKEY_CURRENT_USER\\Software\\Forge2\\Deeper\\a\\rb\""},
        {"a value name that writes a value of its own", "Plain", "v\r\n\"Evil\"=dword:00000001",
         "the value \"v\\r\\n\"Evil\"=dword:00000001\" of "
         "\"HKEY_CURRENT_USER\\Software\\Forge3\\Plain\""},
        {"a value name with a line feed", "Plain", "a\nb",
         "the value \"a\\nb\" of \"HKEY_CURRENT_USER\\Software\\Forge4\\Plain\""},
    };
    testing_support::TempDir folder;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string own = "Software\\Forge" + std::to_string(index++);
        RegistryKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "%s\\%s", own.c_str(), c.subKey.c_str()),
                  ERROR_SUCCESS);
        if (!c.valueName.empty())
            key.WriteString(c.valueName.c_str(), "data");
        key.Close();

        std::string kept = folder.File("kept.reg"), fresh = folder.File("fresh.reg");
        testing_support::WriteTestFile(kept, std::string("earlier export"));
        for (const std::string& file : {kept, fresh}) {
            ProcessResult result = Reg({"export", "HKCU\\" + own, file});
            EXPECT_EQ(result.status, 1) << result.err;
            EXPECT_EQ(result.err, "ERROR: Cannot export " + c.refused +
                                      ": its name holds a line break, which a .reg file cannot "
                                      "carry. Nothing was written.\n");
        }
        EXPECT_EQ(testing_support::FileContents(kept), "earlier export");
        EXPECT_NE(access(fresh.c_str(), F_OK), 0) << "no partial export is left";
    }
}

TEST(RegCommandTest, ExportEscapesNamesAndTextItCanCarry)
{
    struct Case {
        const char* name;
        DWORD type;
        std::string data;
        const char* line;
    };
    const Case cases[] = {
        {"Quote", REG_SZ, std::string("a \"q\" \\ b\0", 10), "\"Quote\"=\"a \\\"q\\\" \\\\ b\""},
        {"Lines", REG_SZ, std::string("one\r\ntwo\0", 9),
         "\"Lines\"=hex(1):6f,6e,65,0d,0a,74,77,6f,00"},
        {"Feed", REG_SZ, std::string("a\nb\0", 4), "\"Feed\"=hex(1):61,0a,62,00"},
        {"NoZero", REG_SZ, "ab", "\"NoZero\"=hex(1):61,62"},
        {"Expand", REG_EXPAND_SZ, std::string("%x%\0", 4), "\"Expand\"=hex(2):25,78,25,00"},
        {"say \"hi\" \\ back", REG_SZ, std::string("v\0", 2), "\"say \\\"hi\\\" \\\\ back\"=\"v\""},
        {"@", REG_SZ, std::string("at\0", 3), "\"@\"=\"at\""},
        {"", REG_SZ, std::string("default\0", 8), "@=\"default\""},
        {"tab\there", REG_DWORD, std::string("\x2a\0\0\0", 4), "\"tab\there\"=dword:0000002a"},
    };
    RegistryKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Marks\\a]b[c"), ERROR_SUCCESS);
    std::string expected = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Marks]\r\n\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Marks\\a]b[c]\r\n";
    for (const Case& c : cases) {
        key.WriteValue(c.name, c.data.data(), static_cast<DWORD>(c.data.size()), c.type);
        expected += std::string(c.line) + "\r\n";
    }
    key.Close();
    testing_support::TempDir folder;
    ProcessResult result = Reg({"export", "HKCU\\Software\\Marks", folder.File("marks.reg")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(testing_support::FileContents(folder.File("marks.reg")), expected + "\r\n");
}

TEST(RegCommandTest, AHiveOnAFullDiskCanStillBeRead)
{
    testing_support::TempDir temp;
    testing_support::FillableVolume volume(temp.Path());
    if (volume.NotPermitted())
        GTEST_SKIP() << "mounting a tmpfs to fill needs root (CAP_SYS_ADMIN): "
                     << strerror(volume.Error());
    ASSERT_TRUE(volume.Mounted()) << "mount tmpfs: " << strerror(volume.Error());
    // quillonctl runs with its prefix on the small volume; this process never opens that hive.
    const std::string prefix = "QUILLON_PREFIX=" + volume.Path() + "/prefix";
    auto reg = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"/usr/bin/env", prefix, QUILLONCTL_PATH, "reg"});
        return RunProgram(arguments);
    };
    const std::string key = "HKCU\\Software\\Full";
    ASSERT_EQ(reg({"add", key, "/v", "Kept", "/d", "before the disk filled"}).status, 0);
    ASSERT_TRUE(volume.Fill());

    const std::string listing = "\nHKEY_CURRENT_USER\\Software\\Full\n"
                                "    Kept    REG_SZ    before the disk filled\n";
    ProcessResult all = reg({"query", key});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, listing);
    ProcessResult one = reg({"query", key, "/v", "kept"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, listing);
    ProcessResult existing = reg({"add", key});
    EXPECT_EQ(existing.status, 0) << "opening an existing key writes nothing: " << existing.err;
    ProcessResult exported = reg({"export", key, temp.File("full.reg")});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(testing_support::FileContents(temp.File("full.reg")).find("\"Kept\"="),
              std::string::npos);

    // Writes fail as on a full disk, and an export to it leaves nothing behind.
    ProcessResult write = reg({"add", key, "/v", "New", "/d", "x"});
    EXPECT_EQ(write.status, 1);
    EXPECT_EQ(write.err, "ERROR: There is not enough space on the disk.\r\n");
    std::string onVolume = volume.Path() + "/full.reg";
    ProcessResult noRoom = reg({"export", key, onVolume});
    EXPECT_EQ(noRoom.status, 1);
    EXPECT_EQ(noRoom.err, "ERROR: There is not enough space on the disk.\r\n");
    EXPECT_NE(access(onVolume.c_str(), F_OK), 0) << "a partial export was left";

    // With room again the same hive takes writes; nothing was set aside.
    volume.Empty();
    ASSERT_EQ(reg({"add", key, "/v", "New", "/d", "x"}).status, 0);
    ProcessResult after = reg({"query", key});
    EXPECT_EQ(after.out, listing + "    New    REG_SZ    x\n");
    std::string registry = volume.Path() + "/prefix/registry";
    EXPECT_FALSE(testing_support::Shell("ls '" + registry + "' | grep -q damaged"))
        << "the hive was set aside";
}

}  // namespace
