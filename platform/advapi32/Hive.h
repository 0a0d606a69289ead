// One registry hive: a tree of keys with typed values, stored in an SQLite database in
// the prefix. Every changing call is one transaction; WAL and a busy timeout let several
// processes use the same hive at once, and a crash leaves the old or the new state.
// Reading never needs a write, so an existing hive stays readable on a full disk.
// Results are Win32 error codes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

typedef int64_t KeyId;
const KeyId kHiveRootKey = 1;  // the hive's top key; never deleted

// What RegQueryInfoKey tells of a key: its counts, and its longest names (in characters
// as NameCharacters counts them) and value data (in bytes).
struct KeyInfo {
    DWORD subKeys = 0;
    DWORD maxSubKeyName = 0;
    DWORD values = 0;
    DWORD maxValueName = 0;
    DWORD maxValueData = 0;
};

// A name's length as Windows measures names: in UTF-16 code units of the name read in
// the system code page (UTF-8); a byte that is not part of a valid sequence counts one.
DWORD NameCharacters(const std::string& name);

struct StoredValue {
    std::string name;  // as first written (names compare without regard to case)
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

class Hive {
public:
    explicit Hive(const char* fileName);
    ~Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    // The hives of this process, opened on first use.
    static Hive& User();
    static Hive& Machine();
    // Closes the connections of User() and Machine(), so that the next registry call opens
    // the hives of the prefix then in force. Only for the test entry point, which gives
    // every test a prefix of its own and calls this between tests, when no registry call
    // runs; a program's prefix never changes while it runs.
    static void CloseProcessHives();

    // The database file (in the prefix's registry folder).
    std::string FilePath() const;

    // Follows path (components without backslashes) from start. With create, missing
    // keys are made (a path that exists is only read); *created tells whether the last
    // one was new.
    LONG Resolve(KeyId start, const std::vector<std::string>& path, bool create, KeyId* result,
                 bool* created);
    LONG SetValue(KeyId key, const std::string& name, DWORD type, const BYTE* data, DWORD size);
    LONG QueryValue(KeyId key, const std::string& name, StoredValue* value);
    LONG DeleteValue(KeyId key, const std::string& name);
    // Deletes the key at path below start; it must have no sub-keys.
    LONG DeleteKey(KeyId start, const std::vector<std::string>& path);
    LONG EnumKey(KeyId key, DWORD index, std::string* name);
    LONG EnumValue(KeyId key, DWORD index, StoredValue* value);
    LONG QueryInfo(KeyId key, KeyInfo* info);
    // ERROR_SUCCESS while the key exists, ERROR_KEY_DELETED after it was deleted.
    LONG CheckKey(KeyId key);

private:
    enum class Access { ReadWrite, ReadOnly };

    template <typename Body> LONG Transact(bool changes, Body body);
    LONG EnsureOpen(bool changes);
    LONG OpenReadWrite();
    LONG OpenDatabase(Access access, std::string* failure);
    LONG MakeSchema(Access access, std::string* failure);
    void SetAside();
    void CloseDatabase();

    const std::string fileName_;
    std::mutex lock_;
    sqlite3* db_ = nullptr;  // guarded by lock_
    long ownerPid_ = 0;      // guarded by lock_; the process that opened db_
    bool readOnly_ = false;  // guarded by lock_; db_ can only read (see EnsureOpen)
};

}  // namespace platform
