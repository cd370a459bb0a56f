// MemoryCard: one card on the board: its identity in the deal, its state in the match, its
// reactions to touches and its reveal. The turning over and back is played by the card's
// Animator; the card records each turned card with the GameController and hands the third
// card of a turn to the turn evaluation.
#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/world.h"

namespace gw {

class Animator;
class GameController;
class MemoController;
class MatchHooks;

class MemoryCard : public ComponentOf<MemoryCard> {
  public:
    std::string_view typeName() const override { return "MemoryCard"; }

    // ---- Tints ----
    static constexpr Color kTouchedTint = Color(210 / 255.0f, 210 / 255.0f, 210 / 255.0f, 1);
    static constexpr Color kOwnChoiceBackTint = Color(213 / 255.0f, 213 / 255.0f, 213 / 255.0f, 1);
    static constexpr Color kOwnChoiceFaceTint = Color(210 / 255.0f, 210 / 255.0f, 210 / 255.0f, 1);

    // ---- Fields (the visual parts are the card's children, found when it wakes) ----
    SpriteRenderer* sr = nullptr;              ///< the face picture
    GameObject* memory_Pic = nullptr;          ///< face side; hidden while face down
    GameObject* memory_Cover = nullptr;        ///< back side
    GameObject* memory_Rahmen = nullptr;       ///< frame (visual only)
    GameObject* memory_Schaffriert = nullptr;  ///< hatched overlay (visual only)
    GameObject* handClick = nullptr;           ///< the tutorial's pointing hand
    int memoryIndex = 0;
    int id = 0;
    bool isChosen = false;
    bool isRight = false;
    bool isMoving = true;
    int playerHasChosen = -1;

    // ---- Operations ----
    /// Cards on the board that are face up in the current turn (chosen, not found).
    int GetMemoCardsChosen() const;
    /// A touch ended on `hit` (the object under the finger).
    void CheckTouch(GameObject* hit);
    /// A finger rests on or moves over the card: grey back for 0.05 seconds.
    void MemoCardTouched();
    void MemoCardNotTouched();
    /// The current player chooses this card (touch or computer opponent).
    void Choose();
    /// Guarded reveal for a slot: refused beyond the third card of a turn or for another slot.
    void Aufdecken(int player);
    /// Turns the card up and records it; the third card of an offline turn is evaluated.
    void AdvancedAufdecken(int player, bool isOnlineSelfAufdecken);
    void InvokeSyncAufdecken(float time);
    void SyncAufdecken();
    void ShowPicture();
    void HidePicture();
    /// The card belongs to a found triple: stays face up and shrinks 0.6 seconds later.
    void RightChosen();
    void SetFinalScale();
    void ResetColorToWhite();
    void ActivateHandClick();
    void DeactivateHandClick();

    // ---- Drawing helpers ----
    /// Horizontal squeeze of both sides during a turn (1 = full width).
    void SetFlip(float scaleX);
    /// The card's animator, or nullptr.
    Animator* animator() const;
    /// The card object's name for an id: "7(Clone)".
    static std::string ObjectName(int id);

    // ---- Component ----
    void awake() override;
    void describe(FieldWriter& out) const override;

  private:
    void setBackTint(Color c);
    void setFaceTint(Color c);
    GameController* gc() const;
    Ref<GameController> gc_;  // found when the card wakes
};

}  // namespace gw
