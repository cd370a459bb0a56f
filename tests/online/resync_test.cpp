// The reconnection and resynchronisation of an online match on one headless device with the
// manual clock: what it asks and when, which answer it takes, how it rebuilds the board, how
// it answers others, when it gives up, and what the app's pause and resume do online.
#include "online/resync.h"

#include <gtest/gtest.h>

#include "../match/match_world.h"
#include "engine/ui.h"
#include "match/match_names.h"
#include "match/player_turn_manager.h"
#include "online/launch_manager.h"
#include "online/match_link.h"
#include "online/multiplayer_manager.h"
#include "online_fixture.h"
#include "stub_net_service.h"

namespace gw::test {
namespace {

using gw::testing::MatchWorld;

/// A device in a room whose connection a test can take down and bring back.
struct FakeNet : StubNetService {
    NetState st = NetState::InRoom;
    bool reachable = true, master = true;
    int rejoins = 0, disconnects = 0;

    void connect(const std::string&) override { st = NetState::Establishing; }
    void disconnect() override {
        ++disconnects;
        st = NetState::Disconnecting;
    }
    bool reconnectAndRejoin() override {
        ++rejoins;
        st = NetState::Establishing;
        return true;
    }
    NetState state() const override { return st; }
    bool isReady() const override {
        return st != NetState::Disconnected && st != NetState::Disconnecting &&
               st != NetState::Establishing;
    }
    bool isReachable() const override { return reachable; }
    bool leaveRoom() override {
        st = NetState::InLobby;
        return true;
    }
    bool inRoom() const override { return st == NetState::InRoom; }
    std::string roomName() const override { return inRoom() ? "Friends ABCDE" : ""; }
    std::vector<NetPlayer> players() const override { return {{1, "me"}, {2, "you"}}; }
    bool isMaster() const override { return master; }
    int clears = 0;
    bool clearRoomBuffer() override {
        ++clears;
        return true;
    }
};

struct SlotZeroOnline : MatchOnline {};

/// Slot 0 of a three-player online friends' match, in a room, with the reconnection wired.
struct Device {
    CallLog log;
    std::shared_ptr<FakeNet> net = std::make_shared<FakeNet>();
    std::shared_ptr<RecordingScreens> screens = std::make_shared<RecordingScreens>(&log);
    struct Lobby : RecordingLobby {
        bool online = true;
        using RecordingLobby::RecordingLobby;
        bool isOnlineGame() override { return online; }
        void SetOnlineGame(bool on) override { online = on; }
    };
    std::shared_ptr<Lobby> lobby = std::make_shared<Lobby>(&log);
    std::shared_ptr<RecordingMatch> match = std::make_shared<RecordingMatch>(&log);
    MatchWorld w{"medium human,human,human", 3, {0}, [this](MatchHooks& h) {
                     h.online = std::make_shared<SlotZeroOnline>();
                     h.prepareMenu->isOnlineGame = true;
                     Scene& s = h.scene();
                     LaunchManager& lm = addLaunchManager(s, net, h);
                     lm.links.screens = screens;
                     lm.links.lobby = lobby;
                     lm.links.match = match;
                     addEndpoint(s);
                     auto& r = h.gameObject().addComponent<Resync>();
                     r.reconnectingPanel = &s.create("reconnectingPanel");
                     r.noConnection_Reconnect = &s.create("noConnection_Reconnect");
                     for (int k = 0; k < 4; ++k) {
                         GameObject& dot = s.create("dot" + std::to_string(k));
                         dot.addComponent<RectTransform>().place({0.5f, 0.5f}, {15, 60});
                         r.rejoinCircle.push_back(&dot);
                     }
                 }};
    Device() {
        Settings::gameMode = Settings::friends;
        Settings::onlineGameHasAlreadyStarted = true;
        Settings::timerCountGame = 10;
        Settings::gameCount = 2;
        w.settle();
    }
    Resync& r() { return *Resync::of(w.scene()); }
    GameController& gc() { return w.gc(); }
    bool panelShown() { return r().reconnectingPanel->activeSelf(); }
    /// The sync request sent last as (slot, clock, gameCount), or an empty vector.
    std::vector<int> lastRequest() {
        for (auto it = net->sent.rbegin(); it != net->sent.rend(); ++it)
            if (it->name == "RequestedSyncData") {
                std::vector<int> v;
                for (const auto& a : it->args) v.push_back(std::get<std::int32_t>(a));
                return v;
            }
        return {};
    }
    /// An answer addressed to this device's request.
    SyncData answer() {
        SyncData d = r().BuildSyncData(0, Settings::timerCountGame);
        d.timerCount = Settings::timerCountGame;
        return d;
    }
};

LaunchManager& launchOf(Device& d) { return *LaunchManager::of(d.w.scene()); }

TEST(Resync, AsksEverySecondShowsThePanelAfterHalfASecondAndGivesUpAfterFifteen) {
    Device d;
    d.r().StartReconnecting();
    EXPECT_TRUE(d.r().isReconnecting);
    EXPECT_FALSE(d.gc().isMemoryTouchable);
    const PlayerTurnManager& timer = *d.gc().turnManager();
    for (auto name : {match_names::kSendTimerReduction, match_names::kExpiredTimerRound})
        EXPECT_FALSE(timer.isInvoking(name)) << "the turn timer stopped";
    EXPECT_TRUE(d.gc().waitingCofirmationIDs.empty());
    d.r().StartReconnecting();  // a second detector changes nothing

    d.w.advance(0.45);
    EXPECT_FALSE(d.panelShown());
    EXPECT_EQ(d.net->count("RequestedSyncData"), 1) << "asked at the first turn of the circle";
    EXPECT_EQ(d.lastRequest(), (std::vector<int>{0, 10, 2}));
    EXPECT_TRUE(d.r().isSynchronising);
    d.w.advance(0.1);
    EXPECT_TRUE(d.panelShown());
    d.w.advance(2.0);
    EXPECT_EQ(d.net->count("RequestedSyncData"), 3);
    EXPECT_EQ(d.net->rejoins, 0) << "still connected: nothing to rejoin";

    // Nobody answers: 15 s after the start the match is given up.
    d.w.advance(12.3);
    EXPECT_FALSE(d.gc().isGameFinished);
    d.w.advance(0.3);
    EXPECT_TRUE(d.gc().isGameFinished);
    EXPECT_EQ(Settings::timeOutReason, 3);
    EXPECT_TRUE(Settings::thisPlayerHasSurrendered);
    EXPECT_FALSE(d.panelShown());
    EXPECT_EQ(d.net->st, NetState::InLobby) << "the room is left";
    EXPECT_TRUE(d.log.has("message You left room!"));
    const int asked = d.net->count("RequestedSyncData");
    d.w.advance(3);
    EXPECT_EQ(d.net->count("RequestedSyncData"), asked) << "nothing is asked after giving up";
}

TEST(Resync, OfflineTheCircleTurnsAndALostRoomIsRejoinedBeforeAsking) {
    Device d;
    d.net->reachable = false;
    d.r().StartReconnecting();
    auto highlighted = [&] {
        for (size_t k = 0; k < d.r().rejoinCircle.size(); ++k)
            if (d.r().rejoinCircle[k]->getComponent<RectTransform>()->size().x == 30)
                return static_cast<int>(k);
        return -1;
    };
    EXPECT_EQ(highlighted(), 0);
    d.w.advance(0.15);
    EXPECT_EQ(highlighted(), 1);
    d.w.advance(0.3);
    EXPECT_EQ(highlighted(), 0) << "round the circle";
    EXPECT_EQ(d.net->count("RequestedSyncData"), 0);
    EXPECT_TRUE(d.r().noConnection_Reconnect->activeSelf());

    // The network is back but the connection and its endpoint are gone: rejoin first, once.
    d.net->events.push_back(net::Disconnected{NetDisconnectCause::ConnectionLost});
    d.net->st = NetState::Disconnected;
    d.net->reachable = true;
    d.w.advance(0.5);
    EXPECT_EQ(d.net->rejoins, 1) << "one attempt while it is under way";
    EXPECT_EQ(d.net->count("RequestedSyncData"), 0) << "no endpoint yet";
    d.net->st = NetState::InRoom;
    d.net->events.push_back(net::ConnectedToMaster{});
    d.net->events.push_back(net::JoinedRoom{{{1, "me"}, {2, "you"}}, 1});
    d.w.advance(1.2);
    EXPECT_NE(MultiplayerManager::of(d.w.scene()), nullptr) << "the endpoint came back";
    EXPECT_GE(d.net->count("RequestedSyncData"), 1);
    EXPECT_FALSE(d.log.has("screens OpenOnlineMenu")) << "the match stays on screen";
    EXPECT_FALSE(d.r().noConnection_Reconnect->activeSelf());
}

TEST(Resync, TakesTheFirstAnswerThatFitsTheRequest) {
    Device d;
    Settings::memosAufgedeckt = 5;
    d.r().StartReconnecting();
    d.w.advance(0.2);
    struct Case {
        const char* what;
        void (*change)(SyncData&);
        bool taken;
    };
    const Case cases[] = {
        {"addressed to another slot", [](SyncData& a) { a.requestedPlayer = 1; }, false},
        {"for an older request", [](SyncData& a) { a.requestedTime -= 1; }, false},
        {"from a device two behind", [](SyncData& a) { a.timerCount -= 2; }, false},
        {"built before a card turn seen here", [](SyncData& a) { a.memosAufgedeckt -= 1; }, false},
        {"from a device one behind", [](SyncData& a) { a.timerCount -= 1; }, true},
    };
    for (const Case& c : cases) {
        SyncData a = d.answer();
        c.change(a);
        d.r().ReceiveSyncData(a);
        EXPECT_EQ(!d.r().isReconnecting, c.taken) << c.what;
    }
    EXPECT_EQ(Settings::timerCountGame, 9) << "the clock of the answer";
    EXPECT_EQ(d.r().resyncCount, 1);
    EXPECT_NEAR(d.r().lastResyncSeconds, 0.2, 0.02);
    d.log.lines.clear();
    d.r().ReceiveSyncData(d.answer());  // a later answer finds nothing to do
    EXPECT_TRUE(d.log.lines.empty());
}

TEST(Resync, AnAnswerRebuildsTurnBoardScoresAndRemovals) {
    Device d;
    GameController& gc = d.gc();
    const auto set0 = d.w.cardsOfSet(0), set1 = d.w.cardsOfSet(1), set2 = d.w.cardsOfSet(2);
    // Here two cards are open in slot 1's turn; the others have moved on.
    const int open = set1[0]->id, stale = set1[1]->id, fresh = set2[0]->id;
    gc.players_Turn_Zaehler = 1;
    d.w.card(open)->Aufdecken(1);
    d.w.card(stale)->Aufdecken(1);
    d.w.advance(1.0);
    ASSERT_EQ(gc.chosenMemoCardIDs[1], stale);
    d.r().StartReconnecting();
    d.w.advance(0.2);
    SyncData a = d.answer();
    a.p_Turn = 2;
    a.memosAufgedeckt = 7;
    a.memosAufgedecktThisGame = 7;
    a.timerRound = 3;
    a.memosRight = BarForm({set0[0]->id, set0[1]->id, set0[2]->id});
    a.playerScores = "300|0|0|";
    a.sPlayerTimeOut = "010";
    a.sMemosAufgedeckt = BarForm({open, fresh, -1});
    d.r().ReceiveSyncData(a);

    EXPECT_FALSE(d.r().isReconnecting);
    EXPECT_EQ(gc.players_Turn_Zaehler, 2);
    EXPECT_EQ(Settings::memosAufgedeckt, 7);
    EXPECT_EQ(gc.zuege[2][0], open) << "open here already: recorded for the slot in turn";
    EXPECT_EQ(gc.currentChosen, 1);
    EXPECT_EQ(d.w.mc().que_Memo, (std::vector<int>{fresh})) << "not open here: turned by the queue";
    EXPECT_EQ(Settings::player_Score_Zaehler[0], 300);
    EXPECT_TRUE(gc.timeOutPlayer[1]);
    EXPECT_EQ(gc.turnManager()->playerTurn, 2);
    EXPECT_EQ(gc.turnManager()->timer_Round, 3);
    EXPECT_TRUE(gc.isMemoryTouchable);
    d.w.advance(2.0);
    for (MemoryCard* c : set0) EXPECT_TRUE(c->isRight) << c->id;
    EXPECT_FALSE(d.w.card(stale)->isChosen) << "open here, not there: covered";
    EXPECT_FALSE(d.w.faceUp(stale));
    EXPECT_TRUE(d.w.card(fresh)->isChosen);

    // A slot the answer marks "0" loses its local removal mark.
    gc.timeOutPlayer[1] = true;
    d.r().StartReconnecting();
    d.w.advance(0.2);
    SyncData b = d.answer();
    b.sPlayerTimeOut = "000";
    d.r().ReceiveSyncData(b);
    EXPECT_FALSE(gc.timeOutPlayer[1]);
}

// The answering device had applied two card turns it had not shown yet: they are turned here
// after the turn's shown cards, not lost.
TEST(Resync, CardTurnsWaitingInTheAnswerersQueueAreTurnedHereToo) {
    Device d;
    const int shown = d.w.cardsOfSet(1)[0]->id, next = d.w.cardsOfSet(1)[1]->id,
              last = d.w.cardsOfSet(1)[2]->id;
    d.r().StartReconnecting();
    d.w.advance(0.2);
    SyncData a = d.answer();
    a.p_Turn = 2;
    a.memosAufgedeckt = 3;
    a.sMemosAufgedeckt = BarForm({shown, -1, -1});
    a.queMemo = BarForm({next, last});
    a.queMemo_ID = BarForm({2, 3});
    a.queMemo_PTurn = BarForm({2, 2});
    d.r().ReceiveSyncData(a);
    EXPECT_EQ(d.w.mc().que_Memo, (std::vector<int>{shown, next, last}));
    d.w.advance(2.0);
    EXPECT_EQ(Settings::player_Score_Zaehler[2], 300) << "the triple counts for slot 2";
}

// This device's own miss was evaluated and its cards were about to be covered when the app
// went away: the reconnection cancels the covering. The state names one of those cards as
// turned in the new turn; it must count for that turn, not stay refused as chosen.
TEST(Resync, ACardLeftOpenFromAnEarlierTurnCountsWhenTheAnswerTurnsItAgain) {
    Device d;
    GameController& gc = d.gc();
    const int left = d.w.cardsOfSet(1)[0]->id;
    gc.players_Turn_Zaehler = 1;
    d.w.card(left)->Aufdecken(1);
    d.w.advance(1.0);
    ASSERT_TRUE(d.w.card(left)->isChosen);
    gc.chosenMemoCardIDs = {-1, -1, -1};  // the miss evaluated; its covering still to come
    gc.currentChosen = 0;
    d.r().StartReconnecting();
    d.w.advance(0.2);
    SyncData a = d.answer();
    a.p_Turn = 2;
    a.sMemosAufgedeckt = BarForm({left, -1, -1});
    d.r().ReceiveSyncData(a);
    d.w.advance(1.0);
    EXPECT_EQ(gc.currentChosen, 1);
    EXPECT_EQ(gc.zuege[2][0], left);
    EXPECT_TRUE(d.w.card(left)->isChosen);
}

// A skip relayed while this device waited for the state is dropped by the endpoint; when the
// state taken then still shows the skipped turn and has not counted the skip, it was built
// before the skip.
TEST(Resync, ASkipThatCameWhileReconnectingIsAppliedWhenTheStateStillShowsThatTurn) {
    struct Case {
        const char* what;
        int keptSlot, keptCounter, keptClock, answerInTurn;
        const char* turnTimer;  // null: as the answering device counts (2 skips)
        bool applied;
    };
    // The answer's clock is 10.
    const Case cases[] = {
        {"the state still shows the turn", 1, 3, 10, 1, nullptr, true},
        {"the state is past the turn", 1, 3, 10, 2, nullptr, false},
        {"a skip this device applied already", 1, 2, 10, 1, nullptr, false},
        {"an old skip replayed from the room's buffer", 1, 3, 4, 1, "4|0|0|0|0|0|", false},
        {"an old skip, and a state without its skips", 1, 3, 4, 1, "", false},
    };
    for (const Case& c : cases) {
        Device d;
        d.gc().skippedPlayersCounter = 2;
        d.r().KeepSkip(c.keptSlot, c.keptCounter + 5, 10);  // not reconnecting: not kept
        d.r().StartReconnecting();
        d.w.advance(0.2);
        d.r().KeepSkip(c.keptSlot, c.keptCounter, c.keptClock);
        SyncData a = d.answer();
        a.p_Turn = c.answerInTurn;
        if (c.turnTimer) a.turnTimer = c.turnTimer;
        d.r().ReceiveSyncData(a);
        ASSERT_FALSE(d.r().isReconnecting) << c.what;
        EXPECT_EQ(d.log.has("match SkipPlayer 1"), c.applied) << c.what;
    }
}

/// Slot 0 of a two-player online match wired as in the game: the room's calls go through the
/// endpoint's handlers to the match, its turn timer and the resynchronisation. The other
/// device (actor 2, slot 1) is played by the test; slot 1 has the first turn.
struct WiredDevice {
    std::shared_ptr<FakeNet> net = std::make_shared<FakeNet>();
    MatchWorld w{"easy human,human", 1, {0}, [this](MatchHooks& h) {
                     h.prepareMenu->isOnlineGame = true;
                     Scene& s = h.scene();
                     LaunchManager& lm = addLaunchManager(s, net, h);
                     addEndpoint(s);
                     wireOnlineMatch(s, lm);
                     h.gameObject().addComponent<Resync>();
                 }};
    WiredDevice() {
        Settings::gameMode = Settings::friends;
        // The other device is the room's master.
        net->events.push_back(net::JoinedRoom{{{1, "me"}, {2, "you"}}, 2});
        w.settle();
        Settings::actorNumbers = {1, 2, 0, 0};
        Settings::timerCountGame = 10;
    }
    Resync& r() { return *Resync::of(w.scene()); }
    GameController& gc() { return w.gc(); }
    PlayerTurnManager& timer() { return *w.gc().turnManager(); }
    /// A call from the other device, as the room relays it.
    void receive(const std::string& name, std::vector<NetValue> args) {
        MultiplayerManager::of(w.scene())->Receive(
            {2, NetTarget::ToAllViaServerBuffered, name, std::move(args)});
    }
    /// The last "GetSyncData" this device sent.
    const std::vector<NetValue>* lastAnswer() const {
        for (auto it = net->sent.rbegin(); it != net->sent.rend(); ++it)
            if (it->name == "GetSyncData") return &it->args;
        return nullptr;
    }
};

NetValue I(int v) { return static_cast<std::int32_t>(v); }

// Cut off while the other device skipped this device's idle turn: the skip reaches it while
// it reconnects (its clock still the one of before the cut), and the state comes after.
TEST(Resync, ASkipMadeWhileThisDeviceWasAwayIsAppliedOnceWhateverTheStateShows) {
    struct Case {
        const char* what;
        int keptCounter, keptClock;     // the skip relayed while reconnecting
        int answerInTurn, answerTimer;  // the state
        const char* turnTimer;          // its skips and lazy counts; null: an older device's
        int inTurn, lazy0, skips;       // afterwards
    };
    // The other device's clock is 17; its skips stood at 1 before this skip.
    const Case cases[] = {
        {"a state of fifteen built before the skip", 2, 17, 0, 5, nullptr, 1, 1, 3},
        {"a state built before the skip", 2, 17, 0, 5, "1|0|0|0|0|0|", 1, 1, 3},
        {"a state built as the turn passed after the skip", 2, 17, 1, 5, "3|1|0|0|0|0|", 1, 1, 3},
        {"an old skip replayed from the room's buffer", 2, 4, 0, 5, "3|1|0|0|0|0|", 0, 1, 3},
    };
    for (const Case& c : cases) {
        WiredDevice d;
        ASSERT_EQ(d.gc().players_Turn_Zaehler, 1) << c.what;
        d.r().StartReconnecting();
        d.w.advance(0.2);
        d.receive("SkipPlayer", {I(0), I(c.keptCounter), I(c.keptClock)});
        std::vector<NetValue> answer = {I(c.answerInTurn),
                                        I(0),
                                        I(0),
                                        I(0),
                                        I(c.answerTimer),
                                        std::string(""),
                                        std::string("0|0|"),
                                        std::string("00"),
                                        std::string("-1|-1|-1|"),
                                        I(17),
                                        I(0),
                                        I(10),
                                        std::string(""),
                                        std::string(""),
                                        std::string("")};
        if (c.turnTimer) answer.emplace_back(std::string(c.turnTimer));
        d.receive("GetSyncData", answer);
        ASSERT_FALSE(d.r().isReconnecting) << c.what;
        d.w.advance(1.5);
        EXPECT_EQ(d.gc().players_Turn_Zaehler, c.inTurn) << c.what;
        EXPECT_EQ(d.timer().counter_PlayerLazy[0], c.lazy0) << c.what;
        if (c.turnTimer) {
            EXPECT_EQ(d.gc().skippedPlayersCounter, c.skips) << c.what;
        }
    }
}

// A skip ends the turn at once; the answer a device gives while the turn passes is the turn
// that follows, as it will start.
TEST(Resync, AnAnswerAfterASkipIsTheTurnThatFollows) {
    WiredDevice d;
    const int before = d.gc().skippedPlayersCounter;
    d.receive("SkipPlayer", {I(1), I(before + 1), I(10)});
    const auto answerNow = [&] {
        d.receive("RequestedSyncData", {I(1), I(10), I(Settings::gameCount)});
        const std::vector<NetValue>* a = d.lastAnswer();
        if (!a || a->size() != 16) return std::string("no answer of sixteen");
        return std::to_string(std::get<std::int32_t>((*a)[0])) + " " +
               std::to_string(std::get<std::int32_t>((*a)[4])) + " " +
               std::get<std::string>((*a)[15]);
    };
    const std::string after = "0 5 " + std::to_string(before + 2) + "|0|1|0|0|0|";
    EXPECT_EQ(answerNow(), after) << "the turn passes in a second";
    d.w.advance(1.2);
    ASSERT_EQ(d.gc().players_Turn_Zaehler, 0);
    EXPECT_EQ(answerNow(), after) << "the turn has passed";
}

TEST(Resync, AFinishedBoardInTheAnswerEndsTheMatch) {
    Device d;
    d.r().StartReconnecting();
    d.w.advance(0.2);
    SyncData a = d.answer();
    std::vector<int> all;
    for (MemoryCard* c : d.gc().BoardCards()) all.push_back(c->id);
    a.memosRight = BarForm(all);
    d.r().ReceiveSyncData(a);
    EXPECT_TRUE(d.gc().isGameFinished);
    EXPECT_EQ(Settings::timeOutReason, 2);
}

// Which call the full room refused is not known. A guest takes the state again the whole way
// (the answer is taken and it plays on), the master makes room and plays on.
TEST(Resync, ACallTheFullRoomRefusedBringsAGuestBackInStepAndTheMasterMakesRoom) {
    for (const bool master : {false, true}) {
        SCOPED_TRACE(master ? "master" : "guest");
        Device d;
        LaunchManager& lm = launchOf(d);
        lm.links.match = std::make_shared<MatchOnlineLink>(d.w.scene());
        if (master) d.net->events.emplace_back(net::MasterSwitched{1});
        d.w.advance(0.05);
        ASSERT_EQ(lm.IsMasterClient(), master);

        d.net->events.emplace_back(net::Error{"operation 15 failed with code 13", true});
        d.w.advance(0.05);
        EXPECT_EQ(lm.refusedCalls, 1);
        EXPECT_EQ(d.net->clears, master ? 1 : 0);
        EXPECT_EQ(d.r().isReconnecting, !master);
        if (master) {
            EXPECT_FALSE(d.r().isSynchronising);
            continue;
        }
        d.w.advance(0.2);
        ASSERT_EQ(d.lastRequest(), (std::vector<int>{0, 10, 2}));
        d.r().ReceiveSyncData(d.answer());
        EXPECT_FALSE(d.r().isReconnecting);
        EXPECT_FALSE(d.r().isSynchronising) << "back in step, not left asking";
        EXPECT_TRUE(d.gc().isMemoryTouchable);
    }
}

TEST(Resync, AnswersOthersWithTheSlotThatComesNext) {
    Device d;
    GameController& gc = d.gc();
    gc.players_Turn_Zaehler = 1;
    gc.timeOutPlayer[2] = true;
    gc.turnManager()->timer_Round = 4;
    // Not to its own slot, not to a requester ahead of it.
    d.r().SendSyncData(0, 10);
    d.r().SendSyncData(1, 12);
    EXPECT_EQ(d.net->count("GetSyncData"), 0);
    d.r().SendSyncData(1, 11);
    ASSERT_EQ(d.net->count("GetSyncData"), 1);
    EXPECT_EQ(std::get<std::int32_t>(d.net->sent.back().args[0]), 1);
    EXPECT_EQ(std::get<std::string>(d.net->sent.back().args[7]), "001");
    EXPECT_EQ(std::get<std::int32_t>(d.net->sent.back().args[4]), 4) << "the timer shown";
    // A change of turn is pending: the answer names the next slot that is still playing.
    gc.invoke(match_names::kNextPlayer, 1.0f, [] {});
    d.r().SendSyncData(1, 10);
    EXPECT_EQ(std::get<std::int32_t>(d.net->sent.back().args[0]), 0);
    EXPECT_EQ(std::get<std::int32_t>(d.net->sent.back().args[10]), 1) << "the slot echoed";
    EXPECT_EQ(std::get<std::int32_t>(d.net->sent.back().args[11]), 10) << "the clock echoed";
}

TEST(Resync, TheAppComingBackOnlineDoesWhatItsPlaceAsks) {
    struct Case {
        const char* where;
        bool started, master, inRoom;
        Settings::gameModes mode;
        bool lobbyOnline;
        bool reconnects, disconnects, leavesEverything, pastes;
    };
    const Case cases[] = {
        {"in a match", true, true, true, Settings::friends, true, true, false, false, false},
        {"a random room's lobby", false, true, true, Settings::random, true, false, true, false,
         false},
        {"a friends' lobby as a guest", false, false, true, Settings::friends, true, false, true,
         true, false},
        {"a friends' lobby as its host", false, true, true, Settings::friends, true, false, false,
         false, false},
        {"the online menu", false, true, false, Settings::friends, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        Device d;
        Settings::onlineGameHasAlreadyStarted = c.started;
        Settings::gameMode = c.mode;
        d.lobby->online = c.lobbyOnline;
        d.net->master = c.master;
        d.net->st = c.inRoom ? NetState::InRoom : NetState::InLobby;
        launchOf(d).hasBeenConnected = true;
        d.w.engine.setApplicationPaused(true);
        d.w.engine.setApplicationPaused(false);
        EXPECT_EQ(d.r().isReconnecting, c.reconnects) << c.where;
        EXPECT_EQ(d.net->disconnects > 0, c.disconnects) << c.where;
        EXPECT_EQ(!d.lobby->online && c.lobbyOnline, c.leavesEverything) << c.where;
        EXPECT_EQ(d.log.has("screens paste"), c.pastes) << c.where;
    }
}

}  // namespace
}  // namespace gw::test
