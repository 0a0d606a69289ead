// RegistryKey against the real registry: defaults of the reads, the second query of
// ReadString, ReadValue's buffer, DeleteEntry's combined code and a key that failed to open.
#include "app/core/RegistryKey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class RegistryKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(key_.Create(HKEY_CURRENT_USER, "Software\\%s\\%s\\Test", "Halvorsk", "Quillon"),
                  ERROR_SUCCESS);
    }
    void TearDown() override { key_.Close(); }

    void Raw(const char* name, DWORD type, const std::string& bytes)
    {
        ASSERT_EQ(key_.WriteValue(name, bytes.data(), static_cast<DWORD>(bytes.size()), type),
                  ERROR_SUCCESS);
    }

    RegistryKey key_;
};

TEST_F(RegistryKeyTest, CreateFormatsThePathAndOpensWithFullAccess)
{
    HKEY direct;
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Test", 0, KEY_READ, &direct),
        ERROR_SUCCESS);
    RegCloseKey(direct);
    EXPECT_EQ(key_.WriteDword("Written", 7), ERROR_SUCCESS);
    RegistryKey again;
    ASSERT_EQ(again.Open(HKEY_CURRENT_USER, "Software\\%s\\Quillon\\%s", "Halvorsk", "Test"),
              ERROR_SUCCESS);
    DWORD value = 0;
    EXPECT_EQ(again.ReadDword("Written", value, 1), ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(again.DeleteEntry("Written"), 0x0F000002);
    EXPECT_EQ(again.LastResult(), 0x0F000002);
    EXPECT_EQ(again.Close(), ERROR_SUCCESS);
}

TEST_F(RegistryKeyTest, ReadDwordTakesExactlyFourBytesOfAnyType)
{
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes;  // empty name: no value written
        LONG result;
        DWORD expected;
    };
    const Case cases[] = {
        {"Dword", REG_DWORD, std::string("\x2a\0\0\0", 4), ERROR_SUCCESS, 42},
        {"Short text", REG_SZ, std::string("ab\0", 3), ERROR_SUCCESS, 0x00006261},
        {"Four text", REG_SZ, std::string("abcd", 4), ERROR_SUCCESS, 0x64636261},
        {"Long text", REG_SZ, std::string("abcde\0", 6), ERROR_MORE_DATA, 99},
        {"Eight bytes", REG_BINARY, std::string(8, '\1'), ERROR_MORE_DATA, 99},
        {"Missing", REG_NONE, "", ERROR_FILE_NOT_FOUND, 99},
    };
    for (const Case& c : cases)
        if (c.type != REG_NONE)
            Raw(c.name, c.type, c.bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD out = 12345;
        EXPECT_EQ(key_.ReadDword(c.name, out, 99), c.result);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(key_.LastResult(), c.result);
    }
}

TEST_F(RegistryKeyTest, ReadStringCases)
{
    const std::string longText(5000, 'p');
    Raw("Long", REG_SZ, longText + '\0');
    Raw("Exactly1024", REG_SZ, std::string(1024, 'e'));  // no terminator, fills the first read
    Raw("Unterminated", REG_SZ, "abc");
    Raw("Embedded", REG_SZ, std::string("one\0two\0", 8));
    Raw("LongUnterminated", REG_BINARY, std::string(2000, 'u'));
    struct Case {
        const char* name;
        LONG result;
        std::string expected;
    };
    const Case cases[] = {
        {"Long", ERROR_SUCCESS, longText},
        {"Exactly1024", ERROR_SUCCESS, std::string(1024, 'e')},
        {"Unterminated", ERROR_SUCCESS, "abc"},
        {"Embedded", ERROR_SUCCESS, "one"},
        {"LongUnterminated", ERROR_SUCCESS, std::string(2000, 'u')},
        {"Missing", ERROR_FILE_NOT_FOUND, "fallback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "old";
        EXPECT_EQ(key_.ReadString(c.name, out, "fallback"), c.result);
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(RegistryKeyTest, WriteStringStoresTheTerminator)
{
    ASSERT_EQ(key_.WriteString("S", "text"), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExA(key_.Key(), "S", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 5u);
}

TEST_F(RegistryKeyTest, ReadValueAllocatesTheWholeValue)
{
    const std::string bytes("\0\1\2\3\4", 5);
    Raw("Blob", REG_MULTI_SZ, bytes);
    BYTE* buffer = nullptr;
    DWORD size = 0;
    ASSERT_EQ(key_.ReadValue("Blob", buffer, size), ERROR_SUCCESS);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), bytes);
    free(buffer);

    Raw("Empty", REG_MULTI_SZ, "");
    ASSERT_EQ(key_.ReadValue("Empty", buffer, size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    free(buffer);

    buffer = reinterpret_cast<BYTE*>(&size);
    size = 77;
    EXPECT_EQ(key_.ReadValue("Missing", buffer, size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(RegistryKeyTest, DeleteEntry)
{
    // A missing value: its error, and a sub-key of that name is left alone.
    RegistryKey child;
    ASSERT_EQ(child.Create(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Test\\Entry"),
              ERROR_SUCCESS);
    child.Close();
    EXPECT_EQ(key_.DeleteEntry("Entry"), ERROR_FILE_NOT_FOUND);
    RegistryKey probe;
    EXPECT_EQ(probe.Open(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Test\\Entry"),
              ERROR_SUCCESS);
    probe.Close();

    // A value and a sub-key of the same name: both go, result 0.
    ASSERT_EQ(key_.WriteDword("Entry", 1), ERROR_SUCCESS);
    EXPECT_EQ(key_.DeleteEntry("Entry"), ERROR_SUCCESS);
    EXPECT_EQ(probe.Open(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Test\\Entry"),
              ERROR_FILE_NOT_FOUND);
    DWORD out;
    EXPECT_EQ(key_.ReadDword("Entry", out, 0), ERROR_FILE_NOT_FOUND);

    // A value without a sub-key: deleted, reported with the marker bits.
    ASSERT_EQ(key_.WriteDword("Plain", 1), ERROR_SUCCESS);
    EXPECT_EQ(key_.DeleteEntry("Plain"), 0x0F000002);
    EXPECT_EQ(key_.ReadDword("Plain", out, 0), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryKeyWithoutKey, EveryCallFailsAndReadsGiveDefaults)
{
    RegistryKey key;
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\%s", "NotThere"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.Key(), nullptr);
    DWORD number = 5;
    EXPECT_EQ(key.ReadDword("X", number, 9), ERROR_INVALID_HANDLE);
    EXPECT_EQ(number, 9u);
    std::string text;
    EXPECT_EQ(key.ReadString("X", text, "default"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(text, "default");
    EXPECT_EQ(key.WriteDword("X", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(key.LastResult(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(key.DeleteEntry("X"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(key.Close(), ERROR_INVALID_HANDLE);
    RegistryKey probe;
    EXPECT_EQ(probe.Open(HKEY_CURRENT_USER, "Software\\NotThere"), ERROR_FILE_NOT_FOUND)
        << "a failed open creates nothing";
}

}  // namespace
