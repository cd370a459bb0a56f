// The match controller's online turns: card requests and their confirmation, skips, and
// removing players. Every device applies card turns, ticks and skips in the server's order
// and computes what follows (scores, next slot, removal) itself.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/scene.h"
#include "match/game_controller.h"
#include "match/ki.h"
#include "match/match_clock.h"
#include "match/match_hooks.h"
#include "match/match_names.h"
#include "match/memo_controller.h"
#include "match/memory_card.h"
#include "match/player_turn_manager.h"
#include "match/settings.h"

namespace gw {

using namespace match_names;

PlayerTurnManager* GameController::turnManager() const { return getComponent<PlayerTurnManager>(); }

bool GameController::Drives(int deviceSlot, int p, const std::array<bool, 4>& isKI) {
    if (p < 0 || p > 3 || deviceSlot < 0 || deviceSlot > 3) return false;
    return p == deviceSlot || (deviceSlot == 0 && isKI[static_cast<std::size_t>(p)]);
}

bool GameController::DrivesSlot(int p) const { return Drives(myOnlineTurn, p, Settings::isKI); }

// ---------------------------------------------------------------------------------------
// Card requests
// ---------------------------------------------------------------------------------------

void GameController::OnlineCardAufgedecktRequestConfirmation(int cardId, int player) {
    // A card already waiting is not added twice, since the repeating send keeps asking for it.
    if (std::find(waitingCofirmationIDs.begin(), waitingCofirmationIDs.end(), cardId) !=
        waitingCofirmationIDs.end())
        return;
    const int waiting = static_cast<int>(waitingCofirmationIDs.size());
    waitingCofirmationIDs.push_back(cardId);
    waitingCofirmationPlayers.push_back(player);
    // The number continues after the turns applied and those still waiting: with 6 applied and 2
    // waiting, this request gets 9. A confirmed request raises the applied count and shortens the
    // list by one, so the next request gets 10 whether or not a confirmation came in between.
    waitingConfirmationMemoCount.push_back(Settings::memosAufgedeckt + waiting + 1);
    if (!isInvoking(kSendRequestCardAufgedeckt))
        invokeRepeating(kSendRequestCardAufgedeckt, 0, 0.25f,
                        [this] { SendRequestCardAufgedeckt(); });
}

// Runs as a repeating call until the list is empty or the round timer falls below zero. A missing
// multiplayer manager only skips this pass, so a later one tries again. Each pass sends the
// current timer count, while the sequence number stays the one fixed when the card was requested.
void GameController::SendRequestCardAufgedeckt() {
    PlayerTurnManager* ptm = turnManager();
    if (waitingCofirmationIDs.empty() || (ptm && ptm->timer_Round < 0)) {
        cancelInvoke(kSendRequestCardAufgedeckt);
        return;
    }
    MatchOnline& online = *hooks().online;
    if (!online.HasMultiplayerManager()) return;
    for (std::size_t k = 0; k < waitingCofirmationIDs.size(); ++k)
        online.SendDeckeAufMemory(waitingCofirmationIDs[k], waitingCofirmationPlayers[k],
                                  waitingConfirmationMemoCount[k], Settings::timerCountGame);
}

void GameController::DeckeAufMemory(int cardId, int pTurn, int seq, int timerCount) {
    if (!isOnlineGame || !hasStartedGame || pTurn < 0 || pTurn > 3) return;
    MatchOnline& online = *hooks().online;
    if (appliedCardTurns_.contains({cardId, pTurn, seq})) {
        spdlog::debug("card {} of slot {} (turn {}) came again; dropped", cardId, pTurn, seq);
        return;
    }
    MemoController* mc = memoController();
    // The card queued here for another slot: out of step, unless this one is out of its turn
    // (a guest turning its own cards in another's turn must not send this device away).
    if (mc && mc->IsQueuedForAnotherSlot(cardId, pTurn) && !MayTurnCardNow(pTurn)) {
        spdlog::info("card {} of slot {} out of its turn; dropped", cardId, pTurn);
        return;
    }
    if (mc && mc->CheckIfMemoIDAlreadyExists(cardId, pTurn)) return;
    if (MemoryCard* card = CardById(cardId); card && card->isInvoking(kSyncAufdecken)) {
        online.StartReconnecting();
        return;
    }
    if (!MayTurnCardNow(pTurn)) {
        spdlog::info("card {} of slot {} out of its turn; dropped", cardId, pTurn);
        return;
    }
    int& n = Settings::memosAufgedeckt;
    if (seq < n) {
        online.SendPleaseSynchronise(pTurn, n);
        return;
    }
    if (match_clock::IsAhead(seq, n, match_clock::kCardTurnsAhead)) {
        spdlog::warn("card turn {} arrived at {}: turns were missed", seq, n);
        online.StartReconnecting();
        return;
    }
    appliedCardTurns_.insert({cardId, pTurn, seq});
    ++n;
    if (DrivesSlot(pTurn)) {
        GetRequestMemoCardAufgedeckt(cardId, pTurn);
        return;
    }
    Settings::timerCountGame = match_clock::AfterCardTurn(timerCount, Settings::timerCountGame);
    if (PlayerTurnManager* ptm = turnManager()) ptm->ClearExpiredTimer();
    if (mc) mc->AddMemoToQue(cardId, n, pTurn);
}

bool GameController::TurnInPlayIsOver() const {
    const int current = players_Turn_Zaehler;
    if (current < 0 || current > 3) return false;
    // The turn's cards in the relay's order: those shown (but for this device's own, shown
    // before their copies came back), then those still queued. Three that make a triple keep
    // the turn; three that do not (or a skip's mark) end it.
    std::vector<int> cards;
    for (int id : zuege[static_cast<std::size_t>(current)])
        if (id != -1 && std::find(waitingCofirmationIDs.begin(), waitingCofirmationIDs.end(), id) ==
                            waitingCofirmationIDs.end())
            cards.push_back(id);
    if (const MemoController* mc = memoController())
        for (std::size_t k = 0; k < mc->que_Memo.size(); ++k)
            if (mc->que_Memo_PTurn[k] == current) cards.push_back(mc->que_Memo[k]);
    for (std::size_t at = 0; at + 3 <= cards.size(); at += 3) {
        const MemoryCard* a = CardById(cards[at]);
        const MemoryCard* b = CardById(cards[at + 1]);
        const MemoryCard* c = CardById(cards[at + 2]);
        const bool triple = a && b && c && a != b && b != c && a != c &&
                            a->memoryIndex == b->memoryIndex && b->memoryIndex == c->memoryIndex;
        if (!triple) return true;
    }
    return false;
}

bool GameController::MayTurnCardNow(int p) const {
    const int current = players_Turn_Zaehler;
    // The next slot may be quicker than this device's turn change, once the turn in play is
    // over in the relay's order; any other card (of a turn over, or out of turn) is no card
    // of the match, on every device alike.
    if (TurnInPlayIsOver()) return current >= 0 && current <= 3 && p == GetNextPlayer(current);
    return p == current;
}

void GameController::PleaseSynchronise(int p, int memosAufgedeckt) {
    // Only the device driving the slot reacts, and only if its own count is lower: with 5 turns
    // here and 7 reported it reconnects, with 7 and 7 nothing happens.
    if (DrivesSlot(p) && Settings::memosAufgedeckt < memosAufgedeckt) {
        spdlog::warn("slot {} is behind: {} card turns here, {} elsewhere", p,
                     Settings::memosAufgedeckt, memosAufgedeckt);
        hooks().online->StartReconnecting();
    }
}

// Takes one request out of the three parallel lists, which share an index and must shrink
// together. The round is finished only when nothing waits any more and three cards are chosen, so
// a third card that is still unconfirmed holds the round open.
void GameController::GetRequestMemoCardAufgedeckt(int cardId, int /*player*/) {
    const auto it = std::find(waitingCofirmationIDs.begin(), waitingCofirmationIDs.end(), cardId);
    if (it == waitingCofirmationIDs.end()) {
        // A copy of a request dropped at a turn change: nothing waits for it.
        spdlog::debug("card {} confirmed without a waiting request", cardId);
        return;
    }
    // The position is kept as a number because the erase invalidates the iterator.
    const auto k = it - waitingCofirmationIDs.begin();
    waitingCofirmationIDs.erase(it);
    waitingCofirmationPlayers.erase(waitingCofirmationPlayers.begin() + k);
    waitingConfirmationMemoCount.erase(waitingConfirmationMemoCount.begin() + k);
    if (PlayerTurnManager* ptm = turnManager()) ptm->IncreaseTimer();
    if (!waitingCofirmationIDs.empty()) return;
    cancelInvoke(kSendRequestCardAufgedeckt);
    if (currentChosen > 2) FinishRound(false);
}

// Clears the three lists together so their indexes stay in step. A copy relayed afterwards finds
// no entry in GetRequestMemoCardAufgedeckt and ends there.
void GameController::CleanSendingRequestsMemosAufgedeckt() {
    cancelInvoke(kSendRequestCardAufgedeckt);
    waitingCofirmationIDs.clear();
    waitingCofirmationPlayers.clear();
    waitingConfirmationMemoCount.clear();
}

// ---------------------------------------------------------------------------------------
// Skips
// ---------------------------------------------------------------------------------------

void GameController::SkipPlayer(int oldPlayer, int skippedCounter, int timerCount) {
    if (isGameFinish()) return;
    if (match_clock::IsAhead(timerCount, Settings::timerCountGame, match_clock::kSkipAhead)) {
        hooks().online->StartReconnecting();
        return;
    }
    if (skippedPlayersCounter >= skippedCounter || oldPlayer != players_Turn_Zaehler ||
        match_clock::IsStale(timerCount, Settings::timerCountGame, match_clock::kTickBehind))
        return;
    const auto ps = static_cast<std::size_t>(oldPlayer);
    cancelInvoke(kFinishSkippingPlayer);
    skippedPlayersCounter = skippedCounter;
    PlayerTurnManager* ptm = turnManager();
    if (ptm) ptm->FinishGame();
    if (MemoController* mc = memoController()) mc->ClearAll();
    if (myOnlineTurn == 0 && Settings::isKI[ps]) {
        if (gw::KI* ki = spieler[ps].get()) ki->CancelTurn();
    }
    // The expiry is counted where the skip is applied, in the relay's order, so every device
    // counts the same ones and removes the slot at the same fifth.
    const int lazy = ptm ? ++ptm->counter_PlayerLazy[ps] : 0;
    spdlog::info("turn of slot {} skipped (skip {}, expiry {} of {})", oldPlayer, skippedCounter,
                 lazy, PlayerTurnManager::max_PlayerLazy);
    if (ptm && lazy >= PlayerTurnManager::max_PlayerLazy) {
        ptm->RemovePlayer(oldPlayer);
        return;
    }
    // Applied at once rather than a moment later: a removal or a card turn arriving in that
    // moment would otherwise meet a half-made skip on one device and a whole one on another.
    skipPlayer_OldPlayer = oldPlayer;
    FinishSkippingPlayer();
}

void GameController::FinishSkippingPlayer() {
    // The turn may have moved to another slot during the short delay; finishing then would end the
    // wrong player's round.
    if (skipPlayer_OldPlayer != players_Turn_Zaehler) return;
    resetZuege();
    const int slot = skipPlayer_OldPlayer;
    players_Turn_Zaehler = slot;
    ++skippedPlayersCounter;
    // Only -1 marks an empty entry, so a row of zeros reads as three recorded cards.
    zuege[static_cast<std::size_t>(slot)] = {0, 0, 0};
    skipPlayer_OldPlayer = -1;
    FinishRound(true);
}

// ---------------------------------------------------------------------------------------
// Removing players
// ---------------------------------------------------------------------------------------

void GameController::RemovePlayer(int p) {
    if (p < 0 || p > 3) return;
    const auto ps = static_cast<std::size_t>(p);
    if (timeOutPlayer[ps] || !Settings::onlineGameHasAlreadyStarted) return;
    MatchHooks& h = hooks();
    // Set before the rest so that a repeated call for this slot returns at once, and so that the
    // count below and those in nested removals already include it.
    timeOutPlayer[ps] = true;
    if (player_Panels[ps]) player_Panels[ps]->setActive(false);
    h.resultScreen->PlayerExitedGame(p);
    spdlog::info("slot {} removed from the match", p);

    int removedHumans = 0, kis = 0;
    for (std::size_t s = 0; s < 4; ++s) {
        if (timeOutPlayer[s] && !Settings::isKI[s]) ++removedHumans;
        if (Settings::isKI[s]) ++kis;
    }
    // Read before the nested removals, to tell a match that one of them ends from a match that was
    // already over.
    const bool wasFinished = isGameFinished;
    if (p == 0 && myOnlineTurn != 0) {
        // Slot 0 drove the computer opponents.
        for (int s = 1; s < 4; ++s) {
            if (Settings::isKI[static_cast<std::size_t>(s)]) RemovePlayer(s);
        }
    }
    if (!wasFinished && isGameFinished) return;  // a removal above ended the match already
    // Computer opponents do not count as players. Four slots with one computer opponent and one
    // removed human leave 4 - 1 - 1 = 2, so play goes on; a second removed human leaves 1 and ends
    // the match. Removing this device's own slot ends it whatever the number.
    if (Settings::players - removedHumans - kis < 2 || p == myOnlineTurn) {
        if (h.online->IsInRoom()) {
            h.online->LeaveRoomAfterRemoval();
            h.resultScreen->NotAbleToRematch();
            h.online->ShowMessage(h.translator->TranslateMelde(
                p == myOnlineTurn ? "You left game!" : "Not enough players in game!"));
        }
        cancelInvoke();
        if (PlayerTurnManager* ptm = turnManager()) ptm->FinishGame();
        // A match that had ended already (given up while reconnecting, say) keeps the reason
        // it ended for; leaving it afterwards is no new one.
        if (!wasFinished) Settings::timeOutReason = 1;
        FinishGame();
        h.resultScreen->NotAbleToRematch();
        return;
    }
    // A removed slot that is in turn would leave the match waiting for it, so the turn is passed
    // on. When another slot is removed, the running turn is left alone.
    if (p == players_Turn_Zaehler && !isGameFinish()) {
        HideEverything();
        zuege[ps] = {0, 0, 0};
        NextPlayer();
    }
}

// The slot indexes playerNamen unchecked; both callers have already limited it to 0 to 3.
void GameController::leftRoomMessage(int slot) {
    const Translator& t = *hooks().translator;
    hooks().online->ShowMessage(t.Translate("Player") + " \"" +
                                Settings::playerNamen[static_cast<std::size_t>(slot)] + "\" " +
                                t.TranslateMelde("left room!"));
}

void GameController::RemovePlayerWithActorNumber(int actorNumber) {
    for (int s = 0; s < Settings::players && s < 4; ++s) {
        if (Settings::actorNumbers[static_cast<std::size_t>(s)] != actorNumber) continue;
        if (isGameFinished) {
            RemovePlayer(s);
            if (Settings::gameMode == Settings::friends) leftRoomMessage(s);
            continue;
        }
        const std::string name = graceTimerName(s);
        // Losing the connection and then leaving for good both report a departure: the grace
        // time runs from the first.
        if (timeOutPlayer[static_cast<std::size_t>(s)] || isInvoking(name)) continue;
        spdlog::info("slot {} left the room; removed in {} s unless it comes back", s,
                     kRemovePlayerGraceSeconds);
        invoke(name, kRemovePlayerGraceSeconds, [this, s] { GraceTimeOver(s); });
    }
}

void GameController::ReAddPlayerWithActorNumber(int actorNumber) {
    for (int s = 0; s < Settings::players && s < 4; ++s) {
        if (Settings::actorNumbers[static_cast<std::size_t>(s)] != actorNumber) continue;
        const std::string name = graceTimerName(s);
        if (isInvoking(name)) spdlog::info("slot {} came back in time", s);
        cancelInvoke(name);
    }
}

std::string GameController::graceTimerName(int slot) {
    std::string name(kRemovePlayerAfterTime);
    return name + std::to_string(slot);
}

void GameController::GraceTimeOver(int slot) {
    if (slot < 0 || slot > 3 || timeOutPlayer[static_cast<std::size_t>(slot)]) return;
    if (isGameFinished) {  // nothing left to agree on
        RemovePlayerAfterTime(slot);
        return;
    }
    // The master decides, and every device removes the slot when the decision comes back in
    // the relay's order. The others look again each second: when the master is the one who
    // left, the room names another.
    if (!hooks().online->IsMasterClient()) {
        invoke(graceTimerName(slot), 1.0f, [this, slot] { GraceTimeOver(slot); });
        return;
    }
    hooks().online->SendRemovePlayerAfterTime(slot);
}

void GameController::RemovePlayerAfterTime(int slot) {
    if (slot < 0 || slot > 3) return;
    const auto ps = static_cast<std::size_t>(slot);
    cancelInvoke(graceTimerName(slot));
    if (timeOutPlayer[ps]) return;  // a copy, or the room's buffer replayed after a rejoin
    const bool exited = hooks().resultScreen->playersIsExited[ps];
    if (!exited && (!isGameFinished || Settings::gameMode == Settings::friends))
        leftRoomMessage(slot);
    RemovePlayer(slot);
}

}  // namespace gw
