#include "online/resync.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>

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
        rt->offsetMin = c - size * 0.5f;
        rt->offsetMax = c + size * 0.5f;
    }
}

Vec2 sizeOf(GameObject* o) {
    auto* rt = o ? o->getComponent<RectTransform>() : nullptr;
    return rt ? rt->size() : Vec2{};
}

constexpr Vec2 kDotBig{30, 90};
constexpr Vec2 kDotSmall{15, 60};

// The turn flow of the match on the same object: its turn timer and card requests.
class MatchTurnFlow final : public ResyncTurnFlow {
  public:
    explicit MatchTurnFlow(GameController* gc) : gc_(gc) {}
    void FinishTurnTimer() override {
        if (PlayerTurnManager* t = gc_->turnManager()) t->FinishGame();
    }
    void ContinueGame(int p, int timerRound) override {
        if (PlayerTurnManager* t = gc_->turnManager()) t->ContinueGame(p, timerRound);
    }
    int TimerShown() override {
        const PlayerTurnManager* t = gc_->turnManager();
        return t ? t->timer_Round : PlayerTurnManager::default_TimerRound;
    }
    void CleanSendingRequestsMemosAufgedeckt() override {
        gc_->CleanSendingRequestsMemosAufgedeckt();
    }
    int WaitingRequests() override { return static_cast<int>(gc_->waitingCofirmationIDs.size()); }
    void RemovePlayer(int slot) override { gc_->RemovePlayer(slot); }
    std::array<int, 4> LazyCounts() override {
        const PlayerTurnManager* t = gc_->turnManager();
        return t ? t->counter_PlayerLazy : std::array<int, 4>{};
    }
    void TakeLazyCounts(const std::array<int, 4>& counts) override {
        if (PlayerTurnManager* t = gc_->turnManager()) t->TakeLazyCounts(counts);
    }

  private:
    GameController* gc_;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Finding
// ---------------------------------------------------------------------------------------

Resync* Resync::of(Scene& scene) {
    GameObject* o = scene.findWithTag(kTagGameController);
    return o ? o->getComponent<Resync>() : nullptr;
}

void Resync::awake() {
    gc_ = getComponent<GameController>();
    (void)GW_EXPECT(gc_, "Resync belongs on the controller object, beside GameController");
    if (!turns && gc_) turns = std::make_shared<MatchTurnFlow>(gc_);
    if (!turns) turns = std::make_shared<ResyncTurnFlow>();
    setActive(reconnectingPanel, false);
}

GameController* Resync::gc() const { return gc_; }

LaunchManager* Resync::launch() const { return LaunchManager::of(scene()); }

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
    GameController* g = gc();
    if (!g) return;
    LaunchManager* lm = launch();
    if (g->isGameFinished) {
        // A gap noticed after the end: the local player leaves the finished match.
        turns->RemovePlayer(g->myOnlineTurn);
        if (g->isOnlineGame && lm && lm->service && lm->service->inRoom()) lm->LeaveRoom();
        return;
    }
    if (isReconnecting || !g->isOnlineGame || !Settings::onlineGameHasAlreadyStarted ||
        g->isGameFinish())
        return;
    const int p = std::clamp(g->players_Turn_Zaehler, 0, 3);
    if (g->myOnlineTurn == 0 && Settings::isKI[static_cast<size_t>(p)])
        if (KI* ki = g->spieler[static_cast<size_t>(p)].get()) ki->PauseTurn();
    cancelInvoke(kCancelSynchronisation);
    turns->CleanSendingRequestsMemosAufgedeckt();
    isReconnecting = true;
    isSynchronising = false;
    if (lm)
        setText(noConnection_Reconnect,
                lm->links.translator->TranslateMelde("No Internet Connection!"));
    setActive(noConnection_Reconnect, true);
    g->isMemoryTouchable = false;
    g->cancelInvoke();
    turns->FinishTurnTimer();
    resetRejoinCircle();
    reconnectionStartedAt = engine().time();
    firstAskedAt_ = -1;
    keptSkipPlayer_ = keptSkipCounter_ = keptSkipClock_ = keptSkipTurns_ = -1;
    spdlog::info("online: reconnecting (slot {}, clock {}, {} cards turned)", g->myOnlineTurn,
                 Settings::timerCountGame, Settings::memosAufgedeckt);
    invokeRepeating(kRefreshRejoinCircle, kRejoinCircleStep, kRejoinCircleStep,
                    [this] { RefreshRejoinCircle(); });
    invoke(kCancelSynchronisation, kGiveUpAfter, [this] { CancelSynchronisation(); });
    invoke(kShowReconnectingPanel, kShowPanelAfter, [this] { ShowReconnectingPanel(); });
}

void Resync::ShowReconnectingPanel() {
    if (isReconnecting) setActive(reconnectingPanel, true);
}

void Resync::resetRejoinCircle() {
    for (size_t k = 0; k < rejoinCircle.size(); ++k)
        setSize(rejoinCircle[k], k == 0 ? kDotBig : kDotSmall);
}

void Resync::RefreshRejoinCircle() {
    GameController* g = gc();
    if (!g) return;
    if (isReachable()) {
        LaunchManager* lm = launch();
        if (lm && !g->isGameFinished) lm->ReconnectAndRejoin();  // only when disconnected
        if (!isSynchronising && !isInvoking(kStartSynchronisation))
            invoke(kStartSynchronisation, 0.0f, [this] { StartSynchronisation(); });
        return;
    }
    // Offline: the highlight walks round the circle.
    for (size_t k = 0; k < rejoinCircle.size(); ++k) {
        if (sizeOf(rejoinCircle[k]) != kDotBig) continue;
        setSize(rejoinCircle[k], kDotSmall);
        setSize(rejoinCircle[(k + 1) % rejoinCircle.size()], kDotBig);
        break;
    }
}

void Resync::StartSynchronisation() {
    GameController* g = gc();
    if (!g || g->isGameFinished) return;
    invoke(kStartSynchronisation, kAskAgain, [this] { StartSynchronisation(); });
    isSynchronising = true;
    setActive(noConnection_Reconnect, !isReachable());
    if (!MultiplayerManager::of(scene())) {
        // The room went with the connection: back into it first.
        if (LaunchManager* lm = launch()) lm->ReconnectAndRejoin();
        return;
    }
    if (MultiplayerManager::RequestedSyncData(scene(), g->myOnlineTurn, Settings::timerCountGame,
                                              Settings::gameCount) &&
        firstAskedAt_ < 0)
        firstAskedAt_ = engine().time();
}

// ---------------------------------------------------------------------------------------
// Answering
// ---------------------------------------------------------------------------------------

SyncData Resync::BuildSyncData(int requestedPlayer, int requestedTime) const {
    GameController* g = gc();
    SyncData d;
    if (!g) return d;
    const int players = std::clamp(Settings::players, 0, 4);
    const bool changing = g->isInvoking(kNextPlayer);
    d.p_Turn = changing ? g->GetNextPlayer(g->players_Turn_Zaehler) : g->players_Turn_Zaehler;
    d.memosAufgedeckt = Settings::memosAufgedeckt;
    d.memosAufgedecktThisGame = Settings::memosAufgedecktThisGame;
    d.memosAufgedecktThisRound = g->currentChosen;
    d.timerRound = changing ? PlayerTurnManager::default_TimerRound : turns->TimerShown();
    std::vector<int> found;
    for (MemoryCard* c : g->BoardCards())
        if (c->isRight) found.push_back(c->id);
    std::sort(found.begin(), found.end());
    d.memosRight = BarForm(found);
    std::vector<int> scores;
    for (int s = 0; s < players; ++s)
        scores.push_back(Settings::player_Score_Zaehler[static_cast<size_t>(s)]);
    d.playerScores = BarForm(scores);
    for (int s = 0; s < players; ++s) d.sPlayerTimeOut += g->timeOutPlayer[s] ? '1' : '0';
    d.sMemosAufgedeckt = BarForm({g->chosenMemoCardIDs.begin(), g->chosenMemoCardIDs.end()});
    d.timerCount = Settings::timerCountGame;
    d.requestedPlayer = requestedPlayer;
    d.requestedTime = requestedTime;
    if (MemoController* mc = g->memoController()) {
        d.queMemo = mc->GetStringFromQueMemo();
        d.queMemo_ID = mc->GetStringFromQueMemo_ID();
        d.queMemo_PTurn = mc->GetStringFromQueMemo_PTurn();
    }
    std::vector<int> timer{g->skippedPlayersCounter};
    for (int lazy : turns->LazyCounts()) timer.push_back(lazy);
    timer.push_back(0);  // once whether the turn's expiry was counted; skips count it now
    d.turnTimer = BarForm(timer);
    return d;
}

void Resync::SendSyncData(int requestedPlayer, int requestedTime) {
    GameController* g = gc();
    if (!g || !g->isOnlineGame || !Settings::onlineGameHasAlreadyStarted) return;
    // The requester's own slot, or a requester ahead of this device: nothing worth sending.
    if (requestedPlayer == g->myOnlineTurn ||
        match_clock::IsAhead(requestedTime, Settings::timerCountGame, 1))
        return;
    MultiplayerManager::GetSyncData(scene(), BuildSyncData(requestedPlayer, requestedTime));
}

// ---------------------------------------------------------------------------------------
// Rebuilding
// ---------------------------------------------------------------------------------------

void Resync::ReceiveSyncData(const SyncData& d) {
    GameController* g = gc();
    if (!g || !isSynchronising || !isReconnecting) return;
    if (match_clock::IsStale(d.timerCount, Settings::timerCountGame, 1)) return;
    if (d.requestedPlayer != g->myOnlineTurn || d.requestedTime != Settings::timerCountGame) return;
    // Built before a card turn that reached this device after the request: taking it would
    // lose that turn here for good (the others have it). The next answer will hold it.
    if (d.memosAufgedeckt < Settings::memosAufgedeckt) return;
    cancelInvoke(kStartSynchronisation);
    g->cancelInvoke(kHideEverything);
    Synchronise(d);
}

void Resync::Synchronise(const SyncData& d) {
    GameController* g = gc();
    if (!g) return;
    MemoController* mc = g->memoController();
    std::vector<int> turnCards, found, scores, timer;
    // The handler checked the lists; a state that does not read is not applied.
    if (!ReadBarForm(d.sMemosAufgedeckt, turnCards) || !ReadBarForm(d.memosRight, found) ||
        !ReadBarForm(d.playerScores, scores) || d.p_Turn < 0 || d.p_Turn > 3 ||
        !ReadBarForm(d.turnTimer, timer) || (!timer.empty() && timer.size() != 6)) {
        spdlog::warn("online: a match state that does not read; asking again");
        return;
    }
    const int slot = d.p_Turn;
    const auto ps = static_cast<size_t>(slot);

    if (mc) mc->ClearAll();
    g->SetPlayerTo(slot);
    Settings::memosAufgedeckt = d.memosAufgedeckt;
    Settings::memosAufgedecktThisGame = d.memosAufgedecktThisGame;
    Settings::timerCountGame = d.timerCount;
    g->currentChosen = 0;
    g->rightCombo = 0;

    const std::array<int, 3> wasOpen = g->chosenMemoCardIDs;
    g->chosenMemoCardIDs = {-1, -1, -1};
    g->chosenMemoCardIndexes = {-1, -1, -1};
    for (auto& row : g->zuege) row = {-1, -1, -1};
    for (size_t j = 0; j < 3 && j < turnCards.size(); ++j) {
        const int id = turnCards[j];
        if (id == -1) continue;
        MemoryCard* card = g->CardById(id);
        if (!card) continue;
        g->chosenMemoCardIndexes[j] = card->memoryIndex;
        g->chosenMemoCardIDs[j] = id;
        if (std::find(wasOpen.begin(), wasOpen.end(), id) != wasOpen.end()) {
            if (g->currentChosen < 3) g->zuege[ps][static_cast<size_t>(g->currentChosen)] = id;
            ++g->currentChosen;
        } else if (mc) {
            // Still face up from an earlier turn whose covering the reconnection cancelled: a
            // chosen card would refuse the queue's turn and never count for this one.
            card->isChosen = false;
            mc->AddMemoToQue(id, Settings::memosAufgedeckt, slot);
        }
    }
    // The answering device's reveal queue holds card turns it has applied but not shown yet:
    // they belong to the state, and this device has dropped them or will never see them again.
    std::vector<int> queued, queuedTurns, queuedSlots;
    if (mc && ReadBarForm(d.queMemo, queued) && ReadBarForm(d.queMemo_ID, queuedTurns) &&
        ReadBarForm(d.queMemo_PTurn, queuedSlots) && queued.size() == queuedTurns.size() &&
        queued.size() == queuedSlots.size()) {
        for (size_t k = 0; k < queued.size(); ++k) {
            MemoryCard* card = g->CardById(queued[k]);
            if (!card || card->isRight || queuedSlots[k] < 0 || queuedSlots[k] > 3) continue;
            card->isChosen = false;
            mc->AddMemoToQue(queued[k], queuedTurns[k], queuedSlots[k]);
        }
    }
    if (g->currentChosen > 2 && !g->isInvoking(kNextPlayer)) {
        g->invoke(kNextPlayer, 1.0f, [g] { g->NextPlayer(); });
        if (mc) mc->nextTimePlayer = -1;
    }

    for (MemoryCard* card : g->BoardCards()) {
        if (card->isRight) continue;
        if (std::find(turnCards.begin(), turnCards.end(), card->id) != turnCards.end()) continue;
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
    for (int id : found)
        if (MemoryCard* card = g->CardById(id); card && !card->isRight) card->RightChosen();
    for (size_t s = 0; s < scores.size() && s < 4; ++s) {
        Settings::player_Score_Zaehler[s] = scores[s];
        setText(g->player_Scores[s], std::to_string(scores[s]));
    }
    for (size_t s = 0; s < d.sPlayerTimeOut.size() && s < 4; ++s) {
        if (d.sPlayerTimeOut[s] == '0')
            g->timeOutPlayer[s] = false;
        else if (!g->timeOutPlayer[s])
            turns->RemovePlayer(static_cast<int>(s));
    }
    turns->ContinueGame(slot, d.timerRound);
    // The turn order rests on the skips: they are taken as the answering device counts them,
    // so that a skip made while this device was away is neither lost nor applied twice.
    stateCountedSkips_ = !timer.empty();
    if (stateCountedSkips_) {
        g->cancelInvoke(kFinishSkippingPlayer);
        g->skipPlayer_OldPlayer = -1;
        g->skippedPlayersCounter = timer[0];
        turns->TakeLazyCounts({timer[1], timer[2], timer[3], timer[4]});
    }
    FinishSynchronisation();
}

void Resync::showTurn(int slot) {
    GameController* g = gc();
    const auto ps = static_cast<size_t>(std::clamp(slot, 0, 3));
    if (g->topPanel)
        if (auto* img = g->topPanel->getComponent<Image>()) img->color = g->player_Colors[ps];
    setText(g->players_Turn, g->player_Names[ps] + "s " + g->hooks().translator->Translate("Turn"));
    if (g->players_TurnAvatar && g->player_Avatars[ps]) {
        auto* to = g->players_TurnAvatar->getComponent<Image>();
        auto* from = g->player_Avatars[ps]->getComponent<Image>();
        if (to && from) to->sprite = from->sprite;
    }
}

void Resync::FinishSynchronisation() {
    GameController* g = gc();
    if (!g) return;
    cancelInvoke(kRefreshRejoinCircle);
    cancelInvoke(kCancelSynchronisation);
    cancelInvoke(kStartSynchronisation);
    isReconnecting = false;
    isSynchronising = false;
    const int p = std::clamp(g->players_Turn_Zaehler, 0, 3);
    showTurn(p);
    if (g->myOnlineTurn == 0 && Settings::isKI[static_cast<size_t>(p)]) {
        if (KI* ki = g->spieler[static_cast<size_t>(p)].get()) {
            // Its last card is older than every card applied or on its way: a fresh turn;
            // else it goes on where it stood, if this device saw as many of its cards.
            if (ki->lastMemoAufgedeckt < Settings::memosAufgedeckt + turns->WaitingRequests())
                ki->StartTurn();
            else if (g->currentChosen == ki->memosAufgedecktThisRound)
                ki->ResumeTurn();
            else
                ki->StartTurn();
        }
    }
    CleanSynchronisation();
    const int skipped = keptSkipPlayer_, counter = keptSkipCounter_, clock = keptSkipClock_,
              cardTurns = keptSkipTurns_;
    keptSkipPlayer_ = keptSkipCounter_ = keptSkipClock_ = keptSkipTurns_ = -1;
    if (skipped >= 0 && skipped == g->players_Turn_Zaehler && counter > g->skippedPlayersCounter &&
        (stateCountedSkips_ || clock >= Settings::timerCountGame - 1) &&
        (cardTurns < 0 || cardTurns == Settings::memosAufgedeckt))
        if (LaunchManager* lm = launch()) {
            spdlog::info("online: the skip of slot {} came while reconnecting; applied now",
                         skipped);
            lm->links.match->SkipPlayer(skipped, counter, Settings::timerCountGame, cardTurns);
        }
    if (reconnectionStartedAt >= 0) {
        lastResyncSeconds = engine().time() - reconnectionStartedAt;
        lastAnswerSeconds = firstAskedAt_ >= 0 ? engine().time() - firstAskedAt_ : -1;
        reconnectionStartedAt = -1;
        ++resyncCount;
        spdlog::info(
            "online: resynchronised in {:.2f} s, {:.2f} s after the first request (slot {} "
            "in turn, clock {})",
            lastResyncSeconds, lastAnswerSeconds, p, Settings::timerCountGame);
    }
    if (g->isGameFinish()) {
        Settings::timeOutReason = 2;
        g->FinishGame();
    }
}

void Resync::CleanSynchronisation() {
    cancelInvoke(kShowReconnectingPanel);
    setActive(reconnectingPanel, false);
    if (GameController* g = gc()) g->isMemoryTouchable = true;
}

void Resync::KeepSkip(int oldPlayer, int skippedPlayerCounter, int timerCount, int cardTurns) {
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
    g->cancelInvoke();
    Settings::thisPlayerHasSurrendered = true;
    cancelInvoke(kShowReconnectingPanel);
    setActive(reconnectingPanel, false);
    // The reconnection ends here; nothing is asked or rejoined for a match given up.
    cancelInvoke(kRefreshRejoinCircle);
    cancelInvoke(kStartSynchronisation);
    isReconnecting = false;
    isSynchronising = false;
    reconnectionStartedAt = -1;
    ++givenUpCount;
    Settings::timeOutReason = 3;
    g->FinishGame();
    if (LaunchManager* lm = launch(); lm && lm->service && lm->service->inRoom()) lm->LeaveRoom();
    message("You left room!");
}

// ---------------------------------------------------------------------------------------
// The app and the connection
// ---------------------------------------------------------------------------------------

void Resync::CheckOnPausedGame(bool isPaused) {
    GameController* g = gc();
    LaunchManager* lm = launch();
    if (!g || !lm || !lm->service) return;
    NetService& net = *lm->service;
    OnlineLobby& lobby = *lm->links.lobby;
    const bool started = Settings::onlineGameHasAlreadyStarted;
    const bool inLobby = lobby.isOnlineGame();
    spdlog::info("online: app {} ({}, {})", isPaused ? "paused" : "resumed", toString(net.state()),
                 started ? "in a match" : "no match");

    if (!isPaused && inLobby && started && !isReconnecting) {
        g->cancelInvoke();
        StartReconnecting();
    }
    if (inLobby && !started && Settings::gameMode == Settings::random) {
        if (isPaused && net.inRoom()) {
            // A random partner should not wait for a phone in a pocket: the room is given up,
            // quietly, and the device connects again.
            lm->isLeavingRoomFreiwillig = true;
            lm->hasBeenKicked = true;
            net.disconnect();
            lm->links.screens->CancelConnectionSoCLoseIsConnectionWindow();
            lm->ConnectToNexoServer();
        } else if (!isPaused) {
            connectWhenClosed();
        }
    }
    if (isPaused && inLobby && !started && !isReconnecting && !net.isMaster() && net.inRoom()) {
        lm->LeaveEverything();
        g->isOnlineGame = false;
        lobby.SetOnlineGame(false);
    }
    if (!isPaused && net.isReady() && !started && !net.inRoom())
        lm->links.screens->AfterAppWasPausesPasteRoomName();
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
    if (!lm || !lm->service || !lm->links.lobby->isOnlineGame() ||
        !Settings::onlineGameHasAlreadyStarted)
        return;
    NetService& net = *lm->service;
    spdlog::info("online: the app quits during a match; leaving the room");
    lm->isLeavingRoomFreiwillig = true;
    if (net.inRoom()) {
        if (GameController* g = gc())
            (void)MultiplayerManager::PlayerExitedGame(scene(), g->myOnlineTurn);
        net.leaveRoom();
    }
    net.disconnect();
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
        invoke(kConnectAfterPause, 0.1f, [this] { connectWhenClosed(); });
        return;
    }
    lm->ConnectToNexoServer();
}

void Resync::Disconnect() {
    LaunchManager* lm = launch();
    if (!lm || !lm->service) return;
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
    Resync* r = controller->getComponent<Resync>();
    return r ? r : &controller->addComponent<Resync>();
}

}  // namespace gw
