// The online menu, the join dialog and the connecting window in a main scene on the headless
// backend, without a network (the connection logic has no service).
#include "../screens/menu_fixture.h"
#include "online/launch_manager.h"
#include "screens/online_menu.h"

namespace gw::test {
namespace {

class OnlineScreensTest : public MenuFixture {
  protected:
    std::string clipboard;
    void SetUp() override {
        deps.withTutorial = false;
        MenuFixture::SetUp();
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
    ConnectingWindow& window() { return *controller().getComponent<ConnectingWindow>(); }
    OnlineMenu& online() { return *controller().getComponent<OnlineMenu>(); }
};

TEST_F(OnlineScreensTest, TheConnectingDotsCycleAndShowingTwiceDoesNotRestartThem) {
    window().ShowIsConnectingWindow("RandomRoom");
    EXPECT_TRUE(shown("isConnectingPanel"));
    EXPECT_EQ(text("isConnetingTitle"), "Play Match");
    EXPECT_EQ(text("isConnectingTxt"), " Searching for opponent .");
    advance(0.55);
    EXPECT_EQ(text("isConnectingTxt"), "  Searching for opponent ..");
    window().ShowIsConnectingWindow("RandomRoom");  // same subject: the dots go on
    advance(0.5);
    EXPECT_EQ(text("isConnectingTxt"), "   Searching for opponent ...");
    advance(0.5);
    EXPECT_EQ(text("isConnectingTxt"), " Searching for opponent .");
    window().ShowIsConnectingWindow("NexoServer");  // another subject changes it in place
    EXPECT_EQ(text("isConnetingTitle"), "Online Multiplayer");
}

TEST_F(OnlineScreensTest, SuccessStopsTheDotsUnlessARoomJoinIsUnderWay) {
    window().ShowIsConnectingWindow("NexoServer");
    Settings::isJoiningRoom = true;
    window().ConnectionSuccess();
    advance(0.55);
    EXPECT_EQ(text("isConnectingTxt"), "  Is Connecting To Server ..");
    Settings::isJoiningRoom = false;
    window().ConnectionSuccess();
    advance(1.0);
    EXPECT_EQ(text("isConnectingTxt"), "Connected!");
}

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
    ASSERT_TRUE(lm.links.saved->SetString(KickMarkKey("Friends QWER", lm.links.utcNow()), "yes"));
    tap("joinRoomButton");
    advance(0.1);
    EXPECT_FALSE(shown("joinFriendsPanel"));
    EXPECT_EQ(saved->GetString("LastRoomInput", ""), "qw er");
    EXPECT_EQ(text("meldungTxt"), "You was Kicked!");
    EXPECT_EQ(lm.isJoiningToRoom, "");
}

TEST_F(OnlineScreensTest, PastingTakesAShortCodeAndRefusesALongText) {
    struct Case {
        const char* clip;
        const char* field;
        const char* message;
    };
    const Case cases[] = {
        {"abcdef", "abcdef", "Pasted Successfully!"},  // six characters: a code
        {"äbcdéf", "äbcdéf", "Pasted Successfully!"},  // counted as shown, not in bytes
        {"abcdefg", "Error", "Too long to Paste!"},
    };
    for (const Case& c : cases) {
        clipboard = c.clip;
        online().PasteRoomName();
        EXPECT_EQ(text("inputFriendsRoom"), c.field) << c.clip;
        EXPECT_EQ(text("meldungTxt"), c.message) << c.clip;
    }
}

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
    EXPECT_EQ(online().prePaste, clipboard);
}

}  // namespace
}  // namespace gw::test
