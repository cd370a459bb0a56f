// The versus panel and the store-screenshot captions.
#include "menu_fixture.h"
#include "screens/message_panel.h"
#include "screens/screenshot_controller.h"
#include "screens/settings_menu.h"
#include "screens/vs_panel.h"
#include "text/translator.h"

namespace gw::test {
namespace {

class VisualTest : public MenuFixture {};

// Only place 1 is filled, by a computer player, so the panel must show that one name and picture
// and hide the empty places 2 and 3.
TEST_F(VisualTest, TheVersusPanelShowsTheSetupsAvatarsAndNamesThenExplodesAndCloses) {
    openSetup();
    tap("kiButtons_1");
    auto& vs = *controller().getComponent<VSPanel>();
    vs.StartVSPanel();
    advance(0.1);
    EXPECT_TRUE(shown("vsPanel_Content"));
    EXPECT_EQ(text("playersName_Inputfields_1"), prepare().playerNamesSuffix[1]);
    EXPECT_EQ(find("vsAvatarImages_1")->getComponent<Image>()->sprite, prepare().kiSprite);
    for (const char* empty : {"vsAvatarImages_2", "playersName_Inputfields_3"})
        EXPECT_FALSE(shown(empty)) << empty;
    // The three checks bracket the animation: no explosion at 0.1 s, explosion at 1.3 s, panel
    // closed at 2.7 s.
    EXPECT_FALSE(shown("explosion"));
    // Its own animation explodes and closes it, so the board below can be played.
    advance(1.2);
    EXPECT_TRUE(shown("explosion"));
    advance(1.4);
    EXPECT_FALSE(shown("vsPanel"));
}

// The second notice comes at 1.0 s, must still show at 2.0 s and be gone at 2.6 s. Had it kept the
// first one's clock, it would vanish too early.
TEST_F(VisualTest, ANewerNoticeReplacesTheOlderAndRestartsItsTime) {
    MessagePanel& m = *MessagePanel::of(scene());
    m.ShowMeldePanel("first");
    advance(1.0);
    m.ShowWarningMeldePanel("second");
    EXPECT_EQ(text("meldungTxt"), "second");
    EXPECT_EQ(find("meldungPanel")->getComponent<Image>()->color, ui_kit::rgba(255, 0, 0, 103));
    advance(1.0);
    EXPECT_TRUE(shown("meldungPanel"));  // 2 s after the first, 1 s after the second
    EXPECT_TRUE(shown("meldungPlate")) << "the screen below never shows through the text";
    advance(0.6);
    EXPECT_FALSE(shown("meldungPanel"));
    EXPECT_FALSE(shown("meldungPlate"));
    // A notice never takes a touch meant for the screen below.
    m.ShowMeldePanel("over the screen");
    // The answer is searched for the part that the notice's panel, plate and text names share, so
    // a hit on one of them fails the test.
    const std::string answer = driver.execute("touch 640 54");
    EXPECT_EQ(answer.find("meldung"), std::string::npos) << answer;
    // A permanent notice neither times out nor gives way to an ordinary one: 3 s is well past the
    // 1.6 s in which the others disappear.
    m.ShowPermanentlyPanel("stays");
    m.ShowMeldePanel("ignored");
    advance(3.0);
    EXPECT_EQ(text("meldungTxt"), "stays");
    EXPECT_TRUE(shown("meldungPanel"));
}

// No time passes between the three calls, which is what makes the later ones wait instead of
// replacing the first.
TEST_F(VisualTest, NoticesOfOneMomentAreShownOneAfterTheOther) {
    MessagePanel& m = *MessagePanel::of(scene());
    m.ShowMeldePanel("Player \"ann\" left room!");
    m.ShowMeldePanel("Not enough players in game!");
    m.ShowMeldePanel("Not enough players in game!");  // once is enough
    EXPECT_EQ(text("meldungTxt"), "Player \"ann\" left room!");
    advance(1.6);
    EXPECT_EQ(text("meldungTxt"), "Not enough players in game!");
    // A repeat that had been queued as well would still be showing here.
    advance(1.6);
    EXPECT_FALSE(shown("meldungPanel"));
    // A notice of a later frame replaces what waits, as it replaces what shows.
    m.ShowMeldePanel("one");
    // "two" waits behind "one" until "three" drops both. Had "two" stayed queued, it would be on
    // show after the last advance.
    m.ShowMeldePanel("two");
    advance(0.5);
    m.ShowMeldePanel("three");
    advance(1.6);
    EXPECT_FALSE(shown("meldungPanel")) << text("meldungTxt");
}

class ScreenshotTest : public MenuFixture {
  protected:
    void SetUp() override {
        // Set before the base SetUp runs, so that the setup already sees it.
        deps.screenshots = true;
        MenuFixture::SetUp();
        addScreenCommands(driver);
    }
};

TEST_F(ScreenshotTest, NumberKeysPickACaptionAndTheRightArrowStepsTheLanguage) {
    Translator& t = *hooks().translator;
    EXPECT_EQ(text("screenshotText"), t.GetScreenshotTranslation(6));
    driver.execute("caption 1");
    EXPECT_EQ(text("screenshotText"), "Find 3 memos that belong together!");
    // The arrow changes the language of the whole menu but keeps caption 1.
    driver.execute("caption right");
    EXPECT_EQ(controller().getComponent<SettingsMenu>()->language, Language::french);
    EXPECT_EQ(text("screenshotText"), t.GetScreenshotTranslation(1));
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text("screenshotText").rfind("Trouve 3", 0), 0u);
    EXPECT_EQ(text("playOfflineButtonTxt"), "Jouer");
    // A refused number must leave the current caption in place, hence the 1 below.
    EXPECT_NE(driver.execute("caption 7").find("\"ok\":false"), std::string::npos);
    EXPECT_EQ(find("Canvas_Screenshots")->getComponent<ScreenshotController>()->screenshotNumber,
              1);
    // The caption band never takes a touch meant for the screen below.
    EXPECT_EQ(tap("settingsButton"), "settingsButton");
}

}  // namespace
}  // namespace gw::test
