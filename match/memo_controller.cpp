/*
 * Turns touches on the board into card choices, and plays waiting card turns from a queue at a
 * steady pace. Each frame, update asks AcceptsChoices whether the local player may choose, then
 * passes the touch to the card under the finger. The queue is three parallel lists in which one
 * index describes one card turn, so entries must be added and erased in all three together.
 * AddMemoToQue and SynchroniseQues fill it and start a repeating call, which takes entries from
 * the front when their slot is in turn and cancels itself once it finds the queue empty.
 */
#include "match/memo_controller.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "match/game_controller.h"
#include "match/match_hooks.h"
#include "match/match_names.h"
#include "match/memory_card.h"
#include "match/player_turn_manager.h"
#include "match/settings.h"

namespace gw {

using namespace match_names;

void MemoController::awake() { gc_ = getComponent<GameController>(); }

// Counts on the board itself instead of reading currentChosen, which is why AcceptsChoices can
// correct that counter with it. Found cards are left out even while their isChosen is still set.
int MemoController::GetMemoCardsChosen() const {
    int n = 0;
    for (GameObject* o : scene().findAllWithTag(kTagMemo)) {
        if (auto* c = o->getComponent<MemoryCard>(); c && c->isChosen && !c->isRight) ++n;
    }
    return n;
}

void MemoController::ActivateTouchable() { isTouchable = true; }

// Gives nullptr without a main camera or when no collider lies under the point. The object found
// need not be a card, so callers look for its MemoryCard themselves.
GameObject* MemoController::cardUnder(Vec2 screenPoint) const {
    Camera* cam = Camera::main(scene());
    if (!cam) return nullptr;
    Collider2D* c = physics2d::overlapPoint(scene(), cam->screenToWorld(screenPoint));
    return c ? &c->gameObject() : nullptr;
}

bool MemoController::AcceptsChoices() {
    GameController* g = gc_;
    if (!g) return false;
    MatchHooks& h = g->hooks();
    const int current = g->players_Turn_Zaehler;
    if (Settings::isTutorial &&
        (!Settings::isTutorialRealGame || h.tutorial->IsSkipTutorialPanelOpened()))
        return false;
    if (g->isOnlineGame && g->myOnlineTurn != current) return false;
    // The time is over only below zero: at 0 a choice is still taken, at -1 no more.
    if (const PlayerTurnManager* ptm = g->turnManager(); ptm && ptm->timer_Round < 0) return false;
    if (g->currentChosen >= 3) {
        if (!g->isOnlineGame) return false;
        // Online the count can be left behind by a dropped request: repair it from the board.
        const int n = GetMemoCardsChosen();
        // With currentChosen at 3 but one open card on the board, the count becomes 1 and the
        // choice goes on; with three cards really open it is refused.
        if (n > 2) return false;
        g->currentChosen = n;
    }
    // The short lock set by ChooseCard counts only online; offline it does not hold back a choice.
    if (!isTouchable && g->isOnlineGame) return false;
    if (!g->hasStartedGame) return false;
    if (Settings::isPause || Settings::buttonHasBeenTouched) return false;
    if (g->isOnlineGame) return g->myOnlineTurn == current;
    // The range check protects the index into isKI; a slot outside 0 to 3 counts as not played by
    // the computer.
    return !(current >= 0 && current < 4 && Settings::isKI[static_cast<std::size_t>(current)]);
}

void MemoController::ChooseCard(GameObject* hit) {
    if (!hit) return;
    // Locks before the card reacts, so that online no second choice passes AcceptsChoices until
    // the delayed call unlocks the board 0.05 seconds later.
    isTouchable = false;
    invoke(kActivateTouchable, 0.05f, [this] { ActivateTouchable(); });
    if (auto* card = hit->getComponent<MemoryCard>()) card->CheckTouch(hit);
}

void MemoController::update(float /*dt*/) {
    if (!AcceptsChoices()) return;
    // Only touches that the screen left to the world reach the board. A quick click may
    // begin and end in one frame, so the first touch that ended this frame chooses.
    const std::vector<Touch>& touches = engine().ui().worldTouches();
    const Touch* ended = nullptr;
    const Touch* resting = nullptr;
    for (const Touch& t : touches) {
        if (t.phase == TouchPhase::ended && !ended) ended = &t;
        if ((t.phase == TouchPhase::stationary || t.phase == TouchPhase::moved) && !resting)
            resting = &t;
    }
    if (ended) ChooseCard(cardUnder(ended->position));
    // A resting finger only tints its card and chooses nothing. It is handled apart from the ended
    // touch, since two fingers can do both in one frame.
    if (resting) {
        if (GameObject* hit = cardUnder(resting->position)) {
            if (auto* card = hit->getComponent<MemoryCard>()) card->MemoCardTouched();
        }
    }
}

void MemoController::scheduleController(float first, float interval) {
    invokeRepeating(kMemoAufdeckenController, first, interval,
                    [this] { MemoAufdeckenController(); });
}

void MemoController::AddMemoToQue(int id, int memosAufgedeckt, int pTurn) {
    // The sequence number plays no part here: card 7 waiting for slot 1 is not queued again for
    // slot 1, even under another number.
    if (IsMemoInQue(id, pTurn)) return;
    que_Memo.push_back(id);
    que_Memo_ID.push_back(memosAufgedeckt);
    que_Memo_PTurn.push_back(pTurn);
    spdlog::debug("card {} of slot {} queued (turn {})", id, pTurn, memosAufgedeckt);
    // A call already running keeps its rhythm; otherwise the first card comes after 0.1 seconds
    // and the next ones every aufdeckSpeed seconds.
    if (!isInvoking(kMemoAufdeckenController)) scheduleController(0.1f, aufdeckSpeed);
}

bool MemoController::IsMemoInQue(int id, int p) const {
    for (std::size_t k = 0; k < que_Memo.size(); ++k) {
        if (que_Memo[k] == id && que_Memo_PTurn[k] == p) return true;
    }
    return false;
}

// Stricter than IsMemoInQue: card, sequence number and slot must all agree.
bool MemoController::IsItemJustInQue(int id, int memosAufgedeckt, int pTurn) const {
    for (std::size_t k = 0; k < que_Memo.size(); ++k) {
        if (que_Memo[k] == id && que_Memo_ID[k] == memosAufgedeckt && que_Memo_PTurn[k] == pTurn)
            return true;
    }
    return false;
}

bool MemoController::IsQueuedForAnotherSlot(int id, int pTurn) const {
    for (std::size_t k = 0; k < que_Memo.size(); ++k) {
        if (que_Memo[k] == id && que_Memo_PTurn[k] != pTurn) return true;
    }
    return false;
}

bool MemoController::CheckIfMemoIDAlreadyExists(int id, int pTurn) {
    for (std::size_t k = 0; k < que_Memo.size(); ++k) {
        if (que_Memo[k] != id) continue;
        if (que_Memo_PTurn[k] != pTurn) {
            spdlog::warn("card {} queued for slot {} and {}: the match is out of step", id,
                         que_Memo_PTurn[k], pTurn);
            if (gc_) gc_->hooks().online->StartReconnecting();
        }
        // Reached for both kinds of match. With card 7 waiting for slot 1, asking for slot 1 gives
        // a quiet true, and asking for slot 2 starts the reconnection and gives true as well.
        return true;
    }
    return false;
}

void MemoController::MemoAufdeckenController() {
    GameController* g = gc_;
    if (!g) return;
    // Reached one step after the last entry was taken, so the loading panel closes only then.
    if (que_Memo.empty()) {
        cancelInvoke(kMemoAufdeckenController);
        g->hooks().online->DeactivateLoadingPanel();
        return;
    }
    // A reconnecting device plays nothing: card turns wait here until the state is taken,
    // which says what was turned meanwhile.
    if (g->isOnlineGame && g->hooks().online->isReconnecting()) return;
    // An earlier step found the next slot's card waiting. If the turn has not passed by now and no
    // kNextPlayer call is pending, it is passed here so that the queue can go on.
    if (nextTimePlayer != -1 && !g->isInvoking(kNextPlayer)) {
        g->SetPlayerTo(nextTimePlayer);
        nextTimePlayer = -1;
    }
    const int slot = que_Memo_PTurn.front();
    if (slot == g->players_Turn_Zaehler) {
        if (PlayerTurnManager* ptm = g->turnManager()) ptm->IncreaseTimer();
        // The entry leaves the queue before the card is turned, so whatever the reveal sets off no
        // longer finds it waiting. An id that is not on the board is used up too and cannot block
        // the entries behind it.
        const int id = que_Memo.front();
        que_Memo.erase(que_Memo.begin());
        que_Memo_ID.erase(que_Memo_ID.begin());
        que_Memo_PTurn.erase(que_Memo_PTurn.begin());
        if (MemoryCard* card = g->CardById(id)) {
            card->Aufdecken(slot);
        } else {
            spdlog::warn("queued card {} is not on the board", id);
        }
        return;
    }
    // Only the slot that comes next is waited for. A card of any other slot belongs to a turn
    // that is over here (a late copy after its skip): where the turn had not passed yet, the
    // card was refused, so forcing its slot back in would split the devices.
    if (slot != g->GetNextPlayer(g->players_Turn_Zaehler)) {
        spdlog::debug("queued card {} of slot {} came after its turn; dropped", que_Memo.front(),
                      slot);
        que_Memo.erase(que_Memo.begin());
        que_Memo_ID.erase(que_Memo_ID.begin());
        que_Memo_PTurn.erase(que_Memo_PTurn.begin());
        nextTimePlayer = -1;
        return;
    }
    // The front card belongs to the next slot, so it stays queued. With slot 0 in turn and slot 1
    // next, this step notes 1, and the step one second later passes the turn to 1 if that has not
    // happened. The slower pace leaves time for the turn to pass by itself.
    nextTimePlayer = slot;
    cancelInvoke(kMemoAufdeckenController);
    scheduleController(1.0f, 1.1f);
}

void MemoController::ClearAll() {
    que_Memo.clear();
    que_Memo_ID.clear();
    que_Memo_PTurn.clear();
    cancelInvoke(kMemoAufdeckenController);
}

void MemoController::ClearAllBut(int pTurn) {
    // The kept entries are copied first because ClearAll empties the lists. Adding them again
    // through AddMemoToQue keeps their order and starts the usual pace anew.
    std::vector<int> ids, seqs;
    for (std::size_t k = 0; k < que_Memo.size(); ++k) {
        if (que_Memo_PTurn[k] != pTurn) continue;
        ids.push_back(que_Memo[k]);
        seqs.push_back(que_Memo_ID[k]);
    }
    ClearAll();
    nextTimePlayer = -1;
    for (std::size_t k = 0; k < ids.size(); ++k) AddMemoToQue(ids[k], seqs[k], pTurn);
}

std::string MemoController::GetStringFromList(const std::vector<int>& list) {
    std::string out;
    for (int v : list) {
        out += std::to_string(v);
        out += '|';
    }
    return out;
}

std::vector<int> MemoController::GetListFromString(std::string_view text) {
    std::vector<int> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '|') continue;
        const std::string_view item = text.substr(start, i - start);
        start = i + 1;
        int v = 0;
        const char* b = item.data();
        const char* e = b + item.size();
        auto [p, ec] = std::from_chars(b, e, v);
        // The check on p refuses text such as "7a", of which from_chars would read the 7; a number
        // too large for int fails through ec. So "3|x|7|9" gives 3 and 7, the 9 having no closing
        // bar.
        if (item.empty() || ec != std::errc() || p != e) {
            // Texts come from other devices: a broken element is dropped, never trusted.
            spdlog::warn("queue text element '{}' is not a number; dropped", item);
            continue;
        }
        out.push_back(v);
    }
    return out;
}

void MemoController::SynchroniseQues(std::string_view sMemo, std::string_view sMemo_ID,
                                     std::string_view sMemo_PTurn) {
    const std::vector<int> a = GetListFromString(sMemo);
    const std::vector<int> b = GetListFromString(sMemo_ID);
    const std::vector<int> c = GetListFromString(sMemo_PTurn);
    const std::size_t n = std::min({a.size(), b.size(), c.size()});
    if (n != b.size()) spdlog::warn("queue texts of unequal length; {} entries used", n);
    for (std::size_t k = 0; k < n; ++k) {
        // Entries are told apart by sequence number alone. With 4 and 5 waiting, texts carrying 5
        // and 6 add only 6, at the end of the queue.
        if (std::find(que_Memo_ID.begin(), que_Memo_ID.end(), b[k]) != que_Memo_ID.end()) continue;
        que_Memo.push_back(a[k]);
        que_Memo_ID.push_back(b[k]);
        que_Memo_PTurn.push_back(c[k]);
    }
    if (!que_Memo.empty() && !isInvoking(kMemoAufdeckenController))
        scheduleController(0.1f, aufdeckSpeed);
}

void MemoController::describe(FieldWriter& out) const {
    out.field("isTouchable", isTouchable);
    out.field("aufdeckSpeed", aufdeckSpeed);
    out.field("que_Memo", GetStringFromList(que_Memo));
    out.field("que_Memo_ID", GetStringFromList(que_Memo_ID));
    out.field("que_Memo_PTurn", GetStringFromList(que_Memo_PTurn));
    out.field("nextTimePlayer", nextTimePlayer);
}

}  // namespace gw
