// The coach on the screens: the memory-marks setting in the settings and the pause menu, the
// result screen's replay that stops at a missed chance, and the count in the statistics.
#include "match/match_recorder.h"
#include "match/memory_marks.h"
#include "menu_fixture.h"
#include "profile/match_records.h"
#include "screens/missed_chances.h"
#include "screens/settings_menu.h"
#include "screens/stats.h"

namespace gw::test {
namespace {

// Works the main scene by tapping named objects and checks the outcome in three places: which
// objects are shown, what the saved profile holds, and the state of the components themselves.
// setOf finds cards by their set, so the turns do not depend on how the board is dealt, and turn
// plays the given cards and waits until a miss is covered. The replay is opened from the result
// screen, so its test first plays a match to the end.
class CoachScreens : public MenuFixture {
  protected:
    MemoryMarks& marks() { return *MemoryMarks::of(scene()); }
    MissedChancesReplay& replay() { return *controller().getComponent<MissedChancesReplay>(); }
    std::vector<MemoryCard*> setOf(int set) {
        std::vector<MemoryCard*> out;
        for (MemoryCard* c : gc().BoardCards())
            if (c->memoryIndex == set) out.push_back(c);
        // Ascending ids, because the replay's chance lists its cards in that order and is compared
        // element by element.
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->id < b->id; });
        return out;
    }
    void turn(std::initializer_list<MemoryCard*> cards) {
        for (MemoryCard* c : cards) {
            tap(c->gameObject().name());
            advance(0.4);
        }
        advance(1.6);  // a miss is covered after a second
    }
};

TEST_F(CoachScreens, TheSettingIsOffByDefaultSavedAndSwitchedFromThePauseMenuToo) {
    EXPECT_FALSE(marks().IsShown());
    tapAndSettle("settingsButton");
    ASSERT_TRUE(shown("kiMemoryButton"));
    EXPECT_TRUE(shown("kiMemoryOffObj"));
    tap("kiMemoryButton");
    // The fallback is the opposite of the expected value, so a key that was never written fails
    // the check; the check after the pause menu does the same with 1 and 0.
    EXPECT_EQ(saved->GetInt(MemoryMarks::kSettingKey, 0), 1);
    EXPECT_TRUE(marks().IsShown());
    EXPECT_FALSE(shown("kiMemoryOffObj"));
    tapAndSettle("settingsCloseButton");

    openSetup();
    startMatch();
    tap("pauseButton");
    advance(0.3);
    ASSERT_TRUE(shown("pauseKIMemoryButton"));
    EXPECT_FALSE(shown("missedChancesButton"));
    tap("pauseKIMemoryButton");
    EXPECT_EQ(saved->GetInt(MemoryMarks::kSettingKey, 1), 0);
    EXPECT_FALSE(marks().IsShown());
    // The settings screen's own flag has to follow although the switch was made in the pause menu.
    EXPECT_FALSE(controller().getComponent<SettingsMenu>()->isKIMemoryShown);
    tap("rematchButton");  // Continue
    advance(0.3);
    EXPECT_FALSE(Settings::isPause);
}

TEST_F(CoachScreens, TheReplayStopsAtTheMissedChanceAndTheStatisticsCountIt) {
    openSetup();
    startMatch();
    advance(1.0);
    const auto a = setOf(0), b = setOf(1), c = setOf(2);
    // Each of the three turns mixes sets, so none takes a triple and all nine cards stay on the
    // board.
    turn({a[0], a[1], b[0]});
    turn({a[2], b[1], c[0]});  // every card of set 0 has been seen now
    turn({b[2], c[1], c[2]});  // and it is not taken: a missed chance
    playToEnd();
    ASSERT_TRUE(gc().isGameFinished);
    EXPECT_EQ(saved->GetInt(match_records::kMissedChancesKey, 0), 1);
    EXPECT_EQ(match_records::All(*saved).size(), 1u);

    advance(1.0);
    ASSERT_TRUE(shown("missedChancesButton"));
    EXPECT_FALSE(shown("pauseKIMemoryButton"));
    tap("missedChancesButton");
    ASSERT_TRUE(replay().IsOpen());
    // Gives up after 400 steps of 0.05 s, 20 s in all; CurrentStop is negative until the replay
    // halts at a chance.
    for (int i = 0; i < 400 && replay().CurrentStop() < 0; ++i) advance(0.05);
    ASSERT_EQ(replay().CurrentStop(), 0);
    EXPECT_EQ(replay().Replayed(), 6) << "stopped before the third turn's first card";
    ASSERT_EQ(replay().MissedChances().size(), 1u);
    const auto& chance = replay().MissedChances()[0];
    EXPECT_EQ(chance.cards, (std::array<int, 3>{a[0]->id, a[1]->id, a[2]->id}));
    for (int k = 0; k < 3; ++k) {
        const std::string big = "chanceCardPic_" + std::to_string(k);
        ASSERT_TRUE(shown(big));
        EXPECT_EQ(find(big)->getComponent<Image>()->sprite, a[k]->sr->sprite);
        EXPECT_TRUE(shown("replayMark_" + std::to_string(a[k]->id)));
    }
    EXPECT_NE(text("replayCaption").find("Missed chance 1/1"), std::string::npos);
    // The stop holds until Continue.
    advance(3.0);
    EXPECT_EQ(replay().Replayed(), 6);
    tap("replayContinueButton");
    for (int i = 0; i < 2000 && !replay().IsFinished(); ++i) advance(0.05);
    EXPECT_TRUE(replay().IsFinished());
    EXPECT_EQ(text("replayCaption"), "End of the match");
    tap("replayCloseButton");
    EXPECT_FALSE(shown("missedChancesPanel"));
    // The back key closes the replay before it asks about leaving.
    tap("missedChancesButton");
    ASSERT_TRUE(replay().IsOpen());
    back();
    EXPECT_FALSE(replay().IsOpen());
    EXPECT_FALSE(shown("reallyExitGamePanel"));

    Stats& stats = *controller().getComponent<Stats>();
    // The replay was opened twice by now, and the count is still the one from the match.
    EXPECT_EQ(stats.GetStatsText(10), "Missed chances: 1");
}

}  // namespace
}  // namespace gw::test
