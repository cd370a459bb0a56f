/*
 * Keeps typed key-value pairs in one SQLite table. Opening inspects the file before changing it,
 * then prepares the statements that later calls reuse; reads and writes bind a key, step a shared
 * statement and reset it on scope exit. Write calls first look at writesHeld_, and a hold turns
 * them into an error result. Transactions nest by depth: the outermost is a real SQLite
 * transaction, inner ones are savepoints, and they must finish innermost first because all share
 * one depth counter.
 */
#include "platform/key_value_store.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <cassert>
#include <climits>
#include <string>

namespace gw {

namespace {

// The value column has no declared type, so SQLite converts nothing on the way in: 1.0f stays a
// REAL and the text "12" stays TEXT. The getters compare the storage class and rely on this.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS saved_data ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value NOT NULL"
    ") WITHOUT ROWID";

// Extended codes carry their primary code in the low byte, and the mask brings it out:
// SQLITE_CANTOPEN_ISDIR is 526, and 526 & 0xff is 14, SQLITE_CANTOPEN. Codes not listed here, such
// as a busy or full database, count as writeFailed.
StoreStatus classify(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return StoreStatus::corrupt;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return StoreStatus::cannotOpen;
        default:
            return StoreStatus::writeFailed;
    }
}

// The length is passed because a string_view need not end in a null character. SQLITE_TRANSIENT
// makes SQLite take its own copy, so the key may go away before the statement is stepped.
void bindKey(sqlite3_stmt* stmt, std::string_view key) {
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// The alternative held by the variant decides the storage class, which is the type a getter must
// later ask for. Widening a float to double is exact, so getFloat narrows back to the same number.
// SQLite binds a NaN as NULL, which the NOT NULL column refuses, so that write fails.
void bindValue(sqlite3_stmt* stmt, const KeyValueStore::Value& value) {
    if (const int* i = std::get_if<int>(&value)) {
        sqlite3_bind_int64(stmt, 2, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_double(stmt, 2, static_cast<double>(*f));
    } else {
        const auto& s = std::get<std::string>(value);
        sqlite3_bind_text(stmt, 2, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
}

// Resets a statement on scope exit so it never holds a read lock between calls.
struct StatementReset {
    sqlite3_stmt* stmt;
    // Clearing the bindings drops SQLite's copies of the key and value; a reset alone would keep
    // them until the next bind.
    ~StatementReset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

std::string openMessage(StoreStatus status, const std::filesystem::path& path,
                        std::string_view detail) {
    if (status == StoreStatus::corrupt) {
        return "The saved data in " + path.string() + " is damaged (" + std::string(detail) +
               "). It was left unchanged. Restore it from a backup, or move it away to start a new "
               "profile.";
    }
    return "The saved data in " + path.string() + " cannot be opened (" + std::string(detail) +
           "). Check that the folder exists and can be written, or start the game with --data-dir "
           "and another folder.";
}

std::string foreignMessage(const std::filesystem::path& path, std::string_view what) {
    return "The file " + path.string() + " is not a Gallowind profile: " + std::string(what) +
           ". It was left unchanged. Move it away to start a new profile, or start the game with "
           "--data-dir and another folder.";
}

// Collects the rows of a query as "a|b" texts.
int collectRow(void* out, int n, char** values, char**) {
    // A row of type "table" and name "saved_data" becomes "table|saved_data"; a NULL column
    // becomes an empty text. Returning 0 lets sqlite3_exec go on to the next row.
    std::string row;
    for (int i = 0; i < n; ++i) row += (i ? "|" : "") + std::string(values[i] ? values[i] : "");
    static_cast<std::vector<std::string>*>(out)->push_back(std::move(row));
    return 0;
}

}  // namespace

// ---- Opening ------------------------------------------------------------------------------

KeyValueStore::OpenResult KeyValueStore::open(const std::filesystem::path& file,
                                              Durability durability) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // The text is copied before the close because sqlite3_errmsg's memory belongs to the
        // connection. A failed open usually still hands back a handle that has to be closed; db is
        // null only when SQLite could not allocate one.
        std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        // While opening, whatever is not corruption is reported as cannotOpen, so classify's
        // writeFailed does not reach the caller from here.
        StoreStatus status =
            classify(rc) == StoreStatus::corrupt ? StoreStatus::corrupt : StoreStatus::cannotOpen;
        return {nullptr, {status, openMessage(status, file, detail)}};
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);  // a second game process on the same folder waits its turn

    // From here the store owns db, and any early return closes it through the destructor. The
    // results below copy sqlite3_errmsg first, since a return value is built before the locals are
    // destroyed.
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(file, db));
    auto fail = [&](int code) -> OpenResult {
        StoreStatus status =
            classify(code) == StoreStatus::corrupt ? StoreStatus::corrupt : StoreStatus::cannotOpen;
        return {nullptr, {status, openMessage(status, file, sqlite3_errmsg(db))}};
    };

    // The first statement reads the header: a file that is not a database fails here. Nothing
    // is changed (not even the journal mode) until the file is known to be a profile.
    std::vector<std::string> objects;
    // SQLite's own objects are left out so that a new file gives an empty list. Names are lowered
    // because SQLite ignores their case: a table called "Saved_Data" is the same table.
    rc = sqlite3_exec(db,
                      "SELECT type, lower(name) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'",
                      collectRow, &objects, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    if (std::string shape = store->schemaProblem(objects); !shape.empty()) {
        return {nullptr, {StoreStatus::corrupt, foreignMessage(file, shape)}};
    }
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    // In WAL mode NORMAL does not sync at each commit, so a power cut can lose the latest commits
    // without damaging the database; FULL syncs the log at each commit.
    const char* sync =
        durability == Durability::full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
    rc = sqlite3_exec(db, sync, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);

    // A damaged page is found now rather than as a wrong value in the middle of a match.
    std::string check;
    // A sound database gives the single row "ok". Otherwise there is a row for each problem, and
    // two rows "a" and "b" become "a; b", which fails the comparison below.
    rc = sqlite3_exec(
        db, "PRAGMA quick_check",
        [](void* out, int, char** values, char**) {
            auto& text = *static_cast<std::string*>(out);
            if (!text.empty()) text += "; ";
            text += values[0] ? values[0] : "";
            return 0;
        },
        &check, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    if (check != "ok") {
        return {nullptr, {StoreStatus::corrupt, openMessage(StoreStatus::corrupt, file, check)}};
    }

    // This has to come before prepareStatements, because SQLite cannot compile a statement that
    // names a missing table. It leaves an existing table as it is.
    rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    if (StoreResult prepared = store->prepareStatements(); !prepared) {
        return {nullptr, {prepared.status, openMessage(prepared.status, file, prepared.message)}};
    }
    return {std::move(store), {}};
}

KeyValueStore::KeyValueStore(std::filesystem::path path, sqlite3* db)
    : path_(std::move(path)), db_(db) {}

KeyValueStore::~KeyValueStore() {
    // Statements go before the connection: sqlite3_close refuses to close while any is
    // unfinalized. Finalizing a null pointer does nothing, so a store whose opening stopped early
    // can be destroyed too.
    for (sqlite3_stmt* s :
         {get_, put_, delete_, deleteAll_, count_, all_, begin_, commit_, rollback_}) {
        sqlite3_finalize(s);
    }
    sqlite3_close(db_);
}

// Returns an empty text when the file may be used, otherwise the phrase foreignMessage puts after
// "is not a Gallowind profile:". Other tables beside a proper saved_data are accepted.
std::string KeyValueStore::schemaProblem(const std::vector<std::string>& objects) const {
    if (objects.empty()) return {};  // a new file: the table is created next
    bool table = false;
    for (const std::string& o : objects) {
        if (o == "table|saved_data") table = true;
        // The bar is part of the suffix, so "table|old_saved_data" does not match, while
        // "view|saved_data" does and gives "its saved_data is a view, not a table".
        if (o != "table|saved_data" && o.ends_with("|saved_data"))
            return "its saved_data is a " + o.substr(0, o.find('|')) + ", not a table";
    }
    if (!table) {
        std::string names;
        for (const std::string& o : objects) {
            if (!names.empty()) names += ", ";
            names += o.substr(o.find('|') + 1);
            // Keeps the message short: the list stops after the name that takes it past 80
            // characters.
            if (names.size() > 80) break;
        }
        return "it has no saved_data table, only " + names;
    }
    // Columns: cid|name|type|notnull|default|pk. The table must be ours: key and value, keyed.
    std::vector<std::string> columns;
    if (sqlite3_exec(db_, "SELECT lower(name), pk FROM pragma_table_info('saved_data')", collectRow,
                     &columns, nullptr) != SQLITE_OK) {
        return std::string("its saved_data table cannot be read: ") + sqlite3_errmsg(db_);
    }
    // pk is a column's place in the primary key, counted from 1, or 0 outside it. The comparison
    // therefore demands exactly two columns, in this order, with key alone as the primary key.
    if (columns != std::vector<std::string>{"key|1", "value|0"}) {
        std::string shape;
        for (const std::string& c : columns) {
            if (!shape.empty()) shape += ", ";
            shape += c.substr(0, c.find('|'));
        }
        return "its saved_data table has the columns (" + shape +
               "), not (key, value) keyed by key";
    }
    return {};
}

// Each entry pairs a member's address with its SQL, so the loop fills the members directly. The
// first failure ends it, and the raw SQLite text is returned for open to wrap in a message for the
// player.
StoreResult KeyValueStore::prepareStatements() {
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } const statements[] = {
        {&get_, "SELECT value FROM saved_data WHERE key = ?1"},
        {&put_,
         "INSERT INTO saved_data (key, value) VALUES (?1, ?2) "
         "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
        {&delete_, "DELETE FROM saved_data WHERE key = ?1"},
        {&deleteAll_, "DELETE FROM saved_data"},
        {&count_, "SELECT count(*) FROM saved_data"},
        {&all_, "SELECT key, value FROM saved_data"},
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
    };
    for (const auto& s : statements) {
        int rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
        if (rc != SQLITE_OK) return {classify(rc), sqlite3_errmsg(db_)};
    }
    return {};
}

// Call this before anything else uses the connection, since sqlite3_errmsg describes the latest
// call on it.
StoreResult KeyValueStore::failure(StoreStatus status, std::string_view what) const {
    StoreResult r{status, "Saving to " + path_.string() + " failed while " + std::string(what) +
                              ": " + sqlite3_errmsg(db_)};
    spdlog::error("{}", r.message);
    return r;
}

// Parameters must be bound before the call. They are cleared on the way out, so each execution
// needs its own binding.
StoreResult KeyValueStore::execute(sqlite3_stmt* stmt, std::string_view what) const {
    StatementReset reset{stmt};
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return {};
    return failure(classify(rc), what);
}

// Unlike failure, this logs nothing, and its separate status lets a caller tell a hold from a disk
// error.
StoreResult KeyValueStore::heldResult() const {
    return {StoreStatus::writesHeld,
            "Nothing is saved to " + path_.string() + " until the profile is reset."};
}

// ---- Reads ----------------------------------------------------------------------------------

sqlite3_stmt* KeyValueStore::lookup(std::string_view key) const {
    bindKey(get_, key);
    int rc = sqlite3_step(get_);
    if (rc == SQLITE_ROW) return get_;
    if (rc != SQLITE_DONE) {
        spdlog::error("Reading \"{}\" from {} failed: {}", key, path_.string(),
                      sqlite3_errmsg(db_));
    }
    return nullptr;
}

// The default also stands in for a value of another type: a key written by setFloat is not rounded
// to an int. A stored 3000000000 is above INT_MAX, 2147483647 for a 32-bit int, and gives the
// default as well.
int KeyValueStore::getInt(std::string_view key, int defaultValue) const {
    StatementReset reset{get_};
    sqlite3_stmt* row = lookup(key);
    if (!row || sqlite3_column_type(row, 0) != SQLITE_INTEGER) return defaultValue;
    sqlite3_int64 v = sqlite3_column_int64(row, 0);
    if (v < INT_MIN || v > INT_MAX) return defaultValue;  // not one of ours
    return static_cast<int>(v);
}

float KeyValueStore::getFloat(std::string_view key, float defaultValue) const {
    StatementReset reset{get_};
    sqlite3_stmt* row = lookup(key);
    if (!row || sqlite3_column_type(row, 0) != SQLITE_FLOAT) return defaultValue;
    return static_cast<float>(sqlite3_column_double(row, 0));
}

std::string KeyValueStore::getString(std::string_view key, std::string_view defaultValue) const {
    StatementReset reset{get_};
    sqlite3_stmt* row = lookup(key);
    if (!row || sqlite3_column_type(row, 0) != SQLITE_TEXT) return std::string(defaultValue);
    // The text is fetched before its size, so the byte count belongs to the UTF-8 form just
    // returned. Building the string with that count keeps any null characters inside it.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(row, 0)));
}

// The stored type does not matter here, so this can be true while a getter of another type still
// returns its default.
bool KeyValueStore::hasKey(std::string_view key) const {
    StatementReset reset{get_};
    return lookup(key) != nullptr;
}

// A failed count gives 0, the same as an empty store.
int KeyValueStore::keyCount() const {
    StatementReset reset{count_};
    return sqlite3_step(count_) == SQLITE_ROW ? sqlite3_column_int(count_, 0) : 0;
}

// Entries of a foreign type or with integers outside int are left out, so the result can be
// smaller than keyCount. If reading fails part way, the error is logged and the rows read so far
// are returned.
KeyValueStore::Values KeyValueStore::snapshot() const {
    StatementReset reset{all_};
    Values values;
    int rc;
    while ((rc = sqlite3_step(all_)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(all_, 0));
        std::string key(k, static_cast<size_t>(sqlite3_column_bytes(all_, 0)));
        switch (sqlite3_column_type(all_, 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(all_, 1);
                if (v >= INT_MIN && v <= INT_MAX)
                    values.emplace(std::move(key), static_cast<int>(v));
                break;
            }
            case SQLITE_FLOAT:
                values.emplace(std::move(key), static_cast<float>(sqlite3_column_double(all_, 1)));
                break;
            case SQLITE_TEXT: {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(all_, 1));
                values.emplace(std::move(key),
                               std::string(t, static_cast<size_t>(sqlite3_column_bytes(all_, 1))));
                break;
            }
            default:
                break;  // not written by the game
        }
    }
    if (rc != SQLITE_DONE)
        spdlog::error("Reading {} failed: {}", path_.string(), sqlite3_errmsg(db_));
    return values;
}

// ---- Writes ---------------------------------------------------------------------------------

StoreResult KeyValueStore::set(std::string_view key, const Value& value) {
    if (writesHeld_) return heldResult();
    bindKey(put_, key);
    bindValue(put_, value);
    return execute(put_, "writing \"" + std::string(key) + "\"");
}

StoreResult KeyValueStore::setInt(std::string_view key, int value) {
    return set(key, Value{value});
}
StoreResult KeyValueStore::setFloat(std::string_view key, float value) {
    return set(key, Value{value});
}
StoreResult KeyValueStore::setString(std::string_view key, std::string_view value) {
    return set(key, Value{std::string(value)});
}

// Either all entries are stored or none. Inside an open transaction this becomes a savepoint, so a
// failure undoes only these entries. When a key appears twice, the later entry wins.
StoreResult KeyValueStore::write(std::span<const Entry> entries) {
    if (writesHeld_) return heldResult();
    Transaction tx = beginTransaction();
    if (!tx) return tx.result();
    for (const Entry& e : entries) {
        if (StoreResult r = set(e.key, e.value); !r) return r;  // tx rolls back
    }
    return tx.commit();
}

// Removing a key that does not exist succeeds, because a DELETE that matches no row still
// completes.
StoreResult KeyValueStore::deleteKey(std::string_view key) {
    if (writesHeld_) return heldResult();
    bindKey(delete_, key);
    return execute(delete_, "removing \"" + std::string(key) + "\"");
}

StoreResult KeyValueStore::deleteAll() {
    if (writesHeld_) return heldResult();
    return execute(deleteAll_, "removing every key");
}

// ---- Transactions ---------------------------------------------------------------------------

KeyValueStore::Transaction KeyValueStore::beginTransaction() {
    if (writesHeld_) return Transaction(nullptr, heldResult(), 0);
    int depth = depth_ + 1;
    StoreResult r;
    if (depth == 1) {
        r = execute(begin_, "starting a transaction");
    } else {
        std::string sql = "SAVEPOINT s" + std::to_string(depth);
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            r = failure(StoreStatus::writeFailed, "starting a savepoint");
        }
    }
    if (!r) return Transaction(nullptr, r, 0);
    // The depth rises only after SQLite has accepted the start, so a failed begin leaves the
    // counter matching the open transactions.
    depth_ = depth;
    return Transaction(this, {}, depth);
}

// A null store marks a transaction that never began. It counts as done from the start, which keeps
// the destructor from reaching through the null pointer.
KeyValueStore::Transaction::Transaction(KeyValueStore* store, StoreResult begin, int depth)
    : store_(store), begin_(std::move(begin)), depth_(depth), done_(store == nullptr) {}

KeyValueStore::Transaction::Transaction(Transaction&& other) noexcept
    : store_(other.store_),
      begin_(std::move(other.begin_)),
      depth_(other.depth_),
      done_(other.done_) {
    // Only the new object may finish the transaction; without this the moved-from one would roll
    // it back when destroyed.
    other.done_ = true;
}

KeyValueStore::Transaction::~Transaction() {
    if (!done_) rollback();
}

StoreResult KeyValueStore::Transaction::commit() {
    // This test comes first because after a failed begin store_ is null, and the caller gets the
    // original reason back.
    if (!begin_) return begin_;
    if (done_) return {StoreStatus::writeFailed, "transaction already finished"};
    // Releasing a savepoint also releases those opened after it: "RELEASE s2" would end s3 as
    // well, and the inner Transaction would then refer to a savepoint that is gone.
    assert(store_->depth_ == depth_ && "Transactions must finish innermost first");
    StoreResult r;
    if (store_->writesHeld_) {
        r = store_->heldResult();  // held while open: keep the file as it was
    } else if (depth_ == 1) {
        r = store_->execute(store_->commit_, "committing");
    } else {
        std::string sql = "RELEASE s" + std::to_string(depth_);
        if (sqlite3_exec(store_->db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            r = store_->failure(StoreStatus::writeFailed, "releasing a savepoint");
        }
    }
    if (!r) {
        // This covers a hold as well as an SQLite error: the changes are undone, the depth goes
        // down and the destructor has nothing left to do.
        rollback();
        return r;
    }
    done_ = true;
    store_->depth_ = depth_ - 1;
    return r;
}

// Needs a non-null store_. It does not consult writesHeld_, and neither does execute, so changes
// can still be undone while writes are held.
void KeyValueStore::Transaction::rollback() {
    done_ = true;
    store_->depth_ = depth_ - 1;
    if (depth_ == 1) {
        // A failed COMMIT may already have ended the transaction; ROLLBACK then just fails.
        if (!sqlite3_get_autocommit(store_->db_))
            store_->execute(store_->rollback_, "rolling back");
    } else {
        // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE removes it, so
        // that SQLite's nesting matches depth_ again.
        std::string sql =
            "ROLLBACK TO s" + std::to_string(depth_) + "; RELEASE s" + std::to_string(depth_);
        sqlite3_exec(store_->db_, sql.c_str(), nullptr, nullptr, nullptr);
    }
}

// ---- Maintenance ----------------------------------------------------------------------------

StoreResult KeyValueStore::backupTo(const std::filesystem::path& file) const {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "VACUUM INTO ?1", -1, &stmt, nullptr) != SQLITE_OK) {
        return failure(StoreStatus::writeFailed, "preparing a backup");
    }
    std::string target = file.string();
    sqlite3_bind_text(stmt, 1, target.c_str(), static_cast<int>(target.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        StoreResult r{classify(rc), "Copying " + path_.string() + " to " + target +
                                        " failed: " + sqlite3_errmsg(db_)};
        spdlog::error("{}", r.message);
        return r;
    }
    return {};
}

}  // namespace gw
