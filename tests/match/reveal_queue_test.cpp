/*
 * Feeds the queue that holds card reveals for other players' turns and checks its pace, its wait
 * for the right turn, and how it merges repeated or synchronised entries. An entry is a card id, a
 * number and a player slot. Frames last 1/60 s, so the tests count frames to look just before and
 * just after a step is due. The last test leaves the queue aside and taps cards as the local
 * player, with a wrong count of chosen cards.
 */
#include <gtest/gtest.h>

#include "match/match_names.h"
#include "match_world.h"

namespace gw::testing {

namespace {

// An online match seen from slot 0 with three players; slot 1 plays first.
struct OnlineMatch {
    // Must stay above w: the hook runs while w is being built and already reads this pointer.
    std::shared_ptr<RecordingOnline> online = std::make_shared<RecordingOnline>();
    MatchWorld w{"medium human,human,human", 2, {0}, [this](MatchHooks& h) {
                     h.online = online;
                     h.prepareMenu->isOnlineGame = true;
                 }};
    OnlineMatch() { w.settle(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) w.backend.stepFrame();
    }
    // Counts on the board itself, independently of the controller's own currentChosen.
    int turned() {
        int n = 0;
        for (MemoryCard* c : w.gc().BoardCards()) n += c->isChosen ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST(RevealQueue, TextsRoundTrip) {
    EXPECT_EQ(MemoController::GetStringFromList({}), "");
    EXPECT_TRUE(MemoController::GetListFromString("").empty());
    EXPECT_EQ(MemoController::GetStringFromList({3, 7}), "3|7|");
    EXPECT_EQ(MemoController::GetListFromString("3|7|"), (std::vector<int>{3, 7}));
    // The bar ends a number rather than separating two, so the 7 without one is dropped.
    EXPECT_EQ(MemoController::GetListFromString("3|7"), (std::vector<int>{3}));
    EXPECT_EQ(MemoController::GetListFromString("-4|12|"), (std::vector<int>{-4, 12}));
    EXPECT_EQ(MemoController::GetListFromString("1|x|2||3|"), (std::vector<int>{1, 2, 3}));
}

TEST(RevealQueue, ThreeQueuedCardsRevealAtTheSteadyPace) {
    OnlineMatch m;
    GameController& gc = m.w.gc();
    ASSERT_EQ(gc.players_Turn_Zaehler, 1);
    // Two cards of one set and one of another, so the third reveal ends in a miss.
    const auto miss = m.w.missIds();
    for (int k = 0; k < 3; ++k) m.w.mc().AddMemoToQue(miss[k], k + 1, 1);
    // The first step is due at 0.1 s and the others 0.25 s apart, at 0.35 and 0.6 s. Each pair of
    // checks brackets one of them.
    m.frames(5);  // 0.083 s
    EXPECT_EQ(m.turned(), 0);
    m.frames(2);  // 0.117 s
    EXPECT_EQ(m.turned(), 1);
    EXPECT_TRUE(m.w.card(miss[0])->isChosen);
    m.frames(13);  // 0.333 s
    EXPECT_EQ(m.turned(), 1);
    m.frames(2);  // 0.367 s
    EXPECT_EQ(m.turned(), 2);
    m.frames(13);  // 0.583 s
    EXPECT_EQ(m.turned(), 2);
    m.frames(2);  // 0.617 s
    EXPECT_EQ(m.turned(), 3);
    EXPECT_EQ(Settings::versuche, 1) << "queued turns of another player are evaluated here";
    EXPECT_TRUE(m.w.mc().que_Memo.empty());
}

TEST(RevealQueue, WaitsForTheTurnToPassThenForcesIt) {
    OnlineMatch m;
    GameController& gc = m.w.gc();
    const int id = m.w.cardsOfSet(0)[0]->id;
    // A pending turn change holds the queue until it has run.
    gc.invoke(match_names::kNextPlayer, 1.5f, [] {});
    m.w.mc().AddMemoToQue(id, 1, 2);
    m.frames(7);  // 0.117 s: the first step sees another slot's card
    EXPECT_EQ(m.w.mc().nextTimePlayer, 2);
    m.frames(60);  // 1.117 s: NextPlayer still pending
    EXPECT_EQ(gc.players_Turn_Zaehler, 1);
    EXPECT_FALSE(m.w.card(id)->isChosen);
    // Steps fall at about 0.1, 1.1 and 2.1 s. NextPlayer is pending until 1.5 s, so the third step
    // is the first free to force the turn.
    m.frames(62);  // 2.15 s: the retry starts over 1 s after each wait
    EXPECT_EQ(gc.players_Turn_Zaehler, 2);
    EXPECT_TRUE(m.w.card(id)->isChosen);
    EXPECT_EQ(m.w.mc().nextTimePlayer, -1);
}

TEST(RevealQueue, DuplicatesAndMerging) {
    OnlineMatch m;
    MemoController& mc = m.w.mc();
    mc.ClearAll();
    mc.AddMemoToQue(4, 10, 1);
    // Same card and slot under another number: it is not added, and the entry keeps number 10.
    mc.AddMemoToQue(4, 11, 1);
    EXPECT_EQ(mc.que_Memo.size(), 1u);
    EXPECT_TRUE(mc.IsMemoInQue(4, 1));
    EXPECT_TRUE(mc.IsItemJustInQue(4, 10, 1));
    EXPECT_FALSE(mc.IsItemJustInQue(4, 11, 1));
    EXPECT_FALSE(mc.CheckIfMemoIDAlreadyExists(5, 1));
    EXPECT_TRUE(mc.CheckIfMemoIDAlreadyExists(4, 1));
    EXPECT_EQ(m.online->reconnects, 0);
    EXPECT_TRUE(mc.CheckIfMemoIDAlreadyExists(4, 2));
    EXPECT_EQ(m.online->reconnects, 1) << "the same card for another slot: out of step";

    mc.SynchroniseQues("4|", "10|", "1|");
    EXPECT_EQ(mc.que_Memo.size(), 1u);
    // The three texts are matched by position: card 4 is already queued, so only card 6 with
    // number 12 and slot 1 is added.
    mc.SynchroniseQues("4|6|", "10|12|", "1|1|");
    EXPECT_EQ(mc.GetStringFromQueMemo(), "4|6|");
    EXPECT_EQ(mc.GetStringFromQueMemo_ID(), "10|12|");
    EXPECT_EQ(mc.GetStringFromQueMemo_PTurn(), "1|1|");
    EXPECT_TRUE(mc.isInvoking(match_names::kMemoAufdeckenController));
    mc.ClearAll();
    EXPECT_TRUE(mc.que_Memo.empty());
    EXPECT_FALSE(mc.isInvoking(match_names::kMemoAufdeckenController));
}

TEST(RevealQueue, OnlineCountLeftAtThreeIsRepairedFromTheBoard) {
    auto online = std::make_shared<RecordingOnline>();
    MatchWorld w("medium human,human", 1, {1}, [&](MatchHooks& h) {
        h.online = online;
        h.prepareMenu->isOnlineGame = true;
    });
    w.settle();
    ASSERT_EQ(w.gc().players_Turn_Zaehler, 0);
    const auto miss = w.missIds();
    w.tap(miss[0]);
    w.advance(0.06);
    w.tap(miss[1]);
    w.advance(0.06);
    // Two cards are up but the count says three. The third tap must still be accepted, and the
    // count must end at three, not four.
    w.gc().currentChosen = 3;  // a request dropped on the way
    w.tap(miss[2]);
    EXPECT_TRUE(w.card(miss[2])->isChosen);
    EXPECT_EQ(w.gc().currentChosen, 3);
    // All three ids still wait, because RecordingOnline stores the messages and this test delivers
    // none back.
    EXPECT_EQ(w.gc().waitingCofirmationIDs.size(), 3u);
}

}  // namespace gw::testing
