// The match screen: the camera and table, the layout markers of the board, the card and
// computer-opponent templates with the card's turning animation, and the UI over the board
// (top bar with turn text and avatar, player panels, the single player's points, attempts
// and clock, the pause button). Wiring only: the GameController drives what it shows.
#pragma once

#include <memory>

#include "engine/animator.h"
#include "engine/component.h"

namespace gw {

class GameController;

/// The pause button's owner on the match canvas.
class MatchScreen : public ComponentOf<MatchScreen> {
  public:
    std::string_view typeName() const override { return "MatchScreen"; }
    /// Guards the board against the same touch, then asks for the pause menu.
    void OnPauseButton();
};

/// The card's animation: face down, turning up (squeeze to the edge, open on the face),
/// face up, turning down, and the found-triple pop. Shared by every card.
std::shared_ptr<const AnimatorController> MakeCardAnimator();

/// Creates the match screen's objects in the scene and hands them to the controller
/// object's GameController (and the pause button to its MatchHooks).
void WireMatchScreen(Scene& scene, GameObject& controller);

/// Fits the table to the whole board area (what shows before the first deal; each deal
/// then fits it to its board).
void FitMatchTable(Scene& scene);

}  // namespace gw
