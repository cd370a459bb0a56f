// The online rematch and leaving on the result screen: a main scene on the headless backend
// with the manual clock, a room that records what the device sends, and the other devices'
// messages handed to the room's endpoint as the relay would deliver them.
#include <utility>

#include "../screens/menu_fixture.h"
#include "engine/animator.h"
#include "match/match_hooks.h"
#include "online/launch_manager.h"
#include "online/multiplayer_manager.h"
#include "online/net_service.h"
#include "screens/online_menu.h"
#include "stub_net_service.h"

namespace gw::test {
namespace {

/// A room the device is in; sends, kicks and leaving are recorded, nothing arrives by itself.
struct RecordingRoom : StubNetService {
    // Holds actor numbers, not match slots. finishOnline gives the person in slot i the actor i +
    // 1, so putting slot 2 out shows here as 3.
    std::vector<int> kicked;
    // Backs both inRoom() and state(), so the two cannot disagree. leaveRoom() clears it, and a
    // test clears it directly when the device is put out without having asked to leave.
    bool room = true;
    // Counts calls, not the change of state. A test that expects 1 therefore also fails if the
    // screen leaves the same room twice.
    int leaves = 0;

    NetState state() const override { return room ? NetState::InRoom : NetState::InLobby; }
    int playersOnline() const override { return 0; }
    bool joinRandomRoom(int, int) override { return false; }
    bool joinRoom(const std::string&) override { return false; }
    bool joinRandomOrCreate(int, int, const std::string&) override { return false; }
    bool createRoom(const std::string&, int, int, bool) override { return false; }
    // Takes effect at once and queues no LeftRoom event. A test that needs the event pushes it
    // itself.
    bool leaveRoom() override {
        room = false;
        ++leaves;
        return true;
    }
    std::string nickname() const override { return {}; }
    bool inRoom() const override { return room; }
    bool kickPlayer(int actor) override {
        kicked.push_back(actor);
        return true;
    }
    int clears = 0;
    bool clearRoomBuffer() override {
        ++clears;
        return true;
    }

    /// How often a message went out (with these int arguments, when given).
    int count(const std::string& name, std::vector<int> args = {}) const {
        // An empty `args` matches every call of that name, whatever it carries. Otherwise the
        // number of arguments has to agree first, which also keeps the index below within both
        // lists.
        int n = 0;
        for (const NetCall& s : sent) {
            if (s.name != name) continue;
            bool same = args.empty() || args.size() == s.args.size();
            // std::get throws if the argument holds another type, so `args` may be given just for
            // messages whose arguments are ints. The loop stops at the first difference.
            for (size_t k = 0; same && k < args.size(); ++k)
                same = std::get<std::int32_t>(s.args[k]) == args[k];
            n += same ? 1 : 0;
        }
        return n;
    }
};

// Casts to the exact 32-bit type that count() reads back, so a message built by a test and one
// recorded by the room hold their ints alike.
NetValue I(int v) { return static_cast<std::int32_t>(v); }

class OnlineRematchTest : public MenuFixture {
  protected:
    // Shared with the scene through OnlineDeps. What the screens send lands in this object, and
    // the tests queue events into the same one.
    std::shared_ptr<RecordingRoom> room = std::make_shared<RecordingRoom>();

    void SetUp() override {
        deps.withTutorial = false;
        MenuFixture::SetUp();
        OnlineDeps od;
        od.net = room;
        // The callback runs later, when the scene is loaded, so it takes `od` by value: a
        // reference would dangle once SetUp returns. The copy still points to the same room.
        engine.registerScene("Main Scene", [this, od](Scene& s) {
            wireMainScene(s, deps);
            wireOnlineIntoMenus(s, od);
        });
        engine.loadScene("Main Scene");
        advance(1.0);
        // The endpoint is put into the scene by hand, after loading. from() looks it up there, so
        // no message can be delivered before this point.
        GameObject& ep = scene().create("MultiplayerManager");
        ep.setTag(online_names::kMultiplayerManagerTag);
        ep.addComponent<MultiplayerManager>();
    }

    /// The result screen of a finished online match as the device of slot `me` sees it;
    /// seats: 'h' a person (actor slot + 1), 'k' a computer opponent.
    void finishOnline(int me, const std::string& seats,
                      Settings::gameModes mode = Settings::friends) {
        const int n = static_cast<int>(seats.size());
        Settings::gameMode = mode;
        Settings::players = n;
        // Runs over all four slots, not just the seated ones, so that nothing stays behind from
        // earlier state. With "hh", slots 2 and 3 become neither person nor computer; the test on
        // `i < n` comes first and keeps the index inside `seats`.
        for (int i = 0; i < 4; ++i) {
            const bool human = i < n && seats[i] == 'h', ki = i < n && seats[i] == 'k';
            Settings::isHuman[i] = prepare().isHuman[i] = human;
            Settings::isKI[i] = prepare().isKI[i] = ki;
            Settings::playerNamen[i] = "p" + std::to_string(i);
            // "hhkk" gives {1, 2, 0, 0}: computer opponents and empty seats have no actor and
            // carry 0.
            Settings::actorNumbers[i] = human ? i + 1 : 0;
        }
        // Slot 0 leads whatever the seats are, which is why a test can expect the first win to be
        // tallied for it.
        Settings::player_Score_Zaehler = {600, 300, 0, 0};
        // The online state is held in several places, the settings, both views of the prepare menu
        // and the game controller. They are set together so that no part of the screen takes this
        // for a local match.
        Settings::onlineGameHasAlreadyStarted = true;
        prepare().isOnlineGame = true;
        MatchHooks::of(scene()).prepareMenu->isOnlineGame = true;
        gc().isOnlineGame = true;
        gc().myOnlineTurn = me;
        gc().hasStartedGame = true;
        gc().isGameFinished = true;
        // Comes last because the result screen opens from the state set above. The half second
        // after it lets the screen settle before a test taps anything.
        finish().CallMenu();
        advance(0.5);
    }
    /// A message from another device, as the relay hands it to this one.
    bool from(int slot, const std::string& name, std::vector<NetValue> args) {
        // The sender's actor is slot + 1, in line with the numbers finishOnline hands out. The
        // result is what Receive answers, and it is false for a request that is not accepted, such
        // as one left from an earlier match.
        NetCall call{slot + 1, NetTarget::ToAllBuffered, name, std::move(args)};
        return MultiplayerManager::of(scene())->Receive(call);
    }
    bool markOpen(int slot) {
        Animator* a = find("playerRematchPanels_" + std::to_string(slot))->getComponent<Animator>();
        // A mark that is still opening counts as open, so a test need not wait for the animation
        // to end.
        return a->currentStateName() == "Restart_Panel_01_Opend" ||
               a->currentStateName() == "Restart_Panel_01_Open";
    }
    /// The room refused a call of this device because its buffer was full.
    void refused() {
        // This just queues the error. The step of the clock after it gives the scene the chance to
        // take it from the room.
        room->events.emplace_back(net::Error{"operation 15 failed with code 13", true});
        advance(0.1);
    }
    std::string mark(int slot) { return text("playerRematchTxts_" + std::to_string(slot)); }
    bool rematchUsable() { return find("rematchButton")->getComponent<Button>()->interactable; }
    /// The new match is under way on this device.
    bool playingAgain() {
        // finishOnline already sets hasStartedGame, so that flag alone proves nothing. The
        // finished flag has to fall and the result screen has to close as well.
        return gc().hasStartedGame && !gc().isGameFinished && !shown("menuGameFinish_Content");
    }
};

TEST_F(OnlineRematchTest, TwoFriendsBothAskingStartAtOnceOnSlotZero) {
    finishOnline(0, "hh");
    ASSERT_TRUE(rematchUsable());
    tap("rematchButton");
    // The arguments are the asking slot and the number of rematches played so far, here slot 0 and
    // none.
    EXPECT_EQ(room->count("PlayerWantsRematch", {0, 0}), 1);
    EXPECT_EQ(room->sent.back().target, NetTarget::ToAllBuffered);
    advance(0.5);
    EXPECT_TRUE(markOpen(0));
    EXPECT_EQ(mark(0), "Rematch");
    EXPECT_FALSE(markOpen(1));
    EXPECT_EQ(room->count("Rematch"), 0) << "the other player has not asked";
    tap("rematchButton");  // asking twice sends nothing more
    EXPECT_EQ(room->count("PlayerWantsRematch"), 1);

    ASSERT_TRUE(from(1, "PlayerWantsRematch", {I(1), I(0)}));
    // No time is advanced between the second request and this check, so the start must be decided
    // while the message is handled. The argument is the new game count, 0 + 1.
    EXPECT_EQ(room->count("Rematch", {1}), 1) << "decided as the second request arrives";
    EXPECT_EQ(room->sent.back().target, NetTarget::ToOthersBuffered);
    EXPECT_EQ(Settings::gameCount, 1);
    EXPECT_EQ(saved->GetInt("Rematch", 0), 1);
    EXPECT_TRUE(room->kicked.empty());
    advance(2.0);
    EXPECT_TRUE(playingAgain());
    // The default differs from the expected value here and in the check for 1 above, so a missing
    // key fails instead of passing by chance.
    EXPECT_EQ(saved->GetInt("Rematch", -1), 0);
    EXPECT_EQ(Settings::winnings[0], 1) << "the tally goes on";
    EXPECT_FALSE(markOpen(0));
    EXPECT_TRUE(room->inRoom());
}

TEST_F(OnlineRematchTest, ThreeFriendsTwoAskingStartAfterFiveSecondsWithoutTheThird) {
    finishOnline(0, "hhh");
    tap("rematchButton");
    ASSERT_TRUE(from(1, "PlayerWantsRematch", {I(1), I(0)}));
    // The two steps stand on either side of the limit: 4.9 s after the second request nothing has
    // started, at 5.1 s it has.
    advance(4.9);
    EXPECT_EQ(room->count("Rematch"), 0);
    advance(0.2);
    EXPECT_EQ(room->count("Rematch", {1}), 1);
    EXPECT_EQ(room->kicked, std::vector<int>{3}) << "slot 2's actor is put out of the room";
    EXPECT_TRUE(finish().playersIsExited[2]);
    EXPECT_TRUE(gc().timeOutPlayer[2]);
    EXPECT_EQ(mark(2), "Left!");
    advance(2.0);
    EXPECT_TRUE(playingAgain());
    EXPECT_FALSE(shown("player_Panels_2"));
}

TEST_F(OnlineRematchTest, TheFiveSecondCheckWaitsForTheSlotZeroPlayer) {
    finishOnline(0, "hhh");
    ASSERT_TRUE(from(1, "PlayerWantsRematch", {I(1), I(0)}));
    ASSERT_TRUE(from(2, "PlayerWantsRematch", {I(2), I(0)}));
    // Two of three have asked and more than five seconds have passed, which would be enough if
    // slot 0 were one of them.
    advance(6.0);
    EXPECT_EQ(room->count("Rematch"), 0) << "slot 0's player has not asked";
    tap("rematchButton");
    // Slot 0's tap completes the requests, so the start follows without another wait and nobody is
    // put out.
    EXPECT_EQ(room->count("Rematch", {1}), 1) << "everybody present has asked";
    EXPECT_TRUE(room->kicked.empty());
}

TEST_F(OnlineRematchTest, ARequestFromTheMatchBeforeDoesNotCount) {
    Settings::gameCount = 1;  // one rematch played already
    finishOnline(0, "hh");
    // Set again after the result screen has opened, so the count is 1 when the requests are
    // compared, whatever opening it did to the value.
    Settings::gameCount = 1;
    tap("rematchButton");
    // The request carries 0 while one rematch has been played, so it is turned down. The six
    // seconds that follow show that it did not start the countdown either.
    EXPECT_FALSE(from(1, "PlayerWantsRematch", {I(1), I(0)}));
    advance(6.0);
    EXPECT_EQ(room->count("Rematch"), 0);
    EXPECT_FALSE(markOpen(1));
    ASSERT_TRUE(from(1, "PlayerWantsRematch", {I(1), I(1)}));
    // The same request with the current count 1 is accepted and leads to game 1 + 1 = 2.
    EXPECT_EQ(room->count("Rematch", {2}), 1);
}

TEST_F(OnlineRematchTest, ComputerMarksFollowSlotZeroAndLeaveWithIt) {
    finishOnline(1, "hhkk");
    ASSERT_TRUE(from(0, "PlayerWantsRematch", {I(0), I(0)}));
    advance(0.5);
    EXPECT_TRUE(markOpen(0));
    // No message names slots 2 and 3. Their marks open because slot 0 asked, and the exit below
    // takes them along in the same way.
    EXPECT_TRUE(markOpen(2));
    EXPECT_TRUE(markOpen(3));
    EXPECT_FALSE(markOpen(1));

    ASSERT_TRUE(from(0, "PlayerExitedGame", {I(0)}));
    advance(0.5);
    for (int slot : {0, 2, 3}) {
        EXPECT_EQ(mark(slot), "Left!") << slot;
        EXPECT_TRUE(markOpen(slot)) << slot;
        EXPECT_TRUE(gc().timeOutPlayer[slot]) << slot;
    }
    EXPECT_FALSE(markOpen(1));
    EXPECT_TRUE(finish().isNotAbleToRematch);
    EXPECT_FALSE(rematchUsable());
    EXPECT_TRUE(shown("remtachSchaffriert"));
    EXPECT_EQ(room->leaves, 1);
    // "Host left room!", then the leaving notice that names the player.
    EXPECT_NE(text("meldungTxt").find("left room!"), std::string::npos) << text("meldungTxt");
    tap("rematchButton");
    EXPECT_EQ(room->count("PlayerWantsRematch"), 0);
}

TEST_F(OnlineRematchTest, ANonSlotZeroDeviceStartsOnlyWhenTheNewBoardArrives) {
    finishOnline(1, "hh");
    ASSERT_TRUE(from(0, "PlayerWantsRematch", {I(0), I(0)}));
    tap("rematchButton");
    EXPECT_EQ(room->count("PlayerWantsRematch", {1, 0}), 1);
    advance(3.0);
    EXPECT_FALSE(playingAgain()) << "only slot 0 decides";

    ASSERT_TRUE(from(0, "Rematch", {I(1)}));
    EXPECT_EQ(Settings::gameCount, 1);
    // Set from the announcement until the board arrives. In between, the old match stays finished
    // however much time passes.
    EXPECT_TRUE(Settings::erwartetNeueKarten);
    advance(3.0);
    EXPECT_TRUE(gc().isGameFinished) << "no board yet";
    EXPECT_EQ(room->count("Rematch"), 0) << "only slot 0 announces it";

    ASSERT_TRUE(from(0, "GetMemories", {std::string("0,1,2,3,4,5,6,7,8,"), I(0)}));
    advance(2.0);
    EXPECT_TRUE(playingAgain());
    EXPECT_FALSE(Settings::erwartetNeueKarten);
    EXPECT_EQ(saved->GetInt("Rematch", -1), 0);
}

TEST_F(OnlineRematchTest, ADeviceThatDidNotAskMissesTheRematchAndLeavesTheRoom) {
    finishOnline(2, "hhh");
    // This device has not tapped the button, so the announcement finds it without a request of its
    // own and shuts it out.
    ASSERT_TRUE(from(0, "Rematch", {I(1)}));
    EXPECT_TRUE(finish().rematchHasAlreadyStarted);
    EXPECT_EQ(text("meldungTxt"), "Game has already started!");
    EXPECT_EQ(room->leaves, 1);
    EXPECT_FALSE(rematchUsable());
    tap("rematchButton");
    advance(1.0);
    EXPECT_EQ(room->count("PlayerWantsRematch"), 0);
    EXPECT_TRUE(gc().isGameFinished);
}

TEST_F(OnlineRematchTest, ADevicePutOutOfTheRoomForTheRematchOffersNoRematch) {
    finishOnline(2, "hhh");
    ASSERT_TRUE(rematchUsable());
    // Cleared before the event is queued, so the room already answers that the device is outside
    // when LeftRoom is handled.
    room->room = false;
    room->events.push_back(net::LeftRoom{true});
    advance(0.1);
    EXPECT_TRUE(finish().isNotAbleToRematch);
    EXPECT_FALSE(rematchUsable());
    EXPECT_TRUE(shown("remtachSchaffriert"));
}

TEST_F(OnlineRematchTest, PlayersLeavingShowAsGoneAndTooFewLeaveNoRematch) {
    finishOnline(0, "hhh");
    ASSERT_TRUE(from(1, "PlayerExitedGame", {I(1)}));
    advance(0.5);
    EXPECT_EQ(text("meldungTxt"), "Player \"p1\" left room!");
    EXPECT_EQ(mark(1), "Left!");
    EXPECT_TRUE(markOpen(1));
    EXPECT_TRUE(rematchUsable()) << "two players are still here";
    ASSERT_TRUE(from(2, "PlayerExitedGame", {I(2)}));
    EXPECT_FALSE(rematchUsable());
    EXPECT_TRUE(Settings::notEnoughPlayersToPlay);
    EXPECT_TRUE(finish().isNotAbleToRematch) << "one player cannot play again";
    EXPECT_EQ(room->leaves, 1);
}

TEST_F(OnlineRematchTest, LeavingForTheMenusTellsTheOthersTheMatchSlot) {
    finishOnline(2, "hhh");
    tap("menuButton");
    // The message carries the match slot 2, not the actor number 3 that kickPlayer takes.
    EXPECT_EQ(room->count("PlayerExitedGame", {2}), 1);
    EXPECT_EQ(room->sent.back().target, NetTarget::ToOthersBuffered);
    EXPECT_EQ(room->leaves, 1);
    EXPECT_EQ(saved->GetInt("Rematch", -1), 0);
}

// A refusal does not say which call it was: a request of this result screen goes again,
// past the buffer, until the start follows it.
TEST_F(OnlineRematchTest, ARequestTheFullRoomMayHaveRefusedGoesAgainUntilTheStartFollows) {
    finishOnline(1, "hh");
    refused();
    EXPECT_EQ(room->count("PlayerWantsRematch"), 0) << "nothing asked yet";
    tap("rematchButton");
    refused();
    // One from the tap and one repeat. The refusal before the tap added nothing.
    ASSERT_EQ(room->count("PlayerWantsRematch", {1, 0}), 2);
    EXPECT_EQ(room->sent.back().target, NetTarget::ToOthers);
    EXPECT_EQ(room->clears, 0) << "only the master makes room";
    ASSERT_TRUE(from(0, "Rematch", {I(1)}));
    // The board has not arrived yet, but the announcement is enough to end the repeats.
    refused();
    EXPECT_EQ(room->count("PlayerWantsRematch"), 2) << "the start has come";
    ASSERT_TRUE(from(0, "GetMemories", {std::string("0,1,2,3,4,5,6,7,8,"), I(0)}));
    advance(2.0);
    EXPECT_TRUE(playingAgain());
}

TEST_F(OnlineRematchTest, TheMasterMakesRoomAndItsRequestGoesAgain) {
    // Makes actor 1, the person in slot 0, the master. The event is queued first so that the time
    // finishOnline advances can deliver it before the refusal.
    room->events.emplace_back(net::MasterSwitched{1});
    finishOnline(0, "hh");
    tap("rematchButton");
    refused();
    EXPECT_EQ(room->clears, 1);
    EXPECT_EQ(room->count("PlayerWantsRematch", {0, 0}), 2) << "the guest sees it asked";
    ASSERT_TRUE(from(1, "PlayerWantsRematch", {I(1), I(0)}));
    EXPECT_EQ(room->count("Rematch", {1}), 1);
    refused();
    EXPECT_EQ(room->count("PlayerWantsRematch"), 2) << "decided: nothing to ask again";
}

TEST_F(OnlineRematchTest, ARandomRoomRefusesTheRematchAndLeavesTheRoom) {
    // The seats are those of the friends' test that starts at once, so the mode alone makes the
    // difference. The refusal is in place as the screen opens, before any tap.
    finishOnline(0, "hh", Settings::random);
    EXPECT_TRUE(finish().isNotAbleToRematch);
    EXPECT_FALSE(rematchUsable());
    EXPECT_TRUE(shown("remtachSchaffriert"));
    EXPECT_EQ(room->leaves, 1);
    tap("rematchButton");
    EXPECT_EQ(room->count("PlayerWantsRematch"), 0);
}

}  // namespace
}  // namespace gw::test
