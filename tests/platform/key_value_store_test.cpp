/*
 * Exercises the SQLite-backed key-value store from two sides: through its own interface, and
 * through a raw connection or the plain bytes of the file. The fixture gives each test an empty
 * folder and a profile path, and openStore opens that path as often as a test needs. The first
 * tests cover typed values, transactions, held writes and backups. The later ones prepare unusable
 * files, and there opening must give no store, a status and a message that explains the problem;
 * where a file existed, its bytes are compared before and after.
 */
#include "platform/key_value_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>

#include "tests/platform/temp_dir.h"

namespace gw {
namespace {

using test::TempDir;

// Binary mode matters because whole database files are compared byte for byte.
std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A second, raw connection: what another program (or a cheater) sees and does.
std::string rawQuery(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    std::string out;
    // sqlite3_exec runs all statements in the text and calls the lambda once per result row. Each
    // column is followed by a semicolon and rows are not separated, so the rows (Coins, 5) and
    // (OnlineName, ada) come out as "Coins;5;OnlineName;ada;".
    sqlite3_exec(
        db, sql.c_str(),
        [](void* o, int n, char** v, char**) {
            auto& s = *static_cast<std::string*>(o);
            for (int i = 0; i < n; ++i) s += (v[i] ? v[i] : "NULL") + std::string(";");
            // Any value but zero would make sqlite3_exec stop after this row.
            return 0;
        },
        &out, nullptr);
    sqlite3_close(db);
    return out;
}

class KeyValueStoreTest : public ::testing::Test {
  protected:
    // Uses EXPECT because the ASSERT macros need a function that returns void. After a failed open
    // the test therefore goes on with whatever store came back.
    std::unique_ptr<KeyValueStore> openStore() {
        auto opened = KeyValueStore::open(file);
        EXPECT_TRUE(opened.result.ok()) << opened.result.message;
        return std::move(opened.store);
    }
    // Must stay declared before file, whose initializer uses it. A store held in a test body is
    // gone before this folder is, since locals are destroyed before the fixture.
    TempDir dir;
    std::filesystem::path file = dir / "profile.db";
};

TEST_F(KeyValueStoreTest, ReadsGiveTheDefaultForMissingKeysAndForOtherTypes) {
    auto store = openStore();
    ASSERT_TRUE(store->setInt("Coins", 250));
    ASSERT_TRUE(store->setFloat("HighscoreTime0", 12.5f));
    ASSERT_TRUE(store->setString("OnlineName", "ada"));

    EXPECT_EQ(store->getInt("Coins", 7), 250);
    EXPECT_FLOAT_EQ(store->getFloat("HighscoreTime0", 1.0f), 12.5f);
    EXPECT_EQ(store->getString("OnlineName", "Player 1"), "ada");

    EXPECT_EQ(store->getInt("Level", 1), 1);
    EXPECT_EQ(store->getString("PlayersNamen2", "Player 3"), "Player 3");
    // Asking for Level with a default above must not have created the key.
    EXPECT_FALSE(store->hasKey("Level"));
    EXPECT_TRUE(store->hasKey("OnlineName"));

    // A key read as another type than it holds gives the default, as a missing one does.
    EXPECT_EQ(store->getInt("OnlineName", 5), 5);
    EXPECT_EQ(store->getString("Coins", "x"), "x");
    // Numbers are not converted either: the stored int 250 read as a float gives the default 2.0.
    EXPECT_FLOAT_EQ(store->getFloat("Coins", 2.0f), 2.0f);

    // A later write of another type replaces the value.
    ASSERT_TRUE(store->setString("Coins", "many"));
    EXPECT_EQ(store->getInt("Coins", -1), -1);
    EXPECT_EQ(store->getString("Coins"), "many");
}

TEST_F(KeyValueStoreTest, ValuesSurviveReopeningAndExtremeValuesKeepTheirBits) {
    {
        // The inner scope closes this store, so the reads below come from a newly opened file and
        // not from anything the first store kept in memory.
        auto store = openStore();
        store->setInt("Min", INT_MIN);
        store->setInt("Max", INT_MAX);
        // Smaller than the smallest normal float (about 1.18e-38), so it also shows that a
        // subnormal value is not flushed to zero. The check below is exact for that reason.
        store->setFloat("Tiny", 1.0e-38f);
        store->setString("Emoji", "\xF0\x9F\x90\xB8 frog");
        store->setString("Empty", "");
        store->deleteKey("Max");
    }
    auto store = openStore();
    EXPECT_EQ(store->getInt("Min"), INT_MIN);
    EXPECT_FALSE(store->hasKey("Max"));
    EXPECT_EQ(store->getFloat("Tiny"), 1.0e-38f);
    EXPECT_EQ(store->getString("Emoji"), "\xF0\x9F\x90\xB8 frog");
    // An empty text is a stored value, not a missing key, so the default must not replace it.
    EXPECT_TRUE(store->hasKey("Empty"));
    EXPECT_EQ(store->getString("Empty", "default"), "");
    // The write-ahead log mode is recorded in the database file, so another connection reports it
    // too.
    EXPECT_EQ(rawQuery(file, "PRAGMA journal_mode"), "wal;");
}

TEST_F(KeyValueStoreTest, KeysAndTextsAreDataNeverSql) {
    auto store = openStore();
    // The quote would end a text literal if the key were pasted into a statement. Kept as data,
    // the whole text is one key, which makes two keys together with Coins.
    const std::string key = "Kicked'); DROP TABLE saved_data; --";
    const std::string text = "x' OR '1'='1";
    ASSERT_TRUE(store->setString(key, text));
    store->setInt("Coins", 3);
    EXPECT_EQ(store->getString(key), text);
    EXPECT_FALSE(store->hasKey("Kicked"));
    EXPECT_EQ(store->getInt("Coins"), 3);
    EXPECT_EQ(store->keyCount(), 2);
}

TEST_F(KeyValueStoreTest, TransactionsCommitTogetherOrNotAtAll) {
    auto store = openStore();
    store->setInt("Coins", 1);
    {
        auto tx = store->beginTransaction();
        ASSERT_TRUE(tx);
        store->setInt("Coins", 2);
        store->setInt("Level", 5);
        EXPECT_EQ(store->getInt("Coins"), 2);  // the writer sees its own writes
    }                                          // dropped without commit
    EXPECT_EQ(store->getInt("Coins"), 1);
    EXPECT_FALSE(store->hasKey("Level"));

    {
        auto outer = store->beginTransaction();
        store->setInt("Coins", 3);
        {
            // A transaction begun inside another can be undone on its own: Level is dropped, while
            // Coins, set before it, and XP, set after it, are still committed by the outer one.
            auto inner = store->beginTransaction();
            store->setInt("Level", 9);
        }  // the inner one rolls back alone
        store->setInt("XP", 4);
        ASSERT_TRUE(outer.commit());
    }
    EXPECT_EQ(store->getInt("Coins"), 3);
    EXPECT_FALSE(store->hasKey("Level"));
    EXPECT_EQ(store->getInt("XP"), 4);

    const KeyValueStore::Entry entries[] = {
        {"Coins", 10}, {"HighscoreTime1", 3.5f}, {"HighscoreName1", std::string("bo")}};
    ASSERT_TRUE(store->write(entries));
    // Sorted by key, HighscoreName1 comes before HighscoreTime1, hence bo before 3.5.
    EXPECT_EQ(rawQuery(file,
                       "SELECT value FROM saved_data WHERE key IN "
                       "('Coins','HighscoreTime1','HighscoreName1') ORDER BY key"),
              "10;bo;3.5;");
}

TEST_F(KeyValueStoreTest, AnOpenTransactionIsInvisibleToOtherProgramsUntilCommitted) {
    auto store = openStore();
    auto tx = store->beginTransaction();
    store->setInt("Coins", 42);
    // The raw reader is not blocked by the open write; in write-ahead log mode it sees the last
    // committed state, which is still an empty table.
    EXPECT_EQ(rawQuery(file, "SELECT count(*) FROM saved_data"), "0;");
    ASSERT_TRUE(tx.commit());
    EXPECT_EQ(rawQuery(file, "SELECT value FROM saved_data WHERE key = 'Coins'"), "42;");
}

TEST_F(KeyValueStoreTest, HeldWritesLeaveTheFileUntouched) {
    auto store = openStore();
    store->setInt("Coins", 5);
    store->holdWrites(true);
    EXPECT_EQ(store->setInt("Coins", 6).status, StoreStatus::writesHeld);
    EXPECT_EQ(store->setString("Language", "german").status, StoreStatus::writesHeld);
    EXPECT_EQ(store->deleteAll().status, StoreStatus::writesHeld);
    // A held store hands out a transaction that tests as false, so callers have to check it before
    // they write.
    EXPECT_FALSE(store->beginTransaction());
    const KeyValueStore::Entry entries[] = {{"Coins", 7}};
    EXPECT_EQ(store->write(entries).status, StoreStatus::writesHeld);
    store.reset();
    EXPECT_EQ(rawQuery(file, "SELECT key, value FROM saved_data"), "Coins;5;");

    store = openStore();
    // The hold belongs to the store object and is not saved, so a reopened store accepts writes.
    EXPECT_FALSE(store->writesHeld());
    EXPECT_TRUE(store->setInt("Coins", 6));
}

TEST_F(KeyValueStoreTest, DeleteAllEmptiesTheProfileAndBackupKeepsACopy) {
    auto store = openStore();
    store->setInt("Coins", 5);
    store->setString("OnlineName", "ada");
    const auto copy = dir / "copy.db";
    // The copy is taken before deleteAll, so it must still show both values afterwards.
    ASSERT_TRUE(store->backupTo(copy));
    ASSERT_TRUE(store->deleteAll());
    EXPECT_EQ(store->keyCount(), 0);
    EXPECT_EQ(rawQuery(copy, "SELECT key, value FROM saved_data ORDER BY key"),
              "Coins;5;OnlineName;ada;");
    EXPECT_FALSE(store->backupTo(copy)) << "an existing file is never overwritten";
}

// ---- Files that cannot be used: a clear message, and the file as it was ----

TEST_F(KeyValueStoreTest, AFileThatIsNotADatabaseIsReportedAndLeftAsItWas) {
    const std::string garbage(5000, '\x5a');
    writeBytes(file, garbage);
    auto opened = KeyValueStore::open(file);
    EXPECT_EQ(opened.store, nullptr);
    EXPECT_EQ(opened.result.status, StoreStatus::corrupt);
    EXPECT_NE(opened.result.message.find(file.string()), std::string::npos)
        << opened.result.message;
    EXPECT_NE(opened.result.message.find("damaged"), std::string::npos);
    EXPECT_EQ(readBytes(file), garbage);
    // A log file beside the profile would show that opening had begun to use the file as a
    // database.
    EXPECT_FALSE(std::filesystem::exists(dir / "profile.db-wal"));
}

TEST_F(KeyValueStoreTest, ADamagedPageIsFoundWhenOpening) {
    {
        auto store = openStore();
        // One transaction around all 2000 writes spares a commit for each of them.
        auto tx = store->beginTransaction();
        for (int i = 0; i < 2000; ++i)
            store->setString("Key" + std::to_string(i), std::string(40, 'v'));
        ASSERT_TRUE(tx.commit());
    }
    // Moves everything from the write-ahead log into the main file and empties the log. Otherwise
    // pages still in the log could hide the damage done to the main file below.
    rawQuery(file, "PRAGMA wal_checkpoint(TRUNCATE)");
    std::string bytes = readBytes(file);
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // With 4096-byte pages, page 2 covers offsets 4096 to 8191. Its first 100 bytes stay, so the
    // page header is intact and the damage lies further in; the assert above makes sure the file
    // reaches that far.
    for (size_t i = 4096 + 100; i < 2 * 4096; ++i) bytes[i] = '\x7f';  // scribble over page 2
    writeBytes(file, bytes);

    auto opened = KeyValueStore::open(file);
    EXPECT_EQ(opened.store, nullptr);
    EXPECT_EQ(opened.result.status, StoreStatus::corrupt) << opened.result.message;
    EXPECT_NE(opened.result.message.find(file.string()), std::string::npos);
    EXPECT_EQ(readBytes(file), bytes);
}

TEST_F(KeyValueStoreTest, AFileThatCannotBeCreatedIsReportedWithItsName) {
    // The first path lacks its parent folder, the second is itself a folder.
    for (const auto& path : {dir / "missing-folder" / "profile.db", dir.path()}) {
        auto opened = KeyValueStore::open(path);
        EXPECT_EQ(opened.store, nullptr);
        EXPECT_EQ(opened.result.status, StoreStatus::cannotOpen) << path;
        EXPECT_NE(opened.result.message.find(path.string()), std::string::npos)
            << opened.result.message;
        EXPECT_NE(opened.result.message.find("--data-dir"), std::string::npos);
    }
}

// A file of another program, or a saved_data of another shape, is refused with what is wrong
// before anything in it changes (not even the journal mode).
TEST_F(KeyValueStoreTest, AFileThatIsNoProfileIsRefusedUnchangedWithWhatIsWrong) {
    const struct {
        const char* what;
        const char* sql;
        const char* says;
    } cases[] = {
        {"another program's file", "CREATE TABLE notes (id INTEGER, body TEXT)",
         "no saved_data table, only notes"},
        {"other columns", "CREATE TABLE saved_data (a TEXT, b TEXT)", "columns (a, b)"},
        {"an extra column",
         "CREATE TABLE saved_data (key TEXT PRIMARY KEY, value, at INTEGER) WITHOUT ROWID",
         "columns (key, value, at)"},
        {"not keyed", "CREATE TABLE saved_data (key TEXT, value)", "keyed by key"},
        {"a view",
         "CREATE TABLE t (key TEXT PRIMARY KEY, value); CREATE VIEW saved_data AS SELECT * FROM t",
         "is a view"},
    };
    for (const auto& c : cases) {
        // Each case starts without a file, so rawQuery creates a new database holding just that
        // case's tables. On the first round there is nothing to remove, which is no error.
        std::filesystem::remove(file);
        rawQuery(file, c.sql);
        const std::string before = readBytes(file);
        auto opened = KeyValueStore::open(file);
        EXPECT_EQ(opened.store, nullptr) << c.what;
        EXPECT_EQ(opened.result.status, StoreStatus::corrupt) << c.what;
        EXPECT_NE(opened.result.message.find(c.says), std::string::npos)
            << c.what << ": " << opened.result.message;
        EXPECT_NE(opened.result.message.find("not a Gallowind profile"), std::string::npos)
            << opened.result.message;
        EXPECT_EQ(opened.result.message.find("can be written"), std::string::npos)
            << opened.result.message;
        EXPECT_EQ(readBytes(file), before) << c.what;
        // A new SQLite file starts in delete mode; wal here would mean that opening had switched
        // the mode before refusing the file.
        EXPECT_EQ(rawQuery(file, "PRAGMA journal_mode"), "delete;") << c.what;
    }
    // Our own table, written by an older start or another copy of the game, is taken as it is.
    std::filesystem::remove(file);
    rawQuery(file,
             "CREATE TABLE saved_data (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT "
             "ROWID; INSERT INTO saved_data VALUES ('Coins', 5)");
    EXPECT_EQ(openStore()->getInt("Coins", 0), 5);
}

}  // namespace
}  // namespace gw
