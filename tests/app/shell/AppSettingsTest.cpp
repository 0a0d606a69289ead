// AppSettings against the real registry: defaults for a new user, reading hand-edited
// values, the autostart entry's matching rules, and what saving writes.
#include "app/shell/AppSettings.h"

#include "app/core/RegistryKey.h"
#include "app/ui/DialogSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

const char kSettings[] = "Software\\Halvorsk\\Quillon\\Settings";
const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::vector<std::string> ValueNames(const char* path)
{
    std::vector<std::string> names;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof(name);
        if (RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    RegCloseKey(key);
    return names;
}

void WriteRaw(const char* path, const char* name, DWORD type, const std::string& bytes)
{
    RegistryKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "%s", path), ERROR_SUCCESS);
    ASSERT_EQ(key.WriteValue(name, bytes.data(), static_cast<DWORD>(bytes.size()), type),
              ERROR_SUCCESS);
    key.Close();
}

void WriteDword(const char* name, DWORD value)
{
    WriteRaw(kSettings, name, REG_DWORD, std::string(reinterpret_cast<char*>(&value), 4));
}

// A stored value's type and bytes; type REG_NONE when missing.
std::pair<DWORD, std::string> Stored(const char* path, const char* name)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {REG_NONE, ""};
    DWORD type = REG_NONE, size = 0;
    std::string bytes;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(bytes.data()), &size);
    } else {
        type = REG_NONE;
    }
    RegCloseKey(key);
    return {type, bytes};
}

DWORD StoredDword(const char* name)
{
    auto [type, bytes] = Stored(kSettings, name);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << name;
    DWORD value = 0xDEAD;
    if (bytes.size() == 4)
        memcpy(&value, bytes.data(), 4);
    return value;
}

std::string RunData(const std::string& path)
{
    return "\"" + path + "\" /i";
}

class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_TooltipDelay = 500;
        g_AlphaSwitch = FALSE;
        path_ = AppSettings::ProgramPath();
        ASSERT_FALSE(path_.empty());
    }
    std::string path_;
};

TEST_F(AppSettingsTest, ProgramPathIsTheModulePath)
{
    char module[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, module, sizeof(module)), 0u);
    EXPECT_EQ(path_, module);
}

TEST_F(AppSettingsTest, NewUserGetsDefaultsAndAnEmptyKey)
{
    AppSettings settings;
    settings.LoadSettings();
    EXPECT_FALSE(settings.Autostart);
    EXPECT_FALSE(settings.MountPrevious);
    EXPECT_TRUE(settings.GridlinesList);
    EXPECT_FALSE(settings.AlphaBlending);
    EXPECT_TRUE(settings.XbtnQuit);
    EXPECT_EQ(settings.TooltipDelay, 500);
    EXPECT_EQ(g_TooltipDelay, 500);
    EXPECT_FALSE(g_AlphaSwitch);

    RegistryKey key;
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "%s", kSettings), ERROR_SUCCESS) << "created on load";
    key.Close();
    EXPECT_TRUE(ValueNames(kSettings).empty()) << "loading writes no values";
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "%s", kRun), ERROR_FILE_NOT_FOUND)
        << "loading leaves the Run key alone";
}

TEST_F(AppSettingsTest, LoadReadsStoredValuesAndSetsTheDialogCopies)
{
    WriteDword("MountPrevious", 1);
    WriteDword("GridlinesList", 0);
    WriteDword("AlphaBlending", 1);
    WriteDword("XbtnQuit", 0);
    WriteDword("TooltipDelay", 70000);
    AppSettings settings;
    settings.LoadSettings();
    EXPECT_TRUE(settings.MountPrevious);
    EXPECT_FALSE(settings.GridlinesList);
    EXPECT_TRUE(settings.AlphaBlending);
    EXPECT_FALSE(settings.XbtnQuit);
    EXPECT_EQ(settings.TooltipDelay, 70000);
    EXPECT_EQ(g_TooltipDelay, 70000);
    EXPECT_TRUE(g_AlphaSwitch);
}

TEST_F(AppSettingsTest, ValuesThatAreNotFourBytesGiveDefaultsWhateverTheirType)
{
    WriteRaw(kSettings, "GridlinesList", REG_BINARY, std::string(8, '\0'));
    WriteRaw(kSettings, "XbtnQuit", REG_SZ, std::string("0\0\0\0", 4));  // raw bytes: 0x30
    WriteRaw(kSettings, "TooltipDelay", REG_SZ, "1000 ms");
    AppSettings settings;
    settings.LoadSettings();
    EXPECT_TRUE(settings.GridlinesList);
    EXPECT_EQ(settings.XbtnQuit, 0x30);
    EXPECT_EQ(settings.TooltipDelay, 500);
}

TEST_F(AppSettingsTest, RunValueMatchingRules)
{
    std::string upper = path_;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(toupper(c)); });
    ASSERT_NE(upper, path_) << "the test needs a path with lower-case letters";
    struct Case {
        const char* what;
        std::string data;
        DWORD type;
        BOOL expected;
    };
    const Case cases[] = {
        {"this program", RunData(path_), REG_SZ, TRUE},
        {"this program anywhere in the text", "cmd /c start " + path_ + " --later", REG_SZ, TRUE},
        {"another copy", RunData("C:\\Other\\Quillon.exe"), REG_SZ, FALSE},
        {"other letter case", RunData(upper), REG_SZ, FALSE},
        {"stored as another type", RunData(path_), REG_BINARY, TRUE},
        {"empty", "", REG_SZ, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRaw(kRun, "Quillon", c.type, c.data + '\0');
        AppSettings settings;
        EXPECT_EQ(settings.IsAutostartRegistered(), c.expected);
        settings.LoadSettings();
        EXPECT_EQ(settings.Autostart, c.expected);
    }
}

TEST_F(AppSettingsTest, MissingRunKeyOrValueReadsAsOff)
{
    AppSettings settings;
    EXPECT_FALSE(settings.IsAutostartRegistered());
    WriteRaw(kRun, "SomethingElse", REG_SZ, RunData(path_) + '\0');
    EXPECT_FALSE(settings.IsAutostartRegistered());
}

TEST_F(AppSettingsTest, SaveRewritesAllFiveValuesAndTheRunValue)
{
    WriteRaw(kSettings, "TooltipDelay", REG_BINARY, std::string(8, '\7'));
    WriteRaw(kRun, "Quillon", REG_SZ, RunData("C:\\Other\\Quillon.exe") + '\0');
    AppSettings settings;
    settings.LoadSettings();
    ASSERT_FALSE(settings.Autostart);
    g_TooltipDelay = 123;

    // Unchanged settings, autostart checked: the five values and this copy's Run value.
    settings.Autostart = TRUE;
    settings.SaveSettings();
    EXPECT_EQ(StoredDword("MountPrevious"), 0u);
    EXPECT_EQ(StoredDword("GridlinesList"), 1u);
    EXPECT_EQ(StoredDword("AlphaBlending"), 0u);
    EXPECT_EQ(StoredDword("XbtnQuit"), 1u);
    EXPECT_EQ(StoredDword("TooltipDelay"), 500u);
    EXPECT_EQ(ValueNames(kSettings),
              (std::vector<std::string>{"TooltipDelay", "MountPrevious", "GridlinesList",
                                        "AlphaBlending", "XbtnQuit"}));
    auto run = Stored(kRun, "Quillon");
    EXPECT_EQ(run.first, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(run.second, RunData(path_) + '\0');
    EXPECT_EQ(g_TooltipDelay, 123) << "saving leaves the dialog copies alone";
    AppSettings reloaded;
    reloaded.LoadSettings();
    EXPECT_TRUE(reloaded.Autostart);

    // Changed settings, autostart unchecked: new values, the Run value deleted.
    settings.Autostart = FALSE;
    settings.MountPrevious = TRUE;
    settings.TooltipDelay = 900;
    settings.SaveSettings();
    EXPECT_EQ(StoredDword("MountPrevious"), 1u);
    EXPECT_EQ(StoredDword("TooltipDelay"), 900u);
    EXPECT_EQ(Stored(kRun, "Quillon").first, static_cast<DWORD>(REG_NONE));

    // Saving again with autostart off and no Run value changes nothing else.
    settings.SaveSettings();
    EXPECT_EQ(Stored(kRun, "Quillon").first, static_cast<DWORD>(REG_NONE));
    EXPECT_EQ(StoredDword("TooltipDelay"), 900u);
}

TEST_F(AppSettingsTest, SaveCreatesAMissingRunKey)
{
    AppSettings settings;
    settings.Autostart = TRUE;
    settings.SaveSettings();
    EXPECT_EQ(Stored(kRun, "Quillon").second, RunData(path_) + '\0');
}

}  // namespace
