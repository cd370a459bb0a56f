// The saved data as every subsystem sees it: plain and hashed writes over the profile file,
// what a refused write leaves behind, and the one warning a failed write gives.
#include "profile/profile_data.h"

#include <vector>

#include "profile_fixture.h"

namespace gw::test {
namespace {

class ProfileDataTest : public ProfileFixture {
  protected:
    // Makes the first hash before any test saves, so SaveData has a valid profile to work on.
    // EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
    ProfileDataTest() {
        EXPECT_TRUE(antiCheat.FirstStart());
        saved = std::make_unique<StoreProfileData>(*store, antiCheat);
    }
    // The trigger makes SQLite reject each insert into the table while the file stays readable,
    // which imitates a full disk.
    void refuseWrites() {
        outsideChange(
            "CREATE TRIGGER refuse BEFORE INSERT ON saved_data BEGIN "
            "SELECT RAISE(FAIL, 'database or disk is full'); END;");
    }
    std::unique_ptr<StoreProfileData> saved;
    std::vector<StoreResult> told;
    // The listener's return value says whether the message could be shown; after false the same
    // failure is offered to the next listener.
    ProfileData::WriteFailureListener recorder(bool shown = true) {
        return [this, shown](const StoreResult& r) {
            told.push_back(r);
            return shown;
        };
    }
};

TEST_F(ProfileDataTest, PlainWritesReachTheFileHashedOnesRenewTheHash) {
    ASSERT_TRUE(saved->SetString("OnlineName", "mirela"));
    ASSERT_TRUE(saved->SaveData({{"Coins", 250}, {"Level", 3}}));
    EXPECT_EQ(store->getString("OnlineName"), "mirela");
    EXPECT_EQ(store->getInt("Coins"), 250);
    EXPECT_TRUE(antiCheat.CheckSavedData());
    EXPECT_EQ(saved->GetInt("Level"), 3);
}

TEST_F(ProfileDataTest, HeldWritesKeepPlainValuesForTheSessionAndTellNobody) {
    saved->SetWriteFailureListener(recorder());
    store->holdWrites(true);
    EXPECT_EQ(saved->SetInt("Music", 0).status, StoreStatus::writesHeld);
    EXPECT_EQ(saved->SaveData("Coins", 900).status, StoreStatus::writesHeld);
    // The default passed here is 1, so 0 can come only from the value kept in memory.
    EXPECT_EQ(saved->GetInt("Music", 1), 0) << "the switch holds while playing";
    EXPECT_EQ(saved->GetInt("Coins", 0), 0) << "protected values are never kept beside the hash";
    EXPECT_FALSE(store->hasKey("Music"));
    // Held writes are a chosen state and not a failure, so the listener hears nothing.
    EXPECT_TRUE(told.empty());
}

TEST_F(ProfileDataTest, AFailedWriteIsToldOnceEvenWhenItCameBeforeAnyoneListened) {
    refuseWrites();
    const StoreResult first = saved->SaveData("Coins", 10);
    EXPECT_EQ(first.status, StoreStatus::writeFailed);
    EXPECT_NE(first.message.find("profile.db"), std::string::npos) << first.message;
    saved->SetWriteFailureListener(recorder(false));  // nothing on screen to show it on
    saved->SetWriteFailureListener(recorder());
    (void)saved->SetInt("Tutorial", 1);
    // Two calls, one for each listener, both about the first failure. The failed SetInt adds no
    // third, because the warning has been shown by then.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].message, first.message);
    EXPECT_EQ(saved->GetInt("Tutorial", 0), 1);
}

TEST(MemoryProfileData, KeepsEveryTypeApart) {
    MemoryProfileData saved;
    ASSERT_TRUE(saved.SetFloat("HighscoreTime0", 12.5f));
    ASSERT_TRUE(saved.SaveData("Coins", 7));
    EXPECT_EQ(saved.GetFloat("HighscoreTime0"), 12.5f);
    // Asking for a key under another type gives the default instead of converting: 12.5 is not
    // read as 12.
    EXPECT_EQ(saved.GetInt("HighscoreTime0", -1), -1);
    EXPECT_EQ(saved.GetString("Coins", "none"), "none");
    EXPECT_TRUE(saved.HasKey("Coins"));
}

}  // namespace
}  // namespace gw::test
