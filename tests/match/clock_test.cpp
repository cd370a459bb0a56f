/*
 * Checks the match clock, the final score and what happens when a match ends or starts over. Most
 * tests write the inputs straight into the static Settings, call one controller method and read
 * the result from Settings, the text on screen or the saved profile. Because Settings outlives a
 * single match, values such as points, timer and versuche are set right before the call that uses
 * them. Delayed calls, such as the counting score display and the rematch, need simulated time to
 * pass before their effect can be read.
 */
#include <gtest/gtest.h>

#include "match/match_names.h"
#include "match_world.h"

namespace gw::testing {

TEST(MatchClock, DisplayExamples) {
    struct Case {
        float seconds;
        const char* shown;
    };
    // The last field reads like decimals with trailing zeros dropped: 12.5 s ends in "5" and 10.05
    // s in "05". With no hundredths the field is left out, so 7 s is "0:07". Seconds are padded to
    // two digits, minutes are not.
    for (const Case c : {Case{65.27f, "1:05:27"}, Case{12.5f, "0:12:5"}, Case{7.0f, "0:07"},
                         Case{0.0f, "0:00"}, Case{0.01f, "0:00:01"}, Case{59.99f, "0:59:99"},
                         Case{60.0f, "1:00"}, Case{600.5f, "10:00:5"}, Case{10.05f, "0:10:05"}}) {
        EXPECT_EQ(GameController::FormatTimer(c.seconds), c.shown) << c.seconds;
    }
}

TEST(MatchClock, TicksEveryHundredthFromTheStart) {
    MatchWorld w("easy human");
    w.advance(1.0);
    // The tolerance is three ticks of 0.01 s, since frames and ticks need not line up.
    EXPECT_NEAR(Settings::timer, 1.0f, 0.03f);
    EXPECT_EQ(w.gc().timer_Txt->text, GameController::FormatTimer(Settings::timer));
    // The start animation stops the clock.
    Settings::isAnimationOnStartingGame = true;
    const float t = Settings::timer;
    w.advance(1.0);
    EXPECT_EQ(Settings::timer, t);
}

TEST(MatchClock, LongMatchesShowAndScoreTheirExactTime) {
    // A float that adds 0.01 a hundred times a second drifts by a quarter of a second in
    // ten minutes, and the final score takes away whole seconds.
    struct Case {
        int ticks;
        const char* shown;
        int wholeSeconds;
    };
    for (const Case c :
         {Case{6000, "1:00", 60}, Case{59999, "9:59:99", 599}, Case{60000, "10:00", 600},
          Case{180000, "30:00", 1800}, Case{180099, "30:00:99", 1800}}) {
        MatchWorld w("easy human");
        GameController& gc = w.gc();
        Settings::timer = 0;
        gc.StartTimer();
        // Timer is called directly and no frame runs in between, so k calls are exactly k
        // hundredths: 180099 ticks are 1800.99 s, shown as "30:00:99".
        for (int k = 0; k < c.ticks; ++k) gc.Timer();
        EXPECT_EQ(gc.timer_Txt->text, c.shown) << c.ticks;
        // 5000 points keep every case clear of the floor at 0; the longest still leaves 5000 + 300
        // - 1800 = 3500. With no attempts, time is the sole deduction.
        Settings::points = 5000;
        Settings::versuche = 0;
        gc.BerechneScore();
        EXPECT_EQ(Settings::points, 5000 + 300 - c.wholeSeconds) << c.ticks;
    }
}

TEST(FinalScore, BonusTimeAndAttempts) {
    MatchWorld w("easy human");
    GameController& gc = w.gc();
    Settings::difficulty = Settings::easy;
    Settings::points = 900;
    Settings::timer = 42.7f;
    Settings::versuche = 5;
    gc.BerechneScore();
    // 900 points + 300 easy bonus - 42 whole seconds - 25 for five attempts = 1133. Rounding 42.7
    // up would give 1132.
    EXPECT_EQ(Settings::points, 1133);

    Settings::points = 900;
    // Time alone already takes the sum below zero: 900 + 300 - 2000 = -800.
    Settings::timer = 2000;
    Settings::versuche = 40;
    gc.BerechneScore();
    EXPECT_EQ(Settings::points, 0) << "never below zero";
    EXPECT_EQ(GameController::Bonus(Settings::expert), 1200);
}

TEST(FinalScore, PointsDisplayCountsToTheFinalScore) {
    MatchWorld w("easy human");
    w.settle();
    GameController& gc = w.gc();
    for (int set = 0; set < 3; ++set) {
        for (MemoryCard* c : w.cardsOfSet(set)) w.tap(c->id);
    }
    // Three sets at 300 each. The last one ends the match, yet the text still shows 900 while
    // Settings::points already holds the final score.
    EXPECT_EQ(gc.points_Txt->text, "900");
    const int final = Settings::points;  // computed at once for a single player
    EXPECT_GT(final, 900);
    w.advance(0.5);
    const int shown = std::stoi(gc.points_Txt->text);
    EXPECT_GT(shown, 900);
    EXPECT_LE(shown, final);
    w.advance(5);
    EXPECT_EQ(gc.points_Txt->text, std::to_string(final));
    // The repeating call has to stop once the text reaches the target, or it would go on running
    // after the match.
    EXPECT_FALSE(gc.isInvoking(match_names::kAddFinalScore));

    // Slow and clumsy: the display counts down.
    gc.points_Txt->text = "900";
    // Text and points start level, so the fall comes from BerechneScore alone: 900 + 300 - 700 =
    // 500.
    Settings::points = 900;
    Settings::timer = 700;
    Settings::versuche = 0;
    gc.BerechneScore();
    EXPECT_EQ(Settings::points, 500);
    w.advance(0.2);
    EXPECT_LT(std::stoi(gc.points_Txt->text), 900);
    w.advance(5);
    EXPECT_EQ(gc.points_Txt->text, "500");
}

TEST(MatchEnd, OnlyAStrictlyHighestPositiveScoreWins) {
    MatchWorld w("easy human,human");
    GameController& gc = w.gc();
    struct Case {
        std::array<int, 4> scores;
        int me;
        bool wins;
    };
    // A shared top score is no win for either seat, and neither is a lead of 0. The last case
    // reads seat 3, so the own score must be looked up by myOnlineTurn and not taken from the
    // first place.
    for (const Case& c : {Case{{600, 300, 0, 0}, 0, true}, Case{{600, 600, 0, 0}, 0, false},
                          Case{{600, 600, 0, 0}, 1, false}, Case{{0, 0, 0, 0}, 0, false},
                          Case{{300, 900, 0, 0}, 0, false}, Case{{300, 0, 0, 600}, 3, true}}) {
        Settings::player_Score_Zaehler = c.scores;
        gc.myOnlineTurn = c.me;
        EXPECT_EQ(gc.CheckIfPlayersWin(), c.wins);
    }
}

TEST(MatchEnd, OnlineRandomRoomRecordsStatisticsAndTiesAreNoWin) {
    auto run = [](std::array<int, 4> scores, int winsInRow) {
        auto online = std::make_shared<RecordingOnline>();
        MatchWorld w("easy human,human", 1, {1}, [&](MatchHooks& h) {
            h.online = online;
            h.prepareMenu->isOnlineGame = true;
        });
        w.save->SetInt("WinsInRow", winsInRow);
        w.save->SetInt("MaximumWinsInRow", 2);
        Settings::player_Score_Zaehler = scores;
        w.gc().FinishGame();
        EXPECT_EQ(w.result->calls, 1);
        // Hands the profile out of the lambda, so it can be read after the match world is gone.
        return w.save;
    };
    auto tie = run({600, 600, 0, 0}, 3);
    // The default of -1 tells a streak written as 0 from a key that was never stored.
    EXPECT_EQ(tie->GetInt("WinsInRow", -1), 0);
    EXPECT_EQ(tie->GetInt("Wins", 0), 0);
    EXPECT_EQ(tie->GetInt("TotalScore", 0), 600);
    auto win = run({900, 300, 0, 0}, 2);
    EXPECT_EQ(win->GetInt("Wins", 0), 1);
    // The streak goes from 2 to 3 and passes the saved maximum of 2, so both values end at 3.
    EXPECT_EQ(win->GetInt("WinsInRow", 0), 3);
    EXPECT_EQ(win->GetInt("MaximumWinsInRow", 0), 3);
    EXPECT_EQ(win->GetInt("PlayedGames", 0), 1);
}

TEST(MatchEnd, ReviewIsAskedOnEverySixthMatchAndNeverInTheTutorial) {
    struct Rewards : MatchRewards {
        int asked = 0;
        void RateApp() override { ++asked; }
    };
    auto rewards = std::make_shared<Rewards>();
    MatchWorld w("easy human", 1, {}, [&](MatchHooks& h) { h.rewards = rewards; });
    w.save->SetInt("ReviewFinishedGames", 4);
    w.gc().FinishGame();
    EXPECT_EQ(w.save->GetInt("ReviewFinishedGames", 0), 5);
    // Clearing the flag lets one world stand for several finished matches.
    w.gc().isGameFinished = false;
    w.gc().FinishGame();
    EXPECT_EQ(rewards->asked, 1);
    EXPECT_EQ(w.save->GetInt("ReviewFinishedGames", -1), 0);

    w.gc().isGameFinished = false;
    Settings::isTutorial = true;
    w.gc().FinishGame();
    // Three calls of FinishGame gave two results: the tutorial shows none and leaves the review
    // counter alone.
    EXPECT_EQ(w.result->calls, 2);
    EXPECT_EQ(w.save->GetInt("ReviewFinishedGames", -1), 0);
    Settings::isTutorial = false;
}

TEST(MatchEnd, NoCardsIsNotFinished) {
    Settings::ResetProcessState();
    Engine e;
    HeadlessBackend b(e);
    e.registerScene("M", [](Scene& s) {
        MatchSceneOptions opt;
        opt.pack = TestPack();
        WireMatchScene(s, *ParseMatchSetup("easy human"), opt);
    });
    e.loadScene("M");
    // No frame has run since the load, so the board is empty. A check that merely looked for a
    // card not yet found would call this finished.
    EXPECT_FALSE(GameController::of(e.scene())->isGameFinish());  // before the deal
}

TEST(MatchStart, ResetAllRestoresSeriesWinsOnARematch) {
    MatchWorld w("easy human,human");
    GameController& gc = w.gc();
    w.save->SetInt("Rematch", 1);
    for (int n = 0; n < 4; ++n) w.save->SetInt("Winnings" + std::to_string(n), n + 1);
    Settings::player_Score_Zaehler = {300, 600, 0, 0};
    gc.ResetAll();
    EXPECT_EQ(Settings::winnings, (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(Settings::player_Score_Zaehler, (std::array<int, 4>{}));
    // ResetAll moves the wins from the profile into Settings and zeroes the saved copies, so they
    // can't be restored a second time.
    for (int n = 0; n < 4; ++n) EXPECT_EQ(w.save->GetInt("Winnings" + std::to_string(n), -1), 0);
    EXPECT_TRUE(gc.isInvoking(match_names::kRematch));
    w.advance(0.2);
    // The saved flag is cleared by the delayed rematch call, which is why the next ResetAll starts
    // a new series.
    EXPECT_EQ(w.save->GetInt("Rematch", -1), 0);
    EXPECT_EQ(static_cast<int>(gc.BoardCards().size()), 9) << "the rematch deals a fresh board";
    EXPECT_EQ(Settings::winnings, (std::array<int, 4>{1, 2, 3, 4}));

    gc.ResetAll();  // no rematch pending: everything back to 0
    EXPECT_EQ(Settings::winnings, (std::array<int, 4>{}));
}

}  // namespace gw::testing
