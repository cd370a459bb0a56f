// A store in a fresh folder with an AntiCheatSystem attached, and a raw connection to change
// the file behind the game's back.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"
#include "tests/platform/temp_dir.h"

namespace gw::test {

inline constexpr const char* kTestDevice = "test-device-0123";

class ProfileFixture : public ::testing::Test {
  protected:
    ProfileFixture() { reopen(); }

    void reopen(std::string device = kTestDevice) {
        store.reset();  // antiCheat is attached anew below
        auto opened = KeyValueStore::open(dir / "profile.db");
        ASSERT_TRUE(opened.result.ok()) << opened.result.message;
        store = std::move(opened.store);
        antiCheat.attach(*store, std::move(device));
    }

    /// Runs SQL on the file as another program would.
    void outsideChange(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "profile.db").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    TempDir dir;
    std::unique_ptr<KeyValueStore> store;
    AntiCheatSystem antiCheat;
};

}  // namespace gw::test
