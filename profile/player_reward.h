// PlayerReward: applies a match's earnings to the saved data when the match ends and later
// shows them on the reward panel, which counts the XP bar up level by level, plays the
// level-up, and returns to the menu by reloading the main scene. On the controller object;
// reads and writes through the scene's ProfileData.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "profile/reward_count.h"

namespace gw {

class Animator;
class Image;
class InputField;
class Konfetti;
class ProfileData;
class Text;

/// The sound owners the panel calls; the scene wiring connects them to the sound controller
/// and the music player. An empty one stays silent.
struct RewardSounds {
    std::function<void()> PlayEarnXPSound;
    std::function<void()> PlayLevelUpSound;
    std::function<void()> PlayLevelUpMusic;
};

/// The fields level, playersXP, maxXP, playersShouldXp and bonusCoins come from RewardCount.
class PlayerReward : public ComponentOf<PlayerReward>, public RewardCount {
  public:
    std::string_view typeName() const override { return "PlayerReward"; }

    // ---- Delayed-call names and animation triggers ----
    static constexpr const char* kAddLevelPercentage = "AddLevelPercentage";
    static constexpr const char* kClosePlayerRewardPanel = "ClosePlayerRewardPanel";
    static constexpr const char* kIsOpen = "isOpen";
    static constexpr const char* kIsLevelingUp = "isLevelingUp";
    static constexpr const char* kIsClose = "isClose";

    // ---- Fields (set by the scene wiring) ----
    GameObject* playerRewardPanel = nullptr;  ///< carries the Animator with the three triggers
    Konfetti* konfetti = nullptr;
    Text* levelTxt = nullptr;
    Text* xpTxt = nullptr;
    Text* coinsTxt = nullptr;
    Text* bonus_Coins_Txt = nullptr;
    Image* avatarIcon = nullptr;
    InputField* playersName_Inputfield = nullptr;
    GameObject* levelBar = nullptr;  ///< its Image is filled from 0 to 1

    /// The player's saved data (the scene's seam); none is a wiring mistake: nothing is saved.
    std::shared_ptr<ProfileData> saved;
    RewardSounds sounds;
    /// The picture of an avatar product number (the catalogue's avatar list).
    std::function<std::string(int productNr)> avatarPicture;
    /// Reloads the main scene; by default straight through the engine.
    std::function<void()> loadMainScene;

    // ---- Operations ----
    /// Applies xp and coins to "Level", "XP", "Coins" and "EarnedCoins" (hashed); the panel
    /// fields keep the old level and XP, so the panel counts from them. A write the store
    /// refuses changes nothing saved (the player hears it once, through the seam); the panel
    /// still shows what the match earned.
    void SaveAllData(int xp, int coins);
    /// Opens the panel and starts the count; nothing happens while it is already open.
    void CallPlayerRewardPanel(const std::string& playersName, int xp, int coins);
    /// One step of the count (a repeating delayed call).
    void AddLevelPercentage();
    void SetLevelBar();
    /// While counting: count faster. After the count: close in 0.25 seconds.
    void SkipPlayerRewardPanel();
    void ClosePlayerRewardPanel();
    /// True while a count step or the close is pending.
    bool IsPanelOpen() const;

    /// Asserts that the wiring gave the saved data.
    void awake() override;
    void start() override;
    void describe(FieldWriter& out) const override;

  private:
    void trigger(const char* name);
    void scheduleClose(float delay);
};

}  // namespace gw
