// BoardFocus: the keyboard's and the controller's way onto the board. The arrows move a
// focus over the cards still in play (found cards are gaps it steps over), Enter and Space
// choose the focused card through the same guard as a touch, and a frame in the current
// player's colour marks it, drawn under the card so its picture stays whole. The screen's
// key focus (engine) hands it the keys while the board shows and no control is focused.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/input.h"
#include "engine/math.h"

namespace gw {

class GameController;
class MemoController;
class MemoryCard;

class BoardFocus : public ComponentOf<BoardFocus> {
  public:
    std::string_view typeName() const override { return "BoardFocus"; }

    // ---- State ----
    /// The focused card's id, -1 before the first key of a match.
    int focusedId() const { return focusedId_; }
    /// The frame around the focused card (a world object named "keyFocusFrame").
    GameObject* frame() const { return frame_; }

    // ---- Component ----
    void awake() override;
    void update(float dt) override;
    void describe(FieldWriter& out) const override;

  private:
    /// The focused card, moved to the nearest card in play when it was found or dealt anew.
    MemoryCard* focusedCard(const std::vector<MemoryCard*>& cards);
    void step(const std::vector<MemoryCard*>& cards, MemoryCard* from, Key arrow);
    void placeFrame(MemoryCard* card, bool visible);

    GameController* gc_ = nullptr;
    MemoController* mc_ = nullptr;
    GameObject* frame_ = nullptr;
    int focusedId_ = -1;
    Vec2 lastPosition_;  // world position of the focused card, to find its nearest successor
};

}  // namespace gw
