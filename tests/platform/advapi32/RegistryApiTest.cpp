// The Reg* calls against a real hive: size and type semantics of queries, names without
// regard to case, the limits of name lengths, access rights, key deletion rules,
// enumeration and what RegQueryInfoKey reports of a key.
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
        Set(key_, name, type, bytes);
    }
    static void Set(HKEY key, const char* name, DWORD type, const std::string& bytes)
    {
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    // A sub-key of the test key that only the calling test uses.
    HKEY Own(const char* name)
    {
        HKEY key = nullptr;
        EXPECT_EQ(
            RegCreateKeyExA(key_, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        return key;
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
    EXPECT_EQ(RegQueryValueExA(key_, "V", nullptr, nullptr, data, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key_, "V", &reserved, nullptr, data, &size),
              ERROR_INVALID_PARAMETER);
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
    ASSERT_EQ(RegQueryValueExA(key_, "mixedcase", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                               &size),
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
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\registryapitest\\CHILD", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &sub, &disposition),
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
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_SET_VALUE, &writer), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(writer, "V", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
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
        ASSERT_EQ(
            RegCreateKeyExA(key_, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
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
    EXPECT_EQ(RegQueryValueExA(reader, "V", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(reader);
}

// Names as long as the limits allow, in characters as Windows counts them: one UTF-16
// unit per character of the basic plane (three bytes in UTF-8 for these), two for one
// beyond it (four bytes).
std::string Repeat(const std::string& piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

const std::string kHan = "\xe5\x90\x8d";        // U+540D, one UTF-16 unit
const std::string kEmoji = "\xf0\x9f\x98\x80";  // U+1F600, two UTF-16 units

TEST_F(RegistryApiTest, KeyNamesOverTheLimitAreRefusedAndNothingIsMade)
{
    struct Case {
        const char* what;
        std::string path;
        LONG result;
    };
    const Case cases[] = {
        {"255 characters", Repeat("k", 255), ERROR_SUCCESS},
        {"256 characters", Repeat("k", 256), ERROR_INVALID_PARAMETER},
        {"255 in the middle", "A\\" + Repeat("m", 255) + "\\B", ERROR_SUCCESS},
        {"256 in the middle", "C\\" + Repeat("m", 256) + "\\D", ERROR_INVALID_PARAMETER},
        {"256 last, after new keys", "E\\F\\" + Repeat("z", 256), ERROR_INVALID_PARAMETER},
        {"a long path of short components", Repeat("p\\", 200) + "end", ERROR_SUCCESS},
        {"255 Han characters", Repeat(kHan, 255), ERROR_SUCCESS},
        {"256 Han characters", Repeat(kHan, 256), ERROR_INVALID_PARAMETER},
        {"127 pairs and one", Repeat(kEmoji, 127) + "x", ERROR_SUCCESS},
        {"128 pairs", Repeat(kEmoji, 128), ERROR_INVALID_PARAMETER},
        {"control characters are names", "tab\there\x01", ERROR_SUCCESS},
    };
    HKEY own = Own("KeyNameLimits");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HKEY sub = reinterpret_cast<HKEY>(0x1);
        EXPECT_EQ(RegCreateKeyExA(own, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                                  nullptr),
                  c.result);
        if (c.result == ERROR_SUCCESS) {
            RegCloseKey(sub);
            continue;
        }
        EXPECT_EQ(sub, nullptr);
        // The components before the long one are not made either.
        std::string first = c.path.substr(0, c.path.find('\\'));
        HKEY probe;
        EXPECT_EQ(RegOpenKeyExA(own, first.c_str(), 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);
    }
    RegCloseKey(own);
}

TEST_F(RegistryApiTest, ValueNamesOverTheLimitAreRefused)
{
    struct Case {
        const char* what;
        std::string name;
        LONG result;
    };
    const Case cases[] = {
        {"16383 characters", Repeat("v", 16383), ERROR_SUCCESS},
        {"16384 characters", Repeat("w", 16384), ERROR_INVALID_PARAMETER},
        {"16383 Han characters", Repeat(kHan, 16383), ERROR_SUCCESS},
        {"16384 Han characters", Repeat(kHan, 16384), ERROR_INVALID_PARAMETER},
        {"17000 characters", Repeat("x", 17000), ERROR_INVALID_PARAMETER},
    };
    const DWORD one = 1;
    HKEY own = Own("ValueNameLimits");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RegSetValueExA(own, c.name.c_str(), 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&one), 4),
                  c.result);
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExA(own, c.name.c_str(), nullptr, nullptr, nullptr, &size),
                  c.result == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    }
    RegCloseKey(own);
}

TEST_F(RegistryApiTest, QueryInfoReportsCountsAndTheLongestEntries)
{
    HKEY own = Own("QueryInfo");
    const std::string longKey = Repeat("k", 254);
    const std::string hanKey = Repeat(kHan, 10);  // 30 bytes, 10 characters
    for (const std::string& name : {std::string("A"), longKey, hanKey}) {
        HKEY sub;
        ASSERT_EQ(RegCreateKeyExA(own, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                                  nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    // A grandchild is not a sub-key of this key, and its length does not count here.
    HKEY grandChild;
    ASSERT_EQ(RegCreateKeyExA(own, ("A\\" + Repeat("g", 255)).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &grandChild, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(grandChild);
    Set(own, "Short", REG_BINARY, std::string(5000, 'd'));
    Set(own, Repeat(kEmoji, 20).c_str(), REG_SZ, "x");  // 80 bytes, 40 characters
    Set(own, "", REG_SZ, std::string("default\0", 8));

    DWORD subKeys = 99, maxSubKey = 99, maxClass = 99, values = 99, maxValueName = 99,
          maxValueData = 99, security = 99;
    FILETIME written = {1, 1};
    char className[8] = "xxxxxxx";
    DWORD classLength = sizeof(className);
    ASSERT_EQ(RegQueryInfoKeyA(own, className, &classLength, nullptr, &subKeys, &maxSubKey,
                               &maxClass, &values, &maxValueName, &maxValueData, &security,
                               &written),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSubKey, 254u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxValueName, 40u) << "characters, not bytes";
    EXPECT_EQ(maxValueData, 5000u);
    EXPECT_STREQ(className, "");
    EXPECT_EQ(classLength, 0u);
    EXPECT_EQ(maxClass, 0u);
    // Keys keep no class, security descriptor or write time here; all are reported empty.
    EXPECT_EQ(security, 0u);
    EXPECT_EQ(written.dwLowDateTime | written.dwHighDateTime, 0u);

    // Every output is optional.
    EXPECT_EQ(RegQueryInfoKeyA(own, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    HKEY emptyKey;
    ASSERT_EQ(RegOpenKeyExA(own, "A", 0, KEY_READ, &emptyKey), ERROR_SUCCESS);
    ASSERT_EQ(RegQueryInfoKeyA(emptyKey, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr,
                               &values, &maxValueName, &maxValueData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 1u);
    EXPECT_EQ(maxSubKey, 255u);
    EXPECT_EQ(values, 0u);
    EXPECT_EQ(maxValueName, 0u);
    EXPECT_EQ(maxValueData, 0u);
    RegCloseKey(emptyKey);
    RegCloseKey(own);
}

TEST_F(RegistryApiTest, QueryInfoArgumentAndAccessErrors)
{
    DWORD reserved = 0, count = 0;
    char className[4];
    EXPECT_EQ(RegQueryInfoKeyA(key_, nullptr, nullptr, &reserved, &count, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryInfoKeyA(key_, className, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryInfoKeyA(nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    HKEY writer;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS,
                            &writer),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryInfoKeyA(writer, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED)
        << "the call needs KEY_QUERY_VALUE";
    RegCloseKey(writer);

    HKEY doomed;
    ASSERT_EQ(
        RegCreateKeyExA(key_, "Doomed", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &doomed, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(key_, "Doomed"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryInfoKeyA(doomed, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    RegCloseKey(doomed);
}

}  // namespace
