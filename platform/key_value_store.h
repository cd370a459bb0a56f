// KeyValueStore: the saved-data store, one SQLite database that maps text keys to integers,
// floats and texts. Every write is a transaction of its own unless a Transaction groups it with
// others. Keys and values reach SQLite only as bound parameters. Used from the main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace gw {

// ---- Results -------------------------------------------------------------------------------

enum class StoreStatus {
    ok,
    cannotOpen,   ///< the file or its folder cannot be opened or created
    corrupt,      ///< the file is not a database or fails its integrity check
    writeFailed,  ///< SQLite refused a write (disk full, locked, read-only file ...)
    writesHeld,   ///< writes are held (holdWrites): nothing was written
};

/// The outcome of an operation on the store. `message` is one line for the log and for the
/// player: it names the file and what can be done. Empty when ok.
struct [[nodiscard]] StoreResult {
    StoreStatus status = StoreStatus::ok;
    std::string message;

    bool ok() const { return status == StoreStatus::ok; }
    explicit operator bool() const { return ok(); }
};

/// How long a commit waits for the disk.
enum class Durability {
    /// WAL with synchronous=NORMAL: a crash of the game loses nothing that was committed; a
    /// power cut may lose the last commits but never leaves the file inconsistent.
    normal,
    /// synchronous=FULL: every commit is on the disk when it returns (about one fsync each).
    full,
};

class KeyValueStore {
  public:
    using Value = std::variant<int, float, std::string>;
    struct Entry {
        std::string key;
        Value value;
    };
    using Values = std::unordered_map<std::string, Value>;
    struct OpenResult {
        std::unique_ptr<KeyValueStore> store;  ///< null unless result is ok
        StoreResult result;
    };

    // ---- Opening ----
    /// Opens the database file, creating it when missing (its folder must exist). A file that
    /// cannot be opened or is damaged gives an error result and is left exactly as it was.
    static OpenResult open(const std::filesystem::path& file,
                           Durability durability = Durability::normal);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // ---- Reads (a missing key, or one holding another type, gives the default) ----
    int getInt(std::string_view key, int defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;
    bool hasKey(std::string_view key) const;
    /// Number of keys held; for diagnostics and tests.
    int keyCount() const;
    /// Every key with its value, read in one pass: cheaper than many single reads when a
    /// caller needs most of the profile at once.
    Values snapshot() const;

    // ---- Writes (each its own transaction, or part of the open Transaction) ----
    StoreResult setInt(std::string_view key, int value);
    StoreResult setFloat(std::string_view key, float value);
    StoreResult setString(std::string_view key, std::string_view value);
    StoreResult set(std::string_view key, const Value& value);
    /// Writes every entry or none.
    StoreResult write(std::span<const Entry> entries);
    StoreResult deleteKey(std::string_view key);
    /// Removes every key: the profile starts again from nothing.
    StoreResult deleteAll();

    // ---- Transactions ----
    /// Groups reads and writes into one atomic unit. The outermost one takes the database's
    /// write lock at once, so what it reads cannot change under it (another game process
    /// waits). Inner ones nest as savepoints. Not committed when destroyed: rolled back.
    class Transaction {
      public:
        Transaction(Transaction&& other) noexcept;
        Transaction& operator=(Transaction&&) = delete;
        ~Transaction();
        /// The result of beginning; a failed begin makes commit() fail too.
        const StoreResult& result() const { return begin_; }
        explicit operator bool() const { return begin_.ok(); }
        StoreResult commit();

      private:
        friend class KeyValueStore;
        Transaction(KeyValueStore* store, StoreResult begin, int depth);
        void rollback();
        KeyValueStore* store_;
        StoreResult begin_;
        int depth_;
        bool done_ = false;
    };
    Transaction beginTransaction();

    // ---- Holding writes ----
    /// While held, every write returns writesHeld and the file stays untouched. Used while the
    /// saved data fails its integrity check, until the player resets the profile.
    void holdWrites(bool hold) { writesHeld_ = hold; }
    bool writesHeld() const { return writesHeld_; }

    // ---- Maintenance ----
    /// Writes a consistent copy of the whole database to file (which must not exist).
    StoreResult backupTo(const std::filesystem::path& file) const;

  private:
    KeyValueStore(std::filesystem::path path, sqlite3* db);
    StoreResult prepareStatements();
    /// What makes the file not one of our profiles, given its schema objects as
    /// "type|lower-case name"; "" when it is one or is new.
    std::string schemaProblem(const std::vector<std::string>& objects) const;
    StoreResult execute(sqlite3_stmt* stmt, std::string_view what) const;
    StoreResult failure(StoreStatus status, std::string_view what) const;
    sqlite3_stmt* lookup(std::string_view key) const;
    StoreResult heldResult() const;

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
    sqlite3_stmt* all_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    int depth_ = 0;  // open Transactions
    bool writesHeld_ = false;
    struct Memory;  // the page's store keeps its values here instead of a database
    Memory* memory_ = nullptr;
};

}  // namespace gw
