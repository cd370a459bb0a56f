/*
 * Turns a match result into XP and coins and carries XP across level limits. The member overloads
 * count the tagged cards in the scene and hand that number to the static ones, where StrongScore
 * decides which divisors apply. AddXP takes its limits from GetMaxXpForLevel and its coins from
 * GetBonusCoins.
 */
#include "profile/level_manager.h"

#include "engine/scene.h"

namespace gw {

namespace {
constexpr const char* kCardTag = "Memo_Obj";
}  // namespace

int LevelManager::GetEarnedXP(bool hasWin, int score) const {
    return GetEarnedXP(hasWin, score, static_cast<int>(scene().findAllWithTag(kCardTag).size()));
}

int LevelManager::GetEarnedCoins(bool hasWin, int score) const {
    return GetEarnedCoins(hasWin, score, static_cast<int>(scene().findAllWithTag(kCardTag).size()));
}

int LevelManager::GetMaxXpForLevel(int level) {
    if (level >= 1 && level <= 10) return 40 * level + 60;
    if (level >= 11 && level <= 100) return 50 * level - 50;
    return 75 * level + 25;
}

int LevelManager::GetBonusCoins(int level) {
    if (level >= 1 && level <= 10) return 5 * level + 20;
    if (level >= 11 && level <= 25) return 10 * level - 10;
    if (level >= 26 && level <= 50) return 15 * level - 15;
    if (level >= 51 && level <= 75) return 20 * level - 20;
    if (level >= 76 && level <= 100) return 25 * (level - 1);
    return 30 * (level - 1);
}

int LevelManager::GetEarnedXP(bool hasWin, int score, int cardCount) {
    if (score < StrongScore(cardCount)) return hasWin ? score / 50 : score / 75;
    return hasWin ? score / 10 : score / 50;
}

int LevelManager::GetEarnedCoins(bool hasWin, int score, int cardCount) {
    // With 20 cards the limit is 1000: a win at 999 earns 999 / 20 = 49 coins, a win at 1000 earns
    // 1000 / 10 + 50 = 150.
    if (score < StrongScore(cardCount)) return hasWin ? score / 20 : score / 30;
    return hasWin ? score / 10 + 50 : score / 20;
}

LevelManager::Progress LevelManager::AddXP(int level, int xp, int earnedXP) {
    int current = xp;
    int total = xp + earnedXP;
    int bonus = 0;
    while (current < total) {
        const int needed = GetMaxXpForLevel(level);
        if (total < needed) {
            current = total;
        } else {
            // A total equal to needed completes the level. Level 1 with 80 XP and 150 earned: 230
            // passes 100, so level 2 adds 30 coins, and the remaining 130 stay below 140.
            ++level;
            bonus += GetBonusCoins(level);
            current = 0;
            total -= needed;
        }
    }
    return {level, current, bonus};
}

}  // namespace gw
