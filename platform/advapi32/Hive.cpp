// The hive's SQLite storage: the schema, the open sequence with its damage check, and
// the key and value statements, each call in one transaction.
#include "advapi32/Hive.h"

#include "ntdll/Prefix.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

const int kBusyTimeoutMs = 10000;

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS keys("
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

LONG Win32FromSqlite(int code, bool changes)
{
    switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_REGISTRY_CORRUPT;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_CANTOPEN:
        return ERROR_CANTOPEN;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    default:  // busy beyond the timeout, I/O errors
        return changes ? ERROR_CANTWRITE : ERROR_CANTREAD;
    }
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

} // namespace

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

LONG Hive::OpenDatabase(std::string* failure)
{
    std::string path = FilePath();
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        *failure = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        CloseDatabase();
        return Win32FromSqlite(rc, true);
    }
    ownerPid_ = getpid();
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    try {
        Execute(db_, "PRAGMA journal_mode=WAL");
        Execute(db_, "PRAGMA synchronous=NORMAL");
        {
            Statement check(db_, "PRAGMA quick_check");
            if (!check.Step() || check.Text(0) != "ok") {
                *failure = "integrity check failed";
                return ERROR_REGISTRY_CORRUPT;  // left open: the caller moves the files first
            }
        }
        Execute(db_, "BEGIN IMMEDIATE");
        try {
            Execute(db_, kSchema);
            Execute(db_, "COMMIT");
        } catch (const SqlError&) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const SqlError& error) {
        *failure = sqlite3_errstr(error.code);
        LONG result = Win32FromSqlite(error.code, true);
        if (result != ERROR_REGISTRY_CORRUPT)
            CloseDatabase();
        return result;
    }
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

LONG Hive::EnsureOpen()
{
    if (db_ && ownerPid_ == getpid())
        return ERROR_SUCCESS;
    db_ = nullptr;  // inherited from a parent process: forgotten, not closed
    std::string folder = RegistryDirectory();
    if (folder.empty() || !MakeDirectories(folder, 0700))
        return ERROR_CANTOPEN;
    OpenLock openLock(FilePath() + ".lock");
    if (!openLock.Held())
        return ERROR_CANTOPEN;
    std::string failure;
    LONG result = OpenDatabase(&failure);
    if (result != ERROR_REGISTRY_CORRUPT)
        return result;
    fprintf(stderr, "registry: the hive %s cannot be read as a database (%s)\n",
            FilePath().c_str(), failure.c_str());
    // The files move while the damaged database is still open, so that closing it can
    // neither check-point into nor remove the log that belongs to it.
    SetAside();
    CloseDatabase();
    result = OpenDatabase(&failure);
    if (result == ERROR_REGISTRY_CORRUPT)
        CloseDatabase();  // a fresh file that fails too: give up for this call
    return result;
}

template <typename Body> LONG Hive::Transact(bool changes, Body body)
{
    std::lock_guard<std::mutex> guard(lock_);
    LONG result = EnsureOpen();
    if (result != ERROR_SUCCESS)
        return result;
    try {
        Execute(db_, changes ? "BEGIN IMMEDIATE" : "BEGIN");
    } catch (const SqlError& error) {
        return Win32FromSqlite(error.code, changes);
    }
    try {
        result = body(db_);
        Execute(db_, result == ERROR_SUCCESS ? "COMMIT" : "ROLLBACK");
        return result;
    } catch (const SqlError& error) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return Win32FromSqlite(error.code, changes);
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

LONG Hive::Resolve(KeyId start, const std::vector<std::string>& path, bool create,
                   KeyId* result, bool* created)
{
    // Opening only reads; creating writes, and takes the write lock from the start.
    return Transact(create, [&](sqlite3* db) -> LONG {
        if (!KeyExists(db, start))
            return ERROR_KEY_DELETED;
        KeyId current = start;
        bool made = false;
        for (const std::string& name : path) {
            KeyId child;
            if (FindChild(db, current, name, &child)) {
                current = child;
                made = false;
                continue;
            }
            if (!create)
                return ERROR_FILE_NOT_FOUND;
            Statement insert(db, "INSERT INTO keys(parent, name, folded) VALUES(?, ?, ?)");
            insert.Bind(1, current).Bind(2, name).Bind(3, Fold(name)).Step();
            current = sqlite3_last_insert_rowid(db);
            made = true;
        }
        *result = current;
        if (created)
            *created = made;
        return ERROR_SUCCESS;
    });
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

} // namespace platform
