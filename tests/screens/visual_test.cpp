// The versus panel and the store-screenshot captions.
#include "menu_fixture.h"

#include "screens/screenshot_controller.h"
#include "screens/settings_menu.h"
#include "screens/vs_panel.h"
#include "text/translator.h"

namespace gw::test {
namespace {

class VisualTest : public MenuFixture {};

TEST_F(VisualTest, TheVersusPanelShowsTheSetupsAvatarsAndNamesThenExplodesAndCloses) {
    openSetup();
    tap("kiButtons_1");
    auto& vs = *controller().getComponent<VSPanel>();
    vs.StartVSPanel();
    advance(0.1);
    EXPECT_TRUE(shown("vsPanel_Content"));
    EXPECT_EQ(text("playersName_Inputfields_1"), prepare().playerNamesSuffix[1]);
    EXPECT_EQ(find("vsAvatarImages_1")->getComponent<Image>()->sprite, prepare().kiSprite);
    vs.vsPanel->sendMessage("StartExplosionAnim");
    EXPECT_TRUE(shown("explosion"));
    vs.vsPanel->sendMessage("CloseVSPanel");
    EXPECT_FALSE(shown("vsPanel"));
}

class ScreenshotTest : public MenuFixture {
protected:
    void SetUp() override {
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
    driver.execute("caption right");
    EXPECT_EQ(controller().getComponent<SettingsMenu>()->language, Language::french);
    EXPECT_EQ(text("screenshotText"), t.GetScreenshotTranslation(1));
    EXPECT_EQ(text("screenshotText").rfind("Trouve 3", 0), 0u);
    EXPECT_EQ(text("playOfflineButtonTxt"), "Jouer");
    EXPECT_NE(driver.execute("caption 7").find("\"ok\":false"), std::string::npos);
    EXPECT_EQ(find("Canvas_Screenshots")->getComponent<ScreenshotController>()->screenshotNumber, 1);
    // The caption band never takes a touch meant for the screen below.
    EXPECT_EQ(tap("settingsButton"), "settingsButton");
}

}  // namespace
}  // namespace gw::test
