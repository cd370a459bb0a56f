// RewardCount: the reward panel's XP count as a model that steps without a scene: the shown
// level and XP, the XP the count runs to, and the bonus coins of the levels reached. The
// PlayerReward component drives it from delayed calls and turns its steps into sounds,
// triggers and texts.
#pragma once

#include "platform/key_value_store.h"

namespace gw {

class ProfileData;

class RewardCount {
  public:
    // ---- State (the panel's fields) ----
    int level = 0;            ///< the level shown
    int playersXP = 0;        ///< XP shown within that level
    int maxXP = 0;            ///< XP that completes the shown level
    int playersShouldXp = 0;  ///< XP the count runs to; above maxXP it passes into the next levels
    int bonusCoins = 0;       ///< bonus coins of the levels reached so far

    // ---- Starting ----
    /// Sets the count to run from (level, xp) by earnedXP; bonusCoins starts at 0.
    void Begin(int startLevel, int startXP, int earnedXP);
    /// True while the count has XP left to add.
    bool IsCounting() const { return playersXP < playersShouldXp; }

    // ---- Stepping ----
    struct Step {
        bool counted = false;   ///< XP was added (play the XP sound, refresh the bar)
        bool finished = false;  ///< nothing was left to add: the count is over
        bool levelUp = false;   ///< a level was reached: level, maxXP and bonusCoins are new
    };
    /// One step: adds 1 to 6 XP (more while much is left), or reports that the count is over;
    /// then passes into the next level when the shown one is complete.
    Step AddLevelPercentage();

    /// Fill of the XP bar: playersXP / maxXP, or 0 when that is 1 or more.
    float LevelBarFill() const;
};

/// What applying a match's earnings did: the count the panel runs and the store's answer.
struct AppliedEarnings {
    RewardCount count;  ///< from the old level and XP through the earned XP
    StoreResult saved;  ///< failed: nothing changed (the write-failure listener told the player)
};

/// Applies a match's earnings to the saved data: the new "Level" and "XP", and the coins with
/// the bonus of every level reached added to "Coins" and "EarnedCoins", in one hashed write.
[[nodiscard]] AppliedEarnings ApplyEarnings(ProfileData& saved, int xp, int coins);

}  // namespace gw
