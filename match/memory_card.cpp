/*
 * A choice enters at CheckTouch or directly at Choose, a queued card turn at Aufdecken, and both
 * lead to AdvancedAufdecken, which starts the animation and writes the card into the
 * GameController's record of the turn. The two sides themselves are switched by ShowPicture and
 * HidePicture, which awake registers as message handlers. A reveal sets isChosen and HidePicture
 * clears it, while isRight stays set once the card is found. The delayed calls are named, so a
 * later step can cancel one that would undo its work.
 */
#include "match/memory_card.h"

#include <spdlog/spdlog.h>

#include "engine/animator.h"
#include "engine/scene.h"
#include "match/game_controller.h"
#include "match/ki.h"
#include "match/match_hooks.h"
#include "match/match_names.h"
#include "match/memo_controller.h"
#include "match/memory_card_scale.h"
#include "match/player_turn_manager.h"
#include "match/settings.h"

namespace gw {

using namespace match_names;

std::string MemoryCard::ObjectName(int cardId) { return std::to_string(cardId) + "(Clone)"; }

GameController* MemoryCard::gc() const { return gc_.get(); }

Animator* MemoryCard::animator() const { return getComponent<Animator>(); }

void MemoryCard::awake() {
    // A copy's fields still point at the template's parts: find this card's own.
    GameObject& self = gameObject();
    gc_ = GameController::of(scene());
    memory_Pic = self.child("memory_Pic");
    memory_Cover = self.child("memory_Cover");
    memory_Rahmen = self.child("memory_Rahmen");
    memory_Schaffriert = self.child("memory_Schaffriert");
    handClick = self.child("handClick");
    GameObject* emoji = memory_Pic ? memory_Pic->child("memory_Emoji") : nullptr;
    sr = emoji ? emoji->getComponent<SpriteRenderer>() : nullptr;
    // Registered before the early return below, so the sides can be switched even on a card
    // without a GameController.
    self.addMessageHandler(std::string(kShowPicture), *this, [this] { ShowPicture(); });
    self.addMessageHandler(std::string(kHidePicture), *this, [this] { HidePicture(); });

    // The back follows the saved choice; in a friends' room the host's back.
    if (!GW_EXPECT(gc_.get(), "card without a GameController: wire the match first")) return;
    MatchHooks& h = gc_->hooks();
    // The saved number carries an offset of 1000000: 1000002 selects back 2, and a missing entry
    // gives back 0.
    int index = h.saved->GetInt("Product_Back_Cards", 1000000) - 1000000;
    if (h.prepareMenu->isOnlineGame && Settings::gameMode == Settings::friends) {
        index = h.prepareMenu->memoBackCard;
    }
    const auto& backs = h.shopData->memo_Backcards;
    if (index < 0 || index >= static_cast<int>(backs.size())) {
        spdlog::warn("card back {} unknown, back 0 shown", index);
        index = 0;
    }
    // With an empty list even the fallback index 0 has no entry, hence the second test.
    if (memory_Cover && !backs.empty()) {
        if (auto* back = memory_Cover->getComponent<SpriteRenderer>())
            back->sprite = backs[static_cast<std::size_t>(index)];
    }
}

int MemoryCard::GetMemoCardsChosen() const {
    int n = 0;
    for (GameObject* o : scene().findAllWithTag(kTagMemo)) {
        if (auto* c = o->getComponent<MemoryCard>(); c && c->isChosen && !c->isRight) ++n;
    }
    return n;
}

// The card reacts only when the object hit is its own, and only while it is neither turned up nor
// found.
void MemoryCard::CheckTouch(GameObject* hit) {
    GameController* g = gc();
    if (!hit || !g || !g->isMemoryTouchable) return;
    if (g->isOnlineGame && g->myOnlineTurn != g->players_Turn_Zaehler) return;
    if (hit == &gameObject() && !isChosen && !isRight) Choose();
}

// Each call restarts the 0.05 seconds, so a finger that stays keeps the back grey and the tint
// goes shortly after the last call. The pointing hand is hidden even when the card is already
// turned up.
void MemoryCard::MemoCardTouched() {
    DeactivateHandClick();
    if (isChosen || isRight) return;
    setBackTint(kTouchedTint);
    cancelInvoke(kMemoCardNotTouched);
    invoke(kMemoCardNotTouched, 0.05f, [this] { MemoCardNotTouched(); });
}

void MemoryCard::MemoCardNotTouched() { setBackTint(Color::white()); }

// isMoving starts as true and is cleared when the flight ends, so a card cannot be chosen before
// it has landed.
void MemoryCard::Choose() {
    if (isMoving || isChosen) return;
    GameController* g = gc();
    if (!g) return;
    if (!g->isOnlineGame) {
        Aufdecken(g->players_Turn_Zaehler);
        return;
    }
    if (g->currentChosen > 2) return;
    const bool myTurn = g->myOnlineTurn == g->players_Turn_Zaehler;
    // The reset pending from the touch must be cancelled, or it would whiten the back within 0.05
    // seconds instead of after 1.25.
    if (myTurn) {
        setBackTint(kOwnChoiceBackTint);
        setFaceTint(kOwnChoiceFaceTint);
        cancelInvoke(kResetColorToWhite);
        cancelInvoke(kMemoCardNotTouched);
        invoke(kResetColorToWhite, 1.25f, [this] { ResetColorToWhite(); });
    }
    // Online, the device in slot 0 also turns the cards of computer opponents; on other devices
    // Choose ends here when the turn is not their own.
    const int p = g->players_Turn_Zaehler;
    const bool slot0PlaysKI =
        g->myOnlineTurn == 0 && p >= 0 && p < 4 && Settings::isKI[static_cast<std::size_t>(p)];
    if (!myTurn && !slot0PlaysKI) return;
    MatchOnline& online = *g->hooks().online;
    const PlayerTurnManager* ptm = g->turnManager();
    // The card turns up at once without waiting for the confirmation. While synchronising, or with
    // the round timer below zero, only the request is left out.
    if (!online.isSynchronising() && (!ptm || ptm->timer_Round >= 0)) {
        g->OnlineCardAufgedecktRequestConfirmation(id, p);
    }
    AdvancedAufdecken(p, true);
}

// The pending calls and the back tint are reset before the checks, so this happens for a refused
// card too.
void MemoryCard::Aufdecken(int player) {
    cancelInvoke(kSyncAufdecken);
    cancelInvoke(kResetColorToWhite);
    setBackTint(Color::white());
    GameController* g = gc();
    if (!g || player < 0 || player > 3) return;
    const int turned = g->RecordedCards(player);
    // Either count can refuse: three chosen cards, or three already recorded for this slot.
    if (g->currentChosen <= 2 && turned <= 2 && player == g->players_Turn_Zaehler) {
        AdvancedAufdecken(player, false);
    } else {
        spdlog::debug("card {} refused for slot {} (chosen {}, turned {}, current {})", id, player,
                      g->currentChosen, turned, g->players_Turn_Zaehler);
    }
}

void MemoryCard::AdvancedAufdecken(int player, bool isOnlineSelfAufdecken) {
    GameController* g = gc();
    if (!g || isChosen || player != g->players_Turn_Zaehler) return;
    // These limits keep the array indexes below valid: slots 0-3, and places 0-2 within the turn.
    if (player < 0 || player > 3 || g->currentChosen < 0 || g->currentChosen > 2) return;
    MatchHooks& h = g->hooks();
    if (Animator* a = animator()) {
        // The opposite trigger is cleared first, so a turning back still waiting cannot follow the
        // reveal.
        a->resetTrigger(std::string(kTriggerZudecken));
        a->setTrigger(std::string(kTriggerAufdecken));
    }
    h.sound->PlayMemoAufgedecktSound();
    if (Settings::isTutorial) h.tutorial->MemoCardWurdeAufgedeckt();

    // Example: with currentChosen at 1 this is the second card, so it goes to place 1 and the
    // count becomes 2. The record is complete before MemoryCardAufgedeckt is told.
    const auto c = static_cast<std::size_t>(g->currentChosen);
    g->chosenMemoCardIndexes[c] = memoryIndex;
    g->chosenMemoCardIDs[c] = id;
    g->zuege[static_cast<std::size_t>(player)][c] = id;
    g->currentChosen = static_cast<int>(c) + 1;

    g->MemoryCardAufgedeckt(*this);

    if (g->isOnlineGame) {
        ++Settings::memosAufgedecktThisGame;
        const auto p = static_cast<std::size_t>(g->players_Turn_Zaehler);
        if (g->myOnlineTurn == 0 && Settings::isKI[p]) {
            if (gw::KI* ki = g->spieler[p].get()) {
                // Example: 2 entries awaiting confirmation and a memosAufgedeckt of 14 give 16.
                ki->lastMemoAufgedeckt = static_cast<int>(g->waitingConfirmationMemoCount.size()) +
                                         Settings::memosAufgedeckt;
            }
        }
    }

    MemoController* mc = g->memoController();
    // Places holding -1 are empty, and cards still waiting in the queue do not count. Example: 4,
    // 9 and 12 are recorded but 12 is still queued, so the count is 2 and the round goes on. The
    // online path of Choose passes true and so does not finish the round here.
    int counted = 0;
    for (int cardId : g->zuege[static_cast<std::size_t>(player)]) {
        if (cardId != -1 && !(mc && mc->IsMemoInQue(cardId, player))) ++counted;
    }
    if (counted > 2 && !isOnlineSelfAufdecken) g->FinishRound(false);
    isChosen = true;
}

// The current slot is remembered so that SyncAufdecken does nothing if the turn has passed
// meanwhile. A call already pending keeps its time and slot.
void MemoryCard::InvokeSyncAufdecken(float time) {
    if (isInvoking(kSyncAufdecken)) return;
    if (GameController* g = gc()) playerHasChosen = g->players_Turn_Zaehler;
    invoke(kSyncAufdecken, time, [this] { SyncAufdecken(); });
}

// Acts only on a card that is face down or turning down. It corrects the animation and isChosen
// but leaves the record of the turn and its count alone.
void MemoryCard::SyncAufdecken() {
    GameController* g = gc();
    if (!g || g->players_Turn_Zaehler != playerHasChosen) return;
    cancelInvoke(kSyncAufdecken);
    Animator* a = animator();
    if (!a) return;
    a->resetTrigger(std::string(kTriggerZudecken));
    const std::string& st = a->currentStateName();
    if (st == kStateZugedeckt || st == kStateZudecken) {
        a->setTrigger(std::string(kTriggerAufdecken));
        isChosen = true;
    }
}

void MemoryCard::ShowPicture() {
    if (memory_Pic) memory_Pic->setActive(true);
    if (memory_Cover) memory_Cover->setActive(false);
}

void MemoryCard::HidePicture() {
    if (memory_Pic) memory_Pic->setActive(false);
    if (memory_Cover) memory_Cover->setActive(true);
    isChosen = false;
}

// isChosen is set before the test, so a repeated call restores it without starting the animation
// or the shrinking twice.
void MemoryCard::RightChosen() {
    isChosen = true;
    if (isRight) return;
    if (Animator* a = animator()) a->setTrigger(std::string(kTriggerRight));
    isRight = true;
    // Nothing shrinks yet: the scale component idles until StartScaling sets its own isRight.
    if (auto* s = getComponent<MemoryCardScale>()) s->setEnabled(true);
    invoke(kSetFinalScale, 0.6f, [this] { SetFinalScale(); });
}

// The target is taken from the present scale, so 1.0 becomes 0.65 and a second run would shrink
// the card further; the isRight test in RightChosen prevents that.
void MemoryCard::SetFinalScale() {
    ShowPicture();
    const Vec2 s = gameObject().transform.localScale;
    if (auto* sc = getComponent<MemoryCardScale>()) sc->StartScaling({s.x * 0.65f, s.y * 0.65f});
    spdlog::debug("card {} found", gameObject().name());
    spdlog::debug("card {} shrinks to {}", gameObject().name(), s.x * 0.65f);
}

void MemoryCard::ResetColorToWhite() {
    setBackTint(Color::white());
    setFaceTint(Color::white());
}

// The hand goes after 3 seconds, or earlier when the card is touched.
void MemoryCard::ActivateHandClick() {
    if (handClick) handClick->setActive(true);
    invoke(kDeactivateHandClick, 3.0f, [this] { DeactivateHandClick(); });
}

void MemoryCard::DeactivateHandClick() {
    if (handClick) handClick->setActive(false);
}

// Changes the two sides, not the card object, whose own scale belongs to MemoryCardScale.
void MemoryCard::SetFlip(float scaleX) {
    if (memory_Pic) memory_Pic->transform.localScale.x = scaleX;
    if (memory_Cover) memory_Cover->transform.localScale.x = scaleX;
}

void MemoryCard::setBackTint(Color c) {
    if (!memory_Cover) return;
    if (auto* r = memory_Cover->getComponent<SpriteRenderer>()) r->color = c;
}

void MemoryCard::setFaceTint(Color c) {
    if (!memory_Pic) return;
    if (auto* r = memory_Pic->getComponent<SpriteRenderer>()) r->color = c;
}

void MemoryCard::describe(FieldWriter& out) const {
    out.field("id", id);
    out.field("memoryIndex", memoryIndex);
    out.field("picture", sr ? sr->sprite : std::string());
    out.field("isChosen", isChosen);
    out.field("isRight", isRight);
    out.field("isMoving", isMoving);
    out.field("playerHasChosen", playerHasChosen);
    out.field("faceUp", memory_Pic && memory_Pic->activeSelf());
}

}  // namespace gw
