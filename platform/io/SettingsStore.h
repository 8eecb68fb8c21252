// The stored-settings store: integers, floats and strings by key, kept in one SQLite file.
//
// File and table
//   `settings.db` in the data folder holds exactly one table,
//       settings(key TEXT PRIMARY KEY,
//                kind TEXT NOT NULL CHECK (kind IN ('int','float','string')),
//                value NOT NULL)
//   with ints stored as INTEGER, floats as REAL and strings as TEXT, so the sqlite3 command-line
//   tool can read and seed it.
//
// Changes and flushing
//   Reads and writes work on an in-memory copy. Flush() writes every pending change in a single
//   transaction, so a crash or a power loss leaves the file with either all of a flush or none
//   of it. A failed flush keeps the pending changes for the next try. Destroying the store
//   flushes it too, so closing never drops changes silently.
//
// Rows seeded by hand
//   The `kind` column decides how a row is read. A value of another storage class is converted
//   only when nothing is lost (an INTEGER in a 'float' row that a float holds exactly, a REAL
//   with no fraction in an 'int' row that fits an int); anything else (text in a number row, a
//   number or blob in a 'string' row, an unknown kind, an int out of range) reads as absent. Both
//   cases log a warning at open. Such a row is left untouched in the file until its key is
//   written or deleted, so nothing is dropped behind the user's back.
//
// Damaged files
//   A file that is not a database, fails `PRAGMA integrity_check`, or has any other schema than the
//   one above is renamed aside (`settings.db.damaged-YYYYMMDD-HHMMSS`, then `-2`, `-3`... when
//   that name is taken; its -wal/-journal/-shm companions move with it) with a warning naming
//   both paths, and a fresh store is started. A file that merely cannot be opened right now
//   (locked, no permission, I/O error) is left alone and Open() fails instead.
//
// Main thread only: nothing here takes a lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace dv {

enum class SettingKind : uint8_t { Int, Float, String };

// The word stored in the `kind` column: "int", "float" or "string".
const char* SettingKindName(SettingKind kind);

class SettingsStore {
public:
    static constexpr const char* kFileName = "settings.db";
    // Far above anything the game stores (the profile is a few hundred bytes) and far below
    // SQLite's one-gigabyte limit on a value.
    static constexpr std::size_t kMaxEntryBytes = 16u * 1024u * 1024u;

    // Opens (creating the folder and the file when missing) `dataDir/settings.db`. Returns null,
    // with an error logged, when the folder cannot be made or the file cannot be opened.
    static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& dataDir);
    // A store that lives in memory only: same rules, Flush() succeeds without writing anything.
    static std::unique_ptr<SettingsStore> OpenInMemory();

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // A missing key, or a key that holds another kind, gives `def` (the second case logs a
    // warning: it is a programming error).
    int GetInt(std::string_view key, int def = 0) const;
    float GetFloat(std::string_view key, float def = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view def = {}) const;

    // A key takes the kind of its last write. Two writes are refused with a warning and change
    // nothing, because either would make every later flush fail: NaN (SQLite turns it into
    // NULL) and a key plus value longer than kMaxEntryBytes.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    std::optional<SettingKind> KindOf(std::string_view key) const;
    // Number of readable keys.
    std::size_t KeyCount() const { return m_values.size(); }
    void DeleteKey(std::string_view key);
    // Removes every row at the next flush, unreadable hand-seeded rows included.
    void DeleteAll();

    // Commits all pending changes in one transaction. True when nothing was pending or the
    // commit succeeded; false (error logged, changes kept) otherwise.
    bool Flush();
    bool HasPendingChanges() const { return m_deleteAllPending || !m_pending.empty(); }

    // The database file; empty for an in-memory store.
    const std::filesystem::path& Path() const { return m_path; }
    // Where a damaged file found by this Open() was moved, if one was.
    const std::optional<std::filesystem::path>& SetAsidePath() const { return m_setAsidePath; }

private:
    using Value = std::variant<int, float, std::string>;
    // A pending change: the new value, or nullopt for a deletion.
    using Change = std::optional<Value>;

    SettingsStore(sqlite3* db, std::filesystem::path path);

    const Value* Find(std::string_view key) const;
    template <typename T> T Read(std::string_view key, T def) const;
    void Write(std::string_view key, Value value);
    static bool EntryFits(std::string_view key, std::size_t valueBytes);
    bool FailFlush(const char* step);

    sqlite3* m_db = nullptr;
    std::filesystem::path m_path;
    std::optional<std::filesystem::path> m_setAsidePath;
    std::map<std::string, Value, std::less<>> m_values; // what the file will hold after a flush
    std::map<std::string, Change, std::less<>> m_pending;
    bool m_deleteAllPending = false;
};

} // namespace dv
