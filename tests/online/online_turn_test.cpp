// The online turn flow on one device with the manual clock: what the match sends waits in a
// recording stand-in until the test delivers it back in server order, as the relay would.
#include <gtest/gtest.h>

#include "../match/match_world.h"
#include "audio/vibration.h"
#include "match/match_names.h"
#include "online/match_link.h"

namespace gw::testing {
namespace {

/// An online match of `seats` on this device, whose player has list place `me`; slot 0 is
/// drawn as starting point, so slot 1 plays first.
struct OnlineWorld {
    std::shared_ptr<RecordingOnline> online = std::make_shared<RecordingOnline>();
    MatchWorld w;
    explicit OnlineWorld(const std::string& seats, int me = 1)
        : w(seats, 1, {0}, [this, me](MatchHooks& h) {
              online->listPosition = me;
              online->master = me == 0;  // the host: slot 0 and the room's master
              h.online = online;
              h.prepareMenu->isOnlineGame = true;
              Settings::actorNumbers = {11, 12, 13, 14};
          }) {
        w.settle();
        online->relayed.clear();  // the first tick of the turn: tests restart the timer
    }
    GameController& gc() { return w.gc(); }
    PlayerTurnManager& timer() { return *w.gc().turnManager(); }
    /// Applies every waiting message through the room's link to the match.
    void deliver() {
        MatchOnlineLink link(w.scene());
        auto messages = std::move(online->relayed);
        online->relayed.clear();
        for (const auto& [name, a] : messages) {
            if (name == "DeckeAufMemory") link.DeckeAufMemory(a[0], a[1], a[2], a[3]);
            if (name == "ReduceTimer") link.Reduce_Timer(a[0], a[1]);
            if (name == "SkipPlayer") link.SkipPlayer(a[0], a[1], a[2], a[3]);
            if (name == "PleaseSynchronise") link.PleaseSynchronise(a[0], a[1]);
            if (name == "RemovePlayerAfterTime") link.RemovePlayerAfterTime(a[0]);
        }
    }
    /// Advances second by second, delivering the ticks.
    void tick(int seconds) {
        for (int s = 0; s < seconds; ++s) {
            w.advance(1.0);
            deliver();
        }
    }
};

TEST(OnlineCardRequests, AResentRequestCountsOnceAndTheThirdConfirmationEndsTheTurn) {
    OnlineWorld o("easy human,human");
    ASSERT_EQ(o.gc().players_Turn_Zaehler, 1);
    const auto miss = o.w.missIds();
    o.w.tap(miss[0]);
    EXPECT_EQ(o.online->count("DeckeAufMemory"), 1) << "sent at once";
    o.w.advance(0.3);
    EXPECT_EQ(o.online->count("DeckeAufMemory"), 2) << "resent after 0.25 s without its copy";
    o.deliver();  // both copies come back
    EXPECT_EQ(Settings::memosAufgedeckt, 1);
    EXPECT_TRUE(o.gc().waitingCofirmationIDs.empty());
    EXPECT_EQ(o.timer().timer_Round, 8) << "a confirmed card adds 3 s";
    o.w.advance(0.6);
    EXPECT_EQ(o.online->count("DeckeAufMemory"), 0) << "nothing left to resend";

    o.w.tap(miss[1]);
    o.w.advance(0.06);
    o.w.tap(miss[2]);
    o.w.advance(0.3);  // the repetition already running sends it
    EXPECT_EQ(Settings::versuche, 0) << "the turn waits for its confirmations";
    o.deliver();
    EXPECT_EQ(Settings::memosAufgedeckt, 3);
    EXPECT_EQ(Settings::versuche, 1);
    EXPECT_LE(o.timer().timer_Round, 10) << "never above 10";
    o.w.advance(1.1);
    EXPECT_EQ(o.gc().players_Turn_Zaehler, 0);
}

TEST(OnlineCardRequests, SequenceNumbersBeyondTheToleranceAreRefused) {
    struct Case {
        int offset;  // the request's number against the receiver's count
        bool applied, reconnects, answersSync;
    };
    for (const Case c : {Case{-1, false, false, true}, Case{1, true, false, false},
                         Case{2, false, true, false}, Case{3, false, true, false}}) {
        SCOPED_TRACE(c.offset);
        OnlineWorld o("easy human,human", 0);  // slot 1 is another device's, in turn
        Settings::memosAufgedeckt = 4;
        MatchOnlineLink(o.w.scene()).DeckeAufMemory(5, 1, 4 + c.offset, Settings::timerCountGame);
        EXPECT_EQ(o.w.mc().IsMemoInQue(5, 1), c.applied);
        EXPECT_EQ(Settings::memosAufgedeckt, c.applied ? 5 : 4);
        EXPECT_EQ(o.online->reconnects, c.reconnects ? 1 : 0);
        EXPECT_EQ(o.online->count("PleaseSynchronise"), c.answersSync ? 1 : 0);
    }
}

// This device dropped slot 1's first card of a turn while it was reconnecting, and the state
// it then took was built before that card. The turn's later cards must not be replayed
// without it: 2 and 3 of a triple and the next card would make a miss here that passes the
// turn, while everywhere else the triple was found and slot 1 plays on.
TEST(OnlineCardRequests, ACardTurnMissedBeforeAStateTakenStartsTheReconnectionAgain) {
    OnlineWorld o("easy human,human,human", 0);  // slot 1 plays elsewhere, in turn
    const auto triple = o.w.cardsOfSet(0);
    const int next = o.w.cardsOfSet(1)[0]->id;
    MatchOnlineLink link(o.w.scene());
    link.DeckeAufMemory(triple[1]->id, 1, 2, Settings::timerCountGame);
    link.DeckeAufMemory(triple[2]->id, 1, 3, Settings::timerCountGame);
    link.DeckeAufMemory(next, 1, 4, Settings::timerCountGame);
    o.w.advance(3.0);
    EXPECT_GE(o.online->reconnects, 1);
    EXPECT_EQ(Settings::memosAufgedeckt, 0) << "nothing replayed past the gap";
    EXPECT_EQ(Settings::versuche, 0);
    EXPECT_EQ(o.gc().players_Turn_Zaehler, 1);
}

TEST(OnlineCardRequests, AnotherDevicesCardsAreRevealedInOrderAndEndItsTurn) {
    OnlineWorld o("easy human,human", 0);
    const auto miss = o.w.missIds();
    MatchOnlineLink link(o.w.scene());
    for (int k = 0; k < 3; ++k) link.DeckeAufMemory(miss[k], 1, k + 1, Settings::timerCountGame);
    link.DeckeAufMemory(miss[0], 1, 1, 0);  // a resent copy
    EXPECT_EQ(Settings::memosAufgedeckt, 3);
    o.w.advance(0.9);
    for (int id : miss) EXPECT_TRUE(o.w.card(id)->isChosen) << id;
    EXPECT_EQ(Settings::versuche, 1);
    o.w.advance(1.2);
    EXPECT_EQ(o.gc().players_Turn_Zaehler, 0);
}

TEST(OnlineCardRequests, TheNextPlayersFirstCardArrivingBeforeTheTurnPassesHereIsKept) {
    OnlineWorld o("easy human,human,human", 0);  // slots 1 and 2 play elsewhere
    const auto miss = o.w.missIds();
    MatchOnlineLink link(o.w.scene());
    for (int k = 0; k < 3; ++k) link.DeckeAufMemory(miss[k], 1, k + 1, Settings::timerCountGame);
    o.w.advance(0.9);
    ASSERT_EQ(Settings::versuche, 1);
    const int quick = o.w.cardsOfSet(2)[0]->id;
    link.DeckeAufMemory(quick, 2, 4, Settings::timerCountGame);  // slot 2 was quicker
    o.w.advance(1.0);
    EXPECT_EQ(o.gc().players_Turn_Zaehler, 2);
    EXPECT_TRUE(o.w.card(quick)->isChosen);
    EXPECT_EQ(o.gc().zuege[2][0], quick);
}

TEST(OnlineTurnTimer, TicksTurnRedAtThreeAndAnExpiredTurnIsSkippedOnceForTwoSenders) {
    OnlineWorld o("easy human,human");
    ASSERT_TRUE(o.timer().turn_Timer->activeSelf());
    o.timer().StartNewTurn(1);
    struct Shown {
        int after;
        const char* text;
        Color color;
    };
    for (const Shown s :
         {Shown{1, "4", Color::black()}, Shown{1, "3", PlayerTurnManager::TimerColor(3)},
          Shown{4, "-1", PlayerTurnManager::TimerColor(-1)}}) {
        o.tick(s.after);
        EXPECT_EQ(o.timer().roundTimer_Txt->text, s.text);
        EXPECT_EQ(o.timer().roundTimer_Txt->color, s.color) << s.text;
    }
    EXPECT_NE(PlayerTurnManager::TimerColor(3), Color::black());
    o.w.advance(1.0);
    EXPECT_EQ(o.online->count("SkipPlayer"), 0) << "expires 1.1 s after -1";
    o.w.advance(0.15);
    ASSERT_EQ(o.online->count("SkipPlayer"), 1);
    EXPECT_EQ(o.timer().counter_PlayerLazy[1], 0) << "counted when the skip comes back";
    o.online->relayed.push_back(o.online->relayed.front());  // the master's skip too
    o.deliver();
    o.w.advance(0.1);
    EXPECT_EQ(o.gc().skippedPlayersCounter, 1) << "one skip";
    EXPECT_EQ(Settings::versuche, 1);
    EXPECT_EQ(o.timer().counter_PlayerLazy[1], 1);
    o.w.advance(1.0);
    EXPECT_EQ(o.gc().players_Turn_Zaehler, 0);
}

TEST(OnlineTurnTimer, TheDeviceVibratesOnceAtThreeInItsOwnTurnWhenVibrationIsOn) {
    struct Case {
        const char* what;
        int me;       // slot 1 is in turn
        int setting;  // the saved "Vibration"; -1: never saved
        int vibrations;
    };
    for (const Case c :
         {Case{"own turn, never switched", 1, -1, 1}, Case{"own turn, switched off", 1, 0, 0},
          Case{"another device's turn", 0, 1, 0}}) {
        SCOPED_TRACE(c.what);
        OnlineWorld o("easy human,human", c.me);
        if (c.setting >= 0) (void)o.w.save->SetInt("Vibration", c.setting);
        o.timer().StartNewTurn(1);
        MatchOnlineLink link(o.w.scene());
        for (int shown = 4; shown >= 0; --shown) {
            if (c.me == 1)
                o.tick(1);  // this device drives the turn: its own ticks come back
            else
                link.Reduce_Timer(Settings::timerCountGame, 1);  // the other device's ticks
            ASSERT_EQ(o.timer().timer_Round, shown);
        }
        EXPECT_EQ(o.gc().hooks().vibration->requests(), c.vibrations);
    }
}

TEST(OnlineTurnTimer, AnotherDevicesSkipCountsTheExpiryHereToo) {
    OnlineWorld o("easy human,human", 0);  // slot 1 is in turn elsewhere
    MatchOnlineLink(o.w.scene()).SkipPlayer(1, 0, Settings::timerCountGame, -1);
    o.w.advance(0.1);
    EXPECT_EQ(o.timer().counter_PlayerLazy[1], 1);
    EXPECT_EQ(o.gc().skippedPlayersCounter, 1);
}

// A turn expired on one device while its driver's cards were on their way: in server order
// the cards come first, so on every device, the driver included, the skip finds more card
// turns applied than its sender had, and the turn goes on with its cards.
TEST(OnlineTurnTimer, ASkipThatComesAfterCardsOfTheExpiredTurnIsVoidOnEveryDevice) {
    for (const int me : {0, 1}) {
        SCOPED_TRACE(me == 1 ? "on the driver" : "on a device that expired the turn");
        OnlineWorld o("easy human,human", me);  // slot 1 is in turn
        const int skips = o.gc().skippedPlayersCounter;
        const auto triple = o.w.cardsOfSet(0);
        MatchOnlineLink link(o.w.scene());
        if (me == 0) {
            o.w.advance(5.1);  // no tick: the watchdog
            ASSERT_EQ(o.online->count("SkipPlayer"), 1) << "the master decides";
            const auto skip = o.online->relayed.back();
            o.online->relayed.clear();
            for (int k = 0; k < 3; ++k)
                link.DeckeAufMemory(triple[k]->id, 1, k + 1, Settings::timerCountGame);
            o.online->relayed.push_back(skip);
        } else {
            for (MemoryCard* c : triple) {  // each comes back before the skip
                o.w.tap(c->id);
                o.w.advance(0.3);
                o.deliver();
                o.w.advance(0.6);
            }
            o.online->relayed.push_back(
                {"SkipPlayer", {1, skips + 1, Settings::timerCountGame, 0}});
        }
        o.deliver();
        o.w.advance(1.5);
        for (MemoryCard* c : triple) EXPECT_TRUE(c->isRight) << c->id;
        EXPECT_EQ(Settings::player_Score_Zaehler[1], 300);
        EXPECT_EQ(o.gc().players_Turn_Zaehler, 1) << "a found triple keeps the turn";
        EXPECT_EQ(o.gc().skippedPlayersCounter, skips);
        EXPECT_EQ(o.timer().counter_PlayerLazy[1], 0) << "a void skip counts no expiry";
    }
}

// A card of slot 1 sent just before its turn was skipped comes after the skip in the relay's
// order. Whether this device has passed the turn yet or not, the card is not shown and the
// turn stays with the slot that follows: on no device does it go back to the skipped one.
TEST(OnlineTurnTimer, ALateCardOfASkippedTurnNeverTakesTheTurnBack) {
    for (const bool passedHere : {false, true}) {
        SCOPED_TRACE(passedHere ? "the turn had passed here" : "the turn was passing here");
        OnlineWorld o("easy human,human,human", 0);  // slots 1 and 2 play elsewhere
        ASSERT_EQ(o.gc().players_Turn_Zaehler, 1);
        MatchOnlineLink link(o.w.scene());
        const int skips = o.gc().skippedPlayersCounter;
        link.SkipPlayer(1, skips + 1, Settings::timerCountGame, Settings::memosAufgedeckt);
        if (passedHere) o.w.advance(1.2);
        const int late = o.w.cardsOfSet(0)[0]->id;
        link.DeckeAufMemory(late, 1, Settings::memosAufgedeckt + 1, Settings::timerCountGame);
        o.w.advance(3.0);
        EXPECT_EQ(o.gc().players_Turn_Zaehler, 2);
        EXPECT_FALSE(o.w.card(late)->isChosen);
        EXPECT_EQ(Settings::memosAufgedeckt, 0) << "no card of the match, on every device";
        EXPECT_EQ(o.w.mc().nextTimePlayer, -1);
    }
}

TEST(OnlineTurnTimer, TheFifthExpiryRemovesTheSlotAndOneHumanLeftEndsTheMatch) {
    OnlineWorld o("easy human,human", 0);  // slot 1's device has gone quiet
    for (int expiry = 1; expiry <= 5; ++expiry) {
        SCOPED_TRACE(expiry);
        o.gc().SetPlayerTo(1);
        o.w.advance(5.1);  // no tick: the watchdog
        EXPECT_EQ(o.online->count("SkipPlayer"), 1) << "the master decides";
        EXPECT_EQ(o.timer().counter_PlayerLazy[1], expiry - 1);
        o.deliver();
        EXPECT_EQ(o.timer().counter_PlayerLazy[1], expiry);
        EXPECT_EQ(o.gc().timeOutPlayer[1], expiry == 5);
        o.w.advance(1.2);
    }
    EXPECT_TRUE(o.gc().timeOutPlayer[1]);
    EXPECT_TRUE(o.gc().isGameFinished);
    EXPECT_EQ(Settings::timeOutReason, 1);
    EXPECT_EQ(o.online->leftRoom, 1);
    ASSERT_EQ(o.online->messages.size(), 1u);
    EXPECT_EQ(o.online->messages[0], "Not enough players in game!");
}

TEST(OnlineLeaving, ADepartedPlayerIsRemovedAfterTheGraceTimeUnlessItComesBack) {
    OnlineWorld o("easy human,human,human", 0);
    Settings::playerNamen = {"ann", "bob", "cy", ""};
    o.gc().RemovePlayerWithActorNumber(13);
    o.w.advance(14.9);
    o.gc().ReAddPlayerWithActorNumber(13);
    o.w.advance(1.0);
    EXPECT_FALSE(o.gc().timeOutPlayer[2]) << "back within 15 s";

    o.gc().SetPlayerTo(2);
    o.gc().RemovePlayerWithActorNumber(13);  // the connection is lost
    o.w.advance(5.0);
    o.gc().RemovePlayerWithActorNumber(13);  // the room gives the place up
    o.w.advance(10.1);
    EXPECT_FALSE(o.gc().timeOutPlayer[2]) << "removed when the master's decision comes back";
    ASSERT_EQ(o.online->count("RemovePlayerAfterTime"), 1);
    o.deliver();
    EXPECT_TRUE(o.gc().timeOutPlayer[2]);
    EXPECT_EQ(o.online->messages, std::vector<std::string>{"Player \"cy\" left room!"});
    EXPECT_FALSE(o.gc().isGameFinished) << "two humans play on";
    EXPECT_EQ(o.gc().players_Turn_Zaehler, 0) << "the turn passed on";
    o.w.advance(20);
    EXPECT_EQ(o.online->messages.size(), 1u) << "told once";
}

TEST(OnlineLeaving, LeavingAMatchThatWasGivenUpKeepsWhyItEnded) {
    OnlineWorld o("easy human,human,human", 1);
    Settings::timeOutReason = 3;  // given up while reconnecting
    o.gc().FinishGame();
    o.gc().RemovePlayer(1);  // the gap noticed after the end: this device leaves
    EXPECT_TRUE(o.gc().timeOutPlayer[1]);
    EXPECT_EQ(Settings::timeOutReason, 3);
}

TEST(OnlineLeaving, SlotZeroTakesTheComputerOpponentsAlong) {
    OnlineWorld o("easy human,human,ki", 1);
    o.gc().RemovePlayer(0);
    EXPECT_TRUE(o.gc().timeOutPlayer[2]);
    EXPECT_TRUE(o.gc().isGameFinished) << "one human left";
    EXPECT_EQ(o.online->messages, std::vector<std::string>{"Not enough players in game!"});
}

}  // namespace
}  // namespace gw::testing
