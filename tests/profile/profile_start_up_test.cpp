/*
 * Runs the profile start-up over a real store file and checks what it writes, keeps or refuses to
 * touch. A start either creates a new profile, refreshes an existing one, or locks the profile
 * when the saved data fails its check, and the result's flags say which. reopen stands for a new
 * launch of the game, and outsideChange edits the file through a connection of its own. The
 * language and device number passed to a later start differ from the first ones on purpose, so a
 * value that was wrongly written again would show.
 */
#include "profile/profile_start_up.h"

#include <gtest/gtest.h>

#include "tests/profile/profile_fixture.h"

namespace gw {
namespace {

class ProfileStartUpTest : public test::ProfileFixture {};

TEST_F(ProfileStartUpTest, FirstStartCreatesTheHashAndGrantsTheFreeProducts) {
    const auto result = RunProfileStartUp(antiCheat, "de", 777777);
    EXPECT_TRUE(result.firstStart);
    EXPECT_FALSE(result.locked);
    EXPECT_EQ(store->getInt("DeviceID"), 777777);
    EXPECT_TRUE(antiCheat.CheckSavedData());

    for (int nr : {0, 1, 2, 1000000, 2000000, 2000001, 2000002, 2000003, 3000000, 4000000}) {
        EXPECT_EQ(store->getInt(GekauftKey(nr)), 1) << nr;
    }
    // Numbers next to the granted ones, to show that the grant stops where the list above ends.
    EXPECT_FALSE(store->hasKey(GekauftKey(2000004)));
    EXPECT_FALSE(store->hasKey(GekauftKey(1000001)));
    // The default of -1 tells a saved 0 from a key that was never written; the Rematch check below
    // relies on the same.
    EXPECT_EQ(store->getInt("Product_Memo_Packs", -1), 0);
    EXPECT_EQ(store->getInt("Product_Back_Cards"), 1000000);
    EXPECT_EQ(store->getInt("Product_Backgrounds"), 3000000);
    EXPECT_EQ(store->getInt("Product_Chat"), 4000000);
    EXPECT_EQ(store->getInt("Player2-Product_Avatars"), 2000002);
    EXPECT_EQ(store->getInt("OnlinePlayer3-Product_Avatars"), 2000003);
    EXPECT_EQ(store->getInt("Rematch", -1), 0);
    EXPECT_EQ(store->getString("Language"), "german");
}

TEST_F(ProfileStartUpTest, TheDeviceLanguageChoosesTheSavedLanguage) {
    // Codes without a language of their own, such as pt, and an empty code fall back to english.
    const std::pair<const char*, const char*> cases[] = {
        {"de", "german"},  {"es", "spanish"}, {"it", "italian"}, {"fr", "french"},
        {"en", "english"}, {"pt", "english"}, {"", "english"},
    };
    for (auto [code, name] : cases) EXPECT_EQ(LanguageNameForDevice(code), name) << code;
}

TEST_F(ProfileStartUpTest, LaterStartsRegrantFreeProductsButKeepChoicesAndAvatars) {
    RunProfileStartUp(antiCheat, "pt", 1000003);
    EXPECT_EQ(store->getString("Language"), "english");
    (void)antiCheat.SaveData(GekauftKey(1000000), 0);
    (void)antiCheat.SaveData(GekauftKey(2000001), 0);
    (void)antiCheat.SaveData("Product_Back_Cards", 1000004);
    (void)antiCheat.SaveData("Player0-Product_Avatars", 2000009);
    (void)store->setString("Language", "italian");
    (void)store->setInt("Rematch", 1);
    // Remembers the number from the first start; the second start is given 5 and must leave this
    // one alone.
    const std::string deviceId = std::to_string(store->getInt("DeviceID"));

    reopen();
    const auto result = RunProfileStartUp(antiCheat, "de", 5);
    EXPECT_FALSE(result.firstStart);
    EXPECT_FALSE(result.locked);
    EXPECT_EQ(std::to_string(store->getInt("DeviceID")), deviceId);
    // Both products were set to 0 above. The start writes 1000000 back to 1 but leaves 2000001 at
    // 0.
    EXPECT_EQ(store->getInt(GekauftKey(1000000)), 1) << "free card back owned again";
    EXPECT_EQ(store->getInt(GekauftKey(2000001)), 0) << "free avatars are granted once";
    EXPECT_EQ(store->getInt("Product_Back_Cards"), 1000004);
    EXPECT_EQ(store->getInt("Player0-Product_Avatars"), 2000009);
    EXPECT_EQ(store->getString("Language"), "italian");
    // Was set to 1 before the restart; unlike the choices above, it goes back to 0 on a later
    // start.
    EXPECT_EQ(store->getInt("Rematch"), 0);
    EXPECT_TRUE(antiCheat.CheckSavedData());
}

TEST_F(ProfileStartUpTest, ATamperedProfileIsLockedUntouchedUntilTheResetStartsAfresh) {
    RunProfileStartUp(antiCheat, "fr", 123456);
    (void)antiCheat.SaveData("Coins", 80);
    (void)store->setInt("Rematch", 1);
    // Closes the store first, so the edits and the size taken below concern a file that the game
    // does not hold open.
    store.reset();
    // The changed Coins value is what fails the check. Language is a plain value, removed to see
    // whether a locked start would write it again.
    outsideChange("UPDATE saved_data SET value = 8000000 WHERE key = 'Coins'");
    outsideChange("DELETE FROM saved_data WHERE key = 'Language'");
    const auto bytes = std::filesystem::file_size(dir / "profile.db");

    reopen();
    // Taken after reopening but before the start-up, so a key that the start adds or removes
    // changes the count.
    const int keys = store->keyCount();
    const auto result = RunProfileStartUp(antiCheat, "de", 42);
    EXPECT_TRUE(result.locked);
    EXPECT_TRUE(store->writesHeld());
    EXPECT_EQ(store->keyCount(), keys);
    EXPECT_FALSE(store->hasKey("Language")) << "not even plain values are written";
    // A normal later start would have put this back to 0.
    EXPECT_EQ(store->getInt("Rematch"), 1);
    EXPECT_EQ(store->getInt("DeviceID"), 123456);
    EXPECT_EQ(antiCheat.SaveData("Coins", 1), SaveOutcome::failed);
    EXPECT_EQ(std::filesystem::file_size(dir / "profile.db"), bytes);

    // The reset works on the open store and ends the lock, so the next start runs as a first one
    // and takes the new number 42 and the language de.
    ASSERT_TRUE(antiCheat.ResetProfile());
    const auto fresh = RunProfileStartUp(antiCheat, "de", 42);
    EXPECT_TRUE(fresh.firstStart);
    EXPECT_FALSE(fresh.locked);
    EXPECT_EQ(store->getInt("Coins"), 0);
    EXPECT_EQ(store->getInt("DeviceID"), 42);
    EXPECT_EQ(store->getString("Language"), "german");
    EXPECT_TRUE(antiCheat.CheckSavedData());
}

TEST_F(ProfileStartUpTest, ADeletedHashIsNoWayToKeepChangedCoins) {
    RunProfileStartUp(antiCheat, "en", 31337);
    (void)antiCheat.SaveData("Coins", 10);
    outsideChange(
        "UPDATE saved_data SET value = 99999 WHERE key = 'Coins'; DELETE FROM saved_data WHERE key "
        "= 'Hash'");
    reopen();
    // Looks like a first start, but the owned products are not part of the standard string.
    const auto result = RunProfileStartUp(antiCheat, "en", 5);
    // Without a hash the start first tries to create a profile and then finds that the data does
    // not fit a new one. It undoes its own writes, so the old device number stays instead of 5 and
    // no new hash covers the changed coins.
    EXPECT_TRUE(result.locked);
    EXPECT_FALSE(result.firstStart);
    EXPECT_EQ(store->getInt("DeviceID"), 31337) << "the trial first start was rolled back";
    EXPECT_FALSE(store->hasKey("Hash"));
}

TEST_F(ProfileStartUpTest, AFirstStartTheDiskRefusesSaysSoAndNeverLocksTheProfile) {
    outsideChange(
        "CREATE TRIGGER refuse BEFORE INSERT ON saved_data BEGIN "
        "SELECT RAISE(FAIL, 'database or disk is full'); END;");
    const ProfileStartUpResult r = RunProfileStartUp(antiCheat, "de", 77);
    EXPECT_EQ(r.saved.status, StoreStatus::writeFailed);
    // The error comes back in saved while the lock stays off: locking is for data changed from
    // outside, and here no key was written at all.
    EXPECT_FALSE(r.locked) << "our own failed write is no outside change";
    EXPECT_FALSE(store->writesHeld());
    EXPECT_EQ(store->keyCount(), 0);
}

}  // namespace
}  // namespace gw
