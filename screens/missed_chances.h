// MissedChancesReplay: the result screen's replay of the match just played. It turns the
// recorded cards on a small copy of the board at four times the speed they were played and
// stops at every turn where the player in turn had seen all three cards of a triple still on
// the board and did not take a triple, showing those three cards until Continue.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/component.h"
#include "match/match_record.h"

namespace gw {

class ScreenHooks;

class MissedChancesReplay : public ComponentOf<MissedChancesReplay> {
  public:
    std::string_view typeName() const override { return "MissedChancesReplay"; }

    static constexpr float kSpeed = 4;

    // ---- Fields (set by the wiring) ----
    GameObject* missedChancesPanel = nullptr;
    GameObject* replayBoard = nullptr;  ///< the small cards are made here on each opening
    GameObject* replayCaption = nullptr;
    GameObject* replayContinueButton = nullptr;
    std::array<GameObject*, 3> chanceCards{};  ///< the three cards of a stop, large
    std::string cardBack = "@back/0";

    // ---- Operations ----
    /// Starts the replay of `record` from its first card turn; names by slot for the captions.
    void Open(const MatchRecord& record, const std::array<std::string, 4>& names);
    /// Goes on after a stop.
    void Continue();
    void Close();
    bool IsOpen() const;
    /// The index in `MissedChances()` of the stop shown now, or -1 while it plays.
    int CurrentStop() const { return stop_; }
    const std::vector<MissedChance>& MissedChances() const { return chances_; }
    /// Card turns replayed so far.
    int Replayed() const { return next_; }
    bool IsFinished() const;

    // ---- Component ----
    void awake() override;
    void update(float dt) override;
    void describe(FieldWriter& out) const override;

  private:
    void buildBoard();
    void show();
    void caption(const std::string& text);
    ScreenHooks* hooks_ = nullptr;
    MatchRecord record_;
    std::array<std::string, 4> names_;
    std::vector<MissedChance> chances_;
    std::vector<GameObject*> cards_;  // made and destroyed with each opening, by card id
    int next_ = 0;                    // the next card turn to replay
    int stop_ = -1;
    int nextChance_ = 0;
    double clock_ = 0;  // replayed match time, hundredths
};

/// Builds the replay panel over the result screen (on `canvas`) and hands it to `replay`.
void buildMissedChances(Scene& scene, GameObject& canvas, MissedChancesReplay& replay);

}  // namespace gw
