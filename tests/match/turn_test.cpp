/*
 * Drives a match scene on a controlled clock and checks whose turn it is, what a tap may do and
 * when delayed steps happen. Each test builds a MatchWorld from a setup line and, in many cases,
 * the slot to be drawn, taps cards by id and advances time, then reads the controller and the
 * static Settings. Several tests look just before and just after a deadline, so a changed delay in
 * the game also needs new time steps here.
 */
#include <gtest/gtest.h>

#include "engine/animator.h"
#include "match/match_names.h"
#include "match_world.h"

namespace gw::testing {

// The drawn slot does not open the match; the one after it does, wrapping round, so drawing 2
// among three players gives (2 + 1) % 3 = 0. Two-player tests below pass {1} for this reason, to
// let slot 0 begin.
TEST(TurnFlow, DrawnSlotRecordsADummyTurnAndTheNextPlays) {
    for (int drawn = 0; drawn < 3; ++drawn) {
        MatchWorld w("easy human,human,human", 1, {drawn});
        EXPECT_EQ(w.gc().players_Turn_Zaehler, (drawn + 1) % 3) << drawn;
        for (const auto& row : w.gc().zuege) EXPECT_EQ(row, (std::array<int, 3>{-1, -1, -1}));
    }
}

TEST(TurnFlow, MissCoversAfterOneSecondAndPassesAfter105) {
    MatchWorld w("medium human,human", 1, {1});
    w.settle();
    GameController& gc = w.gc();
    ASSERT_EQ(gc.players_Turn_Zaehler, 0);
    const auto miss = w.missIds();
    for (int id : miss) w.tap(id);
    // Delays are measured from the third tap, which completes the attempt.
    const double t0 = w.engine.time();
    EXPECT_EQ(Settings::versuche, 1);
    EXPECT_EQ(gc.rightCombo, 0);
    EXPECT_FALSE(gc.isMemoryTouchable);
    auto* anim = w.card(miss[0])->animator();
    // Lands at 0.98 s, when the three cards must still lie open and count as chosen.
    w.advance(1.0 - (w.engine.time() - t0) - 0.02);
    EXPECT_EQ(anim->currentStateName(), match_names::kStateAufgedeckt);
    EXPECT_EQ(gc.currentChosen, 3);
    w.advance(0.04);  // 1.02 s: covering, the turn not passed yet
    EXPECT_EQ(gc.currentChosen, 0);
    EXPECT_EQ(gc.players_Turn_Zaehler, 0);
    // The turn passes between 1.02 and 1.07 s, and by then cards take touches again.
    w.advance(0.05);  // 1.07 s
    EXPECT_EQ(gc.players_Turn_Zaehler, 1);
    EXPECT_TRUE(gc.isMemoryTouchable);
    // Leaves the covering animation time to reach its end state before the cards are checked.
    w.advance(0.5);
    EXPECT_EQ(anim->currentStateName(), match_names::kStateZugedeckt);
    EXPECT_FALSE(w.card(miss[0])->isChosen);
    EXPECT_FALSE(w.faceUp(miss[0]));
    auto* turnText = gc.players_Turn->getComponent<Text>();
    EXPECT_EQ(turnText->text, "PLAYER 2's Turn");
    EXPECT_EQ(gc.topPanel->getComponent<Image>()->color, gc.player_Colors[1]);
}

TEST(TurnFlow, FindKeepsTheTurnAndScores) {
    MatchWorld w("medium human,human", 1, {1});
    w.settle();
    GameController& gc = w.gc();
    // The third card of the set scores at once and leaves the board touchable, with no delay to
    // wait for.
    for (MemoryCard* c : w.cardsOfSet(2)) w.tap(c->id);
    EXPECT_EQ(gc.players_Turn_Zaehler, 0);
    EXPECT_EQ(Settings::player_Score_Zaehler[0], 300);
    EXPECT_EQ(gc.player_Scores[0]->getComponent<Text>()->text, "300");
    EXPECT_EQ(gc.rightCombo, 1);
    EXPECT_EQ(Settings::versuche, 1);
    EXPECT_TRUE(gc.isMemoryTouchable);
    for (MemoryCard* c : w.cardsOfSet(3)) w.tap(c->id);
    EXPECT_EQ(gc.rightCombo, 2);
    // Two seconds is well past the point where a miss would have passed the turn.
    w.advance(2);
    EXPECT_EQ(gc.players_Turn_Zaehler, 0);
    for (MemoryCard* c : w.cardsOfSet(2)) EXPECT_TRUE(w.faceUp(c->id));
    // A miss breaks the run: rightCombo drops from 2 to 0 and the turn goes to slot 1.
    for (int id : w.missIds()) w.tap(id);
    EXPECT_EQ(gc.rightCombo, 0);
    w.advance(1.1);
    EXPECT_EQ(gc.players_Turn_Zaehler, 1);
}

TEST(TurnFlow, SinglePlayerNeverPassesAndPlaysOnAtOnce) {
    MatchWorld w("easy human");
    w.settle();
    GameController& gc = w.gc();
    // With one player there is no turn to hand over, so the miss leaves the cards touchable and
    // the recorded turn is already back at -1.
    for (int id : w.missIds()) w.tap(id);
    EXPECT_TRUE(gc.isMemoryTouchable);
    EXPECT_EQ(gc.zuege[0], (std::array<int, 3>{-1, -1, -1}));
    w.advance(2);
    EXPECT_EQ(gc.players_Turn_Zaehler, 0);
    EXPECT_EQ(gc.versuche_Txt->text, "1");
    for (GameObject* o : gc.singlePlayer_Items) EXPECT_TRUE(o->activeSelf());
    EXPECT_FALSE(gc.multiplayer_Panel->activeSelf());
}

TEST(TurnFlow, NextPlayerWithAnIncompleteTurnKeepsIt) {
    MatchWorld w("easy human,human", 1, {1});
    w.settle();
    // One card of three is not a full turn, so NextPlayer must leave slot 0 in play.
    w.tap(w.missIds()[0]);
    w.gc().NextPlayer();
    EXPECT_EQ(w.gc().players_Turn_Zaehler, 0);
}

TEST(TurnFlow, TimedOutSlotIsSkipped) {
    MatchWorld w("easy human,human", 1, {1});
    // With slot 1 timed out the search wraps round and returns slot 0 itself.
    w.gc().timeOutPlayer[1] = true;
    EXPECT_EQ(w.gc().GetNextPlayer(0), 0);
    w.gc().timeOutPlayer[1] = false;
    EXPECT_EQ(w.gc().GetNextPlayer(0), 1);
    EXPECT_EQ(w.gc().GetNextPlayer(1), 0);
}

TEST(TurnFlow, TouchesWhileTheComputerPlaysDoNothing) {
    MatchWorld w("easy human,ki2", 1, {0});  // slot 1 (computer) first
    w.advance(1.0);
    ASSERT_EQ(w.gc().players_Turn_Zaehler, 1);
    // Neither the count of chosen cards nor the card itself may change, or the tap would become
    // part of the computer's turn.
    w.tap(0);
    EXPECT_EQ(w.gc().currentChosen, 0);
    EXPECT_FALSE(w.card(0)->isChosen);
}

TEST(TurnFlow, LastTripleEndsTheMatchOneSecondLater) {
    MatchWorld w("easy human,human", 1, {1});
    w.settle();
    GameController& gc = w.gc();
    // Three triples clear the easy board; slot 0 keeps the turn throughout and ends with 3 * 300 =
    // 900 points.
    for (int set = 0; set < 3; ++set) {
        for (MemoryCard* c : w.cardsOfSet(set)) w.tap(c->id);
    }
    const double found = w.engine.time();
    EXPECT_TRUE(gc.isGameFinish());
    ASSERT_NE(w.result->pauseButton, nullptr);
    EXPECT_FALSE(w.result->pauseButton->activeSelf());
    // A pending turn change would take the turn away from the slot that made the last find.
    EXPECT_FALSE(gc.isInvoking(match_names::kNextPlayer));
    w.advance(0.9);
    EXPECT_EQ(w.result->calls, 0);
    w.advance(0.2);
    EXPECT_EQ(w.result->calls, 1);
    EXPECT_NEAR(w.result->at - found, 1.0, 0.02);
    EXPECT_TRUE(gc.isGameFinished);
    EXPECT_EQ(gc.players_Turn_Zaehler, 0);
    EXPECT_EQ(Settings::player_Score_Zaehler[0], 900);
    const float clock = Settings::timer;
    w.advance(1);
    EXPECT_EQ(Settings::timer, clock) << "the clock stopped with the last find";
    gc.FinishGame();
    EXPECT_EQ(w.result->calls, 1) << "a match ends once";
}

TEST(TurnFlow, StartAnimationFreezesAndReleasesTheComputer) {
    MatchWorld w("easy human,ki2", 1, {0});
    GameController& gc = w.gc();
    Settings::isAnimationOnStartingGame = true;
    gc.PauseEverything();
    EXPECT_FALSE(gc.isMemoryTouchable);
    EXPECT_FALSE(gc.multiplayer_Panel->activeSelf());
    w.advance(5);
    EXPECT_EQ(gc.currentChosen, 0) << "a paused computer turns nothing";
    Settings::isAnimationOnStartingGame = false;
    gc.StartAnimationFinished();
    EXPECT_TRUE(gc.multiplayer_Panel->activeSelf());
    w.advance(1.6);  // resumes 1.5 s later, chooses 0.2 s after that
    // The choice is due at 1.5 + 0.2 = 1.7 s; this check falls at 1.6 s and the next at 1.8 s.
    EXPECT_EQ(gc.currentChosen, 0);
    w.advance(0.2);
    EXPECT_EQ(gc.currentChosen, 1);
}

}  // namespace gw::testing

namespace gw::testing {

TEST(MatchScreenPause, PauseButtonStopsTimeAndItsTouchNeverTurnsACard) {
    MatchWorld w("easy human");
    w.settle();
    GameObject* pause = w.scene().find("pauseButton");
    ASSERT_NE(pause, nullptr);
    ASSERT_EQ(pause, w.result->pauseButton);
    // Touches the centre of the button, down in one frame and up in the next.
    auto press = [&] {
        const Vec2 p = pause->getComponent<RectTransform>()->screenRect().center();
        w.engine.pendingInput().touches.push_back({0, p, TouchPhase::began});
        w.backend.stepFrame();
        w.engine.pendingInput().touches.push_back({0, p, TouchPhase::ended});
        w.backend.stepFrame();
    };
    press();
    EXPECT_TRUE(Settings::isPause);
    EXPECT_TRUE(Settings::buttonHasBeenTouched);
    EXPECT_EQ(w.engine.timeScale(), 0.0f);
    const float clock = Settings::timer;
    w.advance(1);
    EXPECT_EQ(Settings::timer, clock);
    w.tap(0);
    EXPECT_FALSE(w.card(0)->isChosen) << "no card turns under the pause";
    press();
    EXPECT_FALSE(Settings::isPause);
    // Cards are tried again only after the flag of the button touch has cleared, here within 0.25
    // s.
    w.advance(0.25);
    EXPECT_FALSE(Settings::buttonHasBeenTouched);
    w.tap(0);
    EXPECT_TRUE(w.card(0)->isChosen);
}

}  // namespace gw::testing
