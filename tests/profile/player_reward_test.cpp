/*
 * Drives the panel shown after a match through a headless engine and checks both the values saved
 * in the store and what the panel shows, plays and reloads over time. The fixture registers a
 * scene builder whose sound hooks only bump counters. A typical test saves earnings with
 * SaveAllData, opens the panel with CallPlayerRewardPanel for the same amounts and steps time with
 * advance. The save comes first, so the store already holds the final level while the panel still
 * counts up to it. Closing runs the loadMainScene hook, so a second load is the sign that the
 * panel closed.
 */
#include "profile/player_reward.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/ui.h"
#include "profile/anti_cheat_system.h"
#include "profile/konfetti.h"
#include "profile/level_manager.h"
#include "profile/profile_data.h"
#include "profile/profile_wiring.h"
#include "profile/reward_panel_wiring.h"
#include "tests/profile/profile_fixture.h"

namespace gw {
namespace {

class RewardPanelTest : public test::ProfileFixture {
  protected:
    RewardPanelTest() {
        saved = std::make_shared<StoreProfileData>(*store, antiCheat);
        (void)store->setInt("DeviceID", 90210);
        (void)antiCheat.FirstStart();
        // Runs on each load of the scene, so the constructor's own load leaves loads at 1 and the
        // first close raises it to 2.
        engine.registerScene("Main Scene", [this](Scene& scene) {
            ++loads;
            GameObject& controller = scene.create("GameController");
            controller.setTag("GameController");
            wireProfileComponents(controller, *store, {test::kTestDevice, "en"});
            GameObject& canvas = scene.create("Canvas");
            canvas.addComponent<Canvas>();
            canvas.addComponent<RectTransform>().stretch();
            RewardPanelHooks hooks;
            hooks.saved = saved;
            hooks.sounds.PlayEarnXPSound = [this] { ++xpSounds; };
            hooks.sounds.PlayLevelUpSound = [this] { ++levelUpSounds; };
            hooks.sounds.PlayLevelUpMusic = [this] { ++levelUpMusic; };
            hooks.avatarPicture = [](int nr) {
                return std::string("avatar/").append(std::to_string(nr));
            };
            hooks.loadMainScene = [this] {
                ++closes;
                if (reloadOnClose) engine.loadScene("Main Scene");
            };
            wireRewardPanel(scene, controller, canvas, std::move(hooks));
        });
        engine.loadScene("Main Scene");
        backend.stepFrame();
    }

    // Looks the component up on each call instead of keeping a reference, because a close reloads
    // the scene and builds a new GameController.
    PlayerReward& reward() {
        return *engine.scene().find("GameController")->getComponent<PlayerReward>();
    }
    GameObject& panel() { return *engine.scene().find("playerRewardPanel", true); }
    std::string text(const char* name) {
        return engine.scene().find(name, true)->getComponent<Text>()->text;
    }

    /// Advances frame by frame, counting entries into the panel's level-up state.
    void advance(double seconds) {
        // Rounding keeps a product just below a whole number from losing a frame: 0.2 seconds are
        // 12 frames, 1.0 / 60.0 is one.
        const int frames = static_cast<int>(std::lround(seconds * 60.0));
        for (int i = 0; i < frames; ++i) {
            backend.stepFrame();
            GameObject* p = engine.scene().find("playerRewardPanel", true);
            auto* animator = p ? p->getComponent<Animator>() : nullptr;
            const std::string state = animator ? animator->currentStateName() : "";
            // Counts the change into levelUp, not the frames spent there. lastState outlives the
            // call, so a state that spans two calls of advance counts once.
            if (state == "levelUp" && lastState != "levelUp") ++levelUpStates;
            lastState = state;
        }
    }

    std::shared_ptr<StoreProfileData> saved;
    Engine engine;
    // Has to stay below engine: members are set up in the order they are declared, and this one is
    // built from it.
    HeadlessBackend backend{engine};
    bool reloadOnClose = true;
    int closes = 0;
    int loads = 0, xpSounds = 0, levelUpSounds = 0, levelUpMusic = 0, levelUpStates = 0;
    std::string lastState;
};

TEST_F(RewardPanelTest, EarningsAcrossTwoLevelsCountThroughBothAndSumTheBonuses) {
    (void)antiCheat.SaveData("OnlinePlayer0-Product_Avatars", 2000007);
    const int xp = 100 + 140 + 25;  // level 1 and 2 complete, 25 into level 3
    reward().SaveAllData(xp, 40);
    EXPECT_EQ(store->getInt("Level"), 3);
    EXPECT_EQ(store->getInt("XP"), 25);
    // A bonus is paid for each level reached, not for each level completed: from level 1 these are
    // levels 2 and 3.
    const int bonus = LevelManager::GetBonusCoins(2) + LevelManager::GetBonusCoins(3);
    EXPECT_EQ(store->getInt("Coins"), 40 + bonus);

    reward().CallPlayerRewardPanel("ada", xp, 40);
    EXPECT_TRUE(panel().activeSelf());
    EXPECT_TRUE(reward().IsPanelOpen());
    EXPECT_EQ(text("levelTxt"), "Level 1");
    EXPECT_EQ(text("xpTxt"), "+265 XP");
    EXPECT_EQ(text("coinsTxt"), "+40") << "the match's coins, without the bonus";
    EXPECT_EQ(
        engine.scene().find("playersName_Inputfield", true)->getComponent<InputField>()->text(),
        "ada");
    EXPECT_EQ(engine.scene().find("avatarIcon", true)->getComponent<Image>()->sprite,
              "avatar/2000007");

    // These 12 frames stay short of the 15 that make 0.25 seconds; the 6 that follow go past them.
    advance(0.2);
    EXPECT_EQ(reward().playersXP, 0) << "the first step comes after 0.25 seconds";
    advance(0.1);
    EXPECT_GT(reward().playersXP, 0);

    // At 4.3 seconds the count is over but the wait after it is not; at 8.3 seconds both are.
    advance(4.0);
    EXPECT_EQ(reward().level, 3);
    EXPECT_EQ(reward().playersXP, 25) << "the panel ends on the saved XP";
    EXPECT_EQ(levelUpSounds, 2);
    EXPECT_EQ(levelUpMusic, 2);
    EXPECT_EQ(levelUpStates, 2);
    EXPECT_EQ(text("bonus_Coins_Txt"), std::string("+").append(std::to_string(bonus)));
    EXPECT_EQ(text("levelTxt"), "Level 3");
    EXPECT_GT(xpSounds, 40);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(reward().IsPanelOpen()) << "waits 3.5 seconds after the count";

    advance(4.0);
    EXPECT_EQ(loads, 2) << "closing reloads the main scene";
}

TEST_F(RewardPanelTest, NothingEarnedClosesAfterThreeAndAHalfSecondsWithoutCounting) {
    const int xp = LevelManager::GetEarnedXP(false, 0, 24);
    reward().SaveAllData(xp, LevelManager::GetEarnedCoins(false, 0, 24));
    reward().CallPlayerRewardPanel("bo", xp, 0);
    // With nothing to count, the wait starts at once: 204 frames stay within 3.5 seconds, and 216
    // go past them.
    advance(3.4);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(reward().IsPanelOpen());
    EXPECT_EQ(xpSounds, 0);
    advance(0.2);
    EXPECT_EQ(loads, 2);
}

TEST_F(RewardPanelTest, OpeningWithoutAMatchShowsTheSavedLevel) {
    (void)antiCheat.SaveData({{"Level", 7}, {"XP", 12}});
    // No frame is stepped in this test, so the saved level and XP have to be on the panel as soon
    // as the call returns.
    reward().CallPlayerRewardPanel("cy", 0, 0);
    EXPECT_EQ(reward().level, 7);
    EXPECT_EQ(reward().playersXP, 12);
    EXPECT_EQ(text("levelTxt"), "Level 7");
    EXPECT_FLOAT_EQ(engine.scene().find("levelBar", true)->getComponent<Image>()->fillAmount,
                    12.0f / LevelManager::GetMaxXpForLevel(7));
    EXPECT_EQ(store->getInt("Level"), 7) << "nothing earned, nothing changed";
}

TEST_F(RewardPanelTest, ASecondCallWhileOpenChangesNothing) {
    reward().SaveAllData(80, 10);
    reward().CallPlayerRewardPanel("ada", 80, 10);
    advance(0.5);
    // Taken in the middle of the count: a call that started the panel again would drop the XP
    // below this. 80 XP are less than the 100 of level 1, so no level-up resets it either.
    const int shown = reward().playersXP;
    reward().CallPlayerRewardPanel("someone", 999, 999);
    EXPECT_EQ(text("xpTxt"), "+80 XP");
    EXPECT_EQ(reward().playersShouldXp, 80);
    EXPECT_GE(reward().playersXP, shown);
}

TEST_F(RewardPanelTest, SkippingCountsFasterThenClosesSoon) {
    reward().SaveAllData(600, 0);
    reward().CallPlayerRewardPanel("ada", 600, 0);
    advance(0.5);
    // Stepping starts only after 0.25 seconds, so this half second holds about a quarter second of
    // counting. The next half second would give about twice as much without a skip, hence the
    // factor 2 below.
    const int normal = reward().playersXP;

    // Skipping adds a step every 0.02 seconds next to the normal ones.
    reward().SkipPlayerRewardPanel();
    // Level and XP in one number that keeps growing over a level-up, where the XP alone start
    // again: level 1 with 90 XP is 10090, level 2 with 5 XP is 20005.
    const int before = reward().level * 10000 + reward().playersXP;
    advance(0.5);
    const int after = reward().level * 10000 + reward().playersXP;
    EXPECT_GT(after - before, 2 * normal) << "normal " << normal;

    // At most 600 frames, or ten seconds, so that a count without an end fails the next assertion
    // instead of hanging the test.
    for (int i = 0; i < 600 && reward().IsCounting(); ++i) advance(1.0 / 60.0);
    ASSERT_FALSE(reward().IsCounting());
    // One second lies within the 3.5 second wait, so the panel is still open and the second skip
    // has a wait to shorten.
    advance(1.0);
    ASSERT_EQ(loads, 1);
    reward().SkipPlayerRewardPanel();  // the count is over: close in 0.25 seconds
    advance(0.2);
    EXPECT_EQ(loads, 1);
    advance(0.1);
    EXPECT_EQ(loads, 2);
}

TEST_F(RewardPanelTest, ATouchOnThePanelSkipsAndTheClosedPanelIgnoresSkips) {
    reward().SkipPlayerRewardPanel();
    advance(1.0);
    EXPECT_EQ(loads, 1) << "a skip with the panel closed does nothing";

    reward().SaveAllData(0, 0);
    reward().CallPlayerRewardPanel("ada", 0, 0);
    // Nothing was earned, so the touch meets no running count and leads to the short close; 18
    // frames go past its 0.25 seconds.
    engine.scene().find("playerRewardPanel")->getComponent<Button>()->onClick.invoke();
    advance(0.3);
    EXPECT_EQ(loads, 2);
}

TEST_F(RewardPanelTest, ConfettiPlaysOnALevelUpAndStopsWhenClosing) {
    auto* konfetti = engine.scene().find("konfetti", true)->getComponent<Konfetti>();
    EXPECT_FALSE(konfetti->IsPlaying());
    // One XP more than level 1 needs, which gives a single level-up and ends at level 2 with 1 XP.
    reward().SaveAllData(101, 0);
    reward().CallPlayerRewardPanel("ada", 101, 0);
    bool played = false;
    // Looks after each single frame so that a short burst is not missed, and gives up after 240
    // frames, or four seconds.
    for (int i = 0; i < 240 && !played; ++i) {
        advance(1.0 / 60.0);
        played = konfetti->IsPlaying();
    }
    EXPECT_TRUE(played);
    // Keeps the scene after the close. A reload would replace its objects, and konfetti would
    // point into the old scene.
    reloadOnClose = false;
    reward().ClosePlayerRewardPanel();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(konfetti->IsPlaying());
    EXPECT_FALSE(reward().IsPanelOpen());
}

TEST_F(RewardPanelTest, EarningsCountTheCardsOnTheBoard) {
    auto* levels = engine.scene().find("GameController")->getComponent<LevelManager>();
    ASSERT_NE(levels, nullptr);
    // The calls below pass no number of cards, unlike the three-argument GetEarnedXP, so the 24
    // cards have to be found in the scene.
    for (int i = 0; i < 24; ++i)
        engine.scene().create(std::to_string(i) + "(Clone)").setTag("Memo_Obj");
    EXPECT_EQ(levels->GetEarnedXP(true, 1500), 150);
    EXPECT_EQ(levels->GetEarnedCoins(true, 1500), 200);
    EXPECT_EQ(levels->GetEarnedXP(false, 900), 12);
    EXPECT_EQ(levels->GetEarnedCoins(false, 900), 30);
}

}  // namespace
}  // namespace gw
