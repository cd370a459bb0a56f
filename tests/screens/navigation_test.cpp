// Screen switches, touch blocking and the back key on every screen and in every state.
#include "menu_fixture.h"
#include "screens/back_button_handler.h"
#include "screens/settings_menu.h"
#include "screens/stats.h"

namespace gw::test {
namespace {

/// Pickers and the buy-product panel as open/closed flags, with the calls they received.
class FakeShop : public ShopHooks {
  public:
    // These flags are both the input and the result. A test sets one to pretend the panel is open,
    // and the matching close call clears it, so a second back key finds that panel gone and moves
    // on to whatever is next.
    bool buyOpen = false, avatarsOpen = false, packsOpen = false;
    int refreshes = 0;
    bool IsShopBuyProductIsOpen() override { return buyOpen; }
    void CloseBuyProductPanel() override { buyOpen = false; }
    bool IsAvatarsPanelIsOpen() override { return avatarsOpen; }
    void CloseAvatarsPanel() override { avatarsOpen = false; }
    bool IsMemoPackPanelIsOpen() override { return packsOpen; }
    void CloseMemoPackPanel() override { packsOpen = false; }
    void OpenMemoPackPanel() override { packsOpen = true; }
    void RefreshShop(bool) override { ++refreshes; }
};

// Records calls and changes no screen. The tests compare the counters with exact numbers, so a
// call made twice fails as surely as one left out.
class FakeOnline : public OnlineHooks {
  public:
    int leftEverything = 0, leftRoom = 0, opened = 0, closed = 0, cancelled = 0;
    bool connecting = false;
    void LeaveEverything() override { ++leftEverything; }
    void LeaveRoom() override { ++leftRoom; }
    void OpenOnlineMenu() override { ++opened; }
    void CloseOnlineMenu() override { ++closed; }
    bool isConnectingPanelShown() override { return connecting; }
    // Clearing the flag matters as much as counting: while it stayed true, later back keys in the
    // same test would still find a connecting window.
    void CancelConnectionSoCLoseIsConnectionWindow() override {
        connecting = false;
        ++cancelled;
    }
};

class NavigationTest : public MenuFixture {
  protected:
    // The fixture keeps its own pointers to the fakes, so a test can change their state and read
    // their counters after the hooks have been handed the same objects.
    std::shared_ptr<FakeShop> shop = std::make_shared<FakeShop>();
    std::shared_ptr<FakeOnline> online = std::make_shared<FakeOnline>();
    void SetUp() override {
        // The base set-up runs first and the fakes are assigned after it, so they are the hooks in
        // place when the test body starts.
        MenuFixture::SetUp();
        hooks().shop = shop;
        hooks().online = online;
    }
};

TEST_F(NavigationTest, AnimatedSwitchBlocksTouchesUntilTheTargetHasOpened) {
    EXPECT_EQ(menu().currentScreen, menu().title_Screen_Panel);
    tap("playOfflineButton");
    // The closing animation runs: the target is set, the touch block is up.
    EXPECT_EQ(menu().upComingOpenScreen, menu().game_Prepare_Panel);
    // The two fields differ for as long as the switch runs: currentScreen keeps the old screen
    // until the new one has opened.
    EXPECT_EQ(menu().currentScreen, menu().title_Screen_Panel);
    EXPECT_TRUE(shown("dontTouchPanel"));
    // tap returns the name of the object that took the touch, so this shows the block got it and
    // not the button. The next check confirms that the target was not changed to the online menu.
    EXPECT_EQ(tap("onlineButton"), "dontTouchPanel");
    EXPECT_EQ(menu().upComingOpenScreen, menu().game_Prepare_Panel);
    advance(1.0);
    EXPECT_EQ(menu().currentScreen, menu().game_Prepare_Panel);
    EXPECT_FALSE(shown("dontTouchPanel"));
    EXPECT_FALSE(shown("title_Screen_Panel_Content"));
    EXPECT_TRUE(shown("game_Prepare_Panel_Content"));
}

TEST_F(NavigationTest, ARequestDuringASwitchRetargetsIt) {
    tap("playOfflineButton");
    ASSERT_EQ(menu().upComingOpenScreen, menu().game_Prepare_Panel);
    // Called directly because a tap would land on the touch block while the first switch is still
    // running.
    menu().OpenOfflineScreen(menu().shop_Panel);
    EXPECT_EQ(menu().upComingOpenScreen, menu().shop_Panel);
    advance(1.0);
    EXPECT_EQ(menu().currentScreen, menu().shop_Panel);
    EXPECT_TRUE(shown("shop_Panel_Content"));
    // The abandoned target must not appear as well, and the block must come down once although two
    // switches were asked for.
    EXPECT_FALSE(shown("game_Prepare_Panel_Content"));
    EXPECT_FALSE(shown("dontTouchPanel"));
}

TEST_F(NavigationTest, OpeningTheCurrentScreenDoesNothing) {
    menu().OpenOfflineScreen(menu().title_Screen_Panel);
    // A switch that had begun would show the block at once, as it does after a tap, so no time has
    // to pass before this check.
    EXPECT_FALSE(shown("dontTouchPanel"));
    EXPECT_EQ(menu().currentScreen, menu().title_Screen_Panel);
}

TEST_F(NavigationTest, ImmediateOfflineSwitchBlocksTouchesForHalfASecond) {
    menu().OpenOfflineScreen(menu().shop_Panel, true);
    // With true as second argument currentScreen changes inside the call, and a different panel,
    // tempDontTouchPanel, holds the touches back.
    EXPECT_EQ(menu().currentScreen, menu().shop_Panel);
    EXPECT_TRUE(shown("tempDontTouchPanel"));
    EXPECT_FALSE(shown("dontTouchPanel"));
    // The two steps lie on either side of the half second: at 0.4 s the block is still up, at 0.4
    // + 0.2 = 0.6 s it is gone.
    advance(0.4);
    EXPECT_TRUE(shown("tempDontTouchPanel"));
    advance(0.2);
    EXPECT_FALSE(shown("tempDontTouchPanel"));
    EXPECT_TRUE(shown("shop_Panel_Content"));
    EXPECT_EQ(shop->refreshes, 1);
}

TEST_F(NavigationTest, AnImmediateSwitchToTheSetupKeepsItsNames) {
    menu().OpenOfflineScreen(menu().game_Prepare_Panel, true);
    // Waits out the half-second touch block; before that the tap on the play button would not
    // reach it.
    advance(0.6);
    EXPECT_EQ(prepare().playerNamesSuffix[0], "player 1");
    tap("playButtonPanel");
    advance(1.5);
    // The name has to survive both the immediate switch and the start of the match, where it is
    // read from Settings.
    EXPECT_EQ(Settings::playerNamen[0], "player 1");
}

TEST_F(NavigationTest, BackOnTheTitleScreenTogglesQuitPanelAfterClosingSettingsAndCredits) {
    back();
    EXPECT_TRUE(shown("reallyWantsToExitApplicationPanel"));
    back();
    EXPECT_FALSE(shown("reallyWantsToExitApplicationPanel"));
    tap("settingsButton");
    tap("creditsButton");
    ASSERT_TRUE(shown("creditsPanel"));
    // Credits were opened from the settings, so each back key takes off one layer: credits first,
    // then settings, and only the third press brings up the quit panel.
    back();
    EXPECT_FALSE(shown("creditsPanel"));
    EXPECT_TRUE(shown("settingsMenu"));
    back();
    EXPECT_FALSE(shown("settingsMenu"));
    EXPECT_FALSE(shown("reallyWantsToExitApplicationPanel"));
    back();
    EXPECT_TRUE(shown("reallyWantsToExitApplicationPanel"));
    tap("quitYesButton");
    EXPECT_TRUE(engine.quitRequested());
}

TEST_F(NavigationTest, BackOnTheSetupScreenClosesOnePickerAtATimeThenReturns) {
    openSetup();
    // Both pickers are marked open together to fix their order: avatars close first, the memo
    // packs on the next press.
    shop->packsOpen = true;
    shop->avatarsOpen = true;
    back();
    EXPECT_FALSE(shop->avatarsOpen);
    EXPECT_TRUE(shop->packsOpen);
    // The target is still the setup screen, so the press that closed a picker did not start a
    // switch as well.
    EXPECT_EQ(menu().upComingOpenScreen, menu().game_Prepare_Panel);
    back();
    EXPECT_FALSE(shop->packsOpen);
    back();
    advance(1.0);
    EXPECT_EQ(menu().currentScreen, menu().title_Screen_Panel);
    EXPECT_FALSE(menu().isOnline);
    // Leaving the setup empties every name entry.
    for (const std::string& n : prepare().playerNames) EXPECT_EQ(n, "");
    for (const std::string& n : prepare().playerNamesSuffix) EXPECT_EQ(n, "");
}

TEST_F(NavigationTest, BackFromTheOnlineLobbyReturnsToTheOnlineMenu) {
    tapAndSettle("onlineButton");
    ASSERT_EQ(menu().currentScreen, menu().online_Menu_Panel);
    menu().OpenOnlineScreen(menu().game_Prepare_Panel);
    // The lobby and the offline setup share one panel. This flag marks the game as online, and
    // here back leads to the online menu and leaves the room instead of going to the title.
    prepare().isOnlineGame = true;
    advance(1.0);
    back();
    advance(1.0);
    EXPECT_EQ(menu().currentScreen, menu().online_Menu_Panel);
    EXPECT_EQ(online->leftRoom, 1);
    EXPECT_FALSE(prepare().isOnlineGame);
}

TEST_F(NavigationTest, BackOnTheOnlineMenuClosesStatisticsThenLeavesTheService) {
    tapAndSettle("onlineButton");
    EXPECT_EQ(online->opened, 1);
    tap("statsButton");
    ASSERT_TRUE(shown("statsPanel"));
    back();
    EXPECT_FALSE(shown("statsPanel"));
    EXPECT_EQ(menu().upComingOpenScreen, menu().online_Menu_Panel);
    back();
    advance(1.0);
    EXPECT_EQ(menu().currentScreen, menu().title_Screen_Panel);
    // The flag is still true on the title screen here, while returning from the offline setup
    // leaves it false, so it does not tell which screen is showing.
    EXPECT_TRUE(menu().isOnline);
    EXPECT_EQ(online->closed, 1);
    EXPECT_EQ(online->leftEverything, 1);
    EXPECT_TRUE(online->hasBeenKicked);
}

TEST_F(NavigationTest, BackOnTheShopClosesTheBuyPanelThenReturnsToTheTitle) {
    tapAndSettle("shopButton");
    ASSERT_EQ(menu().currentScreen, menu().shop_Panel);
    shop->buyOpen = true;
    back();
    EXPECT_FALSE(shop->buyOpen);
    EXPECT_EQ(menu().currentScreen, menu().shop_Panel);
    back();
    advance(1.0);
    EXPECT_EQ(menu().currentScreen, menu().title_Screen_Panel);
}

TEST_F(NavigationTest, TheConnectingWindowAndTheTutorialComeBeforeEveryScreenRule) {
    online->connecting = true;
    back();
    // The press is used up by cancelling the connection; the quit panel of the title screen must
    // stay closed.
    EXPECT_EQ(online->cancelled, 1);
    EXPECT_FALSE(shown("reallyWantsToExitApplicationPanel"));

    struct CountingTutorial : TutorialHooks {
        int skips = 0;
        void OpenSkipTutorialPanel() override { ++skips; }
    };
    auto tutorial = std::make_shared<CountingTutorial>();
    hooks().tutorial = tutorial;
    Settings::isTutorial = true;
    // A picker open during the tutorial still closes first, before any offer to skip.
    shop->avatarsOpen = true;
    back();
    EXPECT_FALSE(shop->avatarsOpen);
    back();
    EXPECT_EQ(tutorial->skips, 0);  // the tutorial was never completed
    (void)saved->SetInt("Tutorial", 1);
    // With the saved "Tutorial" value now 1, the same key press offers the skip that it withheld
    // just before.
    back();
    EXPECT_EQ(tutorial->skips, 1);
    EXPECT_FALSE(shown("reallyWantsToExitApplicationPanel"));
    // This setting is global and outlives the test's scene, so it is put back by hand.
    Settings::isTutorial = false;
}

TEST_F(NavigationTest, BackInAMatchTogglesLeavePanelOrContinuesFromThePause) {
    openSetup();
    startMatch();
    back();
    EXPECT_TRUE(shown("reallyExitGamePanel"));
    back();
    EXPECT_FALSE(shown("reallyExitGamePanel"));
    tap("pauseButton");
    advance(0.1);
    ASSERT_TRUE(finish().CheckIfMenuIsSchonOpen());
    // Pausing stops game time altogether, so continuing has to restore the scale to 1 as well as
    // close the menu.
    EXPECT_EQ(engine.timeScale(), 0.0f);
    back();
    advance(0.5);
    EXPECT_FALSE(finish().CheckIfMenuIsSchonOpen());
    EXPECT_FALSE(Settings::isPause);
    EXPECT_EQ(engine.timeScale(), 1.0f);
    EXPECT_FALSE(shown("reallyExitGamePanel"));
}

TEST_F(NavigationTest, BackAfterTheMatchTogglesLeavePanelAndSkipsAnOpenRewardFirst) {
    struct CountingReward : RewardHooks {
        bool open = false;
        int skips = 0;
        bool IsPanelOpen() override { return open; }
        void SkipPlayerRewardPanel() override {
            // Skipping also closes the panel, so the next back key is free to act on the match.
            open = false;
            ++skips;
        }
    };
    auto reward = std::make_shared<CountingReward>();
    hooks().reward = reward;
    openSetup();
    startMatch();
    reward->open = true;
    back();
    EXPECT_EQ(reward->skips, 1);
    EXPECT_FALSE(shown("reallyExitGamePanel"));
    playToEnd();
    ASSERT_TRUE(gc().isGameFinished);
    back();
    EXPECT_TRUE(shown("reallyExitGamePanel"));
    EXPECT_TRUE(finish().CheckIfMenuIsSchonOpen());  // the result stays under it
    back();
    EXPECT_FALSE(shown("reallyExitGamePanel"));
}

TEST_F(NavigationTest, ConfirmingTheLeaveMatchPanelReturnsToTheMenus) {
    openSetup();
    startMatch();
    back();
    ASSERT_TRUE(shown("reallyExitGamePanel"));
    tap("reallyExitGameNoButton");
    EXPECT_FALSE(shown("reallyExitGamePanel"));
    EXPECT_TRUE(gc().hasStartedGame);
    back();
    tap("reallyExitGameYesButton");
    advance(1.0);
    EXPECT_FALSE(gc().hasStartedGame);
    EXPECT_EQ(menu().currentScreen, menu().title_Screen_Panel);
    EXPECT_TRUE(shown("title_Screen_Panel_Content"));
    // The default of -1 separates a stored 0 from a value that was never written.
    EXPECT_EQ(saved->GetInt("Rematch", -1), 0);
}

TEST_F(NavigationTest, BackgroundStartTriggerHasTwoDigits) {
    EXPECT_EQ(Menu::StartTrigger(0), "isStarting01");
    EXPECT_EQ(Menu::StartTrigger(2), "isStarting03");
    // The index counts from zero and the name from one: 0 gives 01 and 2 gives 03. The extra zero
    // goes by the index, so 9 still gets it and yields isStarting010, while 10 yields
    // isStarting11.
    EXPECT_EQ(Menu::StartTrigger(9), "isStarting010");
    EXPECT_EQ(Menu::StartTrigger(10), "isStarting11");
}

}  // namespace
}  // namespace gw::test
