// Devices meeting online: each device is its own headless game process driven through the
// driver, against a real gallowind-relay on 127.0.0.1 with a free port.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../relay/relay_fixture.h"
#include "online_device.h"
#include "support/window_harness.h"

namespace gw::test {
namespace {

// Plays whole online sessions from the outside: text commands tap buttons and advance time in
// separate game processes, and their `net` and `find` answers tell what each one shows. A test
// launches its devices on the fixture relay's port, brings them to the lobby with connect(), and
// then lets them meet in rooms. Waiting is what moves time on: Device::waitFor steps one device
// alone, while stepAllUntil steps several in turn, for conditions that need calls going both ways.
class OnlineDevices : public ::testing::Test {
  protected:
    relay::test::RelayProcess relay;
    // Must stay below `relay`: members are initialised in the order they are declared, and this
    // one asks the running relay for its port.
    const uint16_t port = relay.port();
    std::unique_ptr<Device> device(const std::string& name) {
        auto d = std::make_unique<Device>(name, port);
        // EXPECT, since gtest's ASSERT macros work only in functions returning void. A device that
        // failed to start is still returned, so the test runs on with the failure recorded.
        EXPECT_TRUE(d->started());
        return d;
    }
    // The part after the last blank: "Friends HTLAX" gives "HTLAX". Without a blank, rfind gives
    // npos, which plus one wraps to 0, so the whole text comes back.
    static std::string code(const std::string& room) { return room.substr(room.rfind(' ') + 1); }
};

/// Steps every device in turn until `done` holds: what one device sends, the others take in
/// only as they step.
bool stepAllUntil(const std::vector<Device*>& devices, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kNetworkWait;
    // The condition is tested before the clock, so devices that already agree are not stepped at
    // all, and the last step before the deadline is still looked at.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        for (Device* d : devices) d->cmd("advance 0.05");
    }
    return true;
}

TEST_F(OnlineDevices, TwoDevicesPressingRandomMatchMeetAndTheMasterStartsAtOnce) {
    auto a = device("a"), b = device("b");
    a->connect();
    b->connect();
    a->cmd("tap randomMatchButton");
    // The first device has to be in its room before the second one presses; pressed together, both
    // could find no open room and each create its own.
    ASSERT_TRUE(a->waitState("inRoom")) << a->net();
    b->cmd("tap randomMatchButton");
    ASSERT_TRUE(b->waitState("inRoom")) << b->net();
    EXPECT_EQ(a->room(), b->room());
    EXPECT_EQ(a->room().rfind("Random ", 0), 0u);
    EXPECT_TRUE(a->waitFor([](const std::string& n) { return flag(n, "started"); })) << a->net();
    EXPECT_TRUE(b->waitFor([](const std::string& n) { return flag(n, "started"); })) << b->net();
    EXPECT_TRUE(flag(a->net(), "master"));
}

TEST_F(OnlineDevices, GuestsJoiningByTypedCodeSeeTheHostsLobby) {
    auto host = device("host"), g1 = device("g1"), g2 = device("g2");
    host->connect();
    g1->connect();
    g2->connect();
    host->cmd("tap hostFriendsRoomButton");
    ASSERT_TRUE(host->waitState("inRoom")) << host->net();
    const std::string room = host->room();
    ASSERT_EQ(room.rfind("Friends ", 0), 0u) << room;

    // Types the code as a person might: "HTLAX" would go in as "ht lax", so joining also shows
    // that lower case and the blank are accepted.
    g1->joinByCode(typedStyle(code(room)));
    ASSERT_TRUE(g1->waitState("inRoom")) << g1->net();
    EXPECT_EQ(g1->room(), room);
    // The host puts computer opponents into slots 2 and 3; the second guest comes later.
    ASSERT_TRUE(host->waitFor([](const std::string& n) {
        // One entry in the array has no comma and two have one, so a comma means that a second
        // player has arrived.
        return contains(arrayOf(n, "players"), ",");
    })) << host->net();
    host->cmd("advance 1.5");  // the lobby has opened
    host->cmd("tap game_Prepare_Panel/kiButtons_2");
    host->cmd("advance 0.2");
    host->cmd("tap game_Prepare_Panel/kiButtons_3");
    host->cmd("advance 0.2");
    ASSERT_EQ(arrayOf(host->net(), "slots"), R"(["human","human","ki","ki"])") << host->net();

    g2->joinByCode(typedStyle(code(room)));
    ASSERT_TRUE(g2->waitState("inRoom")) << g2->net();
    // The second guest takes the place of the computer opponent in slot 2, the lower of the two,
    // and the one in slot 3 stays.
    const std::string want = R"(["human","human","human","ki"])";
    for (Device* d : {host.get(), g1.get(), g2.get()})
        ASSERT_TRUE(d->waitFor([&](const std::string& n) { return arrayOf(n, "slots") == want; }))
            << d->net();
    // Same names and pictures everywhere once each device has taken in the others' calls;
    // names are numbered where equal (every device is called "Player 1").
    auto alike = [&](const char* key) {
        // The host's answer is read afresh on each call, since its own names and pictures may
        // still change while the devices are being stepped.
        const std::string h = arrayOf(host->net(), key);
        return arrayOf(g1->net(), key) == h && arrayOf(g2->net(), key) == h;
    };
    ASSERT_TRUE(stepAllUntil({host.get(), g1.get(), g2.get()},
                             [&] { return alike("names") && alike("avatars"); }))
        << host->net() << "\n"
        << g1->net() << "\n"
        << g2->net();
    // Agreement alone would also hold if every device showed the same wrong names, so the start of
    // the host's list is checked as text.
    EXPECT_TRUE(contains(arrayOf(host->net(), "names"), R"(["player 1","player 2",)"))
        << host->net();
    for (Device* d : {g1.get(), g2.get()}) {
        const std::string n = d->net();
        EXPECT_EQ(number(n, "gameSize"), number(host->net(), "gameSize")) << n;
        EXPECT_EQ(number(n, "memoPack"), number(host->net(), "memoPack")) << n;
        EXPECT_FALSE(flag(n, "master"));
        EXPECT_FALSE(flag(n, "playable"));
    }
}

TEST_F(OnlineDevices, AKickedGuestCannotRejoinWithinTheMinuteButCanAMinuteLater) {
    auto host = device("host"), guest = device("guest");
    host->connect();
    guest->connect();
    host->cmd("tap hostFriendsRoomButton");
    ASSERT_TRUE(host->waitState("inRoom"));
    // Kept for all three joins, so that the refused try and the later successful one use the very
    // code that worked at first.
    const std::string c = code(host->room());
    guest->joinByCode(c);
    ASSERT_TRUE(guest->waitState("inRoom"));
    guest->settle();
    ASSERT_TRUE(
        host->waitFor([](const std::string& n) { return contains(arrayOf(n, "players"), ","); }));
    host->cmd("advance 1.5");  // the lobby has opened
    host->cmd("tap game_Prepare_Panel/removePlayerButtons_1");
    host->cmd("advance 0.2");
    EXPECT_TRUE(host->cmd("find kickPlayerTxt").find("kick") != std::string::npos);
    host->cmd("tap kickPlayerButton");
    ASSERT_TRUE(guest->waitState("inLobby")) << guest->net();
    // Read right after the wait has seen the lobby state, with no settling in between, while the
    // notice is still up.
    EXPECT_TRUE(contains(guest->net(), "You have been Kicked!")) << guest->net();
    EXPECT_TRUE(host->waitFor([](const std::string& n) {
        return !contains(arrayOf(n, "players"), ",");
    })) << host->net();

    guest->settle();
    // The answers of the taps are kept for the failure text below, where they show whether the
    // dialog's buttons were reached at all.
    const std::string taps = guest->joinByCode(c);
    guest->cmd("advance 0.1");
    EXPECT_TRUE(contains(guest->net(), "You was Kicked!"))
        << guest->net() << taps << guest->cmd("find online_Menu_Panel_Content")
        << guest->cmd("find game_Prepare_Panel_Content")
        << guest->cmd("find title_Screen_Panel_Content");
    EXPECT_EQ(guest->room(), "");

    // 61 is one second past the minute, so the same code can be tried again without the test
    // really lasting that long.
    guest->cmd("net clock 61");
    guest->cmd("advance 2");
    guest->joinByCode(c);
    EXPECT_TRUE(guest->waitState("inRoom")) << guest->net();
}

TEST_F(OnlineDevices, TheMasterLeavingHandsTheControlsToTheNextDevice) {
    auto host = device("host"), guest = device("guest");
    host->connect();
    guest->connect();
    host->cmd("tap hostFriendsRoomButton");
    ASSERT_TRUE(host->waitState("inRoom"));
    guest->joinByCode(code(host->room()));
    ASSERT_TRUE(guest->waitState("inRoom"));
    guest->settle();
    // These two checks fix the state before the host goes; without them, the same checks turned
    // round below would not show that its leaving made the change.
    EXPECT_FALSE(flag(guest->net(), "master"));
    EXPECT_FALSE(flag(guest->cmd("find game_Prepare_Panel/shareCopyPanel"), "active"));
    host->cmd("advance 1.5");  // the lobby has opened
    host->cmd("tap game_Prepare_Panel/prepareBackButton");
    ASSERT_TRUE(guest->waitFor([](const std::string& n) { return flag(n, "master"); }))
        << guest->net();
    EXPECT_TRUE(flag(guest->cmd("find game_Prepare_Panel/shareCopyPanel"), "active"));
    // The guest, second to arrive, now stands in the first slot and the other three are empty: the
    // host's going leaves no gap in front of it.
    EXPECT_EQ(arrayOf(guest->net(), "slots"), R"(["human","","",""])");
}

TEST_F(OnlineDevices, AHostileClientsBadCallsLeaveTheLobbyWhole) {
    auto host = device("host");
    host->connect();
    host->cmd("tap hostFriendsRoomButton");
    ASSERT_TRUE(host->waitState("inRoom"));
    host->settle();
    // Taken once the lobby has settled and before the other client joins, so the comparison at the
    // end covers its arrival and leaving as well as its calls.
    const std::string before = host->net();

    relay::test::TestClient bad;
    relay::ClientSettings cs;
    cs.port = relay.port();
    cs.appId = relay::test::kAppId;
    cs.appVersion = GW_VERSION;  // rooms are shared between equal versions only
    cs.userId = "hostile";
    cs.nickname = "mallory";
    bad.client.connect(cs);
    ASSERT_TRUE(relay::test::pumpUntil({&bad}, [&] { return bad.client.isReady(); }));
    ASSERT_TRUE(bad.client.joinRoom(host->room()));
    ASSERT_TRUE(relay::test::pumpUntil({&bad}, [&] { return bad.client.inRoom(); }));
    // The host sees it arrive first: otherwise its leaving could be awaited before the host
    // has even taken in the join.
    ASSERT_TRUE(host->waitFor([](const std::string& n) {
        return contains(arrayOf(n, "players"), ",");
    })) << host->net();
    using relay::Target;
    using V = relay::Value;
    // Covers an unknown name, missing arguments, text where a number belongs, and slot numbers
    // such as 7, -2 and 12 although the slots run from 0 to 3. The GetMemories text holds one
    // piece that is no number and one too large for a 32-bit int.
    const std::vector<std::pair<std::string, std::vector<V>>> calls = {
        {"NoSuchMessage", {V(1)}},
        {"GameSizeChanged", {}},
        {"GameSizeChanged", {V(std::string("3"))}},
        {"GameSizeChanged", {V(9)}},
        {"AddKIPlayer", {V(7)}},
        {"RemoveKIPlayer", {V(-2)}},
        {"PlayerNameChanged", {V(12), V(std::string("x"))}},
        {"KIDifficultyChanged", {V(2), V(40)}},
        {"SendAvatarPic", {V(1), V(2999999)}},
        {"SendMemoPack", {V(900)}},
        {"SendMemoBackcard", {V(77)}},
        {"ReceiveGameSettings", {V(2), V(1000)}},
        {"GetMemories", {V(std::string("1,x,99999999999,")), V(0)}},
        {"GetSyncData", {V(1)}},
    };
    // Checks only that the client could send each call; what the host made of them shows in the
    // comparison after the client has left.
    for (const auto& [name, args] : calls)
        ASSERT_TRUE(bad.client.raiseCall(Target::ToOthers, name, args)) << name;
    // Then the devices go on: the hostile client leaves, and the lobby is as it was.
    bad.client.leaveRoom();
    ASSERT_TRUE(host->waitFor([](const std::string& n) {
        return !contains(arrayOf(n, "players"), ",");
    })) << host->net();
    host->cmd("advance 0.5");
    const std::string after = host->net();
    for (const char* key : {"slots", "kiDifficulties", "avatars"})
        EXPECT_EQ(arrayOf(after, key), arrayOf(before, key)) << key;
    EXPECT_EQ(number(after, "gameSize"), number(before, "gameSize"));
    EXPECT_EQ(number(after, "memoPack"), number(before, "memoPack"));
    // 1000 is the second value sent with ReceiveGameSettings; it must not turn up as the host's
    // number of players.
    EXPECT_EQ(host->cmd("settings").find("\"players\":1000"), std::string::npos);
}

// Looks once and does not advance the device, so it can be used inside a wait without changing its
// timing.
bool shownNow(Device& d, const std::string& object) {
    return flag(d.cmd("find " + object), "active");
}

TEST_F(OnlineDevices, CancellingAJoinAfterTheRequestWentOutLeavesTheRoomAndShowsNoLobby) {
    auto a = device("a"), b = device("b");
    a->connect();
    b->connect();
    a->cmd("tap randomMatchButton");
    // The request is on its way, or a quick relay has put the device alone in a room already:
    // either way the window still searches for an opponent, and its cancel must undo the join.
    const std::string state = field(a->net(), "state");
    ASSERT_TRUE(state == "joiningRoom" || state == "inRoom") << a->net();
    ASSERT_TRUE(shownNow(*a, "isConnectingPanel")) << a->net();
    a->cmd("tap isConnectingCancelButton");
    bool lobbyShown = false;
    ASSERT_TRUE(a->waitFor([&](const std::string& n) {
        // Once true it stays true: a lobby that opens and closes again during the wait still fails
        // the test, although the last look would find it gone.
        lobbyShown = lobbyShown || shownNow(*a, "game_Prepare_Panel_Content");
        return field(n, "state") == "inLobby" && field(n, "room").empty();
    })) << a->net();
    a->settle();
    EXPECT_FALSE(lobbyShown || shownNow(*a, "game_Prepare_Panel_Content"));
    EXPECT_TRUE(shownNow(*a, "online_Menu_Panel_Content"));
    EXPECT_EQ(field(a->net(), "state"), "inLobby");
    // The room was left on the relay too: the next random match meets nobody there.
    b->cmd("tap randomMatchButton");
    ASSERT_TRUE(b->waitState("inRoom")) << b->net();
    b->settle();
    // Had the first device's room stayed open, this device would have been matched into it and the
    // list would hold a comma.
    EXPECT_EQ(arrayOf(b->net(), "players").find(','), std::string::npos) << b->net();
    EXPECT_EQ(field(a->net(), "room"), "");
}

TEST_F(OnlineDevices, ARelayKilledAndRestartedOutsideAMatchWarnsOnceAndTheDeviceReconnects) {
    auto a = device("a");
    a->connect();
    relay.crash();  // SIGKILL: the sockets close without a word
    // Samples the notice every 0.05 s of game time: each time it comes up counts once.
    int warnings = 0;
    bool wasShown = false;
    auto sample = [&](const std::string& n) {
        const bool now = field(n, "message") == "Disconnected!";
        // Counts only the change from hidden to shown: samples of hidden, shown, shown, hidden,
        // shown add up to 2, not 3.
        warnings += now && !wasShown ? 1 : 0;
        wasShown = now;
    };
    ASSERT_TRUE(a->waitFor([&](const std::string& n) {
        sample(n);
        return warnings > 0;
    })) << a->net();
    // Down for a while: the retry loop tries again every 1.5 seconds.
    for (int i = 0; i < 80; ++i) {
        sample(a->net());
        a->cmd("advance 0.05");
    }
    relay::test::RelayLaunch same;
    // The device was launched with this port and keeps trying it, so the new relay has to listen
    // on the same one.
    same.port = port;
    relay::test::RelayProcess restarted({}, same);
    ASSERT_TRUE(a->waitFor([&](const std::string& n) {
        sample(n);
        return field(n, "state") == "inLobby";
    })) << a->net();
    // Another 2 s of sampling after the reconnection, longer than one retry interval, to catch a
    // late second warning.
    for (int i = 0; i < 40; ++i) {
        sample(a->net());
        a->cmd("advance 0.05");
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(field(a->net(), "state"), "inLobby");
    EXPECT_TRUE(shownNow(*a, "online_Menu_Panel_Content"));
}

TEST_F(OnlineDevices, NoInternetWarnsAndConnectsWhenItReturnsAndTheTitleLeavesQuietly) {
    auto a = device("a");
    a->cmd("net off");
    a->cmd("tap onlineButton");
    a->cmd("advance 0.1");
    EXPECT_TRUE(contains(a->net(), "No Internet Connection!")) << a->net();
    // Time for about two retries, which must leave the device disconnected.
    a->cmd("advance 3");
    EXPECT_EQ(field(a->net(), "state"), "disconnected");
    a->cmd("net on");
    // The button is not tapped again: the retry loop has to make the connection by itself.
    ASSERT_TRUE(a->waitState("inLobby")) << a->net();
    a->cmd("advance 2");  // the online menu is open
    a->cmd("tap onlineBackButton");
    ASSERT_TRUE(a->waitState("disconnected")) << a->net();
    a->cmd("advance 0.5");
    // The search minds case and the exclamation mark, so the state "disconnected" in the same
    // answer does not match; only the notice would.
    EXPECT_FALSE(contains(a->net(), "Disconnected!")) << a->net();
}

}  // namespace
}  // namespace gw::test
