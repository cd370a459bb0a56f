// Quick chat in the main scene on the headless backend's manual clock: the panel of owned
// phrases, the bubbles at the sender's place in the lobby, the match and the pause screen,
// the 3 s lock and life of a bubble, the mute, the per-sender budget, and calls from other
// devices that must be dropped. The room is a small service of the test's own that delivers
// the calls it is given, stamped with their sender as the relay stamps them.
#include "screens/quick_chat.h"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "../online/stub_net_service.h"
#include "menu_fixture.h"
#include "online/launch_manager.h"
#include "online/net_service.h"
#include "screens/online_menu.h"
#include "text/chat.h"

namespace gw::test {
namespace {

/// A friends room of three players (actors 1, 2, 3) in which this device is actor 1.
class RoomService : public StubNetService {
  public:
    std::vector<NetPlayer> list{{1, "ann"}, {2, "bob"}, {3, "cid"}};
    std::string room = "Friends ABCD";

    /// Connects, and enters the room once the online menu has opened.
    void connectThenEnter(HeadlessBackend& backend) {
        events.push_back(net::ConnectedToMaster{});
        backend.advance(1.5);
        events.push_back(net::JoinedRoom{list, 1});
    }
    /// A "SendChat" from `actor` as the relay delivers it.
    void chat(int actor, int p, int productNr, int chatNr, NetTarget target = NetTarget::ToAll) {
        events.push_back(net::CallReceived{
            {actor, target, "SendChat", {NetValue(p), NetValue(productNr), NetValue(chatNr)}}});
    }
    int playersOnline() const override { return 3; }
    std::string nickname() const override { return "ann"; }
    std::string roomName() const override { return room; }
    std::vector<NetPlayer> players() const override { return list; }
};

/// Log lines of the test, read back to see why a call was dropped.
class LogCapture {
  public:
    LogCapture() : previous_(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
        auto logger = std::make_shared<spdlog::logger>("capture", sink);
        logger->set_level(spdlog::level::info);
        spdlog::set_default_logger(logger);
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    int count(const std::string& part) const {
        const std::string s = out_.str();
        int n = 0;
        for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
        return n;
    }

  private:
    std::ostringstream out_;
    std::shared_ptr<spdlog::logger> previous_;
};

class QuickChatTest : public MenuFixture {
  protected:
    Chat chat{resourceLoaderFor(defaultResourceRoot())};
    std::shared_ptr<RoomService> room = std::make_shared<RoomService>();

    void SetUp() override {
        ChatsPanel::ResetRoomState();
        deps.withTutorial = false;
        deps.chat = &chat;
        MenuFixture::SetUp();
        (void)saved->SetInt("Gekauft: 4000000", 1);
        OnlineDeps od;
        od.net = room;
        engine.registerScene("Main Scene", [this, od](Scene& s) {
            wireMainScene(s, deps);
            wireOnlineIntoMenus(s, od);
            wireQuickChat(s, &chat);
        });
        engine.loadScene("Main Scene");
        advance(1.0);
        Settings::gameMode = Settings::friends;  // as hosting or joining a friends room sets it
        room->connectThenEnter(backend);
        advance(2.0);  // the lobby opens
    }
    ChatsPanel& panel() { return *controller().getComponent<ChatsPanel>(); }
    std::string phrase(int productNr, int chatNr) { return chat.GetChat(productNr)[chatNr]; }
    /// The bubble of a place ("Lobby", "Match" or "Result") shows `text`.
    bool says(const std::string& where, int p, const std::string& said) {
        const std::string n = "_" + where + "_" + std::to_string(p);
        return shown("chatBubble" + n) && text("chatBubbleTxt" + n) == said;
    }
    /// The same for a screen that need not show now (the match, the result screen): the
    /// bubble itself is up with `said`.
    bool holds(const std::string& where, int p, const std::string& said) {
        const std::string n = "_" + where + "_" + std::to_string(p);
        GameObject* b = find("chatBubble" + n);
        return b && b->activeSelf() && text("chatBubbleTxt" + n) == said;
    }
    bool silent(int p) {
        for (const char* w : {"Lobby", "Match", "Result"})
            if (shown("chatBubble_" + std::string(w) + "_" + std::to_string(p))) return false;
        return true;
    }
    void startMatch() {
        Settings::onlineGameHasAlreadyStarted = true;
        hooks().chats->StartOnlineGame();
        advance(0.05);
    }
};

TEST_F(QuickChatTest, ThePanelListsEveryPhraseOfTheOwnedPacksPackAfterPackWithGreyOddRows) {
    (void)saved->SetInt("Gekauft: 4000003", 1);
    ASSERT_TRUE(shown("chatsButton")) << "a friends room's lobby shows the button";
    tap("chatsButton");
    advance(0.1);
    ASSERT_TRUE(panel().IsChatsPanelIsOpen());
    ASSERT_EQ(panel().chatObjs.size(), 12u);
    for (int k = 0; k < 12; ++k) {
        const ChatsObj& e = *panel().chatObjs[k];
        EXPECT_EQ(e.productNr, k < 6 ? 4000000 : 4000003) << k;
        EXPECT_EQ(e.chatNr, k % 6) << k;
        EXPECT_EQ(text("chatObj_" + std::to_string(k) + "/chatObjTxt"), phrase(e.productNr, k % 6));
        const Color c = e.getComponent<Image>()->color;
        EXPECT_EQ(c == Color::white(), (k / 2) % 2 == 0) << "row " << k / 2;
    }
}

TEST_F(QuickChatTest, APhraseGoesToTheRoomShowsInTheOwnBubbleAndLocksTheButtonForThreeSeconds) {
    tap("chatsButton");
    advance(0.1);
    room->sent.clear();
    tap("chatObj_4");
    EXPECT_FALSE(panel().IsChatsPanelIsOpen());
    ASSERT_EQ(room->sent.size(), 1u);
    const NetCall& c = room->sent[0];
    EXPECT_EQ(c.name, "SendChat");
    EXPECT_EQ(c.args, (std::vector<NetValue>{NetValue(0), NetValue(4000000), NetValue(4)}));
    EXPECT_TRUE(says("Lobby", 0, phrase(4000000, 4)));
    EXPECT_TRUE(Settings::buttonHasBeenTouched) << "the closing tap never reaches the board";
    advance(0.25);
    EXPECT_FALSE(Settings::buttonHasBeenTouched);

    // Locked: a tap on the button opens nothing until 3 s have passed.
    advance(2.6);
    tap("chatsButton");
    advance(0.05);
    EXPECT_FALSE(panel().IsChatsPanelIsOpen());
    EXPECT_TRUE(says("Lobby", 0, phrase(4000000, 4)));
    advance(0.2);
    EXPECT_TRUE(silent(0)) << "a bubble lives 3 s";
    tap("chatsButton");
    advance(0.05);
    EXPECT_TRUE(panel().IsChatsPanelIsOpen());
}

TEST_F(QuickChatTest, LeavingTheLobbyWithThePanelOpenClosesIt) {
    tap("chatsButton");
    advance(0.1);
    ASSERT_TRUE(panel().IsChatsPanelIsOpen());
    menu().OpenOnlineScreen(menu().online_Menu_Panel);
    advance(1.0);
    EXPECT_FALSE(shown("chatsButton"));
    EXPECT_FALSE(panel().IsChatsPanelIsOpen()) << "no panel left over the online menu";
}

TEST_F(QuickChatTest, TheBackKeyClosesAnOpenPanelBeforeAnythingUnderIt) {
    // In the lobby: the panel closes and the lobby stays.
    tap("chatsButton");
    advance(0.1);
    ASSERT_TRUE(panel().IsChatsPanelIsOpen());
    back();
    EXPECT_FALSE(panel().IsChatsPanelIsOpen());
    EXPECT_TRUE(shown("chatsButton")) << "still in the lobby";

    // In the match: the panel closes, and only the next back key asks to leave.
    tap("playButtonPanel");  // this device hosts the room
    advance(3.0);
    ASSERT_TRUE(controller().getComponent<GameController>()->hasStartedGame);
    tap("chatsButton");
    advance(0.1);
    ASSERT_TRUE(panel().IsChatsPanelIsOpen());
    back();
    EXPECT_FALSE(panel().IsChatsPanelIsOpen());
    EXPECT_FALSE(shown("reallyExitGamePanel"));
    EXPECT_FALSE(finish().CheckIfMenuIsSchonOpen());
    back();
    EXPECT_TRUE(shown("reallyExitGamePanel"));
}

TEST_F(QuickChatTest, InTheMatchBarTheButtonLeavesTheTurnTimerAndThePauseButtonFree) {
    startMatch();
    const Rect chatRect = find("chatsButton")->getComponent<RectTransform>()->screenRect();
    for (const char* other : {"turn_Timer", "pauseButton"}) {
        GameObject* o = find(other);
        ASSERT_TRUE(o) << other;
        const Rect r = o->getComponent<RectTransform>()->screenRect();
        const bool overlap = chatRect.x < r.x + r.w && r.x < chatRect.x + chatRect.w &&
                             chatRect.y < r.y + r.h && r.y < chatRect.y + chatRect.h;
        EXPECT_FALSE(overlap) << other;
    }
}

TEST_F(QuickChatTest, APhraseShowsAtTheSendersPlaceInTheLobbyAtItsSeatInTheMatchAndOnThePause) {
    room->chat(3, 2, 4000000, 1);  // the third player of the list
    advance(0.05);
    EXPECT_TRUE(says("Lobby", 2, phrase(4000000, 1)));
    EXPECT_FALSE(shown("chatBubble_Match_2"));
    advance(3.0);
    EXPECT_TRUE(silent(2));

    // Seats are fixed when the match starts; a player leaving the list does not move them.
    startMatch();
    room->events.push_back(net::PlayerLeft{{2, "bob"}});
    room->list.erase(room->list.begin() + 1);
    advance(0.05);
    room->chat(3, 2, 4000001, 0);
    advance(0.05);
    EXPECT_TRUE(holds("Match", 2, phrase(4000001, 0)));
    advance(3.0);
    Settings::isPause = true;
    room->chat(3, 2, 4000000, 5);
    advance(0.05);
    EXPECT_TRUE(holds("Result", 2, phrase(4000000, 5)));
    EXPECT_FALSE(holds("Match", 2, phrase(4000000, 5)));
    Settings::isPause = false;
}

TEST_F(QuickChatTest, AResultBubbleCoversNoRowsNameScoreWinsRematchMarkOrMuteSign) {
    startMatch();
    Settings::isPause = true;
    const auto rectOf = [this](const std::string& name) {
        GameObject* o = find(name);
        return o ? o->getComponent<RectTransform>()->screenRect() : Rect{};
    };
    const auto overlaps = [](const Rect& a, const Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    const Vec2 screen = engine.screenSize();
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        panel().ShowChat(p, 0, phrase(4000000, 4));
        advance(0.05);
        const Rect b = rectOf("chatBubble_Result_" + std::to_string(p));
        EXPECT_GE(b.x, 0);
        EXPECT_LE(b.x + b.w, screen.x);
        for (int row = 0; row < 4; ++row) {
            const std::string s = "_" + std::to_string(row);
            for (const char* cell : {"avatarImages", "playerNames", "scoreTxts", "winningsTxt",
                                     "playerRematchPanels", "chatMute_Result"})
                EXPECT_FALSE(overlaps(b, rectOf(cell + s))) << cell << s;
        }
        panel().HideChat(p);
    }
    Settings::isPause = false;
}

TEST_F(QuickChatTest, CallsThatNameNoPhraseAnotherPlayersPlaceOrAKeptTargetAreDroppedWithALogLine) {
    struct Case {
        int actor, p, productNr, chatNr;
        const char* why;
        NetTarget target = NetTarget::ToAll;
    };
    const Case cases[] = {
        {2, 1, 3999999, 0, "not a chat pack"},
        {2, 1, 4000005, 0, "not a chat pack"},
        {2, 1, 4000000, -1, "phrase out of range"},
        {2, 1, 4000000, 6, "phrase out of range"},
        {2, 4, 4000000, 0, "slot out of range"},
        {2, 2, 4000000, 0, "only the slot's own device may send it"},  // bob in cid's bubble
        {9, 1, 4000000, 0, "only the slot's own device may send it"},  // nobody of the room
        {2, 1, 4000000, 0, "a phrase the room keeps", NetTarget::ToAllBuffered},
        {2, 1, 4000000, 0, "a phrase the room keeps", NetTarget::ToAllViaServerBuffered},
    };
    for (const Case& c : cases) {
        LogCapture log;
        room->chat(c.actor, c.p, c.productNr, c.chatNr, c.target);
        advance(0.05);
        EXPECT_EQ(log.count(c.why), 1) << c.why << " " << c.productNr << "/" << c.chatNr;
        for (int p = 0; p < 4; ++p) EXPECT_TRUE(silent(p)) << c.why;
    }
}

TEST_F(QuickChatTest, ATapOnAnotherPlayersBubbleMutesThemForTheRestOfTheRoom) {
    room->chat(2, 1, 4000000, 0);
    advance(0.05);
    tap("chatBubble_Lobby_1");
    EXPECT_TRUE(silent(1));
    EXPECT_TRUE(shown("chatMute_Lobby_1"));
    EXPECT_FALSE(shown("chatMute_Lobby_2"));
    advance(5.0);
    room->chat(2, 1, 4000000, 2);
    room->chat(3, 2, 4000000, 3);
    advance(0.05);
    EXPECT_TRUE(silent(1)) << "muted";
    EXPECT_TRUE(says("Lobby", 2, phrase(4000000, 3))) << "others still speak";

    // The own bubble is no mute button.
    advance(3.0);
    panel().ShowChat(0, 1, "mine");
    tap("chatBubble_Lobby_0");
    EXPECT_FALSE(panel().IsMuted(1));

    // In the match the sign sits on the muted player's seat.
    startMatch();
    EXPECT_TRUE(panel().sprechblasen[1].muteSign->activeSelf());
    EXPECT_FALSE(panel().sprechblasen[2].muteSign->activeSelf());

    // Another room starts with nobody muted.
    Settings::onlineGameHasAlreadyStarted = false;
    LaunchManager::of(scene())->isInRoom = "Friends WXYZ";
    advance(0.05);
    room->chat(2, 1, 4000000, 2);
    advance(0.05);
    EXPECT_TRUE(says("Lobby", 1, phrase(4000000, 2)));
    EXPECT_FALSE(shown("chatMute_Lobby_1"));
}

TEST_F(QuickChatTest, AFloodFromOneSenderIsCutToItsBudgetAndLeavesTheOthersAlone) {
    LogCapture log;
    for (int k = 0; k < 10; ++k) room->chat(2, 1, 4000000, k % 6);
    room->chat(3, 2, 4000000, 0);
    advance(0.05);
    EXPECT_EQ(log.count("more than the sender's budget"), 1) << "one line for the whole run";
    EXPECT_TRUE(says("Lobby", 1, phrase(4000000, 1))) << "the second phrase was the last shown";
    EXPECT_TRUE(says("Lobby", 2, phrase(4000000, 0)));
    // The budget comes back at the rate the honest button allows.
    advance(3.0);
    room->chat(2, 1, 4000000, 5);
    advance(0.05);
    EXPECT_TRUE(says("Lobby", 1, phrase(4000000, 5)));
}

TEST(ChatRateLimitTest, AllowsABurstOfTwoThenOnePhraseEveryThreeSeconds) {
    struct Step {
        int actor;
        double at;
        bool allowed;
    };
    // Honest phrases 3 s apart arrive with jitter; a modified client sends faster.
    const Step steps[] = {
        {1, 0.0, true}, {1, 0.1, true},  {1, 0.2, false}, {2, 0.2, true},
        {1, 3.1, true}, {1, 3.2, false}, {1, 6.2, true},  {1, 8.9, false},
        {1, 9.3, true}, {2, 60, true},   {2, 60, true},   {2, 60, false},
    };
    ChatRateLimit limit;
    for (const Step& s : steps)
        EXPECT_EQ(limit.Allow(s.actor, s.at), s.allowed) << s.actor << " at " << s.at;
}

}  // namespace
}  // namespace gw::test
