// MemoController: turns the player's touches on the board into card choices, and keeps the
// reveal queue: card turns of other players in an online match, turned up one after another
// at a steady pace, each only when its player is the current player. The queue can be
// written to texts and merged from texts ("3|7|").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace gw {

class Camera;
class GameController;

class MemoController : public ComponentOf<MemoController> {
  public:
    std::string_view typeName() const override { return "MemoController"; }

    // ---- Fields ----
    bool isTouchable = true;
    float aufdeckSpeed = 0.25f;       ///< seconds between two reveals from the queue
    std::vector<int> que_Memo;        ///< card id of each waiting card turn
    std::vector<int> que_Memo_ID;     ///< its sequence number
    std::vector<int> que_Memo_PTurn;  ///< the slot that turned it
    int nextTimePlayer = -1;

    // ---- Choosing ----
    /// Whether the board takes a choice of this device's player now (touch or key): not in
    /// a computer opponent's turn, nor paused, nor another device's turn. Online it repairs
    /// a count of chosen cards left behind.
    bool AcceptsChoices();
    /// The player chose the card object `hit` (a touch ended on it, or a key).
    void ChooseCard(GameObject* hit);

    // ---- Queue ----
    int GetMemoCardsChosen() const;
    void ActivateTouchable();
    void AddMemoToQue(int id, int memosAufgedeckt, int pTurn);
    bool IsMemoInQue(int id, int p) const;
    bool IsItemJustInQue(int id, int memosAufgedeckt, int pTurn) const;
    /// True for a duplicate of a waiting card turn; the same card for another slot means the
    /// match is out of step, and the reconnection starts.
    bool CheckIfMemoIDAlreadyExists(int id, int pTurn);
    /// Whether the card waits in the queue for a slot other than pTurn.
    bool IsQueuedForAnotherSlot(int id, int pTurn) const;
    /// One step of the reveal pacing (a repeating delayed call).
    void MemoAufdeckenController();
    void ClearAll();
    /// Empties the queue except the card turns of `pTurn`, which go on at the usual pace: the
    /// next player's first cards may arrive before this device has passed the turn.
    void ClearAllBut(int pTurn);

    // ---- Queue texts ----
    std::string GetStringFromQueMemo() const { return GetStringFromList(que_Memo); }
    std::string GetStringFromQueMemo_ID() const { return GetStringFromList(que_Memo_ID); }
    std::string GetStringFromQueMemo_PTurn() const { return GetStringFromList(que_Memo_PTurn); }
    /// Each number followed by "|"; the empty list gives the empty text.
    static std::string GetStringFromList(const std::vector<int>& list);
    /// Reads numbers each ended by "|"; what follows the last "|" is ignored, and so is an
    /// element that is not a number.
    static std::vector<int> GetListFromString(std::string_view text);
    void SynchroniseQues(std::string_view sMemo, std::string_view sMemo_ID,
                         std::string_view sMemo_PTurn);

    // ---- Component ----
    void awake() override;
    void update(float dt) override;
    void describe(FieldWriter& out) const override;

  private:
    void scheduleController(float first, float interval);
    GameObject* cardUnder(Vec2 screenPoint) const;
    GameController* gc_ = nullptr;
};

}  // namespace gw
