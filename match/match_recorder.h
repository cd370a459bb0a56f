// MatchRecorder: records the match being played as a MatchRecord (the board, the seats and
// every card turn with the match clock) and, when the match ends, keeps it in the profile
// with the local player's missed chances added to the statistics. It only listens.
#pragma once

#include "engine/component.h"
#include "match/match_record.h"

namespace gw {

class GameController;
class MemoryCard;

class MatchRecorder : public ComponentOf<MatchRecorder> {
  public:
    std::string_view typeName() const override { return "MatchRecorder"; }

    /// A new match is dealt: the last record is closed, the next starts empty.
    void MatchStarted();
    /// A card was turned up by `slot` (every device, every card of the match).
    void CardTurned(const MemoryCard& card, int slot);
    /// The match ended: keep the record and count the missed chances (once per match).
    void MatchFinished();

    /// The record so far (the last one after the match ended).
    const MatchRecord& record() const { return record_; }
    /// The recorder of the controller object of `scene`, or nullptr.
    static MatchRecorder* of(Scene& scene);

    void awake() override;
    void describe(FieldWriter& out) const override;

  private:
    void takeBoard();
    GameController* gc_ = nullptr;
    MatchRecord record_;
    bool kept_ = false;
};

}  // namespace gw
