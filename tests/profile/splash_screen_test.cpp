/*
 * Plays the splash scene over a good, an altered and an unopenable store and follows where it
 * leads. With a good profile the splash runs the start-up and moves on to the main scene by itself
 * after a short wait. Otherwise it opens a notice and stays until the player taps: either play on
 * without saving, or reset, which needs a second tap and then runs the splash scene again. The
 * fixture's counters for start-ups, finishes, fresh profiles and main scene loads show which path
 * was taken.
 */
#include "profile/splash_screen.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/ui.h"
#include "profile/saved_data_notice.h"
#include "profile/splash_wiring.h"
#include "tests/profile/profile_fixture.h"
#include "text/resource_text.h"
#include "text/translator.h"

namespace gw {
namespace {

class SplashTest : public test::ProfileFixture {
  protected:
    // Passing false acts out a store that could not be opened: the scene gets a null store and a
    // text that describes the problem.
    void start(bool withStore = true) {
        engine.registerScene("Splash", [this, withStore](Scene& scene) {
            SplashWiring w;
            // A new profile started from the notice is the store the splash runs over next.
            const bool opened = withStore || freshProfiles > 0;
            w.store = opened ? store.get() : nullptr;
            w.storeProblem =
                opened ? ""
                       : "The saved data in /x/profile.db is damaged (file is not a database).";
            w.device = {test::kTestDevice, "it"};
            w.onStartUp = [this] { ++startUps; };
            w.onFinished = [this] { ++finishes; };
            // Offered only without a store. Raising freshProfiles makes the next run of this scene
            // find the fixture's store, as if the new profile had been created.
            if (!opened) {
                w.startFreshProfile = [this] {
                    ++freshProfiles;
                    return StoreResult{};
                };
            }
            // Read when the scene is built, so a test that wants translated texts has to set
            // translate before calling start.
            w.translate = translate;
            wireSplashScene(scene, w);
        });
        // An empty scene that only counts its loads; reaching it is how the tests see that the
        // splash is over.
        engine.registerScene("Main Scene", [this](Scene&) { ++mainLoads; });
        engine.loadScene("Splash");
        backend.stepFrame();
    }
    // Goes through a normal start and a hashed write first, so that the profile is valid and the
    // edit of Coins from 30 to 30000 is what breaks it. Must run before start.
    void tamper() {
        RunProfileStartUp(antiCheat, "en", 2024);
        antiCheat.SaveData("Coins", 30);
        outsideChange("UPDATE saved_data SET value = 30000 WHERE key = 'Coins'");
    }
    SavedDataNotice* notice() {
        GameObject* panel = engine.scene().find("savedDataNoticePanel", true);
        return panel ? panel->getComponent<SavedDataNotice>() : nullptr;
    }
    void click(const char* name) {
        // Invokes the button's handler directly, in place of a tap on the screen.
        engine.scene().find(name)->getComponent<Button>()->onClick.invoke();
    }

    Engine engine;
    HeadlessBackend backend{engine};
    int startUps = 0, finishes = 0, mainLoads = 0, freshProfiles = 0;
    std::function<std::string(std::string_view)> translate;
};

TEST_F(SplashTest, AFirstStartGrantsTheDefaultsAndMovesOnToTheMainScene) {
    start();
    EXPECT_EQ(startUps, 1);
    EXPECT_TRUE(antiCheat.CheckSavedData());
    EXPECT_EQ(store->getString("Language"), "italian");
    EXPECT_EQ(store->getInt("Player2-Product_Avatars"), 2000002);
    EXPECT_FALSE(notice()->IsOpen());
    // The first frame has done the start-up, but the splash is still on screen.
    EXPECT_EQ(mainLoads, 0);

    backend.advance(1.6);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(mainLoads, 1);
    EXPECT_EQ(engine.scene().name(), "Main Scene");
}

TEST_F(SplashTest, ATamperedProfileShowsTheNoticeAndWaitsWithoutWriting) {
    tamper();
    // Kept to show later that the locked start did not make a new hash over the changed coins.
    const std::string hash = store->getString("Hash");
    start();
    ASSERT_TRUE(notice()->IsOpen());
    EXPECT_EQ(engine.scene().find("savedDataNoticeTitle")->getComponent<Text>()->text,
              "Your progress cannot be saved");
    EXPECT_TRUE(store->writesHeld());

    // Three times longer than the 1.6 seconds in which a good profile reaches the main scene.
    backend.advance(5.0);
    EXPECT_EQ(mainLoads, 0) << "the splash waits for the player";
    EXPECT_EQ(store->getString("Hash"), hash);
    EXPECT_EQ(store->getInt("Coins"), 30000);

    click("continueWithoutSavingButton");
    backend.stepFrame();
    EXPECT_EQ(mainLoads, 1);
    EXPECT_TRUE(store->writesHeld()) << "playing on saves nothing";
    // The hold on writes carries on into the main scene, so later saves in this session fail as
    // well.
    EXPECT_EQ(antiCheat.SaveData("Coins", 1), SaveOutcome::failed);
}

TEST_F(SplashTest, ResettingTakesTwoTapsAndStartsAFreshProfile) {
    tamper();
    start();
    // The first tap only changes the button to ask for confirmation; the second one deletes the
    // profile.
    click("resetProfileButton");
    EXPECT_TRUE(notice()->isConfirmingReset());
    EXPECT_EQ(engine.scene().find("resetProfileButtonTxt")->getComponent<Text>()->text,
              "Tap again to reset");
    EXPECT_EQ(store->getInt("Coins"), 30000) << "one tap deletes nothing";

    click("resetProfileButton");
    backend.stepFrame();
    // The first start-up was the one that found the altered data, the second one ran over the
    // reset profile.
    EXPECT_EQ(startUps, 2) << "the splash scene ran again";
    EXPECT_FALSE(store->writesHeld());
    EXPECT_FALSE(notice()->IsOpen());
    EXPECT_EQ(store->getInt("Coins"), 0);
    EXPECT_TRUE(antiCheat.CheckSavedData());
    // tamper started the old profile with en, so italian can only come from the new start with the
    // device language it.
    EXPECT_EQ(store->getString("Language"), "italian");
    backend.advance(1.6);
    EXPECT_EQ(mainLoads, 1);
}

TEST_F(SplashTest, AStoreThatCannotBeOpenedOffersANewProfileOrPlayingWithoutSaving) {
    start(false);
    ASSERT_TRUE(notice()->IsOpen());
    EXPECT_EQ(engine.scene().find("savedDataNoticeMessage")->getComponent<Text>()->text,
              "The saved data in /x/profile.db is damaged (file is not a database).\n\nStart a "
              "new profile (the old file stays in the data folder) or play without saving.");
    // Without a store there is no profile to start, so the start-up has not run yet.
    EXPECT_EQ(startUps, 0);
    backend.advance(3.0);
    EXPECT_EQ(mainLoads, 0) << "the splash waits for the player";

    // A new profile takes two taps; then the splash runs over it as a first start.
    click("resetProfileButton");
    // The wording differs from that of a reset, since here the old file stays and a new profile is
    // started.
    EXPECT_EQ(engine.scene().find("resetProfileButtonTxt")->getComponent<Text>()->text,
              "Tap again to start anew");
    EXPECT_EQ(freshProfiles, 0);
    click("resetProfileButton");
    backend.stepFrame();
    EXPECT_EQ(freshProfiles, 1);
    // The first start-up of this test, because the earlier run of the scene had no store.
    EXPECT_EQ(startUps, 1);
    EXPECT_FALSE(notice()->IsOpen());
    backend.advance(1.6);
    EXPECT_EQ(mainLoads, 1);
    EXPECT_FALSE(engine.quitRequested());
}

TEST_F(SplashTest, PlayingWithoutSavingIsOfferedWhenTheStoreCannotBeOpened) {
    start(false);
    EXPECT_EQ(engine.scene().find("continueWithoutSavingButtonTxt")->getComponent<Text>()->text,
              "Play without saving");
    click("continueWithoutSavingButton");
    backend.advance(2.0);
    EXPECT_EQ(mainLoads, 1);
    // Going on without a store leads to the main scene and does not end the game.
    EXPECT_FALSE(engine.quitRequested());
}

TEST_F(SplashTest, TheNoticeSpeaksThePlayersLanguage) {
    auto translator = std::make_shared<Translator>(resourceLoaderFor(defaultResourceRoot()));
    translator->SetLanguageName("german");
    // The function holds its own share of the translator, which keeps it alive for as long as the
    // scene may ask for texts.
    translate = [translator](std::string_view s) { return translator->GetMeldeTranslation(s); };
    tamper();
    start();
    ASSERT_TRUE(notice()->IsOpen());
    const auto text = [this](const char* name) {
        return engine.scene().find(name)->getComponent<Text>()->text;
    };
    EXPECT_EQ(text("savedDataNoticeTitle"), "Dein Fortschritt kann nicht gespeichert werden");
    EXPECT_EQ(text("resetProfileButtonTxt"), "Profil zurücksetzen");
    EXPECT_EQ(text("continueWithoutSavingButtonTxt"), "Ohne Speichern spielen");
    // Position 0 means that the message begins with these words; the rest of the text is left
    // open.
    EXPECT_EQ(text("savedDataNoticeMessage").rfind("Die gespeicherten Daten", 0), 0u);
}

}  // namespace
}  // namespace gw
