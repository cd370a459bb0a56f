// Stats: the statistics panel of the online menu: avatar, online name, level with its
// progress bar, and ten statistic lines from the saved profile.
#pragma once

#include <array>
#include <string>

#include "engine/component.h"

namespace gw {

class ScreenHooks;

class Stats : public ComponentOf<Stats> {
  public:
    std::string_view typeName() const override { return "Stats"; }

    // ---- Fields (set by the wiring) ----
    GameObject* avatarImage = nullptr;
    GameObject* inputFieldUserName = nullptr;
    GameObject* statsPanel = nullptr;
    std::array<GameObject*, 11> statsTxts{};  ///< the last: missed chances
    GameObject* levelBar = nullptr;
    GameObject* levelTxt = nullptr;
    std::vector<std::string> avatar_Images;

    // ---- Operations ----
    void CallStatsPanel();
    void CloseStatsPanel();
    bool IsPanelOpened() const;
    void SetData();
    /// Line i: label, ": ", value.
    std::string GetStatsText(int i) const;
    std::string GetStatsName(int i) const;
    std::string GetStatsDataString(int i) const;
    void SetPlayersName();
    void SetLevelBar();
    /// A quotient in single precision with two decimals ("42.86"); 0 when below is 0 or less.
    static std::string Quotient(int above, int below, float factor);

    void describe(FieldWriter& out) const override;

  private:
    ScreenHooks& hooks() const;  // found the first time, then kept
    mutable ScreenHooks* hooks_ = nullptr;
};

}  // namespace gw
