#include "profile/splash_screen.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/ui.h"
#include "profile/saved_data_notice.h"
#include "profile/splash_wiring.h"
#include "tests/profile/profile_fixture.h"

namespace gw {
namespace {

class SplashTest : public test::ProfileFixture {
  protected:
    void start(bool withStore = true) {
        engine.registerScene("Splash", [this, withStore](Scene& scene) {
            SplashWiring w;
            w.store = withStore ? store.get() : nullptr;
            w.storeProblem =
                withStore ? ""
                          : "The saved data in /x/profile.db is damaged (file is not a database).";
            w.device = {test::kTestDevice, "it"};
            w.onStartUp = [this] { ++startUps; };
            w.onFinished = [this] { ++finishes; };
            wireSplashScene(scene, w);
        });
        engine.registerScene("Main Scene", [this](Scene&) { ++mainLoads; });
        engine.loadScene("Splash");
        backend.stepFrame();
    }
    void tamper() {
        RunProfileStartUp(antiCheat, "en", 2024);
        (void)antiCheat.SaveData("Coins", 30);
        outsideChange("UPDATE saved_data SET value = 30000 WHERE key = 'Coins'");
    }
    SavedDataNotice* notice() {
        GameObject* panel = engine.scene().find("savedDataNoticePanel", true);
        return panel ? panel->getComponent<SavedDataNotice>() : nullptr;
    }
    void click(const char* name) {
        engine.scene().find(name)->getComponent<Button>()->onClick.invoke();
    }

    Engine engine;
    HeadlessBackend backend{engine};
    int startUps = 0, finishes = 0, mainLoads = 0;
};

TEST_F(SplashTest, AFirstStartGrantsTheDefaultsAndMovesOnToTheMainScene) {
    start();
    EXPECT_EQ(startUps, 1);
    EXPECT_TRUE(antiCheat.CheckSavedData());
    EXPECT_EQ(store->getString("Language"), "italian");
    EXPECT_EQ(store->getInt("Player2-Product_Avatars"), 2000002);
    EXPECT_FALSE(notice()->IsOpen());
    EXPECT_EQ(mainLoads, 0);

    backend.advance(1.6);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(mainLoads, 1);
    EXPECT_EQ(engine.scene().name(), "Main Scene");
}

TEST_F(SplashTest, ATamperedProfileShowsTheNoticeAndWaitsWithoutWriting) {
    tamper();
    const std::string hash = store->getString("Hash");
    start();
    ASSERT_TRUE(notice()->IsOpen());
    EXPECT_EQ(engine.scene().find("savedDataNoticeTitle")->getComponent<Text>()->text,
              "Your progress cannot be saved");
    EXPECT_TRUE(store->writesHeld());

    backend.advance(5.0);
    EXPECT_EQ(mainLoads, 0) << "the splash waits for the player";
    EXPECT_EQ(store->getString("Hash"), hash);
    EXPECT_EQ(store->getInt("Coins"), 30000);

    click("continueWithoutSavingButton");
    backend.stepFrame();
    EXPECT_EQ(mainLoads, 1);
    EXPECT_TRUE(store->writesHeld()) << "playing on saves nothing";
    EXPECT_EQ(antiCheat.SaveData("Coins", 1), SaveOutcome::failed);
}

TEST_F(SplashTest, ResettingTakesTwoTapsAndStartsAFreshProfile) {
    tamper();
    start();
    click("resetProfileButton");
    EXPECT_TRUE(notice()->isConfirmingReset());
    EXPECT_EQ(engine.scene().find("resetProfileButtonTxt")->getComponent<Text>()->text,
              "Tap again to reset");
    EXPECT_EQ(store->getInt("Coins"), 30000) << "one tap deletes nothing";

    click("resetProfileButton");
    backend.stepFrame();
    EXPECT_EQ(startUps, 2) << "the splash scene ran again";
    EXPECT_FALSE(store->writesHeld());
    EXPECT_FALSE(notice()->IsOpen());
    EXPECT_EQ(store->getInt("Coins"), 0);
    EXPECT_TRUE(antiCheat.CheckSavedData());
    EXPECT_EQ(store->getString("Language"), "italian");
    backend.advance(1.6);
    EXPECT_EQ(mainLoads, 1);
}

TEST_F(SplashTest, AStoreThatCannotBeOpenedIsExplainedAndOnlyQuits) {
    start(false);
    ASSERT_TRUE(notice()->IsOpen());
    EXPECT_EQ(engine.scene().find("savedDataNoticeMessage")->getComponent<Text>()->text,
              "The saved data in /x/profile.db is damaged (file is not a database).");
    EXPECT_FALSE(engine.scene().find("resetProfileButton"));
    EXPECT_EQ(startUps, 0);
    backend.advance(3.0);
    EXPECT_EQ(mainLoads, 0);
    click("continueWithoutSavingButton");
    EXPECT_TRUE(engine.quitRequested());
}

}  // namespace
}  // namespace gw
