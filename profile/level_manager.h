// LevelManager: the level formulas: XP that completes a level, bonus coins on reaching one,
// and the XP and coins a match earns. Pure arithmetic; it reads and writes no saved data.
#pragma once

#include "engine/component.h"

namespace gw {

/// On the main scene's controller object; it has no fields.
class LevelManager : public ComponentOf<LevelManager> {
  public:
    std::string_view typeName() const override { return "LevelManager"; }

    // ---- Level tables ----
    /// XP that completes level: 40L+60 up to 10, 50L-50 up to 100, 75L+25 otherwise.
    static int GetMaxXpForLevel(int level);
    /// Coins granted on reaching level.
    static int GetBonusCoins(int level);

    // ---- Earnings of a match ----
    /// XP earned with score on a board of cardCount cards; all divisions drop the remainder.
    static int GetEarnedXP(bool hasWin, int score, int cardCount);
    static int GetEarnedCoins(bool hasWin, int score, int cardCount);
    /// The same on the board of the current scene (the cards tagged "Memo_Obj").
    int GetEarnedXP(bool hasWin, int score) const;
    int GetEarnedCoins(bool hasWin, int score) const;
    /// The score from which a match counts as a strong one: (cards / 2) × 100.
    static int StrongScore(int cardCount) { return cardCount / 2 * 100; }

    // ---- Applying XP ----
    struct Progress {
        int level;       ///< the level after the XP
        int xp;          ///< XP within that level
        int bonusCoins;  ///< bonus coins of every level reached on the way
    };
    /// Adds earned XP to (level, xp), passing through as many levels as it completes.
    static Progress AddXP(int level, int xp, int earnedXP);
};

}  // namespace gw
