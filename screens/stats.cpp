/*
 * Fills the statistics panel from the saved profile each time it is opened. CallStatsPanel shows
 * the panel, then sets the text lines, the avatar, the name and the level bar. A line is a
 * translated label joined to a value, both chosen by the same index from 0 to 10. Nothing read
 * here is cached apart from the hooks, so SetData can be called again to show newer numbers.
 */
#include "screens/stats.h"

#include <cmath>
#include <cstdio>

#include "audio/sound_controller.h"
#include "engine/ui.h"
#include "profile/level_manager.h"
#include "profile/match_records.h"
#include "screens/screen_hooks.h"
#include "screens/screen_names.h"
#include "screens/ui_kit.h"
#include "text/unicode_text.h"

namespace gw {

namespace {

constexpr const char* kLabels[10] = {
    "Played Games", "Played Friends Games", "Wins",          "Win Rate", "Maximum Wins In Row",
    "Earned Coins", "Total Score",          "Average Score", "XP",       "Total"};
// Runs parallel to kLabels: position i in both tables belongs to line i. Entries 3 and 7 have no
// key because GetStatsDataString calculates them from other saved values.
constexpr const char* kKeys[10] = {
    "PlayedGames", "PlayedFriendGames", "Wins", "",   "MaximumWinsInRow",
    "EarnedCoins", "TotalScore",        "",     "XP", "TotalXP"};

}  // namespace

ScreenHooks& Stats::hooks() const {
    if (!hooks_) hooks_ = &ScreenHooks::of(scene());
    return *hooks_;
}

void Stats::describe(FieldWriter& out) const { out.field("isOpen", IsPanelOpened()); }

std::string Stats::Quotient(int above, int below, float factor) {
    if (below <= 0) return "0";
    // The cast comes before the division, since 3 / 7 in whole numbers would give 0. With factor
    // 100 this yields about 42.857, which ends up as "42.86".
    const float q = static_cast<float>(above) / static_cast<float>(below) * factor;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", std::round(static_cast<double>(q) * 100.0) / 100.0);
    // Trailing zeros go first, then a bare point: "2.50" becomes "2.5" and "50.00" becomes "50".
    // The point stops the loop, so the zeros of "100.00" before it survive.
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string Stats::GetStatsName(int i) const {
    if (i < 0 || i > 10) return {};
    if (i == 10) return hooks().tr("Missed chances");
    if (i == 8) return "XP";
    if (i == 9) return hooks().tr("Total") + " XP";
    return hooks().tr(kLabels[i]);
}

std::string Stats::GetStatsDataString(int i) const {
    ProfileData& saved = *hooks().saved;
    switch (i) {
        case 3:
            // Wins per played game as a percentage; with no games played Quotient returns "0", so
            // the line reads "0%".
            return Quotient(saved.GetInt("Wins", 0), saved.GetInt("PlayedGames", 0), 100.0f) + "%";
        case 7:
            return Quotient(saved.GetInt("TotalScore", 0), saved.GetInt("PlayedGames", 0), 1.0f);
        case 10:
            return std::to_string(saved.GetInt(match_records::kMissedChancesKey, 0));
        case 8:
            return std::to_string(saved.GetInt("XP", 0)) + "/" +
                   std::to_string(LevelManager::GetMaxXpForLevel(saved.GetInt("Level", 1)));
        default:
            // Guards kKeys, whose last index is 9. Any other index gives an empty value.
            if (i < 0 || i > 9) return {};
            return std::to_string(saved.GetInt(kKeys[i], 0));
    }
}

std::string Stats::GetStatsText(int i) const {
    return GetStatsName(i) + ": " + GetStatsDataString(i);
}

void Stats::SetData() {
    for (int i = 0; i < static_cast<int>(statsTxts.size()); ++i)
        ui_kit::setText(statsTxts[i], GetStatsText(i));
}

void Stats::SetPlayersName() {
    // Before the first connection there is no nickname yet: the saved online name stands in.
    std::string nick = hooks().online->NickName();
    if (nick.empty()) nick = hooks().saved->GetString("OnlineName", "Player 1");
    // Only the displayed name is lower-cased; the nickname and the saved name stay as they are.
    const std::string name = unicode::toLower(nick);
    // A real input field is set without notifying, so filling it does not look like the user
    // typing. An object without an InputField gets the name as plain text.
    if (auto* f = inputFieldUserName ? inputFieldUserName->getComponent<InputField>() : nullptr)
        f->setTextWithoutNotify(name);
    else
        ui_kit::setText(inputFieldUserName, name);
}

void Stats::SetLevelBar() {
    ProfileData& saved = *hooks().saved;
    const int level = saved.GetInt("Level", 1);
    const float ratio = static_cast<float>(saved.GetInt("XP", 0)) /
                        static_cast<float>(LevelManager::GetMaxXpForLevel(level));
    if (auto* img = levelBar ? levelBar->getComponent<Image>() : nullptr)
        img->fillAmount = ratio >= 1.0f ? 0.0f : ratio;
    ui_kit::setText(levelTxt, "Level " + std::to_string(level));
}

void Stats::CallStatsPanel() {
    ui_kit::setActive(statsPanel, true);
    SetData();
    // The saved number minus 2000000 is the list position: 2000003 gives 3, and with nothing saved
    // the result is 0, the first avatar.
    const int index = hooks().saved->GetInt("OnlinePlayer0-Product_Avatars", 2000000) - 2000000;
    if (auto* img = avatarImage ? avatarImage->getComponent<Image>() : nullptr) {
        // A position outside the list leaves the picture already shown.
        if (index >= 0 && index < static_cast<int>(avatar_Images.size()))
            img->sprite = avatar_Images[index];
    }
    SetPlayersName();
    SetLevelBar();
}

void Stats::CloseStatsPanel() {
    ui_kit::setActive(statsPanel, false);
    if (auto* s = hooks().sound->effects()) s->PlayClickBackSound();
}

bool Stats::IsPanelOpened() const { return ui_kit::isShown(statsPanel); }

}  // namespace gw
