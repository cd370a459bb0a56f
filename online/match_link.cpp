/*
 * Carries calls both ways between a running match and its online room. Outgoing calls enter
 * RelayMatchOnline, which asks LaunchManager or its service about connection and room and hands
 * messages to MultiplayerManager with the scene. Incoming calls enter MatchOnlineLink, which
 * passes them to GameController, the turn manager it owns up to, or Resync. Neither class keeps
 * match state, only references to components found on first use, so a missing component gives a
 * query its fixed default and drops a command meant for it. The one real decision is in
 * MatchOnlineLink::SkipPlayer, which tells a current skip from an overtaken one.
 */
#include "online/match_link.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/scene.h"
#include "match/game_controller.h"
#include "match/memo_controller.h"
#include "match/player_turn_manager.h"
#include "match/settings.h"
#include "online/launch_manager.h"
#include "online/multiplayer_manager.h"
#include "online/resync.h"

namespace gw {

// ---------------------------------------------------------------------------------------
// What the match sends and asks
// ---------------------------------------------------------------------------------------

namespace {
// The scene's component of this kind, found once and kept while it lives.
template <class T>
T* kept(Ref<T>& ref, Scene& scene) {
    // A failed search is not remembered: the reference stays empty and the next call looks again,
    // so a component created later is still found.
    if (!ref) ref = T::of(scene);
    return ref.get();
}
// A scene without a Resync counts as not reconnecting, and below as not synchronising, so callers
// need no null check.
bool reconnecting(const Resync* r) { return r && r->isReconnecting; }
bool synchronising(const Resync* r) { return r && r->isSynchronising; }
}  // namespace

LaunchManager* RelayMatchOnline::launch() const { return kept(launch_, scene_); }

Resync* RelayMatchOnline::resync() const { return kept(resync_, scene_); }

// LocalPlayerIndex is -1 outside a room; the clamp makes that 0, while an index of 2 stays 2. A
// result of 0 therefore means the first player, no room or no LaunchManager.
int RelayMatchOnline::LocalPlayerListPosition() {
    LaunchManager* lm = launch();
    return lm ? std::max(0, lm->LocalPlayerIndex()) : 0;
}

bool RelayMatchOnline::IsConnectedAndReady() {
    LaunchManager* lm = launch();
    return lm && lm->IsConnectedAndReady();
}

// Only an existing service can answer no. Without a LaunchManager or service the network counts as
// reachable, the reverse of IsConnectedAndReady, which is then false.
bool RelayMatchOnline::IsNetworkReachable() {
    LaunchManager* lm = launch();
    return !lm || !lm->service || lm->service->isReachable();
}

// Looked up afresh on each call instead of through kept(), because the endpoint comes with
// entering a room and does not last as long as the scene's other components.
bool RelayMatchOnline::HasMultiplayerManager() { return MultiplayerManager::of(scene_); }

// Ends the 20 s for which CloseRoomForMatch keeps dropped players, then empties the room's buffer.
// Only the master client does this; on other devices the call returns at once. The results of both
// requests are deliberately ignored.
void RelayMatchOnline::EndMatchInRoom() {
    LaunchManager* lm = launch();
    if (!lm || !lm->service || !lm->service->isMaster()) return;
    (void)lm->service->setPlayerTtl(0);
    (void)lm->service->clearRoomBuffer();
}

// The name picks one of two messages; any other name is logged as an error and nothing is sent.
void RelayMatchOnline::SendDraws(std::string_view rpc, const std::string& text,
                                 int timerCountGame) {
    if (rpc == "GetRCount")
        MultiplayerManager::GetRCount(scene_, text, timerCountGame);
    else if (rpc == "GetMemories")
        MultiplayerManager::GetMemories(scene_, text, timerCountGame);
    else
        spdlog::error("online: no draws message '{}'", rpc);
}

// The caller gives only the draw; the timer count sent with it is read from Settings at the moment
// of sending.
void RelayMatchOnline::SendRandomTurnZaehler(int r) {
    MultiplayerManager::GetOnlineRandomTurnZaehler(scene_, r, Settings::timerCountGame);
}

void RelayMatchOnline::SendDeckeAufMemory(int id, int pTurn, int memosAufgedeckt, int timerCount) {
    MultiplayerManager::DeckeAufMemory(scene_, id, pTurn, memosAufgedeckt, timerCount);
}

void RelayMatchOnline::SendPleaseSynchronise(int p, int memosAufgedeckt) {
    MultiplayerManager::PleaseSynchronise(scene_, p, memosAufgedeckt);
}

void RelayMatchOnline::SendReduceTimer(int timerCount, int pTurn) {
    MultiplayerManager::ReduceTimer(scene_, timerCount, pTurn);
}

void RelayMatchOnline::SendIncreaseTimer(int timerCount) {
    MultiplayerManager::IncreaseTimer(scene_, timerCount);
}

// cardTurns is the count that MatchOnlineLink::SkipPlayer compares with the receiver's own; a
// negative value turns that comparison off.
void RelayMatchOnline::SendSkipPlayer(int oldPlayer, int skippedPlayersCounter, int timerCount,
                                      int cardTurns) {
    MultiplayerManager::SkipPlayer(scene_, oldPlayer, skippedPlayersCounter, timerCount, cardTurns);
}

void RelayMatchOnline::SendRemovePlayerAfterTime(int slot) {
    MultiplayerManager::RemovePlayerAfterTime(scene_, slot, Settings::gameCount);
}

bool RelayMatchOnline::IsMasterClient() {
    LaunchManager* lm = launch();
    return lm && lm->IsMasterClient();
}

bool RelayMatchOnline::IsInRoom() {
    LaunchManager* lm = launch();
    return lm && lm->service && lm->service->inRoom();
}

void RelayMatchOnline::LeaveRoomAfterRemoval() {
    LaunchManager* lm = launch();
    if (!lm) return;
    lm->hasBeenKicked = true;  // leaving is expected: no "Disconnected!"
    lm->LeaveRoom();
}

void RelayMatchOnline::ShowMessage(const std::string& text) {
    if (LaunchManager* lm = launch()) lm->links.screens->ShowMessage(text, false);
}

bool RelayMatchOnline::isSynchronising() { return synchronising(resync()); }

bool RelayMatchOnline::isReconnecting() { return reconnecting(resync()); }

void RelayMatchOnline::StartReconnecting() {
    if (Resync* r = resync()) r->StartReconnecting();
}

bool RelayMatchOnline::isCancelingConnection() {
    LaunchManager* lm = launch();
    return lm && lm->isCancelingConnection;
}

void RelayMatchOnline::DeactivateLoadingPanel() {
    if (LaunchManager* lm = launch()) lm->links.screens->DeactivateLoadingPanel();
}

// ---------------------------------------------------------------------------------------
// What the room asks of the match
// ---------------------------------------------------------------------------------------

GameController* MatchOnlineLink::gc() const { return kept(gc_, scene_); }

Resync* MatchOnlineLink::resync() const { return kept(resync_, scene_); }

// Asked of the controller each time and not kept, so it always belongs to the controller currently
// found.
PlayerTurnManager* MatchOnlineLink::turnManager() const {
    GameController* g = gc();
    return g ? g->turnManager() : nullptr;
}

bool MatchOnlineLink::isOnlineGame() {
    GameController* g = gc();
    return g && g->isOnlineGame;
}

bool MatchOnlineLink::isReconnecting() { return reconnecting(resync()); }

bool MatchOnlineLink::isSynchronising() { return synchronising(resync()); }

int MatchOnlineLink::playerInTurn() {
    GameController* g = gc();
    return g ? g->players_Turn_Zaehler : 0;
}

bool MatchOnlineLink::isMatchFinished() {
    GameController* g = gc();
    return g && g->isGameFinished;
}

// Gives 0 until the game has started, then three cards per choice: a chooseCount of 21 gives 63.
int MatchOnlineLink::cardCount() {
    GameController* g = gc();
    return g && g->hasStartedGame ? 3 * g->chooseCount : 0;
}

// -1 stands for no controller, which keeps that case apart from a counter of 0.
int MatchOnlineLink::skipCounter() {
    GameController* g = gc();
    return g ? g->skippedPlayersCounter : -1;
}

void MatchOnlineLink::RemovePlayerWithActorNumber(int actor) {
    if (GameController* g = gc()) g->RemovePlayerWithActorNumber(actor);
}

void MatchOnlineLink::ReAddPlayerWithActorNumber(int actor) {
    if (GameController* g = gc()) g->ReAddPlayerWithActorNumber(actor);
}

void MatchOnlineLink::StartReconnecting() {
    if (Resync* r = resync()) r->StartReconnecting();
}

void MatchOnlineLink::SetOnlinePlayerTurnZaehler(int r) {
    if (GameController* g = gc()) g->onlinePlayerTurnZaehler = r;
}

void MatchOnlineLink::SetOnlineRCounts(const std::array<int, 63>& rCounts) {
    if (GameController* g = gc()) {
        g->onlineRCounts = rCounts;
        // The counter restarts together with the new counts; otherwise it would carry over its
        // position from the previous set.
        g->rCountCounter = 0;
    }
}

void MatchOnlineLink::SetOnlineMemorieIndexers(const std::array<int, 63>& indexers) {
    if (GameController* g = gc()) g->onlineMemorieIndexers = indexers;
}

void MatchOnlineLink::DeckeAufMemory(int id, int pTurn, int memosAufgedeckt, int timerCount) {
    if (GameController* g = gc()) g->DeckeAufMemory(id, pTurn, memosAufgedeckt, timerCount);
}

void MatchOnlineLink::SendSyncData(int requestedPlayer, int requestedTime) {
    if (Resync* r = resync()) r->SendSyncData(requestedPlayer, requestedTime);
}

void MatchOnlineLink::KeepSkipWhileReconnecting(int oldPlayer, int skippedPlayerCounter,
                                                int timerCount, int cardTurns) {
    if (Resync* r = resync()) r->KeepSkip(oldPlayer, skippedPlayerCounter, timerCount, cardTurns);
}

void MatchOnlineLink::ReceiveSyncData(const SyncData& d) {
    if (Resync* r = resync()) r->ReceiveSyncData(d);
}

void MatchOnlineLink::PleaseSynchronise(int p, int memosAufgedeckt) {
    if (GameController* g = gc()) g->PleaseSynchronise(p, memosAufgedeckt);
}

void MatchOnlineLink::Reduce_Timer(int timerCount, int pTurn) {
    if (PlayerTurnManager* t = turnManager()) t->Reduce_Timer(timerCount, pTurn);
}

void MatchOnlineLink::IncreaseTimer() {
    if (PlayerTurnManager* t = turnManager()) t->IncreaseTimer();
}

// Applies a skip from the room, unless card turns played here show that it was overtaken. Without
// a controller nothing happens, not even the comparison.
void MatchOnlineLink::SkipPlayer(int oldPlayer, int skippedPlayerCounter, int timerCount,
                                 int cardTurns) {
    GameController* g = gc();
    if (!g) return;
    // A negative cardTurns means the skip carries no count: it is applied as it stands, with its
    // own timerCount.
    if (cardTurns >= 0) {
        // Every device has applied the same card turns when a skip reaches it. Cards of the
        // turn that came first were played after the expiry: the turn goes on everywhere
        // (the driver has them already; elsewhere they wait in the reveal queue).
        if (cardTurns != Settings::memosAufgedeckt) {
            // With cardTurns 5 and 7 card turns applied here, the log reports 2, the turn manager
            // is told that the expiry was overtaken, and the skip ends without touching the cards
            // or the turn.
            spdlog::info("online: the skip of slot {} came after {} card turns; the turn goes on",
                         oldPlayer, Settings::memosAufgedeckt - cardTurns);
            if (PlayerTurnManager* t = turnManager()) t->ExpiryOvertaken(oldPlayer);
            return;
        }
        // Equal card turns prove the skip current even if its timer count lags, so the higher one
        // is used: 11 in the message and 12 here passes on 12.
        timerCount = std::max(timerCount, Settings::timerCountGame);  // current, by its turns
    }
    // Cards and expired timer are cleared first, so that the controller handles the skip with
    // nothing left over from the turn that ran out.
    if (MemoController* mc = g->memoController()) mc->ClearAll();
    if (PlayerTurnManager* t = turnManager()) t->ClearExpiredTimer();
    g->SkipPlayer(oldPlayer, skippedPlayerCounter, timerCount);
}

void MatchOnlineLink::RemovePlayer(int slot) {
    if (GameController* g = gc()) g->RemovePlayer(slot);
}

void MatchOnlineLink::RemovePlayerAfterTime(int slot) {
    if (GameController* g = gc()) g->RemovePlayerAfterTime(slot);
}

// Replaces whatever links were set before. Both objects hold the scene by reference, so it must
// outlive them. The controller and Resync need not exist yet, as they are searched for on first
// use.
void wireOnlineMatch(Scene& scene, LaunchManager& launch) {
    MatchHooks::of(scene).online = std::make_shared<RelayMatchOnline>(scene);
    launch.links.match = std::make_shared<MatchOnlineLink>(scene);
}

}  // namespace gw
