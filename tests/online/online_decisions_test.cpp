// The decisions that change who plays, made deterministic: two devices of one online match in
// one process with the manual clock, and a relay of the test's own that hands every message
// to both in one order. Whichever device's timer fires first, both remove the same slot at the
// same message. (The class-wide Settings hold one device's share at a time: each device's is
// swapped in while it runs.)
#include <gtest/gtest.h>

#include <sstream>

#include "../match/match_world.h"
#include "match/match_names.h"
#include "online/match_link.h"

namespace gw::testing {
namespace {

/// The class-wide state a device's match reads and writes.
struct SharedState {
    Settings::difficulties difficulty{};
    Settings::gameModes gameMode{};
    int players = 0, points = 0, versuche = 0, memosAufgedeckt = 0, memosAufgedecktThisGame = 0,
        timerCountGame = 0, gameCount = 0, timeOutReason = -1;
    float timer = 0;
    std::array<std::string, 4> playerNamen{};
    std::array<int, 4> actorNumbers{}, kiDifficulties{}, scores{}, winnings{};
    std::array<bool, 4> isKI{}, isHuman{};
    bool isPause = false, notEnough = false, surrendered = false, started = false, touched = false,
         animation = false, expectsCards = false;

    void take() {
        difficulty = Settings::difficulty, gameMode = Settings::gameMode;
        players = Settings::players, points = Settings::points, versuche = Settings::versuche;
        memosAufgedeckt = Settings::memosAufgedeckt;
        memosAufgedecktThisGame = Settings::memosAufgedecktThisGame;
        timerCountGame = Settings::timerCountGame, gameCount = Settings::gameCount;
        timeOutReason = Settings::timeOutReason, timer = Settings::timer;
        playerNamen = Settings::playerNamen, actorNumbers = Settings::actorNumbers;
        kiDifficulties = Settings::kiDifficulties, scores = Settings::player_Score_Zaehler;
        winnings = Settings::winnings, isKI = Settings::isKI, isHuman = Settings::isHuman;
        isPause = Settings::isPause, notEnough = Settings::notEnoughPlayersToPlay;
        surrendered = Settings::thisPlayerHasSurrendered;
        started = Settings::onlineGameHasAlreadyStarted;
        touched = Settings::buttonHasBeenTouched, animation = Settings::isAnimationOnStartingGame;
        expectsCards = Settings::erwartetNeueKarten;
    }
    void put() const {
        Settings::difficulty = difficulty, Settings::gameMode = gameMode;
        Settings::players = players, Settings::points = points, Settings::versuche = versuche;
        Settings::memosAufgedeckt = memosAufgedeckt;
        Settings::memosAufgedecktThisGame = memosAufgedecktThisGame;
        Settings::timerCountGame = timerCountGame, Settings::gameCount = gameCount;
        Settings::timeOutReason = timeOutReason, Settings::timer = timer;
        Settings::playerNamen = playerNamen, Settings::actorNumbers = actorNumbers;
        Settings::kiDifficulties = kiDifficulties, Settings::player_Score_Zaehler = scores;
        Settings::winnings = winnings, Settings::isKI = isKI, Settings::isHuman = isHuman;
        Settings::isPause = isPause, Settings::notEnoughPlayersToPlay = notEnough;
        Settings::thisPlayerHasSurrendered = surrendered;
        Settings::onlineGameHasAlreadyStarted = started;
        Settings::buttonHasBeenTouched = touched, Settings::isAnimationOnStartingGame = animation;
        Settings::erwartetNeueKarten = expectsCards;
    }
};

/// One device of a three-player friends' match; slot 2's device has gone quiet.
struct Peer {
    std::shared_ptr<RecordingOnline> online = std::make_shared<RecordingOnline>();
    std::unique_ptr<MatchWorld> world;
    SharedState state;

    /// `dealer`: the slot-0 device whose deal this one receives (the same board).
    explicit Peer(int me, const Peer* dealer = nullptr) {
        world = std::make_unique<MatchWorld>(
            "easy human,human,human", 1, std::vector<int>{0}, [this, me, dealer](MatchHooks& h) {
                online->listPosition = me;
                online->master = me == 0;
                h.online = online;
                h.prepareMenu->isOnlineGame = true;
                Settings::actorNumbers = {11, 12, 13, 0};
                if (dealer)
                    Receive(dealer->online->sent, h.gameObject().getComponent<GameController>());
            });
        Settings::gameMode = Settings::friends;
        world->settle();
        online->relayed.clear();
        state.take();
    }
    /// Runs `step` with this device's share of the class-wide state.
    template <class F>
    void run(F&& step) {
        state.put();
        step();
        state.take();
    }
    void advance(double seconds) {
        run([&] { world->advance(seconds); });
    }
    /// Takes the dealer's draws ("GetRCount", "GetMemories": numbers, each with a comma).
    static void Receive(const std::vector<std::pair<std::string, std::string>>& draws,
                        GameController* gc) {
        for (const auto& [rpc, text] : draws) {
            auto& into = rpc == "GetRCount" ? gc->onlineRCounts : gc->onlineMemorieIndexers;
            std::istringstream in(text);
            std::string number;
            for (std::size_t k = 0; k < into.size() && std::getline(in, number, ','); ++k)
                into[k] = std::stoi(number);
        }
    }
    GameController& gc() { return world->gc(); }
    PlayerTurnManager& timer() { return *world->gc().turnManager(); }
    /// One message as the relay hands it on.
    void apply(const std::pair<std::string, std::vector<int>>& m) {
        run([&] {
            MatchOnlineLink link(world->scene());
            const auto& [name, a] = m;
            if (name == "SkipPlayer") link.SkipPlayer(a[0], a[1], a[2], a[3]);
            if (name == "RemovePlayerAfterTime") link.RemovePlayerAfterTime(a[0]);
            if (name == "DeckeAufMemory") link.DeckeAufMemory(a[0], a[1], a[2], a[3]);
        });
    }
};

/// The relay: the turn decisions both devices sent, in one order (the ticks are left out; the
/// test sets the turns itself).
std::vector<std::pair<std::string, std::vector<int>>> Collect(Peer& first, Peer& second) {
    std::vector<std::pair<std::string, std::vector<int>>> order;
    for (Peer* p : {&first, &second}) {
        for (auto& m : p->online->relayed)
            if (m.first == "SkipPlayer" || m.first == "RemovePlayerAfterTime") order.push_back(m);
        p->online->relayed.clear();
    }
    return order;
}

/// What both devices must agree on after every message.
void ExpectAlike(Peer& a, Peer& b, const std::string& when) {
    EXPECT_EQ(a.gc().timeOutPlayer, b.gc().timeOutPlayer) << when;
    EXPECT_EQ(a.gc().skippedPlayersCounter, b.gc().skippedPlayersCounter) << when;
    EXPECT_EQ(a.gc().players_Turn_Zaehler, b.gc().players_Turn_Zaehler) << when;
    EXPECT_EQ(a.timer().counter_PlayerLazy, b.timer().counter_PlayerLazy) << when;
    EXPECT_EQ(a.state.versuche, b.state.versuche) << when;
}

struct Order {
    const char* what;
    bool guestFirst;    // the guest's timer fires before the master's
    bool masterLeaves;  // the master is gone and the guest decides in its place
};
const Order kOrders[] = {
    {"the master's timer first", false, false},
    {"the guest's timer first", true, false},
    {"the master gone, the guest takes over", true, true},
};

TEST(OnlineDecisions, TheFifthExpiryRemovesTheSlotOnBothDevicesAtTheSameSkip) {
    for (const Order& o : kOrders) {
        SCOPED_TRACE(o.what);
        Peer host(0), guest(1);
        if (o.masterLeaves) guest.online->master = true;  // the room names the guest master
        Peer& early = o.guestFirst ? guest : host;
        Peer& late = o.guestFirst ? host : guest;
        for (int expiry = 1; expiry <= 5; ++expiry) {
            const std::string when = "expiry " + std::to_string(expiry);
            for (Peer* p : {&host, &guest}) p->run([&] { p->gc().SetPlayerTo(2); });
            early.advance(5.1);  // no tick from slot 2: the watchdogs
            late.advance(5.1);
            if (o.masterLeaves) host.online->relayed.clear();  // what it sent went with it
            guest.advance(1.0);  // a watcher looks again after a second
            const auto order = Collect(early, late);
            ASSERT_FALSE(order.empty()) << when;
            for (Peer* p : {&host, &guest}) {
                EXPECT_FALSE(p->gc().timeOutPlayer[2]) << when << ": only by the decision";
                EXPECT_EQ(p->timer().counter_PlayerLazy[2], expiry - 1) << when;
            }
            for (const auto& m : order) {
                host.apply(m);
                guest.apply(m);
                ExpectAlike(host, guest, when);
            }
            for (Peer* p : {&host, &guest})
                EXPECT_EQ(p->gc().timeOutPlayer[2], expiry == 5) << when;
            host.advance(1.2);
            guest.advance(1.2);
            Collect(host, guest);
        }
        EXPECT_FALSE(host.gc().isGameFinished) << "two humans play on";
    }
}

TEST(OnlineDecisions, TheRemovalAfterTheGraceTimeMeetsTheSkipInTheRelaysOrderOnBothDevices) {
    for (const Order& o : kOrders) {
        SCOPED_TRACE(o.what);
        Peer host(0), guest(1);
        if (o.masterLeaves) guest.online->master = true;
        Peer& early = o.guestFirst ? guest : host;
        Peer& late = o.guestFirst ? host : guest;
        for (Peer* p : {&host, &guest})
            p->run([&] {
                p->gc().SetPlayerTo(2);
                p->gc().RemovePlayerWithActorNumber(13);  // slot 2's player lost its connection
            });
        // Its turn expires, and then its grace time, before any of it comes back.
        early.advance(15.1);
        late.advance(15.1);
        if (o.masterLeaves) host.online->relayed.clear();
        guest.advance(1.0);
        for (Peer* p : {&host, &guest})
            EXPECT_FALSE(p->gc().timeOutPlayer[2]) << "removed only by the decision";
        // The skip, decided again every 5 s while it does not come back, and the removal.
        const auto order = Collect(early, late);
        ASSERT_GE(order.size(), 2u);
        EXPECT_EQ(order.front().first, "SkipPlayer");
        int removals = 0;
        for (const auto& m : order) {
            if (m.first == "RemovePlayerAfterTime") ++removals;
            if (m.first == "SkipPlayer") {
                EXPECT_EQ(m.second[1], order.front().second[1]) << "the same skip each time";
            }
        }
        EXPECT_EQ(removals, 1);
        // The master takes them at once; the guest's frames fall between them.
        for (const auto& m : order) host.apply(m);
        for (const auto& m : order) {
            guest.apply(m);
            guest.advance(0.03);
        }
        ExpectAlike(host, guest, "both applied");
        host.advance(2.0);
        guest.advance(2.0);
        ExpectAlike(host, guest, "the turn has passed");
        for (Peer* p : {&host, &guest}) {
            EXPECT_TRUE(p->gc().timeOutPlayer[2]);
            EXPECT_EQ(p->online->messages,
                      std::vector<std::string>{"Player \"player 3\" left room!"});
        }
    }
}

TEST(OnlineDecisions, ARemovalDuringASkipLeavesTheNextTurnsCardsToThatTurn) {
    Peer host(0), guest(1, &host);
    for (Peer* p : {&host, &guest}) p->run([&] { p->gc().SetPlayerTo(2); });
    host.advance(5.1);  // slot 2's turn expires; the master decides the skip
    auto order = Collect(host, guest);
    ASSERT_EQ(order.size(), 1u);
    for (Peer* p : {&host, &guest}) p->apply(order.front());
    // Its grace time runs out while the skipped turn is still being ended: slot 0 plays next.
    for (Peer* p : {&host, &guest}) {
        p->advance(0.2);
        p->apply({"RemovePlayerAfterTime", {2}});
        ASSERT_EQ(p->gc().players_Turn_Zaehler, 0);
    }
    // Slot 0 turns a triple, its second and third card either side of the moment the skipped
    // turn's cards are due to be covered (1 s after the skip); each card turn reaches both
    // devices as it is made.
    const std::vector<MemoryCard*> triple = host.world->cardsOfSet(2);
    ASSERT_EQ(triple.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        host.run([&] { host.world->tap(triple[k]->id); });
        for (const auto& m : host.online->relayed) {
            if (m.first != "DeckeAufMemory") continue;
            host.apply(m);
            guest.apply(m);
        }
        host.online->relayed.clear();
        for (Peer* p : {&host, &guest}) p->advance(k == 1 ? 0.7 : 0.3);
    }
    for (Peer* p : {&host, &guest}) p->advance(1.5);
    for (Peer* p : {&host, &guest}) {
        SCOPED_TRACE(p == &host ? "the host, who turned them" : "the guest");
        for (int id : {triple[0]->id, triple[1]->id, triple[2]->id})
            EXPECT_TRUE(p->world->card(id)->isRight) << "card " << id;
        EXPECT_EQ(p->state.scores, (std::array<int, 4>{300, 0, 0, 0}));
        EXPECT_EQ(p->gc().players_Turn_Zaehler, 0) << "a find keeps the turn";
    }
}

}  // namespace
}  // namespace gw::testing
