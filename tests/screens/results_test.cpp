// The result screen (highscores, scores and win tallies), the pause menu and the rematch.
#include "menu_fixture.h"
#include "profile/konfetti.h"
#include "tests/support/case_name.h"

namespace gw::test {
namespace {

// Checks the finish menu by two routes: finishWith writes a finished match straight into the
// static Settings and opens the menu, while other tests start, play and pause a match through the
// interface. Either way the results are then read back by object name from the scene and by key
// from the saved data. finishWith sets players, scores, names and kinds of player but not points,
// versuche or timer, so a test that depends on those, or on stored highscore rows, must set them
// before the call. The parameterised table covers the multiplayer tallies in the same way.
class ResultsTest : public MenuFixture {
  protected:
    Color cellColor(const std::string& name) { return find(name)->getComponent<Image>()->color; }
    Color bannerColor() { return find("winnerPanel")->getComponent<Image>()->color; }
    /// The result screen as the match end opens it, for a finished match of this state.
    void finishWith(int players, std::array<int, 4> scores, std::array<bool, 4> ki = {}) {
        Settings::players = players;
        Settings::player_Score_Zaehler = scores;
        // All four slots are rewritten, not just those in play, so nothing stays behind from an
        // earlier call in the same test. With players = 2 and ki = {false, true}, slot 0 is human,
        // slot 1 is a computer, and slots 2 and 3 are neither.
        for (int i = 0; i < 4; ++i) {
            Settings::isKI[i] = ki[i];
            Settings::isHuman[i] = i < players && !ki[i];
            Settings::playerNamen[i] = "p" + std::to_string(i);
        }
        // Both flags are set before CallMenu so that the menu opens on a match that is already
        // over.
        gc().isGameFinished = true;
        gc().hasStartedGame = true;
        finish().CallMenu();
        advance(0.5);
    }
};

TEST_F(ResultsTest, AFinishedSinglePlayerMatchEntersTheHighscoreTable) {
    openSetup();
    startMatch();
    playToEnd();
    ASSERT_TRUE(gc().isGameFinished);
    ASSERT_TRUE(finish().CheckIfMenuIsSchonOpen());
    EXPECT_TRUE(shown("singlePlayerScorePanel"));
    EXPECT_FALSE(shown("multiplayerScorePanel"));
    EXPECT_EQ(text("winnerTxt"), "New Highscore!!!");
    EXPECT_EQ(bannerColor(), ui_kit::rgba(1, 226, 0));
    EXPECT_EQ(text("rankTexts_0"), "1#");
    EXPECT_EQ(text("playerNamesSinglePlayer_0"), "player 1");
    // The score of a match that was really played is not fixed here, so the expected text is taken
    // from Settings::points.
    EXPECT_EQ(text("scoreTextsSinglePlayer_0"), std::to_string(Settings::points));
    // Only one result exists, so the second row has no entry and shows a dash.
    EXPECT_EQ(text("rankTexts_1"), "-");
    EXPECT_EQ(cellColor("zeile1SinglePlayer_2"), ui_kit::rgba(255, 224, 0));
    EXPECT_EQ(text("rematchTxt"), "Rematch");
    EXPECT_EQ(text("menuTxt"), "Menu");
    EXPECT_FALSE(shown("pauseButton"));
    EXPECT_EQ(saved->GetInt("HighscoreAnzahl", 0), 1);
    EXPECT_EQ(saved->GetInt("HighscoreScore0", 0), Settings::points);
}

TEST_F(ResultsTest, AZeroPointResultAddsADefaultRowAndNoHighscore) {
    Settings::points = 0;
    finishWith(1, {});
    EXPECT_EQ(text("winnerTxt"), "No new Highscore!!!");
    EXPECT_EQ(bannerColor(), ui_kit::rgba(255, 12, 0));
    // finishWith named slot 0 "p0". The different name here shows that the row is a default entry
    // and not the player's result.
    EXPECT_EQ(text("playerNamesSinglePlayer_0"), "Player 0");
    EXPECT_EQ(text("scoreTextsSinglePlayer_0"), "0");
    EXPECT_EQ(text("timeTexts_0"), "0");
}

TEST_F(ResultsTest, TheFifthResultEntersRowTwoAndTheLastRowDropsOut) {
    // A result of 600 belongs between 900 and 500, so the table becomes 900, 600, 500, 400. The
    // 300 drops out and the count stays at 4.
    const int scores[] = {900, 500, 400, 300};
    for (int k = 0; k < 4; ++k) {
        const std::string i = std::to_string(k);
        (void)saved->SetString("HighscoreName" + i, "old" + i);
        (void)saved->SaveData("HighscoreScore" + i, scores[k]);
    }
    (void)saved->SetInt("HighscoreAnzahl", 4);
    Settings::points = 600;
    Settings::versuche = 3;
    Settings::timer = 12.345f;
    finishWith(1, {});
    EXPECT_EQ(text("playerNamesSinglePlayer_0"), "old0");
    EXPECT_EQ(text("playerNamesSinglePlayer_1"), "p0");
    EXPECT_EQ(text("scoreTextsSinglePlayer_1"), "600");
    EXPECT_EQ(text("failTexts_1"), "3");
    EXPECT_EQ(text("timeTexts_1"), "12.35");
    EXPECT_EQ(text("playerNamesSinglePlayer_2"), "old1");
    EXPECT_EQ(text("playerNamesSinglePlayer_3"), "old2");
    // Saved keys count from 0, so key 3 is the last row. It held 300 before and now holds the 400
    // that moved down.
    EXPECT_EQ(saved->GetInt("HighscoreScore3", 0), 400);
    EXPECT_EQ(saved->GetInt("HighscoreAnzahl", 0), 4);
    // The zeile names count from 1 while the text names count from 0, so zeile2 is the row of
    // playerNamesSinglePlayer_1. Only the new entry has the highlight colour.
    EXPECT_EQ(cellColor("zeile2SinglePlayer_0"), ui_kit::rgba(255, 224, 0));
    EXPECT_EQ(cellColor("zeile1SinglePlayer_0"), ui_kit::rgba(255, 255, 255));
    EXPECT_EQ(cellColor("zeile3SinglePlayer_0"), ui_kit::rgba(255, 255, 255));
    EXPECT_EQ(cellColor("zeile4SinglePlayer_0"), ui_kit::rgba(188, 188, 188));
}

// The confetti bursts for a new highscore of a single player and for nothing else, and ends.
TEST_F(ResultsTest, OnlyANewHighscoreBurstsConfettiAndTheBurstEnds) {
    Konfetti& konfetti = *finish().konfetti;
    // savedRows is the number of stored rows that count. The loop writes four scores of 100 in any
    // case, so 300 enters a full table and 50 stays below it.
    struct Case {
        const char* what;
        int players, points, savedRows;
        bool bursts;
    } cases[] = {
        {"the first result with points", 1, 300, 0, true},
        {"a result that enters a full table", 1, 300, 4, true},
        {"a result below every row", 1, 50, 4, false},
        {"several players", 2, 900, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(saved->SetInt("HighscoreAnzahl", c.savedRows));
        // The rows are written again for each case because an earlier case may have inserted its
        // own result and shifted them.
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(saved->SaveData("HighscoreScore" + std::to_string(k), 100));
        Settings::points = c.points;
        // The points are passed twice because a single-player result shows Settings::points, while
        // a match of several players is decided by the slot scores.
        finishWith(c.players, {c.points, 0, 0, 0});
        EXPECT_EQ(konfetti.IsPlaying(), c.bursts);
        EXPECT_EQ(shown("resultKonfetti/konfettiPiece"), c.bursts);
        if (!c.bursts) continue;
        // finishWith has already run 0.5 seconds and the burst was still playing then, so a
        // further full duration is certain to pass its end.
        advance(konfetti.duration);
        EXPECT_FALSE(konfetti.IsPlaying()) << "the burst ends by itself";
        EXPECT_FALSE(shown("resultKonfetti/konfettiPiece"));
        EXPECT_TRUE(shown("menuGameFinish")) << "the result stays";
    }
}

// One finished match and what it must leave behind. winnings holds the tallies after that single
// match, so a slot that did not win expects 0.
struct TableCase {
    const char* what;
    int players;
    std::array<int, 4> scores;
    std::array<bool, 4> ki;
    std::string banner;
    std::array<int, 4> winnings;
    Color color;
};

class MultiplayerTableTest : public ResultsTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(MultiplayerTableTest, BannerTalliesAndSavedWinnings) {
    const TableCase& c = GetParam();
    finishWith(c.players, c.scores, c.ki);
    EXPECT_EQ(text("winnerTxt"), c.banner) << c.what;
    EXPECT_EQ(bannerColor(), c.color) << c.what;
    EXPECT_EQ(Settings::winnings, c.winnings) << c.what;
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        // The default of -1 tells a tally that was never written from one saved as 0.
        EXPECT_EQ(saved->GetInt("Winnings" + n, -1), c.winnings[i]) << c.what;
        // A slot outside the match shows a dash although its saved tally is 0. With three players,
        // winningsTxt_3 is "-" and Winnings3 is 0.
        EXPECT_EQ(text("winningsTxt_" + n), i < c.players ? std::to_string(c.winnings[i]) : "-")
            << c.what;
    }
    EXPECT_EQ(text("scoreTxts_3"), c.players > 3 ? std::to_string(c.scores[3]) : "-");
}

// Green stands for a human winner, red for a computer winner and yellow for a tie. The green and
// red are the same as for a new and a missed highscore.
const Color kGreen = ui_kit::rgba(1, 226, 0), kRed = ui_kit::rgba(255, 12, 0),
            kYellow = ui_kit::rgba(255, 242, 0);

// A tie at 7 gives both leaders a win, but a tie at 0 gives nobody one. The names pass through
// camelCase because GoogleTest accepts no spaces in them, so each description must also stay
// unique after that change.
INSTANTIATE_TEST_SUITE_P(
    Results, MultiplayerTableTest,
    ::testing::Values(
        TableCase{"third slot wins", 3, {5, 5, 7, 0}, {}, "p2 Wins!!!", {0, 0, 1, 0}, kGreen},
        TableCase{"tie of the first two", 3, {7, 7, 5, 0}, {}, "Tie!!!", {1, 1, 0, 0}, kYellow},
        TableCase{"tie at nothing", 2, {0, 0, 0, 0}, {}, "Tie!!!", {0, 0, 0, 0}, kYellow},
        TableCase{"a computer wins",
                  2,
                  {300, 600, 0, 0},
                  {false, true},
                  "p1 Wins!!!",
                  {0, 1, 0, 0},
                  kRed},
        TableCase{"four players",
                  4,
                  {0, 300, 900, 600},
                  {false, true, false, true},
                  "p2 Wins!!!",
                  {0, 0, 1, 0},
                  kGreen}),
    [](const auto& c) { return gw::test::camelCase(c.param.what); });

TEST_F(ResultsTest, PauseStopsTheClockOfflineAndContinueRunsItAgain) {
    openSetup();
    startMatch();
    advance(2.0);
    // The clock must have moved before the pause, or finding it unchanged later would prove
    // nothing.
    ASSERT_GT(Settings::timer, 0.0f);
    tap("pauseButton");
    advance(0.2);
    const float before = Settings::timer;
    EXPECT_TRUE(Settings::isPause);
    EXPECT_EQ(engine.timeScale(), 0.0f);
    EXPECT_EQ(text("winnerTxt"), "Pause");
    EXPECT_EQ(text("rematchTxt"), "Continue");
    EXPECT_EQ(text("menuTxt"), "Exit");
    EXPECT_EQ(bannerColor(), ui_kit::rgba(53, 53, 53));
    advance(3.0);
    EXPECT_EQ(Settings::timer, before);
    // A pause adds no highscore row.
    EXPECT_EQ(saved->GetInt("HighscoreAnzahl", 0), 0);
    // The pause menu uses the rematch button as its continue button.
    tap("rematchButton");
    advance(0.3);
    EXPECT_FALSE(Settings::isPause);
    EXPECT_EQ(engine.timeScale(), 1.0f);
    EXPECT_FALSE(shown("menuGameFinish"));
    advance(1.0);
    EXPECT_GT(Settings::timer, before);
}

TEST_F(ResultsTest, ThePauseButtonPressedAgainContinuesAndThePanelLeavesTheTopBarClear) {
    openSetup();
    startMatch();
    // tap returns the name of the object it hit, so the comparison also shows that nothing covers
    // the button.
    EXPECT_EQ(tap("pauseButton"), "pauseButton");
    advance(0.3);
    ASSERT_TRUE(Settings::isPause);
    // The clock and the pause button stay readable and in reach above the panel.
    const Rect bar = find("topPanel")->getComponent<RectTransform>()->screenRect();
    const Rect card = find("menuGameFinishCard")->getComponent<RectTransform>()->screenRect();
    // Screen y grows downwards, so the card must begin at or below the lower edge of the bar.
    EXPECT_GE(card.y, bar.y + bar.h);
    Image& icon = *find("pauseIcon")->getComponent<Image>();
    EXPECT_EQ(icon.sprite, "▶️") << "paused, the button offers to play on";
    EXPECT_EQ(tap("pauseButton"), "pauseButton");
    advance(0.3);
    EXPECT_EQ(icon.sprite, "⏸️");
    EXPECT_FALSE(Settings::isPause);
    EXPECT_EQ(engine.timeScale(), 1.0f);
    EXPECT_FALSE(finish().CheckIfMenuIsSchonOpen());
}

TEST_F(ResultsTest, OfflineRematchRestartsInPlaceAndKeepsTheTallies) {
    openSetup();
    tap("kiButtons_1");
    startMatch();
    playToEnd();
    ASSERT_TRUE(gc().isGameFinished);
    // This is a copy of the array, so the later comparison is not made against the live tallies
    // themselves.
    const auto tallies = Settings::winnings;
    // A sum of 1 means that one side won. A tie with points would give 2, so the test relies on
    // neither match ending in one.
    ASSERT_EQ(tallies[0] + tallies[1], 1);
    tap("rematchButton");
    tap("rematchButton");  // a quick second press starts no second board
    advance(1.0);
    EXPECT_FALSE(gc().isGameFinished);
    EXPECT_TRUE(gc().hasStartedGame);
    EXPECT_FALSE(shown("menuGameFinish"));
    EXPECT_TRUE(shown("pauseButton"));
    EXPECT_EQ(Settings::winnings, tallies);
    EXPECT_EQ(saved->GetInt("Rematch", -1), 0);
    // The easy board has nine cards. A second board from the double press would show up as a
    // higher count.
    EXPECT_EQ(static_cast<int>(gc().BoardCards().size()), 9);
    playToEnd();
    EXPECT_EQ(Settings::winnings[0] + Settings::winnings[1], 2);
}

TEST_F(ResultsTest, MenuFromTheResultReloadsToTheTitleScreen) {
    openSetup();
    startMatch();
    playToEnd();
    tap("menuButton");
    advance(1.0);
    EXPECT_FALSE(gc().hasStartedGame);
    EXPECT_EQ(menu().currentScreen, menu().title_Screen_Panel);
    EXPECT_TRUE(shown("title_Screen_Panel_Content"));
    EXPECT_FALSE(shown("White_Start_Panel"));  // the opening plays only once
    // The saved data outlives the scene, so the result is still there after the reload and was not
    // entered twice.
    EXPECT_EQ(saved->GetInt("HighscoreAnzahl", 0), 1);
}

}  // namespace
}  // namespace gw::test
