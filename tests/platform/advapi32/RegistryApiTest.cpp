// The Reg* calls against a real hive: size and type semantics of queries, names without
// regard to case, access rights, key deletion rules and enumeration.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char kTestKey[] = "Software\\RegistryApiTest";

class RegistryApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override { RegCloseKey(key_); }

    void Set(const char* name, DWORD type, const std::string& bytes)
    {
        ASSERT_EQ(RegSetValueExA(key_, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }

    HKEY key_ = nullptr;
};

TEST_F(RegistryApiTest, ValuesKeepTheirBytesAndTypeAsStored)
{
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes;
    };
    const Case cases[] = {
        {"Text", REG_SZ, std::string("hello\0", 6)},
        {"Unterminated", REG_SZ, "abc"},
        {"List", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
        {"Number", REG_DWORD, std::string("\x01\x02\x03\x04", 4)},
        {"Blob", REG_BINARY, std::string("\0\xff\0", 3)},
        {"Empty", REG_BINARY, ""},
        {"", REG_SZ, std::string("default\0", 8)},
        {"Odd", 0x1234, "xyz"},
    };
    for (const Case& c : cases)
        Set(c.name, c.type, c.bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD type = 0, size = 0;
        ASSERT_EQ(RegQueryValueExA(key_, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(size, c.bytes.size());
        std::vector<BYTE> data(size + 4, 0xCC);
        DWORD room = static_cast<DWORD>(data.size());
        ASSERT_EQ(RegQueryValueExA(key_, c.name, nullptr, nullptr, data.data(), &room),
                  ERROR_SUCCESS);
        EXPECT_EQ(room, c.bytes.size());
        EXPECT_EQ(std::string(data.begin(), data.begin() + room), c.bytes);
        EXPECT_EQ(data[room], 0xCC) << "no terminator is added to stored data";
    }
}

TEST_F(RegistryApiTest, ShortBufferGivesMoreDataAndTheNeededSize)
{
    Set("Long", REG_SZ, std::string(3000, 'x') + '\0');
    std::vector<BYTE> data(1024, 0xCC);
    DWORD size = 1024, type = 0;
    EXPECT_EQ(RegQueryValueExA(key_, "Long", nullptr, &type, data.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 3001u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The caller's buffer beyond its stated size is never touched.
    std::vector<BYTE> exact(3001 + 1, 0xCC);
    size = 3001;
    EXPECT_EQ(RegQueryValueExA(key_, "Long", nullptr, nullptr, exact.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(exact[3001], 0xCC);
}

TEST_F(RegistryApiTest, QueryArgumentErrors)
{
    Set("V", REG_DWORD, std::string(4, '\0'));
    BYTE data[4];
    DWORD size = 4, reserved = 0;
    EXPECT_EQ(RegQueryValueExA(key_, "V", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key_, "V", &reserved, nullptr, data, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key_, "Missing", nullptr, nullptr, data, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExA(key_, "V", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key_, "V", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
    EXPECT_EQ(RegQueryValueExA(nullptr, "V", nullptr, nullptr, data, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(0x1234), "V", nullptr, nullptr, data, &size),
              ERROR_INVALID_HANDLE);
}

TEST_F(RegistryApiTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling)
{
    Set("MixedCase", REG_DWORD, std::string("\x01\0\0\0", 4));
    Set("MIXEDCASE", REG_DWORD, std::string("\x02\0\0\0", 4));
    DWORD value = 0, size = 4;
    ASSERT_EQ(RegQueryValueExA(key_, "mixedcase", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    char name[64];
    DWORD length = sizeof(name);
    ASSERT_EQ(RegEnumValueA(key_, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "MixedCase");
    EXPECT_EQ(RegEnumValueA(key_, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    HKEY sub;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(key_, "Child\\GrandChild", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &sub, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(sub);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\registryapitest\\CHILD", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &sub, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    length = sizeof(name);
    ASSERT_EQ(RegEnumKeyExA(sub, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "GrandChild");
    EXPECT_EQ(length, strlen("GrandChild"));
    RegCloseKey(sub);
}

TEST_F(RegistryApiTest, OpenDoesNotCreateAndRefusesBadPaths)
{
    HKEY sub = reinterpret_cast<HKEY>(0x1);
    EXPECT_EQ(RegOpenKeyExA(key_, "Nowhere", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(sub, nullptr);
    EXPECT_EQ(RegOpenKeyExA(key_, "Nowhere", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "\\Software", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &sub, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExA(HKEY_USERS, "x", 0, KEY_READ, &sub), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryApiTest, ReadAccessRefusesWrites)
{
    HKEY reader;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &reader), ERROR_SUCCESS);
    DWORD one = 1;
    EXPECT_EQ(RegSetValueExA(reader, "V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
              ERROR_ACCESS_DENIED);
    Set("V", REG_DWORD, std::string(4, '\0'));
    EXPECT_EQ(RegDeleteValueA(reader, "V"), ERROR_ACCESS_DENIED);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(reader, "V", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(reader);

    HKEY writer;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_SET_VALUE, &writer),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(writer, "V", nullptr, nullptr, nullptr, &size),
              ERROR_ACCESS_DENIED);
    char name[16];
    DWORD length = sizeof(name);
    EXPECT_EQ(RegEnumValueA(writer, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegEnumKeyExA(writer, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(writer, "V"), ERROR_SUCCESS);
    RegCloseKey(writer);
}

TEST_F(RegistryApiTest, DeleteKeyOnlyWithoutSubKeys)
{
    HKEY sub;
    ASSERT_EQ(RegCreateKeyExA(key_, "A\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(key_, "A"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(key_, "a\\b"), ERROR_SUCCESS);
    // The open handle now names a deleted key.
    DWORD zero = 0;
    EXPECT_EQ(RegSetValueExA(sub, "V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&zero), 4),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(sub), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(sub), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKeyA(key_, "A"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(key_, "A"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(key_, "Missing"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryApiTest, DeletingAKeyDeletesItsValues)
{
    HKEY sub;
    ASSERT_EQ(RegCreateKeyExA(key_, "Gone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExA(sub, "V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
              ERROR_SUCCESS);
    RegCloseKey(sub);
    ASSERT_EQ(RegDeleteKeyA(key_, "Gone"), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExA(key_, "Gone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(sub, "V", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(sub);
}

TEST_F(RegistryApiTest, EnumerationOrderAndBufferSizes)
{
    for (const char* name : {"beta", "Alpha", "gamma"}) {
        HKEY sub;
        ASSERT_EQ(RegCreateKeyExA(key_, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    std::vector<std::string> keys;
    char name[8];
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof(name);
        LONG result = RegEnumKeyExA(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        keys.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    DWORD tooShort = 5;  // "Alpha" needs 6 with its terminator
    EXPECT_EQ(RegEnumKeyExA(key_, 0, name, &tooShort, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);

    // Values come in the order they were first written; rewriting keeps the place.
    Set("Second", REG_SZ, "2");
    Set("First", REG_SZ, "1");
    Set("Second", REG_BINARY, "22");
    DWORD length = sizeof(name), type = 0, size = 0;
    ASSERT_EQ(RegEnumValueA(key_, 0, name, &length, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Second");
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(size, 2u);
    BYTE one;
    size = 1;
    length = sizeof(name);
    EXPECT_EQ(RegEnumValueA(key_, 0, name, &length, nullptr, nullptr, &one, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 2u);
}

TEST_F(RegistryApiTest, ClassesRootIsTheMachineClassesKey)
{
    HKEY classes;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".qln", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &classes, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(classes);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Classes\\.qln", 0, KEY_READ, &classes),
              ERROR_SUCCESS);
    RegCloseKey(classes);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\.qln", 0, KEY_READ, &classes),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryApiTest, GenericRightsMapToKeyRights)
{
    HKEY reader;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, GENERIC_READ, &reader), ERROR_SUCCESS);
    DWORD one = 1;
    EXPECT_EQ(RegSetValueExA(reader, "V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
              ERROR_ACCESS_DENIED);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(reader, "V", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(reader);
}

} // namespace
