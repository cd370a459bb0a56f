/*
 * Brings a device back into a running online match after a gap in its connection, and answers
 * other devices that ask for the match state. StartReconnecting() halts the match and starts named
 * timers; RefreshRejoinCircle() waits for the network and rejoins, and StartSynchronisation()
 * keeps asking for a state. A fitting answer runs through ReceiveSyncData(), Synchronise() and
 * FinishSynchronisation(), while CancelSynchronisation() gives the match up when none comes in
 * time. isReconnecting and isSynchronising decide which of these steps may act. Pausing, resuming
 * and quitting the app are handled here as well, since they open and close the same connection.
 */
#include "online/resync.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/expect.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "match/game_controller.h"
#include "match/ki.h"
#include "match/match_clock.h"
#include "match/match_hooks.h"
#include "match/match_names.h"
#include "match/memo_controller.h"
#include "match/memory_card.h"
#include "match/player_turn_manager.h"
#include "match/settings.h"
#include "online/launch_manager.h"
#include "online/multiplayer_manager.h"
#include "text/translator.h"

namespace gw {

using namespace resync_names;
using namespace match_names;

namespace {

// These helpers accept null, so a scene without one of the panels, texts or dots just shows less.
void setActive(GameObject* o, bool on) {
    if (o) o->setActive(on);
}

void setText(GameObject* o, const std::string& text) {
    if (!o) return;
    if (auto* t = o->getComponent<Text>()) t->text = text;
}

void setSize(GameObject* o, Vec2 size) {
    if (!o) return;
    if (auto* rt = o->getComponent<RectTransform>()) {
        const Vec2 c = (rt->offsetMin + rt->offsetMax) * 0.5f;  // the dot keeps its centre
        // Offsets (0,0) and (30,90) have their centre at (15,45); shrunk to 15 by 60 they become
        // (7.5,15) and (22.5,75).
        rt->offsetMin = c - size * 0.5f;
        rt->offsetMax = c + size * 0.5f;
    }
}

// A missing object counts as size zero, which does not equal kDotBig, so the walk round the circle
// passes over it.
Vec2 sizeOf(GameObject* o) {
    auto* rt = o ? o->getComponent<RectTransform>() : nullptr;
    return rt ? rt->size() : Vec2{};
}

// The size is also the state: the highlighted dot is found by comparing with kDotBig, so the two
// sizes must differ.
constexpr Vec2 kDotBig{30, 90};
constexpr Vec2 kDotSmall{15, 60};

}  // namespace

// ---------------------------------------------------------------------------------------
// Finding
// ---------------------------------------------------------------------------------------

Resync* Resync::of(Scene& scene) {
    GameObject* o = scene.findWithTag(kTagGameController);
    return o ? o->getComponent<Resync>() : nullptr;
}

void Resync::awake() {
    // May be null if the component sits on the wrong object; the expectation only reports it, and
    // the methods using gc() check for null themselves.
    gc_ = getComponent<GameController>();
    (void)GW_EXPECT(gc_, "Resync belongs on the controller object, beside GameController");
    setActive(reconnectingPanel, false);
}

GameController* Resync::gc() const { return gc_; }

LaunchManager* Resync::launch() const {
    // Looked up on first use and again for as long as the reference is empty. The result can still
    // be null.
    if (!launch_) launch_ = LaunchManager::of(scene());
    return launch_.get();
}

bool Resync::isReachable() const {
    LaunchManager* lm = launch();
    return lm && lm->service && lm->service->isReachable();
}

void Resync::message(const std::string& key) {
    LaunchManager* lm = launch();
    if (!lm) return;
    lm->links.screens->ShowMessage(lm->links.translator->TranslateMelde(key), false);
}

// ---------------------------------------------------------------------------------------
// Reconnecting
// ---------------------------------------------------------------------------------------

void Resync::StartReconnecting() {
    // The order matters: a finished match is left and not reconnected, a second call during a
    // running reconnection changes nothing, and only then is the match halted and the timers set.
    GameController* g = gc();
    if (!g) return;
    LaunchManager* lm = launch();
    if (g->LeaveIfFinished()) {
        // A gap noticed after the end: the local player has left the finished match.
        if (lm && lm->service && lm->service->inRoom()) lm->LeaveRoom();
        return;
    }
    if (isReconnecting || !g->MayReconnect()) return;
    // A give-up timer left from before would cut the new attempt short.
    cancelInvoke(kCancelSynchronisation);
    isReconnecting = true;
    isSynchronising = false;
    if (lm)
        setText(noConnection_Reconnect,
                lm->links.translator->TranslateMelde("No Internet Connection!"));
    setActive(noConnection_Reconnect, true);
    g->HaltForReconnection();
    resetRejoinCircle();
    reconnectionStartedAt = engine().time();
    // Here -1 stands for "nothing asked yet", and in the next line for "no skip kept". KeepSkip()
    // takes only higher counters, so after this reset the first one from 0 upwards gets in.
    firstAskedAt_ = -1;
    keptSkipPlayer_ = keptSkipCounter_ = keptSkipClock_ = keptSkipTurns_ = -1;
    const StateRequest asked = g->CurrentStateRequest();
    spdlog::info("online: reconnecting (slot {}, clock {})", asked.slot, asked.clock);
    invokeRepeating(kRefreshRejoinCircle, kRejoinCircleStep, kRejoinCircleStep,
                    [this] { RefreshRejoinCircle(); });
    // Ends the attempt unless FinishSynchronisation() cancels it first. The panel below comes with
    // a delay, so a gap that closes sooner passes without it.
    invoke(kCancelSynchronisation, kGiveUpAfter, [this] { CancelSynchronisation(); });
    invoke(kShowReconnectingPanel, kShowPanelAfter, [this] { ShowReconnectingPanel(); });
}

void Resync::ShowReconnectingPanel() {
    if (isReconnecting) setActive(reconnectingPanel, true);
}

// Exactly one dot starts out big, the first, which gives the walk its starting point.
void Resync::resetRejoinCircle() {
    for (size_t k = 0; k < rejoinCircle.size(); ++k)
        setSize(rejoinCircle[k], k == 0 ? kDotBig : kDotSmall);
}

void Resync::RefreshRejoinCircle() {
    // Runs on every step of the circle. With the network back it rejoins and sets off the first
    // request; without it, it only moves the highlight.
    GameController* g = gc();
    if (!g) return;
    if (isReachable()) {
        LaunchManager* lm = launch();
        if (lm && g->MayReconnect()) lm->ReconnectAndRejoin();  // only when disconnected
        // Starts the asking once. After that StartSynchronisation() schedules itself, and
        // isSynchronising keeps this timer from starting a second chain beside it.
        if (!isSynchronising && !isInvoking(kStartSynchronisation))
            invoke(kStartSynchronisation, 0.0f, [this] { StartSynchronisation(); });
        return;
    }
    // Offline: the highlight walks round the circle.
    for (size_t k = 0; k < rejoinCircle.size(); ++k) {
        if (sizeOf(rejoinCircle[k]) != kDotBig) continue;
        setSize(rejoinCircle[k], kDotSmall);
        // The modulo closes the circle: with 8 dots, dot 7 hands over to (7 + 1) % 8 = 0. The
        // break after it is needed, or the loop would meet the dot just enlarged and pass the
        // highlight on again in the same step.
        setSize(rejoinCircle[(k + 1) % rejoinCircle.size()], kDotBig);
        break;
    }
}

void Resync::StartSynchronisation() {
    GameController* g = gc();
    if (!g || !g->MayReconnect()) return;
    // Scheduled before the request goes out, so a lost request or answer is made good by the next
    // round. The chain stops when the timer is cancelled or the match may no longer reconnect.
    invoke(kStartSynchronisation, kAskAgain, [this] { StartSynchronisation(); });
    isSynchronising = true;
    setActive(noConnection_Reconnect, !isReachable());
    if (!MultiplayerManager::of(scene())) {
        // The room went with the connection: back into it first.
        if (LaunchManager* lm = launch()) lm->ReconnectAndRejoin();
        return;
    }
    // Read afresh for each request, so a repeated one carries the current slot, clock and game
    // count.
    const StateRequest asked = g->CurrentStateRequest();
    // The request must stay the first operand. Once firstAskedAt_ is set the second one is false,
    // and with the order reversed no further request would be sent.
    if (MultiplayerManager::RequestedSyncData(scene(), asked.slot, asked.clock, asked.gameCount) &&
        firstAskedAt_ < 0)
        firstAskedAt_ = engine().time();
}

// ---------------------------------------------------------------------------------------
// Answering
// ---------------------------------------------------------------------------------------

SyncData EncodeMatchState(const MatchState& s, int requestedPlayer, int requestedTime) {
    // The counterpart of DecodeMatchState(); a change to a field or to the order inside a list has
    // to be made in both. The requested player and time are sent back unchanged, so the requester
    // can tell whether the answer belongs to its question.
    SyncData d;
    d.p_Turn = s.turn;
    d.memosAufgedeckt = s.cardTurns;
    d.memosAufgedecktThisGame = s.cardTurnsHere;
    d.memosAufgedecktThisRound = s.turnCards;
    d.timerRound = s.timerRound;
    d.memosRight = BarForm(s.found);
    d.playerScores = BarForm(s.scores);
    // One character for each player: false, true, false becomes "010".
    for (bool removed : s.removed) d.sPlayerTimeOut += removed ? '1' : '0';
    d.sMemosAufgedeckt = BarForm({s.openCards.begin(), s.openCards.end()});
    d.timerCount = s.clock;
    d.requestedPlayer = requestedPlayer;
    d.requestedTime = requestedTime;
    // The queue travels as three parallel lists, where entry k of each describes the same queued
    // card. DecodeMatchState() drops the queue if their lengths differ.
    std::vector<int> ids, turns, slots;
    for (const MatchState::Queued& q : s.queue) {
        ids.push_back(q.id);
        turns.push_back(q.cardTurn);
        slots.push_back(q.slot);
    }
    d.queMemo = BarForm(ids);
    d.queMemo_ID = BarForm(turns);
    d.queMemo_PTurn = BarForm(slots);
    // The last number once said whether the turn's expiry was counted; skips count it now.
    d.turnTimer = BarForm({s.skips, s.lazy[0], s.lazy[1], s.lazy[2], s.lazy[3], 0});
    return d;
}

std::optional<MatchState> DecodeMatchState(const SyncData& d) {
    // All checks on the required fields come before anything is indexed or copied: at most 3 open
    // cards, a turn from 0 to 3, and a turnTimer that is empty or has exactly 6 numbers. One
    // failure rejects the whole state, so the caller does not get a half-filled one.
    MatchState s;
    std::vector<int> open, timer, ids, turns, slots;
    if (!ReadBarForm(d.sMemosAufgedeckt, open) || open.size() > 3 ||
        !ReadBarForm(d.memosRight, s.found) || !ReadBarForm(d.playerScores, s.scores) ||
        d.p_Turn < 0 || d.p_Turn > 3 || !ReadBarForm(d.turnTimer, timer) ||
        (!timer.empty() && timer.size() != 6))
        return std::nullopt;
    s.turn = d.p_Turn;
    s.timerRound = d.timerRound;
    s.clock = d.timerCount;
    s.cardTurns = d.memosAufgedeckt;
    s.cardTurnsHere = d.memosAufgedecktThisGame;
    s.turnCards = d.memosAufgedecktThisRound;
    // The limit of 3 checked above bounds this copy. A shorter list leaves the remaining entries
    // as MatchState initialised them.
    std::copy(open.begin(), open.end(), s.openCards.begin());
    for (char c : d.sPlayerTimeOut) s.removed.push_back(c != '0');
    // An empty turnTimer is valid and means that the sender gave no skip counts. The flag later
    // tells SkipStillDue() whether the counts can be relied on. Of the six numbers the last is not
    // used.
    s.withSkips = !timer.empty();
    if (s.withSkips) {
        s.skips = timer[0];
        s.lazy = {timer[1], timer[2], timer[3], timer[4]};
    }
    // The queue is the answering device's own business: lists that do not read are left out.
    if (ReadBarForm(d.queMemo, ids) && ReadBarForm(d.queMemo_ID, turns) &&
        ReadBarForm(d.queMemo_PTurn, slots) && ids.size() == turns.size() &&
        ids.size() == slots.size())
        for (size_t k = 0; k < ids.size(); ++k) s.queue.push_back({ids[k], turns[k], slots[k]});
    return s;
}

SyncData Resync::BuildSyncData(int requestedPlayer, int requestedTime) const {
    GameController* g = gc();
    if (!g) return {};
    return EncodeMatchState(g->Snapshot(), requestedPlayer, requestedTime);
}

void Resync::SendSyncData(int requestedPlayer, int requestedTime) {
    GameController* g = gc();
    // The requester's own slot, or a requester ahead of this device: nothing worth sending.
    if (!g || !g->AnswersStateRequest(requestedPlayer, requestedTime)) return;
    MultiplayerManager::GetSyncData(scene(), BuildSyncData(requestedPlayer, requestedTime));
}

// ---------------------------------------------------------------------------------------
// Rebuilding
// ---------------------------------------------------------------------------------------

void Resync::ReceiveSyncData(const SyncData& d) {
    GameController* g = gc();
    // FinishSynchronisation() clears both flags, so when several players answer, the first fitting
    // state is applied and the later ones are dropped here.
    if (!g || !isSynchronising || !isReconnecting) return;
    const std::optional<MatchState> state = DecodeMatchState(d);
    // A state that does not read or does not fit the request is ignored, and the next round of
    // asking goes on as scheduled.
    if (!state || !g->FitsStateRequest(*state, d.requestedPlayer, d.requestedTime)) return;
    cancelInvoke(kStartSynchronisation);
    Synchronise(d);
}

void Resync::Synchronise(const SyncData& d) {
    GameController* g = gc();
    if (!g) return;
    // The handler checked the lists; a state that does not read is not applied.
    const std::optional<MatchState> state = DecodeMatchState(d);
    if (!state) {
        spdlog::warn("online: a match state that does not read; asking again");
        return;
    }
    // Restoring comes first, since FinishSynchronisation() resumes the match and judges the kept
    // skip against the restored state. The flag must be set before that call for the same reason.
    g->Restore(*state);
    stateCountedSkips_ = state->withSkips;
    FinishSynchronisation();
}

void Resync::FinishSynchronisation() {
    GameController* g = gc();
    if (!g) return;
    cancelInvoke(kRefreshRejoinCircle);
    cancelInvoke(kCancelSynchronisation);
    cancelInvoke(kStartSynchronisation);
    // From here on KeepSkip() stores nothing more.
    isReconnecting = false;
    isSynchronising = false;
    g->ResumeAfterReconnection();
    CleanSynchronisation();
    // Copied out so the fields can be cleared before the skip is applied; otherwise an old skip
    // could carry over.
    const int skipped = keptSkipPlayer_, counter = keptSkipCounter_, clock = keptSkipClock_,
              cardTurns = keptSkipTurns_;
    keptSkipPlayer_ = keptSkipCounter_ = keptSkipClock_ = keptSkipTurns_ = -1;
    // The restored state may already contain the skip, and applying it twice would pass over a
    // player too many. It is carried out only if the controller still finds it due.
    if (g->SkipStillDue(skipped, counter, clock, cardTurns, stateCountedSkips_))
        if (LaunchManager* lm = launch()) {
            spdlog::info("online: the skip of slot {} came while reconnecting; applied now",
                         skipped);
            // The kept clock served only for the test above; the skip itself runs with the clock
            // of the restored match.
            lm->links.match->SkipPlayer(skipped, counter, g->CurrentStateRequest().clock,
                                        cardTurns);
        }
    // Start at 100.0 s, first request at 102.5 s and finish at 103.0 s give 3.0 s in all and 0.5 s
    // for the answer. If no request was recorded, the second value is -1. Without a recorded start
    // nothing is counted.
    if (reconnectionStartedAt >= 0) {
        lastResyncSeconds = engine().time() - reconnectionStartedAt;
        lastAnswerSeconds = firstAskedAt_ >= 0 ? engine().time() - firstAskedAt_ : -1;
        reconnectionStartedAt = -1;
        ++resyncCount;
        spdlog::info("online: resynchronised in {:.2f} s, {:.2f} s after the first request",
                     lastResyncSeconds, lastAnswerSeconds);
    }
    // Last, after a kept skip has been applied, because the state taken over can be that of a
    // match already played to its end.
    g->FinishIfPlayedOut();
}

void Resync::CleanSynchronisation() {
    cancelInvoke(kShowReconnectingPanel);
    setActive(reconnectingPanel, false);
}

void Resync::KeepSkip(int oldPlayer, int skippedPlayerCounter, int timerCount, int cardTurns) {
    // Only the skip with the highest counter is kept. If counters 2, 2, 1 and 3 arrive in turn,
    // the first is stored, the next two are ignored and 3 replaces it. Outside a reconnection
    // nothing is stored.
    if (!isReconnecting || skippedPlayerCounter <= keptSkipCounter_) return;
    keptSkipPlayer_ = oldPlayer;
    keptSkipCounter_ = skippedPlayerCounter;
    keptSkipClock_ = timerCount;
    keptSkipTurns_ = cardTurns;
}

void Resync::CancelSynchronisation() {
    GameController* g = gc();
    if (!g) return;
    spdlog::info("online: no fitting match state within {:.0f} s; the match is given up",
                 kGiveUpAfter);
    cancelInvoke(kShowReconnectingPanel);
    setActive(reconnectingPanel, false);
    // The reconnection ends here; nothing is asked or rejoined for a match given up.
    cancelInvoke(kRefreshRejoinCircle);
    cancelInvoke(kStartSynchronisation);
    isReconnecting = false;
    isSynchronising = false;
    // Cleared without touching the resync figures, so an abandoned attempt counts only in
    // givenUpCount.
    reconnectionStartedAt = -1;
    ++givenUpCount;
    g->GiveUpAfterReconnection();
    if (LaunchManager* lm = launch(); lm && lm->service && lm->service->inRoom()) lm->LeaveRoom();
    message("You left room!");
}

// ---------------------------------------------------------------------------------------
// The app and the connection
// ---------------------------------------------------------------------------------------

void Resync::CheckOnPausedGame(bool isPaused) {
    // Called for pausing and for resuming. The blocks below do not exclude one another, so one
    // call can pass through several.
    GameController* g = gc();
    LaunchManager* lm = launch();
    if (!g || !lm || !lm->service) return;
    NetService& net = *lm->service;
    OnlineLobby& lobby = *lm->links.lobby;
    // Both flags are taken once, before the blocks act. The last block asks the lobby again, since
    // SetOnlineGame(false) may have been called in between.
    const bool started = g->OnlineMatchStarted();
    const bool inLobby = lobby.isOnlineGame();
    spdlog::info("online: app {} ({}, {})", isPaused ? "paused" : "resumed", toString(net.state()),
                 started ? "in a match" : "no match");

    // Calls may have been missed while the app was away, so a running match is synchronised on
    // every resume, even if the connection seems to have held.
    if (!isPaused && inLobby && started && !isReconnecting) StartReconnecting();
    if (inLobby && !started && Settings::gameMode == Settings::random) {
        if (isPaused && net.inRoom()) {
            // A random partner should not wait for a phone in a pocket: the room is given up,
            // quietly, and the device connects again.
            lm->isLeavingRoomFreiwillig = true;
            // While this is set, the last block of this method does not open the title screen.
            lm->hasBeenKicked = true;
            net.disconnect();
            lm->links.screens->CancelConnectionSoCLoseIsConnectionWindow();
            lm->ConnectToNexoServer();
        } else if (!isPaused) {
            connectWhenClosed();
        }
    }
    // A player waiting for the match to start gives up the place when the app is paused. The
    // master is excepted and stays in the room.
    if (isPaused && inLobby && !started && !isReconnecting && !net.isMaster() && net.inRoom()) {
        lm->LeaveEverything();
        g->LeaveOnlineMode();
        lobby.SetOnlineGame(false);
    }
    if (!isPaused && net.isReady() && !started && !net.inRoom())
        lm->links.screens->AfterAppWasPausesPasteRoomName();
    // Read only now, because the blocks above may have closed or opened the connection.
    const NetState st = net.state();
    if (!isPaused && (st == NetState::Disconnecting || st == NetState::Disconnected) &&
        !lobby.isOnlineGame() && !started && !net.inRoom() &&
        lm->links.screens->isOnlineScreens() && !lm->hasBeenKicked) {
        lm->links.screens->OpenTitleScreen();
        lm->ConnectToNexoServer();
    }
}

void Resync::CheckOnQuittingApp() {
    LaunchManager* lm = launch();
    GameController* g = gc();
    if (!g || !lm || !lm->service || !lm->links.lobby->isOnlineGame() || !g->OnlineMatchStarted())
        return;
    // The farewell has a fixed order: the exit call needs the room, so it goes out before leaving,
    // and the connection closes last.
    NetService& net = *lm->service;
    spdlog::info("online: the app quits during a match; leaving the room");
    lm->isLeavingRoomFreiwillig = true;
    if (net.inRoom()) {
        (void)MultiplayerManager::PlayerExitedGame(scene(), g->CurrentStateRequest().slot);
        net.leaveRoom();
    }
    net.disconnect();
    // The app is ending and no later frame can be counted on to pump the connection, so this waits
    // here, for kFarewellLimit at most.
    if (!net.finishDisconnecting(kFarewellLimit))
        spdlog::warn("online: the relay did not see the goodbye within {} ms",
                     kFarewellLimit.count());
}

void Resync::connectWhenClosed() {
    LaunchManager* lm = launch();
    if (!lm || !lm->service) return;
    // The connection closed while the app was away ends on the next frames; connecting
    // starts once it has.
    if (lm->service->state() == NetState::Disconnecting) {
        // Tries again every 0.1 s while the old connection is closing; any other state leads on to
        // connecting.
        invoke(kConnectAfterPause, 0.1f, [this] { connectWhenClosed(); });
        return;
    }
    lm->ConnectToNexoServer();
}

void Resync::Disconnect() {
    LaunchManager* lm = launch();
    if (!lm || !lm->service) return;
    // Before disconnect(), while there is still a connection to carry the request.
    lm->service->leaveLobby();
    lm->service->disconnect();
    lm->hasBeenConnected = false;
}

void Resync::describe(FieldWriter& out) const {
    out.field("isReconnecting", isReconnecting);
    out.field("isSynchronising", isSynchronising);
    out.field("panelShown", reconnectingPanel && reconnectingPanel->activeSelf());
    out.field("lastResyncSeconds", lastResyncSeconds);
    out.field("lastAnswerSeconds", lastAnswerSeconds);
    out.field("resyncCount", resyncCount);
    out.field("givenUpCount", givenUpCount);
}

// ---------------------------------------------------------------------------------------
// Wiring
// ---------------------------------------------------------------------------------------

Resync* wireResync(Scene& scene) {
    GameObject* controller = scene.findWithTag(kTagGameController);
    if (!GW_EXPECT(controller, "wireResync needs the controller object (tag GameController)"))
        return nullptr;
    // An existing component is reused, so wiring a scene twice does not add a second one.
    Resync* r = controller->getComponent<Resync>();
    return r ? r : &controller->addComponent<Resync>();
}

}  // namespace gw
