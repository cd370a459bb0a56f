/*
 * Checks the match settings, which are static and therefore shared by every test and scene in the
 * process. The fixture puts them back to their start values around each test. The tests then look
 * at those start values, at what loading the main scene resets or keeps, and at which numbers
 * SetDifficulty() accepts.
 */
#include "match/settings.h"

#include <gtest/gtest.h>

#include "app/scenes.h"
#include "engine/headless/headless_backend.h"

namespace gw {
namespace {

class SettingsTest : public ::testing::Test {
  protected:
    // Reset on both sides: earlier code in the same process may have changed the statics, and
    // later tests must not inherit these.
    void SetUp() override { Settings::ResetProcessState(); }
    void TearDown() override { Settings::ResetProcessState(); }
};

TEST_F(SettingsTest, ProcessStartsOnAnEasyBoardBeforeTheMainSceneExists) {
    EXPECT_EQ(Settings::difficulty, Settings::easy);
    EXPECT_EQ(Settings::timeOutReason, -1);
    EXPECT_EQ(Settings::players, 1);
}

TEST_F(SettingsTest, MainSceneReloadResetsTheMatchButKeepsTheSlots) {
    Engine engine;
    HeadlessBackend backend(engine);
    GameContext ctx;  // no saved data, no sound: the scene keeps values in memory
    registerScenes(engine, ctx);
    engine.loadScene("Main Scene");
    EXPECT_EQ(Settings::difficulty, Settings::medium);

    // A four-player expert match, part-way through.
    Settings::difficulty = Settings::expert;
    // Each value set here that the reload should reset differs from its reset value, so a field
    // the reload forgot would show up below.
    Settings::players = 4;
    Settings::playerNamen = {"ana", "ki 1", "ki 2", "ki 3"};
    Settings::isHuman = {true, false, false, false};
    Settings::isKI = {false, true, true, true};
    Settings::kiDifficulties = {0, 1, 3, 4};
    Settings::timer = 12.5f;
    Settings::points = 900;
    Settings::versuche = 7;
    Settings::isPause = true;
    Settings::timeOutReason = 2;
    Settings::hasGameJustStarted = true;
    Settings::isTutorial = true;
    backend.advance(0.5);

    // The second load is the one under test. Match state goes back to its defaults, while the
    // player slots and the two flags checked last must come through unchanged.
    engine.loadScene("Main Scene");
    EXPECT_EQ(Settings::difficulty, Settings::medium);
    EXPECT_EQ(Settings::players, 1);
    EXPECT_EQ(Settings::timer, 0.0f);
    EXPECT_EQ(Settings::points, 0);
    EXPECT_EQ(Settings::versuche, 0);
    EXPECT_FALSE(Settings::isPause);
    EXPECT_EQ(Settings::timeOutReason, -1);
    EXPECT_EQ(Settings::playerNamen[3], "ki 3");
    EXPECT_TRUE(Settings::isKI[1]);
    EXPECT_TRUE(Settings::isHuman[0]);
    EXPECT_EQ(Settings::kiDifficulties[3], 4);
    EXPECT_TRUE(Settings::hasGameJustStarted);
    EXPECT_TRUE(Settings::isTutorial);
}

TEST_F(SettingsTest, SetDifficultyTakesOnlyBoardSizes) {
    struct Case {
        int d;
        Settings::difficulties expected;
    };
    // The cases share this state, so their order matters: 4 and -1 must leave hard standing, and
    // 100 must leave the expert set by the 3 before it.
    Settings::difficulty = Settings::hard;
    for (Case c :
         {Case{4, Settings::hard}, Case{-1, Settings::hard}, Case{0, Settings::easy},
          Case{3, Settings::expert}, Case{100, Settings::expert}, Case{1, Settings::medium}}) {
        Settings::SetDifficulty(c.d);
        EXPECT_EQ(Settings::difficulty, c.expected) << "SetDifficulty(" << c.d << ")";
    }
}

}  // namespace
}  // namespace gw
