// Leaving and the rematch with every device its own headless game process against a real
// gallowind-relay on 127.0.0.1: slot 0 leaving takes the computer opponents with it, a device
// quitting the app mid-match is seen leaving at once, and a friends' rematch that one player
// does not ask for starts 5 s later without that player.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../relay/relay_fixture.h"
#include "online_device.h"
#include "support/window_harness.h"

namespace gw::test {
namespace {

using namespace std::chrono_literals;

class OnlineRematchDevices : public ::testing::Test {
  protected:
    relay::test::RelayProcess relay;
    std::vector<std::unique_ptr<Device>> owned;

    Device& device(const std::string& name) {
        owned.push_back(std::make_unique<Device>(name, relay.port()));
        EXPECT_TRUE(owned.back()->started());
        return *owned.back();
    }
    /// Steps every device in turn until `done` holds for all of their `match` answers.
    static bool playUntil(const std::vector<Device*>& devices,
                          const std::function<bool(const std::string&)>& done, int steps = 4000) {
        return stepUntil(devices, done, steps);
    }
    static void advanceAll(const std::vector<Device*>& devices, double seconds) {
        for (double t = 0; t < seconds; t += 0.05)
            for (Device* d : devices) d->cmd("advance 0.05");
    }
    static bool finished(const std::string& m) { return flag(m, "finished"); }
    static bool playing(const std::string& m) {
        return flag(m, "online") && flag(m, "started") && !flag(m, "finished") &&
               flag(m, "timerShown");
    }
    /// The result screen's and the match controller's state, as the driver shows them.
    static std::string result(Device& d) { return d.cmd("inspect GameController"); }

    /// A friends' room of the host and the guests, computer opponents in `kiSlots`, on the
    /// easy board, started by the host: every device is in the match.
    void startFriendsMatch(Device& host, const std::vector<Device*>& guests,
                           const std::vector<int>& kiSlots) {
        host.connect();
        for (Device* g : guests) g->connect();
        host.cmd("tap hostFriendsRoomButton");
        ASSERT_TRUE(host.waitState("inRoom")) << host.net();
        const std::string room = host.room();
        std::vector<Device*> all{&host};
        for (Device* g : guests) {
            g->joinByCode(typedStyle(room.substr(room.rfind(' ') + 1)));
            ASSERT_TRUE(g->waitState("inRoom")) << g->net();
            all.push_back(g);
            advanceAll(all, 1.5);
        }
        for (int s : kiSlots) {
            host.cmd("tap game_Prepare_Panel/kiButtons_" + std::to_string(s));
            host.cmd("advance 0.2");
        }
        host.cmd("tap game_Prepare_Panel/gameSizeButtons_0");
        advanceAll(all, 1.0);
        host.cmd("tap game_Prepare_Panel/playButtonPanel");
        ASSERT_TRUE(playUntil(all, playing, 400)) << host.cmd("match") << "\n"
                                                  << all.back()->cmd("match");
    }
};

TEST_F(OnlineRematchDevices, SlotZeroLeavingTakesTheComputerOpponentsWithIt) {
    Device &host = device("host"), &g1 = device("g1"), &g2 = device("g2");
    startFriendsMatch(host, {&g1, &g2}, {3});
    if (HasFatalFailure()) return;

    // The host leaves the running match for the menus.
    host.cmd("tap pauseButton");
    host.cmd("advance 0.5");
    host.cmd("tap menuButton");
    host.cmd("advance 0.5");
    for (Device* g : {&g1, &g2}) {
        ASSERT_TRUE(playUntil({g}, [](const std::string& m) {
            return field(m, "removed") == "1001";
        })) << g->cmd("match");
        const std::string r = result(*g);
        EXPECT_EQ(field(r, "playersIsExited"), "1001") << r;
        EXPECT_EQ(field(g->cmd("find playerRematchTxts_0"), "text"), "Left!");
        EXPECT_EQ(field(g->cmd("find playerRematchTxts_3"), "text"), "Left!");
        EXPECT_TRUE(flag(r, "isNotAbleToRematch")) << "no rematch without the host: " << r;
        EXPECT_FALSE(finished(g->cmd("match"))) << "two players play on";
        EXPECT_EQ(field(g->net(), "state"), "inRoom");
    }
    // The two that are left play the match to its end and agree on it.
    g1.cmd("match auto on");
    g2.cmd("match auto on");
    ASSERT_TRUE(playUntil({&g1, &g2}, finished)) << g1.cmd("match") << "\n" << g2.cmd("match");
    // Without the host there is no rematch, so the first to finish leaves the room and the
    // other may already have marked it gone.
    expectSameMatch({&g1, &g2}, {"winner"}, false);
}

TEST_F(OnlineRematchDevices, ADeviceQuittingTheAppMidMatchIsSeenLeavingAtOnce) {
    Device &host = device("host"), &guest = device("guest");
    startFriendsMatch(host, {&guest}, {});
    if (HasFatalFailure()) return;

    guest.cmd("quit");
    ASSERT_EQ(guest.child().wait(5000ms), 0) << "the goodbye is bounded; the app ends by itself";
    // A lost connection would be removed after 15 s of grace; a goodbye counts at once.
    bool told = false;
    for (int step = 0; step < 60 && !told; ++step) {  // 3 s of game time
        host.cmd("advance 0.05");
        const std::string n = host.net();  // the message panel shows while it lasts
        told = contains(n, R"("message":"Player \"player 2\" left room!")");
    }
    EXPECT_TRUE(told) << host.net();
    EXPECT_EQ(field(host.cmd("match"), "removed"), "01") << host.cmd("match");
    EXPECT_EQ(field(result(host), "playersIsExited"), "0100") << result(host);
}

TEST_F(OnlineRematchDevices, AFriendsRematchWithOnePlayerNotAskingStartsAfterFiveSecondsWithoutIt) {
    Device &host = device("host"), &g1 = device("g1"), &g2 = device("g2");
    const std::vector<Device*> all{&host, &g1, &g2};
    startFriendsMatch(host, {&g1, &g2}, {});
    if (HasFatalFailure()) return;
    for (Device* d : all) d->cmd("match auto on");
    ASSERT_TRUE(playUntil(all, finished)) << host.cmd("match");
    expectSameMatch(all, {"winner"});
    advanceAll(all, 1.0);
    // The room talks on over the result screen.
    for (Device* d : all) EXPECT_TRUE(flag(d->cmd("find chatsButton"), "active"));

    host.cmd("tap rematchButton");
    g1.cmd("tap rematchButton");
    advanceAll(all, 4.0);
    EXPECT_TRUE(finished(host.cmd("match"))) << "the third player still has time to ask";
    EXPECT_EQ(field(result(g2), "playersIsRematching"), "1100") << result(g2);

    // 5 s after the second request the host starts without the third player, who is put out.
    ASSERT_TRUE(playUntil({&host, &g1}, playing, 400)) << host.cmd("match") << "\n"
                                                       << g1.cmd("match");
    EXPECT_TRUE(flag(host.cmd("find chatsButton"), "active")) << "back in the match's bar";
    EXPECT_TRUE(g2.waitFor([](const std::string& n) { return field(n, "state") != "inRoom"; }))
        << g2.net();
    EXPECT_TRUE(flag(result(g2), "isNotAbleToRematch")) << result(g2);
    for (Device* d : {&host, &g1}) {
        const std::string r = result(*d);
        EXPECT_EQ(number(r, "gameCount"), 1) << r;
        EXPECT_EQ(field(r, "playersIsExited"), "0010") << r;
        EXPECT_EQ(field(d->cmd("match"), "found"), "") << "a fresh board";
    }
    // Both play the host's new board to its end; the win tallies go on alike.
    ASSERT_TRUE(playUntil({&host, &g1}, finished)) << host.cmd("match") << "\n" << g1.cmd("match");
    expectSameMatch({&host, &g1}, {"winner"});
    const std::string hs = host.cmd("settings"), gs = g1.cmd("settings");
    for (const char* k : {"winnings_0", "winnings_1", "winnings_2"})
        EXPECT_EQ(number(hs, k), number(gs, k)) << k << "\n" << hs << "\n" << gs;
    EXPECT_EQ(number(hs, "winnings_0") + number(hs, "winnings_1") + number(hs, "winnings_2"), 2)
        << hs;
}

}  // namespace
}  // namespace gw::test
