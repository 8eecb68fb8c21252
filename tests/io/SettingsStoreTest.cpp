/*
 * Checks a key-value settings store kept in an SQLite file, from single reads and writes up to
 * recovery after a kill. Most tests change values through the store, flush or close it, and then
 * reopen it or look at the file through a second raw connection, so that memory and disk are
 * judged separately. Other tests prepare the file first, with foreign rows or deliberate damage,
 * and check what opening makes of it. The facade tests share one process-wide installed store and
 * therefore reset it around each test. The crash test starts this same program again as a child,
 * kills it while it flushes, and inspects what is left.
 */
#include "platform/io/SettingsStore.h"
#include "platform/core/Log.h"
#include "platform/io/Settings.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

// POSIX leaves this declaration to the program. SpawnCrashChild reads it to build the child's
// environment.
extern char** environ;

namespace dv {
namespace {

namespace fs = std::filesystem;
using Value = std::variant<int, float, std::string>;

// ---- Helpers ------------------------------------------------------------------------------------

using dvtest::TempDir;

// Reads the whole file unchanged. A file that cannot be opened gives an empty string, not a
// failure.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content. The stream closes on return, so the bytes are handed to the system
// before a caller opens the file again.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RandomBytes(std::size_t count, uint32_t seed) {
    // The generator's sequence is fixed by the C++ standard, so the same seed gives the same bytes
    // on every run and a failing case can be repeated.
    std::mt19937 rng(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(rng() & 0xff);
    }
    return bytes;
}

// A second connection that reads and seeds the file the way the sqlite3 tool would.
class RawDb {
public:
    explicit RawDb(const fs::path& path) {
        // Creates the file when it is absent, which the seeding tests rely on. SQLite normally
        // supplies a handle even when opening fails, so the message can be read from it and the
        // destructor still has to close it.
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(m_db);
        }
    }
    ~RawDb() { sqlite3_close_v2(m_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "?");
        }
        // SQLite allocates the message, so it must be released with SQLite's own function. Passing
        // null, as after a successful statement, does nothing.
        sqlite3_free(error);
    }

    // The first column of the first row as text; nullopt when there is no row.
    std::optional<std::string> Text(const char* sql, std::string_view param = {}) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
            return std::nullopt;
        }
        // Binds only when the statement has a placeholder, so the same helper serves fixed queries
        // such as the row count. The explicit length and SQLITE_TRANSIENT let SQLite copy a view
        // that need not end in a zero byte.
        if (sqlite3_bind_parameter_count(stmt) > 0) {
            sqlite3_bind_text(stmt, 1, param.data(), static_cast<int>(param.size()), SQLITE_TRANSIENT);
        }
        std::optional<std::string> out;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            // Text has to be fetched before the byte count, because fetching may convert the value
            // and the count refers to the converted form. Using the count also keeps zero bytes
            // inside the text. An SQL NULL becomes an empty string, distinct from nullopt for no
            // row.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out = std::string(text != nullptr ? text : "",
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        }
        // Releases the statement and the text it owns, so the copy above must be made first.
        sqlite3_finalize(stmt);
        return out;
    }

    std::optional<std::string> ValueOf(std::string_view key) {
        return Text("SELECT value FROM settings WHERE key = ?1", key);
    }
    // A failed query yields -1, which matches no expected count and still parses as a number.
    int RowCount() { return std::stoi(Text("SELECT count(*) FROM settings").value_or("-1")); }

private:
    sqlite3* m_db = nullptr;
};

// Also compared character by character with the schema SQLite keeps for a store-made table, so a
// change in spacing here breaks that test. The value column has no declared type, so SQLite keeps
// the storage class of what is inserted.
constexpr const char* kSchemaSql =
    "CREATE TABLE settings(key TEXT PRIMARY KEY, "
    "kind TEXT NOT NULL CHECK (kind IN ('int','float','string')), value NOT NULL)";

// Gives each test its own folder and log capture. The capture is a member, so it also collects
// messages from opening and closing stores within the test body.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetConsoleEnabled(false); }
    void TearDown() override { Log::SetConsoleEnabled(true); }

    std::unique_ptr<SettingsStore> OpenStore() {
        auto store = SettingsStore::Open(m_dir.Path());
        // An EXPECT rather than an ASSERT, since ASSERT returns without a value and this function
        // returns one. Callers must check for null themselves before using the result.
        EXPECT_NE(store, nullptr) << m_log.Dump();
        return store;
    }
    fs::path DbPath() const { return m_dir.Path() / "settings.db"; }

    TempDir m_dir;
    LogCapture m_log;
};

void Set(SettingsStore& store, const std::string& key, const Value& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The choice is made at compile time, because the lambda is instantiated once per type
            // and a string must not reach the call that takes an int.
            if constexpr (std::is_same_v<T, int>) {
                store.SetInt(key, v);
            } else if constexpr (std::is_same_v<T, float>) {
                store.SetFloat(key, v);
            } else {
                store.SetString(key, v);
            }
        },
        value);
}

// Reads `key` as the kind of `like`, with `like` as the default.
Value Get(const SettingsStore& store, const std::string& key, const Value& like) {
    return std::visit(
        [&](const auto& v) -> Value {
            using T = std::decay_t<decltype(v)>;
            // The type held by the default selects the getter, so asking for a stored int with a
            // float default goes through GetFloat and exercises the mismatch path.
            if constexpr (std::is_same_v<T, int>) {
                return store.GetInt(key, v);
            } else if constexpr (std::is_same_v<T, float>) {
                return store.GetFloat(key, v);
            } else {
                return store.GetString(key, v);
            }
        },
        like);
}

// Floats by their bits, so -0 and 0 differ.
bool SameValue(const Value& a, const Value& b) {
    // Kinds are compared first: int 1 and float 1.0 count as different. It also guarantees that
    // the float read from b below exists.
    if (a.index() != b.index()) {
        return false;
    }
    // Ordinary comparison would call 0.0 and -0.0 equal, but their bit patterns are 0x00000000 and
    // 0x80000000, so a lost sign is caught.
    if (const float* f = std::get_if<float>(&a)) {
        return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    }
    return a == b;
}

std::string Describe(const Value& v) {
    return std::visit(
        [](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return "\"" + x + "\"";
            } else {
                return std::to_string(x);
            }
        },
        v);
}

// A default of the same kind as `v` that no test case stores.
Value UnlikelyDefault(const Value& v) {
    // If a stored value is lost, the getter hands back this default and the comparison fails,
    // rather than passing by coincidence.
    switch (v.index()) {
    case 0:
        return -12345;
    case 1:
        return -1.0f;
    default:
        return std::string("?");
    }
}

// ---- Values and kinds ---------------------------------------------------------------------------

TEST_F(SettingsStoreTest, ValuesOfEachKindSurviveReopenWithTheirStorageClass) {
    struct Case {
        std::string key;
        Value value;
        const char* onDisk; // kind column and SQLite storage class of the value
    };
    // Covers the ends of the int range, the smallest denormal float, infinity and text that would
    // break a statement if it were pasted into SQL. The embedded case passes its length of 3,
    // since building from the literal alone would stop at the zero byte and store just "a".
    const std::vector<Case> cases = {
        {"NotSound", 1, "int integer"},
        {"DayOfYear", INT_MAX, "int integer"},
        {"negative", INT_MIN, "int integer"},
        {"volume", 0.75f, "float real"},
        {"tiny", std::numeric_limits<float>::denorm_min(), "float real"},
        {"minusZero", -0.0f, "float real"},
        {"infinite", std::numeric_limits<float>::infinity(), "float real"},
        {"UserData", std::string(R"({"Exp":0,"SelectCostumeId":1,"BuyCostumeIds":[],"NickName":null})"),
         "string text"},
        {"empty", std::string(), "string text"},
        {"닉네임", std::string("좀비들이 출근하는 중입니다."), "string text"},
        {"k'); DROP TABLE settings; --", std::string("it's \"quoted\""), "string text"},
        {"embedded", std::string("a\0b", 3), "string text"},
    };
    {
        // The block closes this store before the file is opened again, so the values below come
        // from disk and not from its memory.
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        for (const Case& c : cases) {
            Set(*store, c.key, c.value);
        }
        ASSERT_TRUE(store->Flush()) << m_log.Dump();
    }
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->SetAsidePath().has_value());
    RawDb raw(DbPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const Value read = Get(*store, c.key, UnlikelyDefault(c.value));
        EXPECT_TRUE(SameValue(read, c.value)) << Describe(read) << " != " << Describe(c.value);
        // Joins the kind column and SQLite's storage class into one text, such as "float real" for
        // 0.75. A float written as text would still read back well through a lenient getter, but
        // fails here.
        EXPECT_EQ(raw.Text("SELECT kind || ' ' || typeof(value) FROM settings WHERE key = ?1", c.key),
                  c.onDisk);
    }
    // Keys are distinct, so one row per case also rules out stray or duplicated rows.
    EXPECT_EQ(raw.RowCount(), static_cast<int>(cases.size()));
    EXPECT_EQ(m_log.CountLevel(LogLevel::Warning) + m_log.CountLevel(LogLevel::Error), 0) << m_log.Dump();
}

TEST_F(SettingsStoreTest, ReadsGiveTheDefaultForAMissingKeyOrAnotherKind) {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    store->SetInt("i", 7);
    store->SetFloat("f", 1.5f);
    store->SetString("s", "text");

    struct Case {
        const char* key;
        Value defaultValue; // also picks the kind that is asked for
        bool kindMismatch;
    };
    const Case cases[] = {
        {"missing", 42, false},
        {"missing", 2.5f, false},
        {"missing", std::string("d"), false},
        {"f", 3, true},
        {"s", 3, true},
        {"i", 4.5f, true},
        {"s", 4.5f, true},
        {"i", std::string("d"), true},
        {"f", std::string("d"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " read as " + Describe(c.defaultValue));
        // Cleared for each case because several cases use the same key, and the count below must
        // cover this read alone.
        m_log.Clear();
        EXPECT_TRUE(SameValue(Get(*store, c.key, c.defaultValue), c.defaultValue));
        // The quotes tie the message to the exact key. A wrong kind gives one warning, while a
        // missing key is normal and gives none.
        EXPECT_EQ(m_log.CountContaining(LogLevel::Warning, std::string("\"") + c.key + "\""),
                  c.kindMismatch ? 1 : 0)
            << m_log.Dump();
    }
    // The mismatched reads have converted and removed nothing: the int is still 7 and the float
    // keeps its kind.
    EXPECT_EQ(store->GetInt("i"), 7);
    EXPECT_EQ(store->KindOf("f"), SettingKind::Float);
    EXPECT_EQ(store->KindOf("missing"), std::nullopt);
}

TEST_F(SettingsStoreTest, AKeyTakesTheKindOfItsLastWrite) {
    {
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        store->SetInt("NotSound", 1);
        ASSERT_TRUE(store->Flush());
        // Left unflushed on purpose. Closing the store at the end of the block writes it, so the
        // row already on disk as an int has to change its kind.
        store->SetString("NotSound", "off");
    }
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->KindOf("NotSound"), SettingKind::String);
    EXPECT_EQ(store->GetString("NotSound"), "off");
    EXPECT_EQ(store->GetInt("NotSound", -1), -1);
}

TEST_F(SettingsStoreTest, HasKeyDeleteKeyAndDeleteAllPersist) {
    {
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        store->SetInt("a", 1);
        store->SetFloat("b", 2.0f);
        store->SetString("c", "3");
        ASSERT_TRUE(store->Flush());
        store->DeleteKey("b");
        // Deleting a key that does not exist is harmless, and the flush that follows must still
        // succeed.
        store->DeleteKey("never-set");
        EXPECT_TRUE(store->HasKey("a"));
        EXPECT_FALSE(store->HasKey("b"));
        // The stored value was 2.0, so getting -1.0 shows that a pending delete already hides the
        // value from reads.
        EXPECT_EQ(store->GetFloat("b", -1.0f), -1.0f);
        ASSERT_TRUE(store->Flush());
    }
    {
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->HasKey("a"));
        EXPECT_FALSE(store->HasKey("b"));
        EXPECT_TRUE(store->HasKey("c"));
        // Writes after DeleteAll belong to the same flush and must survive it.
        store->DeleteAll();
        // Order matters within one flush: the file must be cleared first and this write applied
        // after. The other way round, the final count would be 0 instead of 1.
        store->SetInt("d", 4);
        EXPECT_FALSE(store->HasKey("a"));
        ASSERT_TRUE(store->Flush());
    }
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->KeyCount(), 1u);
    EXPECT_EQ(store->GetInt("d"), 4);
    EXPECT_EQ(RawDb(DbPath()).RowCount(), 1);
}

TEST_F(SettingsStoreTest, OnlyFlushedChangesReachTheFile) {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    store->SetInt("DayCount", 1);
    ASSERT_TRUE(store->Flush());
    store->SetInt("DayCount", 2);
    store->SetString("UserData", "{}");
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_EQ(store->GetInt("DayCount"), 2);
    {
        // A separate connection sees only what has been committed. The old "1" and the absent
        // UserData show that the writes above are still in memory alone.
        RawDb raw(DbPath());
        EXPECT_EQ(raw.ValueOf("DayCount"), "1");
        EXPECT_EQ(raw.ValueOf("UserData"), std::nullopt);
        // SQLite keeps the text of the CREATE statement, so this pins the table layout exactly as
        // the store made it.
        EXPECT_EQ(raw.Text("SELECT sql FROM sqlite_schema WHERE name = 'settings'"), kSchemaSql);
    }
    ASSERT_TRUE(store->Flush());
    EXPECT_FALSE(store->HasPendingChanges());
    RawDb raw(DbPath());
    EXPECT_EQ(raw.ValueOf("DayCount"), "2");
    EXPECT_EQ(raw.ValueOf("UserData"), "{}");
}

TEST_F(SettingsStoreTest, FailedFlushKeepsTheChangesForTheNextOne) {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    RawDb locker(DbPath());
    // Takes the write lock without changing anything, so the store can be open and readable while
    // its flush is unable to write.
    locker.Exec("BEGIN IMMEDIATE"); // another writer holds the file
    store->SetInt("NotVibration", 1);
    // Queues a removal next to the write, so the failed flush has both sorts of change to hold on
    // to.
    store->DeleteKey("gone");
    EXPECT_FALSE(store->Flush());
    EXPECT_EQ(m_log.CountContaining(LogLevel::Error, "flush of " + DbPath().string() + " failed"), 1)
        << m_log.Dump();
    EXPECT_TRUE(store->HasPendingChanges());
    locker.Exec("ROLLBACK");

    // Nothing is set again after the failure. The value found on disk below can only come from the
    // changes the first flush kept.
    EXPECT_TRUE(store->Flush()) << m_log.Dump();
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_EQ(RawDb(DbPath()).ValueOf("NotVibration"), "1");
}

TEST_F(SettingsStoreTest, ClosingTheStoreFlushesIt) {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    store->SetInt("OpenCPI_Day", 17);
    // Destroying the store is the only step between the write and the check, with no explicit
    // flush.
    store.reset();
    EXPECT_EQ(RawDb(DbPath()).ValueOf("OpenCPI_Day"), "17");
}

TEST_F(SettingsStoreTest, WritesThatWouldPoisonEveryFlushAreRefused) {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    store->SetFloat("volume", 0.5f);
    // SQLite turns a bound NaN into NULL, which the value column's NOT NULL rejects. Once
    // accepted, such an entry would fail its transaction and every later flush that carried it.
    store->SetFloat("volume", std::nanf(""));
    EXPECT_EQ(m_log.CountContaining(LogLevel::Warning, "NaN"), 1) << m_log.Dump();
    // A refused write leaves the earlier value in place instead of removing the key.
    EXPECT_EQ(store->GetFloat("volume"), 0.5f);

    // The value alone already has kMaxEntryBytes bytes, and even at exactly that size the entry is
    // refused with a warning naming its key.
    store->SetString("huge", std::string(SettingsStore::kMaxEntryBytes, 'x'));
    EXPECT_FALSE(store->HasKey("huge"));
    EXPECT_EQ(m_log.CountContaining(LogLevel::Warning, "\"huge\""), 1) << m_log.Dump();

    EXPECT_TRUE(store->Flush()) << m_log.Dump();
    EXPECT_EQ(RawDb(DbPath()).ValueOf("volume"), "0.5");
}

// ---- Rows seeded from outside -------------------------------------------------------------------

TEST_F(SettingsStoreTest, RowsSeededFromOutsideAreRead) {
    {
        // Creates the file before any store has opened it. The block closes the connection, so the
        // store meets a finished file with no lock on it.
        RawDb raw(DbPath());
        raw.Exec(kSchemaSql);
        raw.Exec("INSERT INTO settings VALUES ('NotSound', 'int', 1), ('volume', 'float', 0.25), "
                 "('UserData', 'string', '{\"Exp\":10}'), ('닉네임', 'string', '좀비')");
    }
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->SetAsidePath().has_value());
    EXPECT_EQ(store->GetInt("NotSound"), 1);
    EXPECT_EQ(store->GetFloat("volume"), 0.25f);
    EXPECT_EQ(store->GetString("UserData"), "{\"Exp\":10}");
    EXPECT_EQ(store->GetString("닉네임"), "좀비");
    EXPECT_EQ(m_log.CountLevel(LogLevel::Warning), 0) << m_log.Dump();
}

TEST_F(SettingsStoreTest, SeededRowsOfTheWrongStorageClassConvertOnlyWhenLossless) {
    struct Case {
        const char* kind;
        const char* valueSql;
        std::optional<Value> read; // nullopt: reads as absent
    };
    // The value column has no type, so SQLite keeps '12' as text and 3.0 as a real. Only exact
    // conversions are read: 3.0 becomes 3, but 3.5 would lose its fraction, 2147483648 is one
    // above the int maximum, and 1e300 is far beyond the float range. Text and blobs are not
    // parsed into numbers, nor numbers into strings.
    const Case cases[] = {
        {"int", "'12'", std::nullopt},       {"int", "3.0", 3},
        {"int", "3.5", std::nullopt},        {"int", "2147483648", std::nullopt},
        {"int", "x'00'", std::nullopt},      {"float", "2", 2.0f},
        {"float", "16777217", std::nullopt}, // 2^24 + 1 has no exact float
        {"float", "1e300", std::nullopt},    {"float", "'x'", std::nullopt},
        {"string", "5", std::nullopt},       {"string", "x'6869'", std::nullopt},
        {"bool", "1", std::nullopt}, // possible only in a table made without the CHECK
    };
    const auto keyOf = [](std::size_t i) { return "k" + std::to_string(i); };
    {
        RawDb raw(DbPath());
        // Leaves out the CHECK on kind, since the "bool" row could not be inserted with it. The
        // store still accepts this table as its own.
        raw.Exec("CREATE TABLE settings(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value NOT NULL)");
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            raw.Exec("INSERT INTO settings VALUES ('" + keyOf(i) + "', '" + cases[i].kind + "', " +
                     cases[i].valueSql + ")");
        }
    }
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->SetAsidePath().has_value());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.kind) + " " + c.valueSql);
        // A row that cannot be converted is treated as absent, not as present with a default
        // value.
        EXPECT_EQ(store->HasKey(keyOf(i)), c.read.has_value());
        if (c.read) {
            EXPECT_TRUE(SameValue(Get(*store, keyOf(i), *c.read), *c.read));
        }
        // One warning for each row, including the two that convert. The closing quote in the
        // pattern matters: without it "k1 would also match the messages for k10 and k11.
        EXPECT_EQ(m_log.CountContaining(LogLevel::Warning, "\"" + keyOf(i) + "\""), 1) << m_log.Dump();
    }

    // Unreadable rows stay in the file until their key is deleted or everything is.
    store->SetInt("other", 1);
    ASSERT_TRUE(store->Flush());
    // Twelve seeded rows and the new one make 13. A flush therefore writes only changed keys and
    // does not rebuild the table from what could be read.
    EXPECT_EQ(RawDb(DbPath()).RowCount(), static_cast<int>(std::size(cases)) + 1);
    // This key reads as absent, yet deleting it must still reach the file and remove the row.
    store->DeleteKey(keyOf(0));
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(RawDb(DbPath()).ValueOf(keyOf(0)), std::nullopt);
    store->DeleteAll();
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(RawDb(DbPath()).RowCount(), 0);
}

// ---- Damaged files ------------------------------------------------------------------------------

void MakeDatabase(const fs::path& path, const std::vector<std::string>& statements) {
    RawDb raw(path);
    for (const std::string& sql : statements) {
        raw.Exec(sql);
    }
}

// A valid store whose table spans many pages, with one leaf page's header overwritten.
void MakeCorruptPage(const fs::path& path) {
    {
        RawDb raw(path);
        raw.Exec(kSchemaSql);
        // The recursive query counts from 1 to 400, and the format repeats one letter 300 times,
        // giving about 120,000 bytes of values. That is enough to spread the table over far more
        // than the ten pages asserted below.
        raw.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                 "INSERT INTO settings SELECT 'key' || i, 'string', printf('%.300c', 'v') FROM n");
    }
    std::string bytes = ReadBytes(path);
    // ASSERT leaves only this helper, not the calling test, and it works here because the function
    // returns void.
    ASSERT_GT(bytes.size(), 10u * 4096u);
    // Pages are 4096 bytes, so offset 32768 is the start of page 9. Overwriting 64 bytes there
    // ruins the page header and leaves the file header on page 1 readable, so the file still looks
    // like a database.
    std::fill_n(bytes.begin() + 8 * 4096, 64, '\x7f');
    WriteBytes(path, bytes);
}

// A store with one row whose rowid in the table's leaf no longer matches its index entry: the
// quick check passes such a file, and a write through the index then loses the value it wrote.
void MakeIndexDisagreeWithTable(const fs::path& path) {
    {
        // The block closes the connection before the bytes are read, because the edit below works
        // on the finished file.
        RawDb raw(path);
        raw.Exec(kSchemaSql);
        raw.Exec("INSERT INTO settings VALUES ('UserData', 'string', '{\"Exp\":1}')");
    }
    std::string bytes = ReadBytes(path);
    // A new file: 4096-byte pages, the schema on page 1, the table's leaf on page 2.
    constexpr std::size_t kTablePage = 4096;
    ASSERT_GE(bytes.size(), 3u * 4096u);
    // 0x0d is the SQLite file format's mark for a leaf page of a table. The check stops the edit
    // if the layout is not the expected one.
    ASSERT_EQ(static_cast<uint8_t>(bytes[kTablePage]), 0x0du); // a table leaf
    // A leaf header takes 8 bytes and is followed by two-byte, big-endian cell offsets counted
    // from the start of the page. Bytes 0x0f 0xd0, for example, give 0x0fd0 = 4048, so the cell
    // would begin at 4096 + 4048 = 8144.
    const std::size_t cell = kTablePage + ((static_cast<uint8_t>(bytes[kTablePage + 8]) << 8) |
                                           static_cast<uint8_t>(bytes[kTablePage + 9]));
    ASSERT_EQ(bytes[cell + 1], '\x01'); // the row's rowid, after its one-byte payload size
    // The row now calls itself 5, while the index on key still points to rowid 1. Both numbers fit
    // in one byte, so nothing else on the page has to move.
    bytes[cell + 1] = '\x05';
    WriteBytes(path, bytes);
}

TEST_F(SettingsStoreTest, DamagedFilesAreSetAsideAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"random bytes", [](const fs::path& p) { WriteBytes(p, RandomBytes(5000, 7)); }},
        {"another program's table", [](const fs::path& p) { MakeDatabase(p, {"CREATE TABLE scores(x)"}); }},
        {"settings with other columns",
         [](const fs::path& p) {
             MakeDatabase(p, {"CREATE TABLE settings(key TEXT PRIMARY KEY, value)",
                              "INSERT INTO settings VALUES ('NotSound', 1)"});
         }},
        {"an extra table beside settings",
         [](const fs::path& p) {
             MakeDatabase(p, {kSchemaSql, "CREATE TABLE extra(x)"});
         }},
        {"a page that fails the integrity check", MakeCorruptPage},
        {"an index that disagrees with its table", MakeIndexDisagreeWithTable},
        {"a folder in the file's place",
         [](const fs::path& p) {
             // Something is put inside the folder, so the test can tell that it was moved with its
             // content and not recreated empty.
             fs::create_directories(p / "inside");
             WriteBytes(p / "inside" / "note", "kept");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case keeps one case's set-aside file from affecting the name or the
        // checks of the next.
        TempDir dir;
        const fs::path path = dir.Path() / "settings.db";
        c.make(path);
        // Looked up and read before opening, because opening moves the damaged item away and puts
        // a new file under the same name.
        const bool isFile = fs::is_regular_file(path);
        const std::string original = isFile ? ReadBytes(path) : ReadBytes(path / "inside" / "note");
        m_log.Clear();

        auto store = SettingsStore::Open(dir.Path());
        ASSERT_NE(store, nullptr) << m_log.Dump();
        ASSERT_TRUE(store->SetAsidePath().has_value()) << m_log.Dump();
        const fs::path aside = *store->SetAsidePath();
        EXPECT_EQ(aside.parent_path(), dir.Path());
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix and leaves the rest of the name free.
        EXPECT_EQ(aside.filename().string().rfind("settings.db.damaged-", 0), 0u) << aside;
        EXPECT_EQ(isFile ? ReadBytes(aside) : ReadBytes(aside / "inside" / "note"), original);
        // Just one warning in total, so the two checks below must both match that same message: it
        // names the damage and the place the file went to.
        EXPECT_EQ(m_log.CountLevel(LogLevel::Warning), 1) << m_log.Dump();
        EXPECT_EQ(m_log.CountContaining(LogLevel::Warning, path.string() + " is damaged"), 1) << m_log.Dump();
        EXPECT_EQ(m_log.CountContaining(LogLevel::Warning, "moved it to " + aside.string()), 1)
            << m_log.Dump();
        EXPECT_EQ(store->KeyCount(), 0u);

        store->SetInt("DayCount", 3);
        ASSERT_TRUE(store->Flush()) << m_log.Dump();
        // Closes the store before the second opening. The fresh file must then pass the same
        // checks that rejected the old one.
        store.reset();
        auto reopened = SettingsStore::Open(dir.Path());
        ASSERT_NE(reopened, nullptr);
        EXPECT_FALSE(reopened->SetAsidePath().has_value()) << m_log.Dump();
        EXPECT_EQ(reopened->GetInt("DayCount"), 3);
    }
}

TEST_F(SettingsStoreTest, ASecondDamageNeverOverwritesTheFirstCopy) {
    const std::string first = RandomBytes(3000, 1);
    const std::string firstWal = RandomBytes(700, 2);
    const std::string second = RandomBytes(3000, 3);
    WriteBytes(DbPath(), first);
    // SQLite looks for a write-ahead log under the database name with "-wal" added, so this file
    // belongs to the damaged database by its name alone.
    WriteBytes(fs::path(DbPath().string() + "-wal"), firstWal);
    fs::path firstAside;
    {
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->SetAsidePath().has_value());
        firstAside = *store->SetAsidePath();
    }
    // Overwrites the fresh store that the first opening left behind, so the same path is damaged
    // for a second time while the first copy still lies beside it.
    WriteBytes(DbPath(), second);
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetAsidePath().has_value());
    const fs::path secondAside = *store->SetAsidePath();

    // The two openings may follow within moments of each other, so the names must differ even
    // then, or the second move would replace the first copy.
    EXPECT_NE(firstAside, secondAside);
    EXPECT_EQ(ReadBytes(firstAside), first);
    // The log of the damaged file moves with it, or it would be replayed into the fresh store.
    EXPECT_EQ(ReadBytes(fs::path(firstAside.string() + "-wal")), firstWal);
    EXPECT_EQ(ReadBytes(secondAside), second);
}

TEST_F(SettingsStoreTest, AnEmptyFileIsANewStoreNotDamage) {
    // SQLite treats a file of zero length as an empty database, as can be left when a program
    // stops right after creating it.
    WriteBytes(DbPath(), "");
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->SetAsidePath().has_value());
    store->SetInt("DayOfYear", 200);
    EXPECT_TRUE(store->Flush());
}

TEST_F(SettingsStoreTest, AFileThatCannotBeOpenedNowIsLeftAlone) {
    {
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        // Written to disk by the close at the end of the block, so the locked file below is a
        // sound store with content.
        store->SetInt("DayCount", 9);
    }
    RawDb locker(DbPath());
    // Set before the transaction starts. In write-ahead mode BEGIN EXCLUSIVE alone still lets
    // other connections read, and opening the store could then succeed.
    locker.Exec("PRAGMA locking_mode=EXCLUSIVE");
    locker.Exec("BEGIN EXCLUSIVE");
    m_log.Clear();
    // Being locked is a passing state, not damage: opening gives null and an error, and the file
    // keeps its place.
    EXPECT_EQ(SettingsStore::Open(m_dir.Path()), nullptr);
    EXPECT_EQ(m_log.CountContaining(LogLevel::Error, "cannot open " + DbPath().string()), 1) << m_log.Dump();
    EXPECT_EQ(m_log.CountContaining(LogLevel::Warning, "damaged"), 0) << m_log.Dump();
    locker.Exec("COMMIT");

    // The folder listing confirms what the log says, that no copy was set aside under a damaged
    // name.
    for (const auto& entry : fs::directory_iterator(m_dir.Path())) {
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
    }
}

TEST_F(SettingsStoreTest, OpenFailsCleanlyWhenTheFolderCannotBeMade) {
    // A plain file stands where a folder is needed. One call asks for a folder below it and the
    // other for the file itself, which accounts for the two errors expected.
    const fs::path blocker = m_dir.Path() / "file";
    WriteBytes(blocker, "not a folder");
    EXPECT_EQ(SettingsStore::Open(blocker / "data"), nullptr);
    EXPECT_EQ(SettingsStore::Open(blocker), nullptr);
    EXPECT_EQ(m_log.CountContaining(LogLevel::Error, "cannot create the data folder"), 2) << m_log.Dump();
    EXPECT_EQ(ReadBytes(blocker), "not a folder");
}

TEST_F(SettingsStoreTest, OpenCreatesMissingFolders) {
    const fs::path nested = m_dir.Path() / "a" / "b";
    auto store = SettingsStore::Open(nested);
    ASSERT_NE(store, nullptr) << m_log.Dump();
    EXPECT_EQ(store->Path(), nested / "settings.db");
    EXPECT_TRUE(fs::is_regular_file(nested / "settings.db"));
}

// ---- The program-wide facade --------------------------------------------------------------------

class SettingsFacadeTest : public SettingsStoreTest {
protected:
    void SetUp() override {
        SettingsStoreTest::SetUp();
        // The installed store is process-wide, so it is cleared on both sides of a test. Otherwise
        // values or a store from an earlier test could show through.
        Settings::Use(nullptr);
    }
    void TearDown() override {
        Settings::Use(nullptr);
        SettingsStoreTest::TearDown();
    }
};

TEST_F(SettingsFacadeTest, WithoutAStoreValuesLiveInMemoryAndOneWarningSaysSo) {
    Settings::SetInt("NotSound", 1);
    Settings::SetString("UserData", "{}");
    EXPECT_EQ(Settings::GetInt("NotSound"), 1);
    EXPECT_TRUE(Settings::HasKey("UserData"));
    // With no store there is nothing to save to, and false tells the caller so. This is the fifth
    // call without a store, yet the log below holds a single warning.
    EXPECT_FALSE(Settings::Save());
    EXPECT_EQ(m_log.CountContaining(LogLevel::Warning, "no settings store is installed"), 1) << m_log.Dump();
    EXPECT_FALSE(fs::exists(DbPath()));
}

TEST_F(SettingsFacadeTest, GoesToTheInstalledStoreAndSavesIt) {
    Settings::SetInt("early", 5);
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    // Installing a store drops the values kept in memory instead of copying them over, and the
    // warning gives their number. That is why "early" is absent afterwards.
    Settings::Use(store.get());
    EXPECT_EQ(m_log.CountContaining(LogLevel::Warning, "1 value(s) kept in memory"), 1) << m_log.Dump();
    EXPECT_FALSE(Settings::HasKey("early"));

    Settings::SetInt("NotSound", 1);
    Settings::SetFloat("volume", 0.5f);
    Settings::SetString("UserData", "{\"Exp\":3}");
    Settings::DeleteKey("volume");
    // The facade does not flush by itself: the table exists but stays empty until Save.
    EXPECT_EQ(RawDb(DbPath()).RowCount(), 0);
    EXPECT_TRUE(Settings::Save());
    EXPECT_EQ(store->GetInt("NotSound"), 1);
    RawDb raw(DbPath());
    EXPECT_EQ(raw.ValueOf("UserData"), "{\"Exp\":3}");
    // The value was set and deleted within the same flush, so no row for it may appear.
    EXPECT_EQ(raw.ValueOf("volume"), std::nullopt);

    Settings::DeleteAll();
    EXPECT_FALSE(Settings::HasKey("NotSound"));
    EXPECT_EQ(Settings::GetString("UserData", "none"), "none");
}

TEST_F(SettingsFacadeTest, AStoreDestroyedWhileInstalledRemovesItself) {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    Settings::Use(store.get());
    // The facade holds a plain pointer to the store, so the store has to take itself out when it
    // is destroyed. The read below then uses its default of 7 and not freed memory.
    store.reset();
    EXPECT_EQ(Settings::Current(), nullptr);
    EXPECT_EQ(Settings::GetInt("NotSound", 7), 7);
    EXPECT_EQ(m_log.CountContaining(LogLevel::Warning, "no settings store is installed"), 1) << m_log.Dump();
}

// ---- Crash safety -------------------------------------------------------------------------------

constexpr const char* kCrashDirEnv = "DV_SETTINGS_CRASH_DIR";
// Many keys per generation make a partly written flush visible, as some would carry the new number
// and others the old one.
constexpr int kCrashKeys = 50;

std::string CrashKey(int i) {
    return "k" + std::to_string(i);
}
std::string CrashLabel(int generation) {
    return "세대 " + std::to_string(generation);
}

// The child half of SettingsStoreCrash: flushes generation after generation until it is killed.
// It writes "started" once its first flush has landed, so the parent kills it mid-loop.
TEST(SettingsCrashChild, Run) {
    const char* dir = std::getenv(kCrashDirEnv);
    // The variable is set only for the spawned process, so an ordinary run of the whole suite
    // skips this endless-looking test.
    if (dir == nullptr) {
        GTEST_SKIP() << "runs only as the child process of SettingsStoreCrash";
    }
    Log::SetConsoleEnabled(false);
    auto store = SettingsStore::Open(dir);
    if (!store) {
        // The exit codes tell the parent's failure message where the child stopped: 3 for opening,
        // 4 for a flush, 5 for reaching the end. _exit also skips destructors, so no closing flush
        // runs.
        _exit(3);
    }
    // Continues from what the previous round left in the file, so generation numbers keep rising
    // across kills and the parent can compare rounds.
    int generation = store->GetInt(CrashKey(0));
    for (int flush = 0; flush < 1000000; ++flush) {
        ++generation;
        for (int i = 0; i < kCrashKeys; ++i) {
            store->SetInt(CrashKey(i), generation);
        }
        store->SetString("label", CrashLabel(generation));
        if (!store->Flush()) {
            _exit(4);
        }
        if (flush == 0) {
            // Comes after a successful flush, so once this file exists at least one new generation
            // is on disk. The parent waits for its existence and does not read the number.
            std::ofstream(fs::path(dir) / "started") << generation;
        }
    }
    _exit(5); // never killed: the parent reports it
}

pid_t SpawnCrashChild(const fs::path& dir) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string_view(*e).starts_with("GTEST_OUTPUT=")) {
            continue; // the child must not write the parent's report
        }
        env.emplace_back(*e);
    }
    env.push_back(std::string(kCrashDirEnv) + "=" + dir.string());
    std::vector<char*> envp;
    // Pointers are taken only after the last string has been added. Growing the vector moves the
    // strings, and short ones keep their text inside the object, so earlier pointers would dangle.
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    // execve finds the end of the list by this null pointer.
    envp.push_back(nullptr);
    // On Linux this link leads to the running program, so the child is the same test binary, and
    // the filter limits it to the one child test.
    std::string exe = "/proc/self/exe";
    std::string filter = "--gtest_filter=SettingsCrashChild.Run";
    char* argv[] = {exe.data(), filter.data(), nullptr};

    // Everything the child needs is built before the fork. Between fork and execve it makes only
    // plain system calls, which stays valid even if another thread held a lock at that moment.
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        // Silences the child's normal output and leaves its error stream visible. If the device
        // cannot be opened, the child runs on with its output shown.
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
        }
        execve(exe.c_str(), argv, envp.data());
        // Reached only when execve fails. Returning instead would leave a second copy of the
        // parent running the remaining tests.
        _exit(127);
    }
    return pid;
}

TEST(SettingsStoreCrash, AKillMidFlushLeavesOneWholeGeneration) {
    Log::SetConsoleEnabled(false);
    TempDir dir;
    {
        auto store = SettingsStore::Open(dir.Path());
        ASSERT_NE(store, nullptr);
        for (int i = 0; i < kCrashKeys; ++i) {
            store->SetInt(CrashKey(i), 0);
        }
        store->SetString("label", CrashLabel(0));
        // Puts a complete generation 0 on disk, so the first child has a valid store to continue
        // from.
        ASSERT_TRUE(store->Flush());
    }
    const uint32_t seed = std::random_device{}();
    // The seed differs from run to run, and the trace prints it with a failure so the same delays
    // can be used again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    int lastGeneration = 0;

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path started = dir.Path() / "started";
        // A marker left from the previous round would end the wait at once, and the kill could
        // land before the new child had flushed anything.
        fs::remove(started);
        const pid_t pid = SpawnCrashChild(dir.Path());
        ASSERT_GT(pid, 0);

        int status = 0;
        bool exited = false;
        // Bounds the wait at five seconds. A child that shows no marker by then is killed anyway,
        // and the generation check below notices that it made no progress.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!fs::exists(started) && std::chrono::steady_clock::now() < deadline) {
            // Polls without blocking, so a child that stops early is noticed and collected here.
            // The flag then prevents a signal to a process id that may already belong to something
            // else.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (!exited) {
            // Waits up to 30 milliseconds more, so the kill falls at a different point of the
            // flush loop in each round.
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
            kill(pid, SIGKILL);
            // Blocks until the child is really gone, so it has released its file locks before the
            // store is opened below.
            waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended on its own with status " << status;

        // A new capture for each round, so messages from earlier openings cannot disturb the
        // counts below.
        LogCapture log;
        auto store = SettingsStore::Open(dir.Path());
        ASSERT_NE(store, nullptr) << log.Dump();
        EXPECT_FALSE(store->SetAsidePath().has_value()) << log.Dump();
        EXPECT_EQ(log.CountLevel(LogLevel::Warning) + log.CountLevel(LogLevel::Error), 0) << log.Dump();
        const int generation = store->GetInt(CrashKey(0), -1);
        for (int i = 1; i < kCrashKeys; ++i) {
            // All 50 keys must carry the number of the first. A flush that landed in part would
            // leave, say, 13 in some and 12 in the rest.
            ASSERT_EQ(store->GetInt(CrashKey(i), -1), generation) << "key " << CrashKey(i);
        }
        EXPECT_EQ(store->GetString("label"), CrashLabel(generation));
        // The child had finished at least one flush before it was killed.
        EXPECT_GT(generation, lastGeneration);
        // The next child starts from this number and flushes the one after it before it can be
        // killed as planned. After 12, for instance, the next round has to find 13 or more.
        lastGeneration = generation;
    }
}

} // namespace
} // namespace dv
