// A hostile player in a friends' room: a relay client of the test's own joins beside two
// honest devices (each its own headless game process against a real relay on 127.0.0.1)
// and sends what an honest device never would: the master's messages from a guest, another
// slot's exit and card turns, counts of 2^31-1, a clock 50 ahead once a second, its own cards
// out of its turn, signs of missed messages in its turn and forged state answers. The honest
// devices must end the same match, on time, and live through it (the sanitizer build aborts
// a device on any signed overflow).
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "../relay/relay_fixture.h"
#include "hostile_client.h"
#include "online_device.h"
#include "support/window_harness.h"

namespace gw::test {
namespace {

class OnlineHostile : public ::testing::Test {
  protected:
    // Game time here runs many times faster than a player's: the relay's flood guard would
    // cut off at this pace a player who sends its calls once a second of real time.
    relay::test::RelayProcess relay{kHostileRelayArgs};
    std::unique_ptr<Device> device(const std::string& name) {
        auto d = std::make_unique<Device>(name, relay.port());
        EXPECT_TRUE(d->started());
        return d;
    }
    static std::string code(const std::string& room) { return room.substr(room.rfind(' ') + 1); }
};

TEST_F(OnlineHostile, AGuestsForgedCallsAreDroppedAndTheHonestDevicesEndAlikeOnTime) {
    auto host = device("host"), guest = device("guest");
    const std::vector<Device*> honest{host.get(), guest.get()};
    for (Device* d : honest) d->connect();
    host->cmd("tap hostFriendsRoomButton");
    ASSERT_TRUE(host->waitState("inRoom")) << host->net();
    guest->joinByCode(code(host->room()));
    ASSERT_TRUE(guest->waitState("inRoom")) << guest->net();
    HostileClient bad;
    ASSERT_TRUE(bad.join(relay.port(), host->room()));
    const std::string three = R"(["human","human","human",""])";
    for (Device* d : honest)
        ASSERT_TRUE(d->waitFor([&](const std::string& n) { return arrayOf(n, "slots") == three; }))
            << d->net();
    host->settle();
    const long long size = number(host->net(), "gameSize");

    // In the lobby: the master's start messages and choices, from a guest.
    bad.send(HostileClient::LobbyCalls());
    for (int i = 0; i < 40; ++i)
        for (Device* d : honest) d->cmd("advance 0.05");
    for (Device* d : honest) {
        EXPECT_FALSE(flag(d->cmd("match"), "started")) << "no match from a guest's start";
        EXPECT_EQ(arrayOf(d->net(), "slots"), three) << d->net();
        EXPECT_EQ(number(d->net(), "gameSize"), size) << d->net();
    }

    // The master starts the hard board; the honest devices play their own turns.
    host->cmd("tap game_Prepare_Panel/gameSizeButtons_2");
    host->cmd("advance 0.3");
    host->cmd("tap game_Prepare_Panel/playButtonPanel");
    ASSERT_TRUE(stepUntil(
        honest, [](const std::string& m) { return flag(m, "started") && flag(m, "timerShown"); },
        400))
        << host->cmd("match") << "\n"
        << guest->cmd("match");
    ASSERT_EQ(number(host->cmd("match"), "players"), 3);
    bad.slot = 2;  // it joined third
    for (Device* d : honest) d->cmd("match auto on");

    const auto finished = [](const std::string& m) { return flag(m, "finished"); };
    bool ended = false;
    // 400 s of game time: a hard board with a silent third player ends well within it.
    for (int step = 0; step < 8000 && !ended; ++step) {
        bad.pump();
        if (step % 20 == 0) bad.send(bad.MatchCalls());  // once a second of game time
        ended = true;
        for (Device* d : honest) ended = ended && finished(d->cmd("match"));
        for (Device* d : honest) d->cmd("advance 0.05");
    }
    ASSERT_TRUE(ended) << host->cmd("match") << "\n"
                       << guest->cmd("match") << "\n"
                       << host->cmd("resync") << "\n"
                       << guest->cmd("resync");
    for (Device* d : honest) {
        EXPECT_EQ(d->child().status(), "running") << "the device lived through it";
        const std::string m = d->cmd("match");
        // Played to its end: here, or (2) learnt from the state taken after a lag.
        const long long reason = number(m, "timeOutReason");
        EXPECT_TRUE(reason == -1 || reason == 2) << "the board was played to its end: " << m;
        EXPECT_EQ(field(m, "removed").substr(0, 2), "00") << "the honest players stayed: " << m;
        EXPECT_EQ(number(m, "players"), 3) << m;
        // A forged clock once a second once sent every device into a resynchronisation again
        // and again: one per forged call, over a hundred in this match. Now the guest's first
        // claim of each kind (clock, card count) may cost one before it is doubted, and a busy
        // machine's own lag (a slow start, a card dropped at a turn's edge) may cost an honest
        // device one or two more: seen up to 4 in 32 runs on a loaded machine.
        EXPECT_LE(number(d->cmd("resync"), "resyncs"), 5) << d->cmd("resync");
    }
    expectSameMatch(honest, {"winner", "memosAufgedeckt"});
}

}  // namespace
}  // namespace gw::test
