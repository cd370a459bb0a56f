/*
 * Checks the count that the reward panel animates, first alone and then as ApplyEarnings prepares
 * it. Begin takes a level, its XP and the XP still to add; each AddLevelPercentage call moves part
 * of that over, raises the level when it is complete and reports what happened. The count has to
 * end on the same level, XP and bonus that LevelManager::AddXP gives in one go, because that is
 * what gets saved. ApplyEarnings writes the final values and returns a count that still stands at
 * the old ones.
 */
#include "profile/reward_count.h"

#include <gtest/gtest.h>

#include "profile/level_manager.h"
#include "profile/profile_data.h"
#include "tests/profile/profile_fixture.h"

namespace gw {
namespace {

struct CountLog {
    int steps = 0;
    int levelUps = 0;
    int sounds = 0;
};

// Steps until the count reports that it is over, as the panel's repeating call does.
CountLog runToEnd(RewardCount& count) {
    CountLog log;
    // The limit turns a count that never finishes into a failed test instead of a hang.
    for (int guard = 0; guard < 100000; ++guard) {
        const RewardCount::Step step = count.AddLevelPercentage();
        ++log.steps;
        // Both flags are bools and add 0 or 1. The call that reports the end is included in steps
        // too.
        log.sounds += step.counted;
        log.levelUps += step.levelUp;
        if (step.finished) return log;
    }
    ADD_FAILURE() << "the count never ended";
    return log;
}

TEST(RewardCount, StepSizeGrowsWithTheGapLeft) {
    // Each pair of gaps marks a border: 26 left still moves 1 XP at a time, 27 left moves 2.
    const std::pair<int, int> gaps[] = {{1, 1},   {26, 1},  {27, 2},  {52, 2},  {53, 3},  {103, 3},
                                        {104, 4}, {204, 4}, {205, 5}, {505, 5}, {506, 6}, {600, 6}};
    for (auto [gap, step] : gaps) {
        RewardCount count;
        count.Begin(100, 0, gap);  // a long level, so no level-up interferes
        count.AddLevelPercentage();
        EXPECT_EQ(count.playersXP, step) << "gap " << gap;
    }
}

TEST(RewardCount, ACountAcrossTwoLevelsTriggersTwiceAndSumsTheBonus) {
    RewardCount count;
    // The 220 XP are 50 to finish level 1, 140 for level 2 and 30 left over; the AddXP call below
    // uses the same sum.
    count.Begin(1, 50, 100 - 50 + 140 + 30);  // completes level 1 and 2, 30 into level 3
    const CountLog log = runToEnd(count);
    EXPECT_EQ(log.levelUps, 2);
    EXPECT_EQ(count.level, 3);
    EXPECT_EQ(count.bonusCoins, LevelManager::GetBonusCoins(2) + LevelManager::GetBonusCoins(3));
    EXPECT_EQ(count.maxXP, LevelManager::GetMaxXpForLevel(3));
    // The panel ends on what was saved.
    const auto saved = LevelManager::AddXP(1, 50, 220);
    EXPECT_EQ(count.level, saved.level);
    EXPECT_EQ(count.playersXP, saved.xp);
    // The last call just reports the end and counts nothing, so it has no sound.
    EXPECT_EQ(log.sounds, log.steps - 1);
}

TEST(RewardCount, AStepThatPassesTheEndOfALevelCarriesItsRest) {
    // From 0 at level 1 with 160 to go, the step that reaches 100 comes from 98 with a gap of
    // 62 and adds 3: one point lands in level 2 and is kept there.
    RewardCount count;
    count.Begin(1, 0, 160);
    runToEnd(count);
    EXPECT_EQ(count.level, 2);
    // 160 less the 100 of level 1; losing the part of a step that passes the border would end
    // below 60.
    EXPECT_EQ(count.playersXP, 60);
    EXPECT_EQ(count.bonusCoins, 30);
}

TEST(RewardCount, NothingEarnedEndsAtOnceAndTheBarStaysBelowFull) {
    RewardCount count;
    count.Begin(4, 30, 0);
    EXPECT_FALSE(count.IsCounting());
    const auto step = count.AddLevelPercentage();
    EXPECT_TRUE(step.finished);
    EXPECT_FALSE(step.counted);
    EXPECT_FALSE(step.levelUp);
    EXPECT_FLOAT_EQ(count.LevelBarFill(), 30.0f / 220.0f);

    // Set by hand to the border itself: a full level shows as an empty bar, not as a full one.
    count.playersXP = count.maxXP;
    EXPECT_EQ(count.LevelBarFill(), 0.0f);
}

// Gives each test a profile that has been through its first start and so passes the check before
// anything is earned.
class ApplyEarningsTest : public test::ProfileFixture {
  protected:
    void SetUp() override {
        (void)store->setInt("DeviceID", 4242);
        (void)antiCheat.FirstStart();
    }
};

TEST_F(ApplyEarningsTest, SavesLevelXpAndCoinsWithBonusesAndCountsFromTheOldValues) {
    (void)antiCheat.SaveData("Coins", 500);
    (void)antiCheat.SaveData("EarnedCoins", 20);
    StoreProfileData saved(*store, antiCheat);
    const AppliedEarnings applied = ApplyEarnings(saved, 160, 40);
    EXPECT_TRUE(applied.saved.ok());
    const RewardCount& count = applied.count;
    EXPECT_EQ(store->getInt("Level"), 2);
    EXPECT_EQ(store->getInt("XP"), 60);
    // 160 XP complete level 1, so its bonus of 30 joins the 40 earned, in the total and in
    // EarnedCoins alike.
    EXPECT_EQ(store->getInt("Coins"), 500 + 40 + 30);
    EXPECT_EQ(store->getInt("EarnedCoins"), 20 + 40 + 30);
    EXPECT_TRUE(antiCheat.CheckSavedData());

    // The store is already at level 2 while the count waits at level 1 with 160 to go. Its bonus
    // is 0 because the count adds it on reaching the level.
    EXPECT_EQ(count.level, 1);
    EXPECT_EQ(count.playersXP, 0);
    EXPECT_EQ(count.maxXP, 100);
    EXPECT_EQ(count.playersShouldXp, 160);
    EXPECT_EQ(count.bonusCoins, 0);
}

TEST_F(ApplyEarningsTest, NothingIsSavedOnAProfileThatFailsItsCheck) {
    (void)antiCheat.SaveData("Coins", 500);
    outsideChange("UPDATE saved_data SET value = 50000 WHERE key = 'Coins'");
    StoreProfileData saved(*store, antiCheat);
    // The edited coins fail the check, so the earnings are refused as a whole: no level is written
    // and the coins stay at 50000 instead of growing.
    EXPECT_FALSE(ApplyEarnings(saved, 300, 40).saved.ok());
    EXPECT_FALSE(store->hasKey("Level"));
    EXPECT_EQ(store->getInt("Coins"), 50000);
}

}  // namespace
}  // namespace gw
