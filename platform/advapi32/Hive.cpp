// The hive's SQLite storage: the schema, the open sequence with its damage check, and
// the key and value statements, each call in one transaction. Opening checks the schema
// in a read transaction and writes only to make it; a connection that cannot be made
// for writing (on a full disk) still serves reads.
#include "platform/advapi32/Hive.h"

#include "platform/ntdll/Prefix.h"
#include "platform/ntdll/StatusTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

const int kBusyTimeoutMs = 10000;

const char kSchema[] = "CREATE TABLE IF NOT EXISTS keys("
                       " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " parent INTEGER NOT NULL,"
                       " name TEXT NOT NULL,"
                       " folded TEXT NOT NULL,"
                       " UNIQUE(parent, folded));"
                       "CREATE TABLE IF NOT EXISTS vals("
                       " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " key INTEGER NOT NULL,"
                       " name TEXT NOT NULL,"
                       " folded TEXT NOT NULL,"
                       " type INTEGER NOT NULL,"
                       " data BLOB NOT NULL,"
                       " UNIQUE(key, folded));"
                       "INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES(1, 0, '', '');";

// An SQLite failure inside a transaction body; the transaction maps it to a Win32 code.
struct SqlError {
    int code;
};

// systemError is the errno of the failing system call (sqlite3_system_errno): an I/O
// error that is a full disk or quota says so, as SQLITE_FULL does.
LONG Win32FromSqlite(int code, int systemError, bool changes)
{
    if ((code & 0xFF) == SQLITE_IOERR && (systemError == ENOSPC || systemError == EDQUOT))
        return static_cast<LONG>(Win32ErrorFromErrno(systemError));
    switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    default:  // busy beyond the timeout, I/O errors
        return changes ? ERROR_CANTWRITE : ERROR_CANTREAD;
    }
}

// The number of bytes of the UTF-8 sequence at text[i] and its code point; 0 when the
// bytes there are not a valid sequence.
size_t Utf8Sequence(const std::string& text, size_t i, char32_t* point)
{
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t extra = lead < 0x80         ? 0
                   : (lead >> 5) == 6  ? 1
                   : (lead >> 4) == 14 ? 2
                   : (lead >> 3) == 30 ? 3
                                       : 9;
    if (extra > 3 || extra >= text.size() - i)
        return 0;
    const char32_t leadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = lead & leadBits[extra];
    for (size_t k = 1; k <= extra; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return 0;
    *point = c;
    return extra + 1;
}

std::string Fold(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return folded;
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        int rc = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
        if (rc != SQLITE_OK)
            throw SqlError{rc};
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, int64_t value)
    {
        Check(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    Statement& Bind(int index, const std::string& text)
    {
        Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& BindBlob(int index, const BYTE* data, DWORD size)
    {
        // A zero-length blob, not NULL, for empty data.
        Check(sqlite3_bind_blob(statement_, index, size ? data : reinterpret_cast<const BYTE*>(""),
                                static_cast<int>(size), SQLITE_TRANSIENT));
        return *this;
    }
    // True while a row is available.
    bool Step()
    {
        int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw SqlError{rc};
    }
    int64_t Integer(int column) { return sqlite3_column_int64(statement_, column); }
    std::string Text(int column)
    {
        const unsigned char* text = sqlite3_column_text(statement_, column);
        int length = sqlite3_column_bytes(statement_, column);
        return text ? std::string(reinterpret_cast<const char*>(text), length) : std::string();
    }
    std::vector<BYTE> Blob(int column)
    {
        const BYTE* data = static_cast<const BYTE*>(sqlite3_column_blob(statement_, column));
        int length = sqlite3_column_bytes(statement_, column);
        return data ? std::vector<BYTE>(data, data + length) : std::vector<BYTE>();
    }

private:
    static void Check(int rc)
    {
        if (rc != SQLITE_OK)
            throw SqlError{rc};
    }
    sqlite3_stmt* statement_ = nullptr;
};

void Execute(sqlite3* db, const char* sql)
{
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw SqlError{rc};
}

bool KeyExists(sqlite3* db, KeyId key)
{
    Statement select(db, "SELECT 1 FROM keys WHERE id = ?");
    return select.Bind(1, key).Step();
}

bool FindChild(sqlite3* db, KeyId parent, const std::string& name, KeyId* child)
{
    Statement select(db, "SELECT id FROM keys WHERE parent = ? AND folded = ?");
    if (!select.Bind(1, parent).Bind(2, Fold(name)).Step())
        return false;
    *child = select.Integer(0);
    return true;
}

// True when the tables and the hive's top key are there (read in the caller's transaction).
bool SchemaPresent(sqlite3* db)
{
    Statement tables(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                         " AND name IN ('keys', 'vals')");
    if (!tables.Step() || tables.Integer(0) != 2)
        return false;
    Statement root(db, "SELECT 1 FROM keys WHERE id = ?");
    return root.Bind(1, kHiveRootKey).Step();
}

// Runs body between begin and COMMIT, rolling back when it throws.
template <typename Body> void InTransaction(sqlite3* db, const char* begin, Body body)
{
    Execute(db, begin);
    try {
        body();
        Execute(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Walks path from start; with create, missing keys are inserted. FILE_NOT_FOUND when a
// key is missing and may not be made.
LONG WalkPath(sqlite3* db, KeyId start, const std::vector<std::string>& path, bool create,
              KeyId* result, bool* made)
{
    if (!KeyExists(db, start))
        return ERROR_KEY_DELETED;
    KeyId current = start;
    *made = false;
    for (const std::string& name : path) {
        KeyId child;
        if (FindChild(db, current, name, &child)) {
            current = child;
            *made = false;
            continue;
        }
        if (!create)
            return ERROR_FILE_NOT_FOUND;
        Statement insert(db, "INSERT INTO keys(parent, name, folded) VALUES(?, ?, ?)");
        insert.Bind(1, current).Bind(2, name).Bind(3, Fold(name)).Step();
        current = sqlite3_last_insert_rowid(db);
        *made = true;
    }
    *result = current;
    return ERROR_SUCCESS;
}

// A path as an SQLite URI (file:...), percent-encoding all but the plain characters.
std::string FileUri(const std::string& path, const char* query)
{
    std::string uri = "file:";
    for (char c : path) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (isalnum(byte) || strchr("/._-~", c)) {
            uri += c;
        } else {
            char escaped[4];
            snprintf(escaped, sizeof(escaped), "%%%02X", byte);
            uri += escaped;
        }
    }
    return uri + "?" + query;
}

// Holds an exclusive lock on the hive's lock file while a process opens, checks and,
// when needed, sets aside the database, so that two processes never do it at once.
class OpenLock {
public:
    explicit OpenLock(const std::string& path)
        : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~OpenLock()
    {
        if (fd_ >= 0)
            close(fd_);  // releases the lock
    }
    OpenLock(const OpenLock&) = delete;
    OpenLock& operator=(const OpenLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string RegistryDirectory()
{
    std::string prefix = PrefixDirectory();
    return prefix.empty() ? std::string() : prefix + "/registry";
}

}  // namespace

DWORD NameCharacters(const std::string& name)
{
    DWORD count = 0;
    for (size_t i = 0; i < name.size();) {
        char32_t point = 0;
        size_t length = Utf8Sequence(name, i, &point);
        count += point >= 0x10000 ? 2 : 1;  // a surrogate pair beyond the basic plane
        i += length ? length : 1;           // an invalid byte becomes one U+FFFD
    }
    return count;
}

Hive::Hive(const char* fileName) : fileName_(fileName) {}

Hive::~Hive()
{
    std::lock_guard<std::mutex> guard(lock_);
    CloseDatabase();
}

Hive& Hive::User()
{
    static Hive hive("user.db");
    return hive;
}

Hive& Hive::Machine()
{
    static Hive hive("machine.db");
    return hive;
}

void Hive::CloseProcessHives()
{
    for (Hive* hive : {&User(), &Machine()}) {
        std::lock_guard<std::mutex> guard(hive->lock_);
        hive->CloseDatabase();
    }
}

std::string Hive::FilePath() const
{
    std::string folder = RegistryDirectory();
    return folder.empty() ? std::string() : folder + "/" + fileName_;
}

void Hive::CloseDatabase()
{
    // A connection inherited across fork belongs to the parent: it is forgotten, never
    // closed here, since closing could checkpoint or unlink files the parent still uses.
    if (db_ && ownerPid_ == getpid())
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

LONG Hive::OpenDatabase(Access access, std::string* failure)
{
    std::string path = FilePath();
    bool writable = access == Access::ReadWrite;
    // Read-only, the WAL index is taken from the -shm file only when that is complete
    // and is otherwise rebuilt in this connection's own memory, so nothing is written.
    std::string name = writable ? path : FileUri(path, "readonly_shm=1");
    int flags = SQLITE_OPEN_NOMUTEX | (writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                : SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    ownerPid_ = getpid();
    readOnly_ = !writable;
    if (rc != SQLITE_OK) {
        *failure = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        LONG result = Win32FromSqlite(rc, db_ ? sqlite3_system_errno(db_) : 0, writable);
        CloseDatabase();
        return result;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    try {
        if (writable) {
            Execute(db_, "PRAGMA journal_mode=WAL");  // reads only when the hive has it already
            Execute(db_, "PRAGMA synchronous=NORMAL");
        }
        {
            Statement check(db_, "PRAGMA quick_check");
            if (!check.Step() || check.Text(0) != "ok") {
                *failure = "integrity check failed";
                return ERROR_REGISTRY_CORRUPT;  // left open: the caller moves the files first
            }
        }
        return MakeSchema(access, failure);
    } catch (const SqlError& error) {
        *failure = sqlite3_errstr(error.code);
        LONG result = Win32FromSqlite(error.code, sqlite3_system_errno(db_), writable);
        if (result != ERROR_REGISTRY_CORRUPT)
            CloseDatabase();
        return result;
    }
}

// Checks the schema in a read transaction; only a hive without it (a new file) takes the
// write lock to make it. Throws SqlError.
LONG Hive::MakeSchema(Access access, std::string* failure)
{
    bool present = false;
    InTransaction(db_, "BEGIN", [&] { present = SchemaPresent(db_); });
    if (present)
        return ERROR_SUCCESS;
    if (access == Access::ReadOnly) {
        *failure = "the hive has no tables yet";
        return ERROR_CANTREAD;
    }
    InTransaction(db_, "BEGIN IMMEDIATE", [&] { Execute(db_, kSchema); });
    return ERROR_SUCCESS;
}

void Hive::SetAside()
{
    std::string path = FilePath();
    char stamp[32];
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    std::string aside = path + ".damaged-" + stamp + "-" + std::to_string(getpid());
    // The log belongs to the damaged file: it goes with it, or a new hive would replay it.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string from = path + suffix;
        if (access(from.c_str(), F_OK) == 0 && rename(from.c_str(), (aside + suffix).c_str()) != 0)
            fprintf(stderr, "registry: could not move %s aside: %s\n", from.c_str(),
                    strerror(errno));
    }
    if (rename(path.c_str(), aside.c_str()) == 0)
        fprintf(stderr, "registry: the hive %s was set aside as %s; a new empty hive is used\n",
                path.c_str(), aside.c_str());
    else
        fprintf(stderr, "registry: could not move the damaged hive %s aside: %s\n", path.c_str(),
                strerror(errno));
}

// Opens the database for reading and writing; a damaged file is set aside for a new one.
// The caller holds the open lock.
LONG Hive::OpenReadWrite()
{
    std::string failure;
    LONG result = OpenDatabase(Access::ReadWrite, &failure);
    if (result != ERROR_REGISTRY_CORRUPT)
        return result;
    fprintf(stderr, "registry: the hive %s cannot be read as a database (%s)\n", FilePath().c_str(),
            failure.c_str());
    // The files move while the damaged database is still open, so that closing it can
    // neither check-point into nor remove the log that belongs to it.
    SetAside();
    CloseDatabase();
    result = OpenDatabase(Access::ReadWrite, &failure);
    if (result == ERROR_REGISTRY_CORRUPT)
        CloseDatabase();  // a fresh file that fails too: give up for this call
    return result;
}

LONG Hive::EnsureOpen(bool changes)
{
    if (db_ && ownerPid_ == getpid()) {
        if (!changes || !readOnly_)
            return ERROR_SUCCESS;
        CloseDatabase();  // a change needs a writing connection: the disk may have room again
    }
    db_ = nullptr;  // inherited from a parent process: forgotten, not closed
    std::string folder = RegistryDirectory();
    if (folder.empty() || !MakeDirectories(folder, 0700))
        return ERROR_CANTOPEN;
    OpenLock openLock(FilePath() + ".lock");
    if (!openLock.Held())
        return ERROR_CANTOPEN;
    LONG result = OpenReadWrite();
    if (result == ERROR_SUCCESS || changes)
        return result;
    // Reading must not need a write. A writing connection to a hive that no other
    // connection holds open makes the -shm file of the WAL index, and on a full disk
    // it cannot; a read-only connection reads all the same.
    std::string failure;
    if (OpenDatabase(Access::ReadOnly, &failure) == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    CloseDatabase();
    return result;
}

template <typename Body> LONG Hive::Transact(bool changes, Body body)
{
    std::lock_guard<std::mutex> guard(lock_);
    LONG result = EnsureOpen(changes);
    if (result != ERROR_SUCCESS)
        return result;
    try {
        Execute(db_, changes ? "BEGIN IMMEDIATE" : "BEGIN");
    } catch (const SqlError& error) {
        return Win32FromSqlite(error.code, sqlite3_system_errno(db_), changes);
    }
    try {
        result = body(db_);
        Execute(db_, result == ERROR_SUCCESS ? "COMMIT" : "ROLLBACK");
        return result;
    } catch (const SqlError& error) {
        int systemError = sqlite3_system_errno(db_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return Win32FromSqlite(error.code, systemError, changes);
    } catch (const std::bad_alloc&) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

LONG Hive::CheckKey(KeyId key)
{
    return Transact(false, [&](sqlite3* db) -> LONG {
        return KeyExists(db, key) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    });
}

LONG Hive::Resolve(KeyId start, const std::vector<std::string>& path, bool create, KeyId* result,
                   bool* created)
{
    // A path that exists is only read, also when creating, so that opening existing keys
    // needs no write; the write lock is taken only to make what is missing.
    bool made = false;
    LONG status = Transact(false, [&](sqlite3* db) -> LONG {
        return WalkPath(db, start, path, false, result, &made);
    });
    if (status == ERROR_FILE_NOT_FOUND && create)
        status = Transact(true, [&](sqlite3* db) -> LONG {
            return WalkPath(db, start, path, true, result, &made);
        });
    if (status == ERROR_SUCCESS && created)
        *created = made;
    return status;
}

LONG Hive::SetValue(KeyId key, const std::string& name, DWORD type, const BYTE* data, DWORD size)
{
    return Transact(true, [&](sqlite3* db) -> LONG {
        if (!KeyExists(db, key))
            return ERROR_KEY_DELETED;
        // An existing value keeps its name's spelling and its place in the enumeration.
        Statement upsert(db, "INSERT INTO vals(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?)"
                             " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type,"
                             " data = excluded.data");
        upsert.Bind(1, key).Bind(2, name).Bind(3, Fold(name)).Bind(4, type);
        upsert.BindBlob(5, data, size).Step();
        return ERROR_SUCCESS;
    });
}

LONG Hive::QueryValue(KeyId key, const std::string& name, StoredValue* value)
{
    return Transact(false, [&](sqlite3* db) -> LONG {
        if (!KeyExists(db, key))
            return ERROR_KEY_DELETED;
        Statement select(db, "SELECT name, type, data FROM vals WHERE key = ? AND folded = ?");
        if (!select.Bind(1, key).Bind(2, Fold(name)).Step())
            return ERROR_FILE_NOT_FOUND;
        value->name = select.Text(0);
        value->type = static_cast<DWORD>(select.Integer(1));
        value->data = select.Blob(2);
        return ERROR_SUCCESS;
    });
}

LONG Hive::DeleteValue(KeyId key, const std::string& name)
{
    return Transact(true, [&](sqlite3* db) -> LONG {
        if (!KeyExists(db, key))
            return ERROR_KEY_DELETED;
        Statement erase(db, "DELETE FROM vals WHERE key = ? AND folded = ?");
        erase.Bind(1, key).Bind(2, Fold(name)).Step();
        return sqlite3_changes(db) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LONG Hive::DeleteKey(KeyId start, const std::vector<std::string>& path)
{
    return Transact(true, [&](sqlite3* db) -> LONG {
        if (!KeyExists(db, start))
            return ERROR_KEY_DELETED;
        KeyId target = start;
        for (const std::string& name : path)
            if (!FindChild(db, target, name, &target))
                return ERROR_FILE_NOT_FOUND;
        if (target == kHiveRootKey)
            return ERROR_ACCESS_DENIED;
        Statement children(db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
        if (children.Bind(1, target).Step())
            return ERROR_ACCESS_DENIED;  // Windows deletes only keys without sub-keys
        Statement values(db, "DELETE FROM vals WHERE key = ?");
        values.Bind(1, target).Step();
        Statement erase(db, "DELETE FROM keys WHERE id = ?");
        erase.Bind(1, target).Step();
        return ERROR_SUCCESS;
    });
}

LONG Hive::EnumKey(KeyId key, DWORD index, std::string* name)
{
    return Transact(false, [&](sqlite3* db) -> LONG {
        if (!KeyExists(db, key))
            return ERROR_KEY_DELETED;
        Statement select(db, "SELECT name FROM keys WHERE parent = ? ORDER BY folded"
                             " LIMIT 1 OFFSET ?");
        if (!select.Bind(1, key).Bind(2, index).Step())
            return ERROR_NO_MORE_ITEMS;
        *name = select.Text(0);
        return ERROR_SUCCESS;
    });
}

LONG Hive::EnumValue(KeyId key, DWORD index, StoredValue* value)
{
    return Transact(false, [&](sqlite3* db) -> LONG {
        if (!KeyExists(db, key))
            return ERROR_KEY_DELETED;
        Statement select(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY seq"
                             " LIMIT 1 OFFSET ?");
        if (!select.Bind(1, key).Bind(2, index).Step())
            return ERROR_NO_MORE_ITEMS;
        value->name = select.Text(0);
        value->type = static_cast<DWORD>(select.Integer(1));
        value->data = select.Blob(2);
        return ERROR_SUCCESS;
    });
}

LONG Hive::QueryInfo(KeyId key, KeyInfo* info)
{
    return Transact(false, [&](sqlite3* db) -> LONG {
        if (!KeyExists(db, key))
            return ERROR_KEY_DELETED;
        KeyInfo found;
        Statement keys(db, "SELECT name FROM keys WHERE parent = ?");
        for (keys.Bind(1, key); keys.Step();) {
            ++found.subKeys;
            found.maxSubKeyName = std::max(found.maxSubKeyName, NameCharacters(keys.Text(0)));
        }
        Statement values(db, "SELECT name, length(data) FROM vals WHERE key = ?");
        for (values.Bind(1, key); values.Step();) {
            ++found.values;
            found.maxValueName = std::max(found.maxValueName, NameCharacters(values.Text(0)));
            found.maxValueData =
                std::max(found.maxValueData, static_cast<DWORD>(values.Integer(1)));
        }
        *info = found;
        return ERROR_SUCCESS;
    });
}

}  // namespace platform
