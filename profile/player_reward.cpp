/*
 * Saves a match's earnings and later plays them back on a panel as a timed count. SaveAllData
 * fills the inherited RewardCount fields, CallPlayerRewardPanel shows them and starts the
 * repeating step, and the last step schedules ClosePlayerRewardPanel, which loads the main scene.
 * No flag records that the panel is open: the pending delayed calls are that state, so each path
 * that opens or advances the panel must leave a step or a close pending until it closes.
 */
#include "profile/player_reward.h"

#include <spdlog/spdlog.h>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/expect.h"
#include "engine/ui.h"
#include "profile/konfetti.h"
#include "profile/profile_data.h"

namespace gw {

namespace {

void call(const std::function<void()>& fn) {
    // Calling an empty std::function throws std::bad_function_call, so an unconnected sound has to
    // be skipped here.
    if (fn) fn();
}

void setText(Text* text, std::string value) {
    if (text) text->text = std::move(value);
}

// prefix + number + suffix, appended in place (GCC 12 warns falsely on "literal" + string).
std::string numberText(const char* prefix, int number, const char* suffix = "") {
    std::string s = prefix;
    s += std::to_string(number);
    s += suffix;
    return s;
}

}  // namespace

void PlayerReward::awake() {
    GW_EXPECT(saved != nullptr, "PlayerReward without saved data: wire it with wireRewardPanel");
}

void PlayerReward::start() {
    if (konfetti) konfetti->Stop();
}

void PlayerReward::SaveAllData(int xp, int coins) {
    if (!saved) {
        spdlog::error("PlayerReward: no saved data on '{}'; earnings not saved",
                      gameObject().name());
        return;
    }
    AppliedEarnings applied = ApplyEarnings(*saved, xp, coins);
    if (!applied.saved)
        spdlog::warn("PlayerReward: {} XP and {} coins not saved: {}", xp, coins,
                     applied.saved.message);
    // Only the RewardCount part is assigned, so the wired pointers and callbacks keep their
    // values. It runs after a refused save too, which is why the panel can still show the
    // earnings.
    static_cast<RewardCount&>(*this) = applied.count;
}

void PlayerReward::CallPlayerRewardPanel(const std::string& playersName, int xp, int coins) {
    if (IsPanelOpen()) return;
    // Saving zero earnings fills the count fields before the labels and the bar read them. The xp
    // and coins passed to this method are only displayed, never saved here.
    if (level <= 0 && playersShouldXp <= 0) SaveAllData(0, 0);  // no match ended on this controller

    setText(levelTxt, numberText("Level ", level));
    setText(xpTxt, numberText("+", xp, " XP"));
    setText(coinsTxt, numberText("+", coins));
    if (playersName_Inputfield) {
        playersName_Inputfield->setTextWithoutNotify(playersName);
        // A label on the field shows it centred instead of the field's own left-aligned text.
        if (auto* label = playersName_Inputfield->gameObject().getComponent<Text>())
            label->text = playersName;
    }
    if (avatarIcon && avatarPicture && saved)
        avatarIcon->sprite = avatarPicture(saved->GetInt("OnlinePlayer0-Product_Avatars", 2000000));
    SetLevelBar();

    // Both branches leave a delayed call pending, which makes IsPanelOpen true and turns a second
    // call away. With nothing to count, the panel just stays for 3.5 seconds.
    if (playersXP < playersShouldXp) {
        invokeRepeating(kAddLevelPercentage, 0.25f, 0.04f, [this] { AddLevelPercentage(); });
    } else {
        scheduleClose(3.5f);
    }
    if (playerRewardPanel) playerRewardPanel->setActive(true);
    trigger(kIsOpen);
}

void PlayerReward::AddLevelPercentage() {
    // The qualifier selects the base class's step, which advances the numbers; the plain name
    // would mean this method itself.
    const Step step = RewardCount::AddLevelPercentage();
    if (step.counted) {
        call(sounds.PlayEarnXPSound);
        SetLevelBar();
    }
    if (step.finished) {
        cancelInvoke(kAddLevelPercentage);  // the normal and the skip-speed steps
        scheduleClose(3.5f);
    }
    // The three results are tested separately, so a step that reports several of them gets the
    // handling of each.
    if (step.levelUp) {
        trigger(kIsLevelingUp);
        setText(levelTxt, numberText("Level ", level));
        call(sounds.PlayLevelUpMusic);
        call(sounds.PlayLevelUpSound);
        if (konfetti) konfetti->Play();
        setText(bonus_Coins_Txt, numberText("+", bonusCoins));
        SetLevelBar();
    }
}

void PlayerReward::SetLevelBar() {
    if (!levelBar) return;
    if (auto* image = levelBar->getComponent<Image>()) image->fillAmount = LevelBarFill();
}

void PlayerReward::SkipPlayerRewardPanel() {
    if (!IsPanelOpen()) {
        spdlog::debug("PlayerReward: skip while the panel is closed");
        return;
    }
    if (IsCounting()) {
        // The faster step starts at once and runs every 0.02 instead of 0.04 seconds. It shares
        // the name of the normal one, so a single cancelInvoke ends the count at either speed.
        invokeRepeating(kAddLevelPercentage, 0.0f, 0.02f, [this] { AddLevelPercentage(); });
        return;
    }
    cancelInvoke(kAddLevelPercentage);
    scheduleClose(0.25f);
}

void PlayerReward::ClosePlayerRewardPanel() {
    trigger(kIsClose);
    if (konfetti) konfetti->Stop();
    // Without a name this drops all of the component's delayed calls, so no step or second close
    // follows while the scene is being reloaded.
    cancelInvoke();
    if (loadMainScene) {
        loadMainScene();
    } else {
        engine().loadScene("Main Scene");
    }
}

bool PlayerReward::IsPanelOpen() const {
    return isInvoking(kClosePlayerRewardPanel) || isInvoking(kAddLevelPercentage);
}

void PlayerReward::scheduleClose(float delay) {
    // The pending close is dropped first, so a skip replaces the 3.5 second wait with its own 0.25
    // seconds and the panel closes once.
    cancelInvoke(kClosePlayerRewardPanel);
    invoke(kClosePlayerRewardPanel, delay, [this] { ClosePlayerRewardPanel(); });
}

void PlayerReward::trigger(const char* name) {
    if (!playerRewardPanel) return;
    if (auto* animator = playerRewardPanel->getComponent<Animator>()) animator->setTrigger(name);
}

void PlayerReward::describe(FieldWriter& out) const {
    out.field("level", level);
    out.field("playersXP", playersXP);
    out.field("maxXP", maxXP);
    out.field("playersShouldXp", playersShouldXp);
    out.field("bonusCoins", bonusCoins);
    out.field("isPanelOpen", IsPanelOpen());
}

}  // namespace gw
