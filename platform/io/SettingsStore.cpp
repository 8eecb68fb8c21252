// The stored settings in one SQLite file (SettingsStore.h).
//
// Index
//   helpers                     statements, quoting, text columns
//   opening                     open results, the integrity check, the schema check
//   reading rows                a stored row back into a value of its kind
//   setting a damaged file aside
//   values                      kinds and comparison of values
//   SettingsStore               open, read, write, delete, flush in one transaction
#include "platform/io/SettingsStore.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/io/Settings.h"

#include <sqlite3.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace dv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCreateTableSql =
    "CREATE TABLE settings(key TEXT PRIMARY KEY, "
    "kind TEXT NOT NULL CHECK (kind IN ('int','float','string')), value NOT NULL)";

// Only another writer (the sqlite3 tool in the middle of a transaction) can make us wait; a
// quarter of a second is long enough for a short edit and short enough not to freeze the game.
constexpr int kBusyTimeoutMs = 250;

// Files SQLite keeps next to the database. They belong to it and move with it when it is set
// aside: a stale -wal left behind would otherwise be replayed into the fresh store.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-journal", "-shm"};

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

Statement Prepare(sqlite3* db, const char* sql, int* rc) {
    sqlite3_stmt* stmt = nullptr;
    *rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    return Statement(stmt);
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    out.append(text);
    out.push_back('"');
    return out;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text != nullptr ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                           : std::string();
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

const char* StorageClassName(int type) {
    switch (type) {
    case SQLITE_INTEGER:
        return "INTEGER";
    case SQLITE_FLOAT:
        return "REAL";
    case SQLITE_TEXT:
        return "TEXT";
    case SQLITE_BLOB:
        return "BLOB";
    default:
        return "NULL";
    }
}

// ---- Opening ------------------------------------------------------------------------------------

enum class OpenStatus { Ok, Damaged, Failed };

struct OpenResult {
    OpenStatus status = OpenStatus::Failed;
    std::string reason;
};

// Corruption and "not a database" mean the file itself is bad; every other error (busy, locked,
// permissions, I/O, out of memory) says nothing about its contents, so it must not be set aside.
OpenStatus StatusOf(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? OpenStatus::Damaged : OpenStatus::Failed;
}

OpenResult SqliteFailure(sqlite3* db, int rc, const char* what) {
    std::string reason = what;
    reason += ": ";
    reason += db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return {StatusOf(rc), std::move(reason)};
}

// The full check, not quick_check: a file whose index disagrees with its table passes the quick
// one, and a write through the broken index then loses the value it wrote. The table is a few
// hundred bytes, so the full check costs nothing at start-up.
OpenResult IntegrityCheck(sqlite3* db) {
    int rc = SQLITE_OK;
    Statement stmt = Prepare(db, "PRAGMA integrity_check", &rc);
    if (rc != SQLITE_OK) {
        return SqliteFailure(db, rc, "integrity_check");
    }
    std::vector<std::string> lines;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        lines.push_back(ColumnText(stmt.get(), 0));
    }
    if (rc != SQLITE_DONE) {
        return SqliteFailure(db, rc, "integrity_check");
    }
    if (lines.size() != 1 || lines[0] != "ok") {
        return {OpenStatus::Damaged,
                "integrity_check: " + (lines.empty() ? std::string("no result") : lines[0])};
    }
    return {OpenStatus::Ok, {}};
}

struct ExpectedColumn {
    const char* name;
    const char* type;
    bool notNull;
    int primaryKey;
};

// `key` may or may not be declared NOT NULL by hand; SQLite lets a TEXT primary key hold NULL
// either way, and a NULL key reads as an empty one, so that flag is not compared.
constexpr ExpectedColumn kExpectedColumns[] = {
    {"key", "TEXT", false, 1},
    {"kind", "TEXT", true, 0},
    {"value", "", true, 0},
};

// Ok with `*empty` set when the database holds no objects at all (a new or zero-length file).
OpenResult CheckSchema(sqlite3* db, bool* empty) {
    int rc = SQLITE_OK;
    Statement objects = Prepare(db,
                                "SELECT type, name FROM sqlite_schema WHERE substr(name, 1, 7) <> 'sqlite_' "
                                "ORDER BY name",
                                &rc);
    if (rc != SQLITE_OK) {
        return SqliteFailure(db, rc, "reading the schema");
    }
    std::vector<std::pair<std::string, std::string>> found;
    while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
        found.emplace_back(ColumnText(objects.get(), 0), ColumnText(objects.get(), 1));
    }
    if (rc != SQLITE_DONE) {
        return SqliteFailure(db, rc, "reading the schema");
    }
    *empty = found.empty();
    if (found.empty()) {
        return {OpenStatus::Ok, {}};
    }
    if (found.size() != 1 || found[0].first != "table" || found[0].second != "settings") {
        std::string list;
        for (const auto& [type, name] : found) {
            list += list.empty() ? "" : ", ";
            list += type + " " + name;
        }
        return {OpenStatus::Damaged, "unexpected schema objects: " + list};
    }

    Statement columns = Prepare(db, "PRAGMA table_info(settings)", &rc);
    if (rc != SQLITE_OK) {
        return SqliteFailure(db, rc, "reading the table's columns");
    }
    std::size_t index = 0;
    bool matches = true;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
        if (index >= std::size(kExpectedColumns)) {
            matches = false;
            break;
        }
        const ExpectedColumn& expected = kExpectedColumns[index++];
        const bool notNull = sqlite3_column_int(columns.get(), 3) != 0;
        matches = matches && EqualsIgnoringCase(ColumnText(columns.get(), 1), expected.name) &&
                  EqualsIgnoringCase(ColumnText(columns.get(), 2), expected.type) &&
                  sqlite3_column_int(columns.get(), 5) == expected.primaryKey &&
                  (expected.notNull ? notNull : true);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        return SqliteFailure(db, rc, "reading the table's columns");
    }
    if (!matches || index != std::size(kExpectedColumns)) {
        return {OpenStatus::Damaged, "table settings has other columns than (key TEXT PRIMARY KEY, kind TEXT "
                                     "NOT NULL, value NOT NULL)"};
    }
    return {OpenStatus::Ok, {}};
}

// ---- Reading rows -------------------------------------------------------------------------------

using Value = std::variant<int, float, std::string>;

// Converts one row by its kind. Sets `note` when the row needed a conversion or was refused, so
// that the caller can log it; returns nullopt for a refused row.
std::optional<Value> DecodeRow(const std::string& kind, sqlite3_stmt* stmt, int column, std::string* note) {
    const int type = sqlite3_column_type(stmt, column);
    const std::string found = std::string("a ") + StorageClassName(type) + " value";
    if (kind == "int") {
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(stmt, column);
            if (v >= INT_MIN && v <= INT_MAX) {
                return Value(static_cast<int>(v));
            }
            *note = "holds " + std::to_string(v) + ", which does not fit an int; ignored";
            return std::nullopt;
        }
        if (type == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(stmt, column);
            if (std::trunc(v) == v && v >= INT_MIN && v <= INT_MAX) {
                *note = "has kind 'int' but " + found + "; read as " + std::to_string(static_cast<int>(v));
                return Value(static_cast<int>(v));
            }
        }
    } else if (kind == "float") {
        if (type == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(stmt, column);
            if (std::isinf(v) || std::fabs(v) <= FLT_MAX) {
                return Value(static_cast<float>(v)); // rounding to float is this kind's precision
            }
            *note = "holds a REAL too large for a float; ignored";
            return std::nullopt;
        }
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(stmt, column);
            // A double is exact up to 2^53, so comparing there tells whether the float is exact.
            constexpr sqlite3_int64 kExactInDouble = sqlite3_int64(1) << 53;
            if (v >= -kExactInDouble && v <= kExactInDouble &&
                static_cast<double>(static_cast<float>(v)) == static_cast<double>(v)) {
                *note = "has kind 'float' but " + found + "; read as " + std::to_string(v);
                return Value(static_cast<float>(v));
            }
        }
    } else if (kind == "string") {
        if (type == SQLITE_TEXT) {
            return Value(ColumnText(stmt, column));
        }
    } else {
        *note = "has the unknown kind " + Quoted(kind) + "; ignored";
        return std::nullopt;
    }
    *note = "has kind '" + kind + "' but " + found + "; ignored";
    return std::nullopt;
}

OpenResult LoadRows(sqlite3* db, std::map<std::string, Value, std::less<>>* values,
                    std::vector<std::string>* notes) {
    int rc = SQLITE_OK;
    Statement stmt = Prepare(db, "SELECT key, kind, value FROM settings", &rc);
    if (rc != SQLITE_OK) {
        return SqliteFailure(db, rc, "reading the settings");
    }
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::string key = ColumnText(stmt.get(), 0);
        std::string note;
        std::optional<Value> value = DecodeRow(ColumnText(stmt.get(), 1), stmt.get(), 2, &note);
        if (!note.empty()) {
            notes->push_back("SettingsStore: key " + Quoted(key) + " " + note +
                             (value ? "" : " (the row is left in the file)"));
        }
        if (value) {
            values->insert_or_assign(std::move(key), std::move(*value));
        }
    }
    if (rc != SQLITE_DONE) {
        return SqliteFailure(db, rc, "reading the settings");
    }
    return {OpenStatus::Ok, {}};
}

// Checks the file before anything writes to it, so a file that is then set aside is exactly as
// it was found.
OpenResult OpenDatabase(const fs::path& path, DbHandle* out,
                        std::map<std::string, Value, std::less<>>* values, std::vector<std::string>* notes) {
    std::error_code ec;
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
        return {OpenStatus::Damaged, "not a regular file"};
    }
    sqlite3* raw = nullptr;
    const int openRc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbHandle db(raw);
    if (openRc != SQLITE_OK) {
        OpenResult failed = SqliteFailure(db.get(), openRc, "opening");
        failed.status = OpenStatus::Failed;
        return failed;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // While the file is being checked SQLite must not delete its -wal on close (it does so for a
    // log it cannot use), or a damaged file would be set aside without it.
    int persistWal = 1;
    sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persistWal);

    OpenResult result = IntegrityCheck(db.get());
    if (result.status != OpenStatus::Ok) {
        return result;
    }
    bool empty = false;
    result = CheckSchema(db.get(), &empty);
    if (result.status != OpenStatus::Ok) {
        return result;
    }
    if (!empty) {
        result = LoadRows(db.get(), values, notes);
        if (result.status != OpenStatus::Ok) {
            values->clear();
            notes->clear();
            return result;
        }
    }

    persistWal = 0;
    sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persistWal);

    // Write-ahead log with synchronous=FULL. A commit appends the changed pages and a commit frame
    // to the -wal file and syncs it before returning; on the next open only frames up to the last
    // complete commit count (each frame's checksum chains over the ones before it), so a process
    // killed mid-flush or a power cut mid-write leaves the unfinished transaction ignored and the
    // previous state intact. FULL also syncs on every commit, so a flush that returned true
    // survives a power cut (NORMAL would stay consistent but could lose the last flushes); flushes
    // are rare enough (option switches, profile saves) that the sync costs nothing noticeable.
    // If the file system cannot do WAL, SQLite keeps the rollback journal, which with FULL is
    // just as atomic, only slower.
    int rc = SQLITE_OK;
    Statement journal = Prepare(db.get(), "PRAGMA journal_mode=WAL", &rc);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(journal.get());
    }
    if (rc != SQLITE_ROW) {
        return SqliteFailure(db.get(), rc, "switching to the write-ahead log");
    }
    if (const std::string mode = ColumnText(journal.get(), 0); mode != "wal") {
        Log::Warning("SettingsStore: " + path.string() +
                     " cannot use a write-ahead log; using journal mode " + Quoted(mode));
    }
    journal.reset();
    rc = sqlite3_exec(db.get(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return SqliteFailure(db.get(), rc, "setting synchronous=FULL");
    }
    if (empty) {
        rc = sqlite3_exec(db.get(), kCreateTableSql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            return SqliteFailure(db.get(), rc, "creating the table");
        }
    }
    *out = std::move(db);
    return {OpenStatus::Ok, {}};
}

// ---- Setting a damaged file aside ---------------------------------------------------------------

bool AnythingAt(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path out = path;
    out += std::string(suffix);
    return out;
}

// Picks a name no earlier copy (or its companions) holds, then moves the file and its companions.
std::optional<fs::path> SetAside(const fs::path& path, std::string* error) {
    const std::string base = path.string() + ".damaged-" + Time::LocalTimeStamp();
    fs::path target;
    for (int counter = 1;; ++counter) {
        target = counter == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(counter));
        bool taken = AnythingAt(target);
        for (const char* suffix : kCompanionSuffixes) {
            taken = taken || AnythingAt(WithSuffix(target, suffix));
        }
        if (!taken) {
            break;
        }
    }
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        *error = ec.message();
        return std::nullopt;
    }
    for (const char* suffix : kCompanionSuffixes) {
        const fs::path companion = WithSuffix(path, suffix);
        if (AnythingAt(companion)) {
            fs::rename(companion, WithSuffix(target, suffix), ec);
            if (ec) {
                Log::Warning("SettingsStore: could not move " + companion.string() + " next to " +
                             target.string() + ": " + ec.message());
            }
        }
    }
    return target;
}

// ---- Values -------------------------------------------------------------------------------------

template <typename T> constexpr SettingKind KindOfType() {
    if constexpr (std::is_same_v<T, int>) {
        return SettingKind::Int;
    } else if constexpr (std::is_same_v<T, float>) {
        return SettingKind::Float;
    } else {
        return SettingKind::String;
    }
}

SettingKind KindOfValue(const Value& value) {
    return static_cast<SettingKind>(value.index());
}

// Floats compare by their bits, so that writing -0 over 0 is still a change.
bool SameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const float* fa = std::get_if<float>(&a)) {
        return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
    }
    return a == b;
}

} // namespace

const char* SettingKindName(SettingKind kind) {
    switch (kind) {
    case SettingKind::Int:
        return "int";
    case SettingKind::Float:
        return "float";
    case SettingKind::String:
        return "string";
    }
    return "?";
}

// ---- SettingsStore ------------------------------------------------------------------------------

SettingsStore::SettingsStore(sqlite3* db, fs::path path) : m_db(db), m_path(std::move(path)) {}

std::unique_ptr<SettingsStore> SettingsStore::Open(const fs::path& dataDir) {
    if (dataDir.empty()) {
        Log::Error("SettingsStore: no data folder given");
        return nullptr;
    }
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec || !fs::is_directory(dataDir, ec)) {
        Log::Error("SettingsStore: cannot create the data folder " + dataDir.string() +
                   (ec ? ": " + ec.message() : std::string(": a file is in the way")));
        return nullptr;
    }
    const fs::path path = dataDir / kFileName;
    std::optional<fs::path> setAside;
    // A second round only follows a set-aside, and a brand-new file cannot be damaged, so two
    // rounds are enough.
    for (int round = 0; round < 2; ++round) {
        DbHandle db;
        std::map<std::string, Value, std::less<>> values;
        std::vector<std::string> notes;
        const OpenResult result = OpenDatabase(path, &db, &values, &notes);
        if (result.status == OpenStatus::Ok) {
            for (const std::string& note : notes) {
                Log::Warning(note);
            }
            std::unique_ptr<SettingsStore> store(new SettingsStore(db.release(), path));
            store->m_values = std::move(values);
            store->m_setAsidePath = std::move(setAside);
            return store;
        }
        if (result.status == OpenStatus::Failed || round == 1) {
            Log::Error("SettingsStore: cannot open " + path.string() + " (" + result.reason + ")");
            return nullptr;
        }
        db.reset(); // closed before the rename
        std::string error;
        setAside = SetAside(path, &error);
        if (!setAside) {
            Log::Error("SettingsStore: " + path.string() + " is damaged (" + result.reason +
                       ") and could not be moved aside: " + error);
            return nullptr;
        }
        Log::Warning("SettingsStore: " + path.string() + " is damaged (" + result.reason + "); moved it to " +
                     setAside->string() + " and started a fresh store");
    }
    return nullptr;
}

std::unique_ptr<SettingsStore> SettingsStore::OpenInMemory() {
    return std::unique_ptr<SettingsStore>(new SettingsStore(nullptr, {}));
}

SettingsStore::~SettingsStore() {
    if (Settings::Current() == this) {
        Settings::Use(nullptr);
    }
    if (HasPendingChanges()) {
        Flush();
    }
    if (m_db != nullptr) {
        sqlite3_close_v2(m_db);
    }
}

const SettingsStore::Value* SettingsStore::Find(std::string_view key) const {
    const auto it = m_values.find(key);
    return it != m_values.end() ? &it->second : nullptr;
}

template <typename T> T SettingsStore::Read(std::string_view key, T def) const {
    const Value* value = Find(key);
    if (value == nullptr) {
        return def;
    }
    if (const T* typed = std::get_if<T>(value)) {
        return *typed;
    }
    Log::Warning("SettingsStore: key " + Quoted(key) + " holds " + SettingKindName(KindOfValue(*value)) +
                 ", not " + SettingKindName(KindOfType<T>()) + "; using the default");
    return def;
}

int SettingsStore::GetInt(std::string_view key, int def) const {
    return Read<int>(key, def);
}

float SettingsStore::GetFloat(std::string_view key, float def) const {
    return Read<float>(key, def);
}

std::string SettingsStore::GetString(std::string_view key, std::string_view def) const {
    return Read<std::string>(key, std::string(def));
}

void SettingsStore::Write(std::string_view key, Value value) {
    if (const Value* current = Find(key); current != nullptr && SameValue(*current, value)) {
        return;
    }
    m_values.insert_or_assign(std::string(key), value);
    m_pending.insert_or_assign(std::string(key), Change(std::move(value)));
}

bool SettingsStore::EntryFits(std::string_view key, std::size_t valueBytes) {
    if (key.size() + valueBytes <= kMaxEntryBytes) {
        return true;
    }
    Log::Warning("SettingsStore: key " + Quoted(key.substr(0, 64)) + " with its value takes " +
                 std::to_string(key.size() + valueBytes) + " bytes, more than " +
                 std::to_string(kMaxEntryBytes) + "; not stored");
    return false;
}

void SettingsStore::SetInt(std::string_view key, int value) {
    if (EntryFits(key, sizeof value)) {
        Write(key, Value(value));
    }
}

void SettingsStore::SetFloat(std::string_view key, float value) {
    if (std::isnan(value)) {
        Log::Warning("SettingsStore: NaN cannot be stored under key " + Quoted(key) +
                     "; the value is unchanged");
        return;
    }
    if (EntryFits(key, sizeof value)) {
        Write(key, Value(value));
    }
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    if (EntryFits(key, value.size())) {
        Write(key, Value(std::string(value)));
    }
}

bool SettingsStore::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

std::optional<SettingKind> SettingsStore::KindOf(std::string_view key) const {
    const Value* value = Find(key);
    return value != nullptr ? std::optional<SettingKind>(KindOfValue(*value)) : std::nullopt;
}

void SettingsStore::DeleteKey(std::string_view key) {
    if (const auto it = m_values.find(key); it != m_values.end()) {
        m_values.erase(it);
    }
    // Queued even for a key that reads as absent: it may be an unreadable hand-seeded row.
    m_pending.insert_or_assign(std::string(key), std::nullopt);
}

void SettingsStore::DeleteAll() {
    m_values.clear();
    m_pending.clear();
    m_deleteAllPending = true;
}

bool SettingsStore::FailFlush(const char* step) {
    Log::Error("SettingsStore: flush of " + m_path.string() + " failed at " + step + ": " +
               sqlite3_errmsg(m_db) + "; " + std::to_string(m_pending.size() + (m_deleteAllPending ? 1 : 0)) +
               " change(s) kept for the next flush");
    if (sqlite3_get_autocommit(m_db) == 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return false;
}

bool SettingsStore::Flush() {
    if (!HasPendingChanges()) {
        return true;
    }
    if (m_db == nullptr) {
        m_pending.clear();
        m_deleteAllPending = false;
        return true;
    }
    // IMMEDIATE takes the write lock up front, so a busy file fails here and not half-way.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return FailFlush("BEGIN");
    }
    if (m_deleteAllPending &&
        sqlite3_exec(m_db, "DELETE FROM settings", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return FailFlush("DELETE FROM settings");
    }
    int rc = SQLITE_OK;
    Statement upsert =
        Prepare(m_db, "INSERT OR REPLACE INTO settings(key, kind, value) VALUES(?1, ?2, ?3)", &rc);
    if (rc != SQLITE_OK) {
        return FailFlush("preparing the insert");
    }
    Statement remove = Prepare(m_db, "DELETE FROM settings WHERE key = ?1", &rc);
    if (rc != SQLITE_OK) {
        return FailFlush("preparing the delete");
    }
    for (const auto& [key, change] : m_pending) {
        sqlite3_stmt* stmt = change ? upsert.get() : remove.get();
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        rc = sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (change && rc == SQLITE_OK) {
            rc = sqlite3_bind_text(stmt, 2, SettingKindName(KindOfValue(*change)), -1, SQLITE_STATIC);
        }
        if (change && rc == SQLITE_OK) {
            if (const int* i = std::get_if<int>(&*change)) {
                rc = sqlite3_bind_int(stmt, 3, *i);
            } else if (const float* f = std::get_if<float>(&*change)) {
                rc = sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
            } else {
                const std::string& s = std::get<std::string>(*change);
                rc = sqlite3_bind_text(stmt, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        if (rc != SQLITE_OK) {
            return FailFlush("binding a value");
        }
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            return FailFlush(change ? "writing a value" : "deleting a key");
        }
    }
    upsert.reset();
    remove.reset();
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return FailFlush("COMMIT");
    }
    m_pending.clear();
    m_deleteAllPending = false;
    return true;
}

} // namespace dv
