/*
 * Pins down the hash that ties a saved profile to its device and its protected values. FirstStart
 * stores the first hash; after that SaveData checks the stored data against it, writes the new
 * values and renews the hash, or refuses and changes nothing. The tests compare the text that is
 * hashed, then alter the store by plain writes, raw SQL or another device name and look at the
 * outcome. The order matters throughout: a DeviceID and FirstStart come before any hashed write.
 */
#include "profile/anti_cheat_system.h"

#include <gtest/gtest.h>

#include "tests/profile/profile_fixture.h"

namespace gw {
namespace {

using test::kTestDevice;

class AntiCheatSystemTest : public test::ProfileFixture {
  protected:
    // Stores a known DeviceID before FirstStart, so that the first hash covers it and the expected
    // texts can be written out in full.
    void firstStart(int deviceId = 1234567) {
        (void)store->setInt("DeviceID", deviceId);
        (void)antiCheat.FirstStart();
    }
};

TEST(StringHash, FixedValuesOnEveryPlatform) {
    // FNV-1a: these values are part of every saved profile and must never change.
    EXPECT_EQ(AntiCheatSystem::HashText(""), -2128831035);
    // The 32-bit result is read as signed: 3826002220 less 2^32 is -468965076.
    EXPECT_EQ(AntiCheatSystem::HashText("a"), -468965076);
    EXPECT_EQ(AntiCheatSystem::HashText("foobar"), -1080231576);
}

TEST(StringHash, FloatTextIsTheShortestThatReadsBack) {
    EXPECT_EQ(AntiCheatSystem::FloatText(12.5f), "12.5");
    EXPECT_EQ(AntiCheatSystem::FloatText(30.0f), "30");
    // The float nearest to 0.1 is about 0.1000000015, yet 0.1 is enough to read the same float
    // back. The text goes into the hash, so another way of formatting would change the hash of the
    // same value.
    EXPECT_EQ(AntiCheatSystem::FloatText(0.1f), "0.1");
    EXPECT_EQ(AntiCheatSystem::FloatText(73.43f), "73.43");
}

TEST_F(AntiCheatSystemTest, FirstStartHashesTheDeviceIdAlone) {
    firstStart(1234567);
    EXPECT_EQ(antiCheat.BuildStandardString(), "1234567");
    EXPECT_EQ(antiCheat.BuildSaveString(), "1234567");
    // The device name goes in front of the save string, and the hash of both is reduced by the
    // DeviceID.
    const int expected = AntiCheatSystem::HashText(std::string(kTestDevice) + "1234567") % 1234567;
    EXPECT_EQ(store->getString("Hash"), std::to_string(expected));
    EXPECT_TRUE(antiCheat.CheckSavedData());

    // A second FirstStart leaves an existing hash alone.
    (void)store->setString("Hash", "17");
    (void)antiCheat.FirstStart();
    // The text 17 is kept although FirstStart ran again; renewing it would make any changed data
    // match.
    EXPECT_EQ(store->getString("Hash"), "17");
}

TEST_F(AntiCheatSystemTest, RemainderByDeviceIdKeepsTheSignOfTheHash) {
    // This text's hash is negative, so the remainders show the sign of the dividend.
    const std::int32_t raw = AntiCheatSystem::HashText(std::string(kTestDevice) + "q");
    ASSERT_EQ(raw, -1520930408);
    // A DeviceID of 0 leaves the hash unreduced, as there is no remainder by zero. The sign of the
    // divisor plays no part: 1000 and -1000 both give -408. INT32_MAX is larger than the hash's
    // magnitude, so it gives the hash itself.
    const std::pair<int, std::int32_t> cases[] = {
        {0, raw}, {-1, 0}, {1000, raw % 1000}, {-1000, raw % 1000}, {INT32_MAX, raw % INT32_MAX},
    };
    for (auto [deviceId, expected] : cases) {
        (void)store->setInt("DeviceID", deviceId);
        EXPECT_EQ(antiCheat.GetHashOfString("q"), std::to_string(expected)) << deviceId;
    }
    EXPECT_EQ(raw % 1000, -408);
}

TEST_F(AntiCheatSystemTest, SaveStringOrderZerosDroppedAndProductsAppended) {
    firstStart(99);
    (void)antiCheat.SaveData("Level", 3);
    (void)antiCheat.SaveData("Coins", 0);  // 0 contributes nothing
    (void)antiCheat.SaveData("XP", 45);
    (void)antiCheat.SaveData("Product_Back_Cards", 1000002);
    (void)antiCheat.SaveData("HighscoreScore1", 2400);
    (void)antiCheat.SaveData("HighscoreTime1", 12.5f);
    (void)antiCheat.SaveData("HighscoreFails0", 7);
    (void)antiCheat.SaveData("WinsInRow", 4);  // hashed write, but not a protected key
    // One owned product from each category, with 2000022 as the last avatar number that still
    // counts.
    for (int nr : {1, 1000002, 2000022, 3000000, 4000004})
        (void)antiCheat.SaveData(GekauftKey(nr), 1);
    (void)antiCheat.SaveData(GekauftKey(2000001), 0);  // not owned
    (void)antiCheat.SaveData(GekauftKey(2000023), 1);  // beyond the avatar table
    (void)antiCheat.SaveData(GekauftKey(5000000), 1);  // no such category

    // The order is that of the builder, not of the writes: Level comes before the DeviceID stored
    // first, and HighscoreFails0, written after the score and the time, comes before both. Coins
    // at 0 and WinsInRow leave no trace.
    EXPECT_EQ(antiCheat.BuildStandardString(),
              "3"
              "99"
              "45"
              "1000002"
              "7"
              "2400"
              "12.5");
    // An owned product adds its number, not its stored value of 1.
    EXPECT_EQ(antiCheat.BuildSaveString(),
              "3"
              "99"
              "45"
              "1000002"
              "7"
              "2400"
              "12.5"
              "1"
              "1000002"
              "2000022"
              "3000000"
              "4000004");
    EXPECT_TRUE(antiCheat.CheckSavedData());

    // A longer avatar table lets the extra avatar in.
    antiCheat.productTables.avatars = 24;
    // With 24 avatars 2000023 counts as well and follows 2000022 directly, which gives the joined
    // text searched for here.
    EXPECT_NE(antiCheat.BuildSaveString().find("20000222000023"), std::string::npos);
    // The stored hash was made with the shorter table, so the profile stops matching until the
    // tables agree again.
    EXPECT_FALSE(antiCheat.CheckSavedData());
}

TEST_F(AntiCheatSystemTest, ValuesThatConcatenateAlikeGiveTheSameSaveString) {
    firstStart(5);
    (void)antiCheat.SaveData("Level", 1);
    (void)antiCheat.SaveData("Coins", 23);
    // The values are joined without a separator: Level 1, Coins 23 and DeviceID 5 give 1235, and
    // so do 12, 3 and 5.
    const std::string a = antiCheat.BuildSaveString();
    const std::string hash = store->getString("Hash");
    (void)antiCheat.SaveData("Level", 12);
    (void)antiCheat.SaveData("Coins", 3);
    EXPECT_EQ(antiCheat.BuildSaveString(), a);
    EXPECT_EQ(store->getString("Hash"), hash);
}

TEST_F(AntiCheatSystemTest, PlainWritesLeaveTheHashHashedWritesRenewIt) {
    firstStart();
    const std::string before = store->getString("Hash");
    (void)store->setString("HighscoreName0", "ada");
    (void)store->setInt("Music", 0);
    EXPECT_EQ(store->getString("Hash"), before);
    EXPECT_TRUE(antiCheat.CheckSavedData());

    EXPECT_EQ(antiCheat.SaveData("HighscoreScore0", 3300), SaveOutcome::written);
    EXPECT_NE(store->getString("Hash"), before);
    EXPECT_TRUE(antiCheat.CheckSavedData());
    EXPECT_EQ(store->getInt("HighscoreScore0"), 3300);

    // A protected value written plainly breaks the hash.
    (void)store->setInt("Coins", 100);
    // The value is now part of the save string, but store->setInt does not renew the hash.
    EXPECT_FALSE(antiCheat.CheckSavedData());
}

TEST_F(AntiCheatSystemTest, AnOutsideChangeRefusesEveryLaterHashedWrite) {
    firstStart();
    (void)antiCheat.SaveData("Coins", 50);
    const std::string hash = store->getString("Hash");
    outsideChange("UPDATE saved_data SET value = 999999 WHERE key = 'Coins'");

    EXPECT_FALSE(antiCheat.CheckSavedData());
    EXPECT_EQ(antiCheat.SaveData("Coins", 1000050), SaveOutcome::refused);
    EXPECT_EQ(antiCheat.SaveData("HighscoreTime0", 3.0f), SaveOutcome::refused);
    // A list is refused as a whole, so neither Level nor XP may appear.
    EXPECT_EQ(antiCheat.SaveData({{"Level", 9}, {"XP", 1}}), SaveOutcome::refused);
    EXPECT_EQ(store->getInt("Coins"), 999999);
    EXPECT_FALSE(store->hasKey("HighscoreTime0"));
    EXPECT_FALSE(store->hasKey("Level"));
    // Renewing the hash on a refused write would make the outside change count as valid.
    EXPECT_EQ(store->getString("Hash"), hash);

    // Putting the value back makes the data match again.
    outsideChange("UPDATE saved_data SET value = 50 WHERE key = 'Coins'");
    EXPECT_EQ(antiCheat.SaveData("Coins", 60), SaveOutcome::written);
}

TEST_F(AntiCheatSystemTest, AProfileFromAnotherDeviceDoesNotMatch) {
    firstStart();
    (void)antiCheat.SaveData("Coins", 50);
    // The DeviceID travels inside the file and stays the same; it is the device name in front of
    // the hashed text that differs.
    reopen("some-other-device");
    EXPECT_FALSE(antiCheat.CheckSavedData());
    EXPECT_EQ(antiCheat.SaveData("Coins", 60), SaveOutcome::refused);
    reopen();
    EXPECT_TRUE(antiCheat.CheckSavedData());
}

TEST_F(AntiCheatSystemTest, SeveralValuesAreWrittenUnderOneHash) {
    firstStart();
    ASSERT_EQ(
        antiCheat.SaveData({{"Level", 4}, {"XP", 10}, {"Coins", 300}, {"HighscoreTime2", 8.25f}}),
        SaveOutcome::written);
    EXPECT_EQ(store->getInt("Level"), 4);
    EXPECT_EQ(store->getFloat("HighscoreTime2"), 8.25f);
    EXPECT_TRUE(antiCheat.CheckSavedData());
}

TEST_F(AntiCheatSystemTest, NoStoreNoHashNoWrite) {
    AntiCheatSystem bare;
    EXPECT_EQ(bare.SaveData("Coins", 5), SaveOutcome::failed);
    EXPECT_FALSE(bare.CheckSavedData());
    // A store without a hash refuses: FirstStart has to come first.
    EXPECT_EQ(antiCheat.SaveData("Coins", 5), SaveOutcome::refused);
}

TEST_F(AntiCheatSystemTest, HeldWritesFailWithoutTouchingAnything) {
    firstStart();
    store->holdWrites(true);
    // The data still matches its hash, so this is failed and not refused: the store would not take
    // the write.
    EXPECT_EQ(antiCheat.SaveData("Coins", 5), SaveOutcome::failed);
    store->holdWrites(false);
    EXPECT_FALSE(store->hasKey("Coins"));
    EXPECT_TRUE(antiCheat.CheckSavedData());
}

TEST_F(AntiCheatSystemTest, ResetProfileKeepsACopyAndEmptiesTheStore) {
    firstStart();
    (void)antiCheat.SaveData("Coins", 70);
    outsideChange("UPDATE saved_data SET value = 70000 WHERE key = 'Coins'");
    // The reset has to work in the worst state, with data that no longer matches and writes on
    // hold.
    store->holdWrites(true);

    ASSERT_TRUE(antiCheat.ResetProfile());
    EXPECT_FALSE(store->writesHeld());
    // The hash is gone as well, so FirstStart is needed again before the next hashed write.
    EXPECT_EQ(store->keyCount(), 0);
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with("profile-before-reset-")) {
            ++copies;
            auto copy = KeyValueStore::open(entry.path());
            ASSERT_TRUE(copy.result.ok());
            // The copy holds the profile as it was at the reset, with the outside change still in
            // it.
            EXPECT_EQ(copy.store->getInt("Coins"), 70000);
        }
    }
    EXPECT_EQ(copies, 1);
}

}  // namespace
}  // namespace gw
