#include "profile/reward_count.h"

#include <initializer_list>

#include "profile/level_manager.h"
#include "profile/profile_data.h"

namespace gw {

void RewardCount::Begin(int startLevel, int startXP, int earnedXP) {
    bonusCoins = 0;
    level = startLevel;
    playersXP = startXP;
    maxXP = LevelManager::GetMaxXpForLevel(level);
    playersShouldXp = playersXP + earnedXP;
}

RewardCount::Step RewardCount::AddLevelPercentage() {
    Step step;
    if (playersXP < playersShouldXp) {
        playersXP += 1;
        for (int gap : {25, 50, 100, 200, 500}) {
            if (playersShouldXp - playersXP > gap) playersXP += 1;
        }
        step.counted = true;
    } else {
        step.finished = true;
    }
    if (maxXP > 0 && playersXP >= maxXP) {
        // A big step may pass the end of the level by a few points; they stay counted in the
        // next level, so the panel ends on the saved XP.
        playersShouldXp -= maxXP;
        playersXP -= maxXP;
        level += 1;
        maxXP = LevelManager::GetMaxXpForLevel(level);
        bonusCoins += LevelManager::GetBonusCoins(level);
        step.levelUp = true;
    }
    return step;
}

float RewardCount::LevelBarFill() const {
    if (maxXP <= 0) return 0.0f;
    const float fill = static_cast<float>(playersXP) / static_cast<float>(maxXP);
    return fill >= 1.0f ? 0.0f : fill;
}

AppliedEarnings ApplyEarnings(ProfileData& saved, int xp, int coins) {
    AppliedEarnings out;
    out.count.Begin(saved.GetInt("Level", 1), saved.GetInt("XP", 0), xp);
    const LevelManager::Progress progress =
        LevelManager::AddXP(out.count.level, out.count.playersXP, xp);
    const int earned = coins + progress.bonusCoins;
    // One write, so that a crash never leaves the new level without its coins.
    out.saved = saved.SaveData({{"Level", progress.level},
                                {"XP", progress.xp},
                                {"Coins", saved.GetInt("Coins", 0) + earned},
                                {"EarnedCoins", saved.GetInt("EarnedCoins", 0) + earned}});
    return out;
}

}  // namespace gw
