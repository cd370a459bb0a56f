/*
 * Pins the arithmetic of levels, bonuses and match earnings with tables of inputs and expected
 * results. The functions are called without an object, a store or an engine, so a failure here
 * points at the formulas themselves. AddXP builds on the other two level tables: it uses up the XP
 * a level needs and adds the bonus of the level reached.
 */
#include "profile/level_manager.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(LevelManager, XpToCompleteALevel) {
    // Neighbouring levels show where the curve changes: 10 to 11 still adds 40, while 100 to 101
    // jumps from 4950 to 7600.
    const std::pair<int, int> cases[] = {{1, 100},    {10, 460},   {11, 500},   {50, 2450},
                                         {100, 4950}, {101, 7600}, {200, 15025}};
    for (auto [level, xp] : cases) EXPECT_EQ(LevelManager::GetMaxXpForLevel(level), xp) << level;
}

TEST(LevelManager, BonusCoinsOnReachingALevel) {
    const std::pair<int, int> cases[] = {{2, 30},    {10, 70},    {11, 100},  {25, 240},
                                         {26, 375},  {50, 735},   {51, 1000}, {75, 1480},
                                         {76, 1875}, {100, 2475}, {101, 3000}};
    for (auto [level, coins] : cases) EXPECT_EQ(LevelManager::GetBonusCoins(level), coins) << level;
}

TEST(LevelManager, EarningsOfAMatch) {
    // Reaching the line exactly counts as strong: on 9 cards a win goes from 7 XP at 399 to 40 XP
    // at 400, yet a loss with 400 earns just 8.
    struct Case {
        bool win;
        int score, cards, xp, coins;
    } const cases[] = {
        {true, 1500, 24, 150, 200},  // hard board, strong win
        {false, 900, 24, 12, 30},    // hard board, weak loss
        {false, 0, 24, 0, 0},
        {true, 399, 9, 7, 19},  // easy board: the line is 400 (9 / 2 = 4)
        {true, 400, 9, 40, 90},
        {false, 400, 9, 8, 20},
        {true, 1800, 36, 180, 230},  // expert board at its line
        {false, 1799, 36, 23, 59},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LevelManager::GetEarnedXP(c.win, c.score, c.cards), c.xp)
            << c.score << " on " << c.cards;
        EXPECT_EQ(LevelManager::GetEarnedCoins(c.win, c.score, c.cards), c.coins)
            << c.score << " on " << c.cards;
    }
    EXPECT_EQ(LevelManager::StrongScore(12), 600);
}

TEST(LevelManager, XpPassesThroughAsManyLevelsAsItCompletes) {
    // With 250 XP from level 1, 100 completes level 1 and 140 completes level 2, which leaves 10
    // XP in level 3 and a bonus of 30 + 35.
    struct Case {
        int level, xp, earned;
        LevelManager::Progress expected;
    } const cases[] = {
        {1, 0, 160, {2, 60, 30}},  // one level up, its bonus
        {1, 0, 100, {2, 0, 30}},   // exactly completes: 0 XP in the new level
        {1, 40, 30, {1, 70, 0}},     {1, 0, 100 + 140 + 10, {3, 10, 30 + 35}},
        {10, 400, 60, {11, 0, 100}}, {3, 20, 0, {3, 20, 0}},
    };
    for (const Case& c : cases) {
        const auto p = LevelManager::AddXP(c.level, c.xp, c.earned);
        EXPECT_EQ(p.level, c.expected.level) << c.level << "+" << c.earned;
        EXPECT_EQ(p.xp, c.expected.xp) << c.level << "+" << c.earned;
        EXPECT_EQ(p.bonusCoins, c.expected.bonusCoins) << c.level << "+" << c.earned;
    }
}

}  // namespace
}  // namespace gw
