// Rewards in the main scene: the end of an online random-room match saves XP, level and coins
// through the scene's saved data, and the result screen's menu button opens the reward panel,
// which counts them up and returns to the menus.
#include <gtest/gtest.h>

#include "profile/level_manager.h"
#include "profile/player_reward.h"
#include "tests/screens/menu_fixture.h"

namespace gw::test {
namespace {

/// Saved data whose protected writes the disk refuses (a full disk, a read-only file).
class RefusingProfileData final : public ProfileData {
  public:
    int GetInt(std::string_view key, int d = 0) const override { return plain.GetInt(key, d); }
    float GetFloat(std::string_view key, float d = 0) const override {
        return plain.GetFloat(key, d);
    }
    std::string GetString(std::string_view key, std::string_view d = {}) const override {
        return plain.GetString(key, d);
    }
    bool HasKey(std::string_view key) const override { return plain.HasKey(key); }
    StoreResult Set(std::string_view key, const Value& value) override {
        return plain.Set(key, value);
    }
    StoreResult SaveData(std::initializer_list<Entry>) override {
        return reported({StoreStatus::writeFailed, "the disk is full"});
    }
    using ProfileData::SaveData;
    MemoryProfileData plain;
};

class RewardsTest : public MenuFixture {
  protected:
    PlayerReward& reward() { return *controller().getComponent<PlayerReward>(); }

    /// A one-player match from the menus on an easy board (9 cards), ended as the online match
    /// end ends a random-room match in which slot 0 scored `score` and slot 1 `other`.
    void finishRandomRoomMatch(int score, int other) {
        openSetup();
        startMatch();
        gc().isOnlineGame = true;
        Settings::gameMode = Settings::random;
        gc().myOnlineTurn = 0;
        Settings::player_Score_Zaehler = {score, other, 0, 0};
        Settings::playerNamen[0] = "ada";
        gc().FinishGame();
        advance(1.0);
        ASSERT_TRUE(finish().CheckIfMenuIsSchonOpen());
    }
    /// The main scene again over other saved data (every memo pack owned, as after the first
    /// start).
    void reloadWith(std::shared_ptr<ProfileData> data) {
        Settings::ResetProcessState();
        for (int k = 0; k < 3; ++k) (void)data->SetInt("Gekauft: " + std::to_string(k), 1);
        saved = std::move(data);
        deps.saved = saved;
        engine.loadScene("Main Scene");
        advance(1.0);
    }
    /// What a touch on the screen's corner hits: a full-screen panel on top catches it.
    std::string hitAtCorner() {
        const std::string answer = driver.execute("touch 20 20");
        const auto at = answer.find("\"hit\":\"");
        if (at == std::string::npos) return {};
        return answer.substr(at + 7, answer.find('"', at + 7) - at - 7);
    }
    int loads = 0;

    void SetUp() override {
        MenuFixture::SetUp();
        engine.registerScene("Main Scene", [this](Scene& s) {
            ++loads;
            wireMainScene(s, deps);
        });
    }
};

TEST_F(RewardsTest, ARandomRoomWinSavesTheEarningsAndThePanelCountsThroughTheLevelUp) {
    // A win with 1500 on an easy board (strong score 400): 150 XP and 200 coins; from level 1
    // that completes level 1 (100 XP) and brings level 2's bonus of 30 coins.
    ASSERT_EQ(LevelManager::GetEarnedXP(true, 1500, 9), 150);
    ASSERT_EQ(LevelManager::GetEarnedCoins(true, 1500, 9), 200);
    finishRandomRoomMatch(1500, 300);
    EXPECT_EQ(saved->GetInt("Level", 1), 2);
    EXPECT_EQ(saved->GetInt("XP", 0), 50);
    EXPECT_EQ(saved->GetInt("Coins", 0), 230);
    EXPECT_EQ(saved->GetInt("EarnedCoins", 0), 230);
    EXPECT_EQ(saved->GetInt("TotalXP", 0), 150);
    EXPECT_EQ(saved->GetInt("Wins", 0), 1);

    tap("menuButton");
    ASSERT_TRUE(shown("playerRewardPanel"));
    EXPECT_EQ(text("levelTxt"), "Level 1") << "the count starts from the old level";
    EXPECT_EQ(text("xpTxt"), "+150 XP");
    EXPECT_EQ(text("coinsTxt"), "+200");
    EXPECT_EQ(text("playersName_Inputfield"), "ada");
    EXPECT_EQ(hitAtCorner(), "playerRewardPanel") << "the panel is over the result screen";
    // The touch skipped: the count runs faster, through level 2, and ends on the saved XP.
    for (int i = 0; i < 600 && reward().IsCounting(); ++i) advance(1.0 / 60.0);
    EXPECT_EQ(reward().level, 2);
    EXPECT_EQ(reward().playersXP, 50);
    EXPECT_EQ(text("levelTxt"), "Level 2");
    EXPECT_EQ(text("bonus_Coins_Txt"), "+30");

    advance(4.0);
    EXPECT_EQ(loads, 1) << "closing reloads the main scene";
    EXPECT_FALSE(shown("playerRewardPanel"));
    EXPECT_EQ(saved->GetInt("Level", 1), 2) << "the panel itself saves nothing more";
    EXPECT_EQ(saved->GetInt("Coins", 0), 230);
}

TEST_F(RewardsTest, ALossEarnsLittleAndATieIsNoWin) {
    struct Case {
        int score, other, xp, coins;
    };
    // Below the strong score a loss earns score/75 XP and score/30 coins; a tie is a loss.
    for (const Case c : {Case{300, 600, 4, 10}, Case{300, 300, 4, 10}, Case{0, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.score << " against " << c.other);
        reloadWith(std::make_shared<MemoryProfileData>());
        finishRandomRoomMatch(c.score, c.other);
        EXPECT_EQ(saved->GetInt("XP", 0), c.xp);
        EXPECT_EQ(saved->GetInt("Coins", 0), c.coins);
        EXPECT_EQ(saved->GetInt("WinsInRow", -1), 0);
    }
}

TEST_F(RewardsTest, AFriendsRoomOrOfflineMatchEarnsNothing) {
    openSetup();
    startMatch();
    gc().isOnlineGame = true;
    Settings::gameMode = Settings::friends;
    Settings::player_Score_Zaehler = {1500, 0, 0, 0};
    gc().FinishGame();
    advance(1.0);
    EXPECT_FALSE(saved->HasKey("XP"));
    EXPECT_FALSE(saved->HasKey("Coins"));
    tap("menuButton");
    advance(0.2);
    EXPECT_FALSE(shown("playerRewardPanel"));
}

TEST_F(RewardsTest, AProtectedWriteTheDiskRefusesIsToldOnceAndThePanelStillCloses) {
    reloadWith(std::make_shared<RefusingProfileData>());
    finishRandomRoomMatch(1500, 0);
    EXPECT_EQ(saved->GetInt("Level", 1), 1);
    EXPECT_EQ(saved->GetInt("Coins", 0), 0);
    EXPECT_NE(text("meldungTxt").find("cannot be saved"), std::string::npos) << text("meldungTxt");
    tap("menuButton");
    ASSERT_TRUE(shown("playerRewardPanel"));
    EXPECT_EQ(text("xpTxt"), "+150 XP") << "the match's earnings are shown";
    const int before = loads;
    advance(12.0);
    EXPECT_EQ(loads, before + 1);
}

}  // namespace
}  // namespace gw::test
