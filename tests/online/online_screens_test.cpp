// The online menu, the join dialog and the connecting window in a main scene on the headless
// backend, without a network (the connection logic has no service).
#include "../screens/menu_fixture.h"
#include "online/launch_manager.h"
#include "screens/online_menu.h"

namespace gw::test {
namespace {

class OnlineScreensTest : public MenuFixture {
  protected:
    // Stands in for the device's clipboard. The hooks reach it through this, so a test changes
    // what is pasted by assigning to it.
    std::string clipboard;
    void SetUp() override {
        deps.withTutorial = false;
        MenuFixture::SetUp();
        // Captured by copy in the scene builder below, because the builder can run after SetUp has
        // returned and this local is gone. deps is a member and is reached through this.
        OnlineDeps od;
        od.getClipboard = [this] { return clipboard; };
        od.setClipboard = [this](const std::string& s) { clipboard = s; };
        engine.registerScene("Main Scene", [this, od](Scene& s) {
            wireMainScene(s, deps);
            wireOnlineIntoMenus(s, od);
        });
        engine.loadScene("Main Scene");
        advance(1.0);
    }
    // Dereferenced without a check, so both accessors need the loaded main scene with the online
    // parts wired in.
    ConnectingWindow& window() { return *controller().getComponent<ConnectingWindow>(); }
    OnlineMenu& online() { return *controller().getComponent<OnlineMenu>(); }
};

// The text steps every half second, and the checks fall 0.05 s after a step. Each step adds a dot
// and a leading space, and after three dots it starts again at one.
TEST_F(OnlineScreensTest, TheConnectingDotsCycleAndShowingTwiceDoesNotRestartThem) {
    window().ShowIsConnectingWindow("RandomRoom");
    EXPECT_TRUE(shown("isConnectingPanel"));
    EXPECT_EQ(text("isConnetingTitle"), "Play Match");
    EXPECT_EQ(text("isConnectingTxt"), " Searching for opponent .");
    advance(0.55);
    EXPECT_EQ(text("isConnectingTxt"), "  Searching for opponent ..");
    window().ShowIsConnectingWindow("RandomRoom");  // same subject: the dots go on
    // Now 1.05 s after the first call. Had the second call restarted the cycle, the text would not
    // have reached three dots yet.
    advance(0.5);
    EXPECT_EQ(text("isConnectingTxt"), "   Searching for opponent ...");
    advance(0.5);
    EXPECT_EQ(text("isConnectingTxt"), " Searching for opponent .");
    window().ShowIsConnectingWindow("NexoServer");  // another subject changes it in place
    EXPECT_EQ(text("isConnetingTitle"), "Online Multiplayer");
}

// ConnectionSuccess is ignored while isJoiningRoom is set, so the dots run on. Once the flag is
// cleared it stops them and writes the final text.
TEST_F(OnlineScreensTest, SuccessStopsTheDotsUnlessARoomJoinIsUnderWay) {
    window().ShowIsConnectingWindow("NexoServer");
    Settings::isJoiningRoom = true;
    window().ConnectionSuccess();
    advance(0.55);
    EXPECT_EQ(text("isConnectingTxt"), "  Is Connecting To Server ..");
    Settings::isJoiningRoom = false;
    window().ConnectionSuccess();
    // Long enough for two more steps, either of which would have overwritten "Connected!" if the
    // dots were still running.
    advance(1.0);
    EXPECT_EQ(text("isConnectingTxt"), "Connected!");
}

// The subject last shown decides what cancelling means. For a room only the join is called off and
// the player stays in online mode; for the server the whole connection is given up and
// isOnlineGame is cleared.
TEST_F(OnlineScreensTest, CancellingAServerConnectionLeavesOnlineModeAndARoomJoinDoesNot) {
    prepare().isOnlineGame = true;
    window().ShowIsConnectingWindow("FriendsRoom");
    window().CancelConnectionSoCLoseIsConnectionWindow();
    EXPECT_FALSE(shown("isConnectingPanel"));
    EXPECT_TRUE(prepare().isOnlineGame);
    EXPECT_TRUE(LaunchManager::of(scene())->isCancelingJoiningRoom);
    window().ShowIsConnectingWindow("NexoServer");
    window().CancelConnectionSoCLoseIsConnectionWindow();
    EXPECT_FALSE(prepare().isOnlineGame);
    EXPECT_TRUE(LaunchManager::of(scene())->isCancelingConnection);
}

// The typed code loses its spaces and is put in capitals, so "qw er" leads to the room "Friends
// QWER". A kick mark must be stored under that finished name to stop the join.
TEST_F(OnlineScreensTest, TheJoinDialogBuildsTheRoomNameAndAKickMarkStopsIt) {
    EXPECT_EQ(OnlineMenu::FriendsRoomName("ab cd"), "Friends ABCD");
    menu().OpenOnlineScreen(menu().online_Menu_Panel, true);
    advance(0.5);
    tap("joinFriendsRoomButton");
    advance(0.5);
    ASSERT_TRUE(shown("joinFriendsPanel"));
    clipboard = "qw er";
    tap("pasteRoomButton");
    EXPECT_EQ(text("inputFriendsRoom"), "qw er");
    LaunchManager& lm = *LaunchManager::of(scene());
    // Written with the clock and the profile that the join itself consults, so the mark is for the
    // minute in which the button is tapped.
    ASSERT_TRUE(lm.links.saved->SetString(KickMarkKey("Friends QWER", lm.links.utcNow()), "yes"));
    tap("joinRoomButton");
    advance(0.1);
    EXPECT_FALSE(shown("joinFriendsPanel"));
    // The input is remembered as it was typed, not as the room name made from it, and this happens
    // even though the join is refused.
    EXPECT_EQ(saved->GetString("LastRoomInput", ""), "qw er");
    EXPECT_EQ(text("meldungTxt"), "You was Kicked!");
    // Still empty, so the join was stopped before a target room was set.
    EXPECT_EQ(lm.isJoiningToRoom, "");
}

TEST_F(OnlineScreensTest, PastingTakesAShortCodeAndRefusesALongText) {
    struct Case {
        const char* clip;
        const char* field;
        const char* message;
    };
    // The limit is six characters. The second text has six but takes eight bytes in UTF-8, so a
    // byte count would refuse it. A text that is too long puts "Error" in the field instead of a
    // shortened code.
    const Case cases[] = {
        {"abcdef", "abcdef", "Pasted Successfully!"},  // six characters: a code
        {"äbcdéf", "äbcdéf", "Pasted Successfully!"},  // counted as shown, not in bytes
        {"abcdefg", "Error", "Too long to Paste!"},
    };
    for (const Case& c : cases) {
        advance(0.05);  // a paste of its own moment: notices of one frame follow each other
        clipboard = c.clip;
        online().PasteRoomName();
        EXPECT_EQ(text("inputFriendsRoom"), c.field) << c.clip;
        EXPECT_EQ(text("meldungTxt"), c.message) << c.clip;
    }
}

// prePaste holds the clipboard text seen last, and an equal text is skipped. That is what protects
// the player's own input when the app returns with an unchanged clipboard.
TEST_F(OnlineScreensTest, ReturningToTheForegroundPastesOnlyANewShortClipboardText) {
    clipboard = "ab cd";
    online().AfterAppWasPausesPasteRoomName();
    EXPECT_EQ(text("inputFriendsRoom"), "ab cd");
    // The same text again is not pasted over what the player typed since.
    controller().getComponent<OnlineMenu>()->inputFriendsRoom->getComponent<InputField>()->setText(
        "zz");
    online().AfterAppWasPausesPasteRoomName();
    EXPECT_EQ(text("inputFriendsRoom"), "zz");
    // A long text is remembered but left out of the field, and then not tried again.
    clipboard = "https://example.org/a-long-link";
    online().AfterAppWasPausesPasteRoomName();
    EXPECT_EQ(text("inputFriendsRoom"), "zz");
    // The long text is recorded although it was not pasted, so the next return finds it unchanged
    // and leaves it.
    EXPECT_EQ(online().prePaste, clipboard);
}

// The fill is the XP divided by what the level needs: 90 of 180 gives 0.5. At 180 or more it is 0,
// not 1 or above, so 250 does not overfill the bar.
TEST_F(OnlineScreensTest, TheLevelBarFollowsTheSavedXpAndIsEmptyAtTheLevelsEnd) {
    struct Case {
        int level, xp;
        float fill;
    };
    // Level 3 completes at 180 XP.
    for (const Case c : {Case{3, 90, 0.5f}, Case{3, 180, 0}, Case{3, 250, 0}, Case{1, 0, 0}}) {
        ASSERT_TRUE(saved->SaveData({{"Level", c.level}, {"XP", c.xp}}));
        // Opening the menu reads the profile again, so the values saved just before show without a
        // reload of the scene.
        online().OpenOnlineMenu();
        EXPECT_FLOAT_EQ(online().levelBar->getComponent<Image>()->fillAmount, c.fill)
            << "level " << c.level << ", " << c.xp << " XP";
        EXPECT_EQ(ui_kit::getText(online().levelTxt), "Level " + std::to_string(c.level));
    }
}

// The profile owns all packs, so the search finds none: the pack number is 0, the previews are
// hidden and the sold-out text takes their place. The refresh must end with the visit, or it would
// go on behind a closed menu.
TEST_F(OnlineScreensTest, EveryVisitShowsTheMemoAreaSoldOutAndRefreshesWhileOpen) {
    menu().OpenOnlineScreen(menu().online_Menu_Panel, true);
    advance(0.5);
    OnlineMenu& om = online();
    ASSERT_TRUE(om.isOpen);
    EXPECT_EQ(om.currentMemoPack, 0);
    EXPECT_TRUE(om.memoPacksAreSoldOut);
    EXPECT_EQ(text("memoPreviewsTitle"), "More memo packs are coming soon!");
    EXPECT_TRUE(shown("soldOutMemoPreviews"));
    // The expected text ends in a non-breaking space, which an exact comparison needs.
    EXPECT_EQ(text("soldOutMemoPreviewsTxt"), "Thank you! All memo packs are sold out!\u00A0");
    for (GameObject* pic : om.memoPreviews) EXPECT_FALSE(pic->activeInHierarchy());
    EXPECT_TRUE(om.isInvoking(OnlineMenu::kRefreshPreviewMemos)) << "again in 15 seconds";
    om.CloseOnlineMenu();
    EXPECT_FALSE(om.isInvoking(OnlineMenu::kRefreshPreviewMemos));
    // A pack that is not owned (a profile from before every pack was given) is found first.
    ASSERT_TRUE(saved->SetInt("Gekauft: 1", 0));
    // With pack 1 marked as not owned, the search returns its number in place of the 0 that stands
    // for sold out.
    EXPECT_EQ(om.GetNextNotBoughtMemoPack(), 1);
}

// The first step comes with the first frame, and two more fall within the next 0.17 s: 30, then 90
// degrees.
TEST_F(OnlineScreensTest, TheSpinnerTurnsThirtyDegreesAStepOverItsBackdropUntilDeactivated) {
    OnlineMenu& om = online();
    om.ActivateLoadingPanel();
    EXPECT_TRUE(shown("loading_Panel"));
    EXPECT_TRUE(shown("noConnectionPanel"));
    advance(1.0 / 60);
    EXPECT_FLOAT_EQ(om.loading_Panel->transform.rotation, 30) << "the first turn comes at once";
    advance(0.17);
    EXPECT_FLOAT_EQ(om.loading_Panel->transform.rotation, 90);
    // The backdrop takes the touches meant for the screen below.
    EXPECT_NE(driver.execute("touch 640 600").find("\"hit\":\"noConnectionPanel\""),
              std::string::npos);
    om.DeactivateLoadingPanel();
    EXPECT_FALSE(shown("loading_Panel"));
    EXPECT_FALSE(shown("noConnectionPanel"));
    advance(0.5);
    // Stopping keeps the angle reached: no further step is made, and the rotation is not set back
    // to 0.
    EXPECT_FLOAT_EQ(om.loading_Panel->transform.rotation, 90);
}

TEST_F(OnlineScreensTest, NoticesShowAboveTheOnlineWindows) {
    // Siblings are ordered by their index and a later one lies on top, so the notice panel must
    // come after each of the online windows.
    const auto& top = menu().dontTouchPanel->parent()->children();
    auto index = [&](const char* name) {
        for (size_t i = 0; i < top.size(); ++i)
            if (top[i]->name() == name) return static_cast<int>(i);
        // A missing notice panel would give -1, which is greater than no other index, so the
        // comparisons below would fail.
        return -1;
    };
    for (const char* window :
         {"isConnectingPanel", "joinFriendsPanel", "noConnectionPanel", "loading_Panel"})
        EXPECT_GT(index("meldungPanel"), index(window)) << window;
}

}  // namespace
}  // namespace gw::test
