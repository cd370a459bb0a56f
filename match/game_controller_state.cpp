// The match controller's online match state: taken as one value, replaced by another
// device's, and the halt and resumption around a reconnection.
#include <algorithm>

#include "engine/animator.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "match/game_controller.h"
#include "match/ki.h"
#include "match/match_clock.h"
#include "match/match_names.h"
#include "match/memo_controller.h"
#include "match/memory_card.h"
#include "match/player_turn_manager.h"
#include "match/settings.h"

namespace gw {

using namespace match_names;

MatchState GameController::Snapshot() const {
    MatchState s;
    const int players = std::clamp(Settings::players, 0, 4);
    const PlayerTurnManager* ptm = turnManager();
    // While the turn passes after a miss or a skip, the state is the turn that follows, with a
    // fresh turn's time.
    const bool changing = isInvoking(kNextPlayer);
    s.turn = changing ? GetNextPlayer(players_Turn_Zaehler) : players_Turn_Zaehler;
    s.timerRound = changing || !ptm ? PlayerTurnManager::default_TimerRound : ptm->timer_Round;
    s.clock = Settings::timerCountGame;
    s.cardTurns = Settings::memosAufgedeckt;
    s.cardTurnsHere = Settings::memosAufgedecktThisGame;
    s.turnCards = currentChosen;
    s.openCards = chosenMemoCardIDs;
    for (MemoryCard* c : BoardCards())
        if (c->isRight) s.found.push_back(c->id);
    std::sort(s.found.begin(), s.found.end());
    for (int p = 0; p < players; ++p) {
        s.scores.push_back(Settings::player_Score_Zaehler[static_cast<std::size_t>(p)]);
        s.removed.push_back(timeOutPlayer[static_cast<std::size_t>(p)]);
    }
    s.skips = skippedPlayersCounter;
    if (ptm) s.lazy = ptm->counter_PlayerLazy;
    if (const MemoController* mc = memoController()) {
        for (std::size_t k = 0; k < mc->que_Memo.size(); ++k)
            s.queue.push_back({mc->que_Memo[k], mc->que_Memo_ID[k], mc->que_Memo_PTurn[k]});
    }
    return s;
}

void GameController::HaltForReconnection() {
    const auto p = static_cast<std::size_t>(std::clamp(players_Turn_Zaehler, 0, 3));
    if (myOnlineTurn == 0 && Settings::isKI[p])
        if (gw::KI* ki = spieler[p].get()) ki->PauseTurn();
    CleanSendingRequestsMemosAufgedeckt();
    isMemoryTouchable = false;
    cancelInvoke();
    if (PlayerTurnManager* ptm = turnManager()) ptm->FinishGame();
}

void GameController::Restore(const MatchState& s) {
    cancelInvoke(kHideEverything);
    MemoController* mc = memoController();
    PlayerTurnManager* ptm = turnManager();
    const int slot = std::clamp(s.turn, 0, 3);
    const auto ps = static_cast<std::size_t>(slot);

    if (mc) mc->ClearAll();
    SetPlayerTo(slot);
    Settings::memosAufgedeckt = s.cardTurns;
    Settings::memosAufgedecktThisGame = s.cardTurnsHere;
    Settings::timerCountGame = s.clock;
    currentChosen = 0;
    rightCombo = 0;

    const std::array<int, 3> wasOpen = chosenMemoCardIDs;
    chosenMemoCardIDs = {-1, -1, -1};
    chosenMemoCardIndexes = {-1, -1, -1};
    for (auto& row : zuege) row = {-1, -1, -1};
    for (std::size_t j = 0; j < 3; ++j) {
        const int id = s.openCards[j];
        if (id == -1) continue;
        MemoryCard* card = CardById(id);
        if (!card) continue;
        chosenMemoCardIndexes[j] = card->memoryIndex;
        chosenMemoCardIDs[j] = id;
        if (std::find(wasOpen.begin(), wasOpen.end(), id) != wasOpen.end()) {
            if (currentChosen < 3) zuege[ps][static_cast<std::size_t>(currentChosen)] = id;
            ++currentChosen;
        } else if (mc) {
            // Still face up from an earlier turn whose covering the reconnection cancelled: a
            // chosen card would refuse the queue's turn and never count for this one.
            card->isChosen = false;
            mc->AddMemoToQue(id, Settings::memosAufgedeckt, slot);
        }
    }
    // The other device's reveal queue holds card turns it has applied but not shown yet: they
    // belong to the state, and this device has dropped them or will never see them again.
    if (mc) {
        for (const MatchState::Queued& q : s.queue) {
            MemoryCard* card = CardById(q.id);
            if (!card || card->isRight || q.slot < 0 || q.slot > 3) continue;
            card->isChosen = false;
            mc->AddMemoToQue(q.id, q.cardTurn, q.slot);
        }
    }
    if (currentChosen > 2 && !isInvoking(kNextPlayer)) {
        invoke(kNextPlayer, 1.0f, [this] { NextPlayer(); });
        if (mc) mc->nextTimePlayer = -1;
    }

    for (MemoryCard* card : BoardCards()) {
        if (card->isRight) continue;
        if (std::find(s.openCards.begin(), s.openCards.end(), card->id) != s.openCards.end())
            continue;
        card->cancelInvoke(kSyncAufdecken);
        if (Animator* a = card->animator()) {
            const std::string& st = a->currentStateName();
            if (st == kStateAufgedeckt || st == kStateAufdecken) {
                a->resetTrigger(std::string(kTriggerAufdecken));
                a->setTrigger(std::string(kTriggerZudecken));
                card->isChosen = false;
            }
        }
    }
    for (int id : s.found)
        if (MemoryCard* card = CardById(id); card && !card->isRight) card->RightChosen();
    for (std::size_t p = 0; p < s.scores.size() && p < 4; ++p) {
        Settings::player_Score_Zaehler[p] = s.scores[p];
        setText(player_Scores[p], std::to_string(s.scores[p]));
    }
    for (std::size_t p = 0; p < s.removed.size() && p < 4; ++p) {
        if (!s.removed[p])
            timeOutPlayer[p] = false;
        else if (!timeOutPlayer[p])
            RemovePlayer(static_cast<int>(p));
    }
    if (ptm) ptm->ContinueGame(slot, s.timerRound);
    // The turn order rests on the skips: they are taken as the other device counts them, so
    // that a skip made while this device was away is neither lost nor applied twice.
    if (s.withSkips) {
        cancelInvoke(kFinishSkippingPlayer);
        skipPlayer_OldPlayer = -1;
        skippedPlayersCounter = s.skips;
        if (ptm) ptm->TakeLazyCounts(s.lazy);
    }
}

bool GameController::OnlineMatchStarted() { return Settings::onlineGameHasAlreadyStarted; }

bool GameController::MayReconnect() const {
    return isOnlineGame && Settings::onlineGameHasAlreadyStarted && !isGameFinished &&
           !isGameFinish();
}

bool GameController::LeaveIfFinished() {
    if (!isGameFinished) return false;
    RemovePlayer(myOnlineTurn);
    return true;
}

StateRequest GameController::CurrentStateRequest() const {
    return {myOnlineTurn, Settings::timerCountGame, Settings::gameCount};
}

bool GameController::AnswersStateRequest(int requestedPlayer, int requestedTime) const {
    if (!isOnlineGame || !Settings::onlineGameHasAlreadyStarted) return false;
    return requestedPlayer != myOnlineTurn &&
           !match_clock::IsAhead(requestedTime, Settings::timerCountGame,
                                 match_clock::kAnswerAhead);
}

bool GameController::FitsStateRequest(const MatchState& s, int requestedPlayer,
                                      int requestedTime) const {
    if (match_clock::IsStale(s.clock, Settings::timerCountGame, match_clock::kTickBehind))
        return false;
    if (requestedPlayer != myOnlineTurn || requestedTime != Settings::timerCountGame) return false;
    // Built before a card turn that reached this device after the request: taking it would
    // lose that turn here for good (the others have it).
    return s.cardTurns >= Settings::memosAufgedeckt;
}

bool GameController::SkipStillDue(int slot, int counter, int clock, int cardTurns,
                                  bool stateCountedSkips) const {
    return slot >= 0 && slot == players_Turn_Zaehler && counter > skippedPlayersCounter &&
           (stateCountedSkips ||
            !match_clock::IsStale(clock, Settings::timerCountGame, match_clock::kTickBehind)) &&
           (cardTurns < 0 || cardTurns == Settings::memosAufgedeckt);
}

void GameController::FinishIfPlayedOut() {
    if (!isGameFinish()) return;
    Settings::timeOutReason = 2;
    FinishGame();
}

void GameController::GiveUpAfterReconnection() {
    HaltForReconnection();
    Settings::thisPlayerHasSurrendered = true;
    Settings::timeOutReason = 3;
    FinishGame();
}

void GameController::ResumeAfterReconnection() {
    const int p = std::clamp(players_Turn_Zaehler, 0, 3);
    ShowTurn(p);
    if (myOnlineTurn == 0 && Settings::isKI[static_cast<std::size_t>(p)]) {
        if (gw::KI* ki = spieler[static_cast<std::size_t>(p)].get()) {
            // Its last card is older than every card applied or on its way: a fresh turn;
            // else it goes on where it stood, if this device saw as many of its cards.
            const int waiting = static_cast<int>(waitingCofirmationIDs.size());
            if (ki->lastMemoAufgedeckt < Settings::memosAufgedeckt + waiting)
                ki->StartTurn();
            else if (currentChosen == ki->memosAufgedecktThisRound)
                ki->ResumeTurn();
            else
                ki->StartTurn();
        }
    }
    isMemoryTouchable = true;
}

}  // namespace gw
