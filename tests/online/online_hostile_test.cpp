// A hostile player in a friends' room: a relay client of the test's own joins beside two
// honest devices (each its own headless game process against a real relay on 127.0.0.1)
// and sends what an honest device never would: the master's messages from a guest, another
// slot's exit and card turns, counts of 2^31-1, a clock 50 ahead once a second. The honest
// devices must end the same match, on time, and live through it (the sanitizer build aborts
// a device on any signed overflow).
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "../relay/relay_fixture.h"
#include "online_device.h"
#include "support/window_harness.h"

namespace gw::test {
namespace {

using relay::Target;
using V = relay::Value;

/// The hostile player: a bare relay client that reads the match from the calls it receives.
struct Hostile {
    relay::test::TestClient client;
    size_t seen = 0;
    int clock = 0, cardTurns = 0, inTurn = 0;

    void join(uint16_t port, const std::string& room) {
        relay::ClientSettings cs;
        cs.port = port;
        cs.appId = relay::test::kAppId;
        cs.appVersion = GW_VERSION;  // rooms are shared between equal versions only
        cs.userId = "hostile";
        cs.nickname = "mallory";
        client.client.connect(cs);
        ASSERT_TRUE(relay::test::pumpUntil({&client}, [&] { return client.client.isReady(); }));
        ASSERT_TRUE(client.client.joinRoom(room));
        ASSERT_TRUE(relay::test::pumpUntil({&client}, [&] { return client.client.inRoom(); }));
    }
    /// Takes in what arrived: the clock and the slot in turn from the ticks, the card count.
    void pump() {
        client.pump();
        for (; seen < client.events.size(); ++seen) {
            const auto* e = std::get_if<relay::event::CallReceived>(&client.events[seen]);
            if (!e || e->call.senderActor == client.client.localActor()) continue;
            const auto& a = e->call.args;
            const auto num = [&](size_t k) { return std::get<int32_t>(a[k]); };
            if (e->call.name == "ReduceTimer" && a.size() == 2) {
                clock = num(0);
                inTurn = num(1);
            }
            if (e->call.name == "DeckeAufMemory" && a.size() == 4) cardTurns = num(2);
        }
    }
    void send(Target target, const std::string& name, std::vector<V> args) {
        ASSERT_TRUE(client.client.raiseCall(target, name, std::move(args)))
            << name << " " << relay::toString(client.client.state()) << " "
            << (client.last<relay::event::Disconnected>()
                    ? client.last<relay::event::Disconnected>()->reason
                    : "");
    }
};

class OnlineHostile : public ::testing::Test {
  protected:
    // Game time here runs many times faster than a player's: the relay's flood guard would
    // cut off at this pace a player who sends its calls once a second of real time.
    relay::test::RelayProcess relay{{"--max-messages-per-second", "100000"}};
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
    Hostile bad;
    bad.join(relay.port(), host->room());
    const std::string three = R"(["human","human","human",""])";
    for (Device* d : honest)
        ASSERT_TRUE(d->waitFor([&](const std::string& n) { return arrayOf(n, "slots") == three; }))
            << d->net();
    host->settle();
    const long long size = number(host->net(), "gameSize");

    // In the lobby: the master's start messages and choices, from a guest.
    const std::vector<std::pair<std::string, std::vector<V>>> lobby = {
        {"GameSizeChanged", {V(4)}},
        {"AddKIPlayer", {V(3)}},
        {"ReceiveGameSettings", {V(4), V(4)}},
        {"ReceivePlayerNamen",
         {V(std::string("x")), V(std::string("y")), V(std::string("z")), V(std::string("w"))}},
        {"ReceiveBoolIsKI", {V(true), V(true), V(true), V(true)}},
        {"ReceiveKIDifficults", {V(4), V(4), V(4), V(4)}},
        {"StartGame", {}},
    };
    for (const auto& [name, args] : lobby) bad.send(Target::ToOthersBuffered, name, args);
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
    const long long mine = 2;  // the hostile player joined third
    for (Device* d : honest) d->cmd("match auto on");

    // Once a second of game time, every forged call of the table, with the clock and the card
    // count the hostile player has seen.
    const auto table = [&]() -> std::vector<std::pair<std::string, std::vector<V>>> {
        const int other = bad.inTurn == mine ? 0 : bad.inTurn;  // a slot in play, not its own
        const int t = bad.clock;
        return {
            // another slot's exit
            {"PlayerExitedGame", {V(0)}},
            {"PlayerExitedGame", {V(1)}},
            // card turns for another slot
            {"DeckeAufMemory", {V(0), V(other), V(bad.cardTurns + 1), V(t)}},
            {"DeckeAufMemory", {V(4), V(other), V(bad.cardTurns + 3), V(t)}},
            // a rematch count of 2^31-1
            {"Rematch", {V(INT_MAX)}},
            {"PlayerWantsRematch", {V(2), V(INT_MAX)}},
            // a clock 50 ahead
            {"ReduceTimer", {V(t + 50), V(other)}},
            {"SkipPlayer", {V(other), V(bad.cardTurns + 100), V(t + 50), V(bad.cardTurns)}},
            // INT_MAX counts
            {"IncreaseTimer", {V(INT_MAX)}},
            {"DeckeAufMemory", {V(1), V(2), V(INT_MAX), V(INT_MAX)}},
            {"SkipPlayer", {V(2), V(INT_MAX), V(INT_MAX), V(INT_MAX)}},
            {"ReduceTimer", {V(INT_MAX), V(2)}},
            {"PleaseSynchronise", {V(0), V(INT_MAX)}},
            {"RequestedSyncData", {V(2), V(INT_MAX), V(INT_MAX)}},
            {"GetOnlineRandomTurnZaehler", {V(1), V(INT_MAX)}},
            // the master's and slot 0's messages during the match
            {"ReceiveGameSettings", {V(4), V(4)}},
            {"ReceiveBoolIsKI", {V(true), V(true), V(true), V(true)}},
            {"GetMemories", {V(std::string("1,2,3,")), V(t)}},
            {"StartGame", {}},
        };
    };
    const auto finished = [](const std::string& m) { return flag(m, "finished"); };
    bool ended = false;
    // 400 s of game time: a hard board with a silent third player ends well within it.
    for (int step = 0; step < 8000 && !ended; ++step) {
        bad.pump();
        if (step % 20 == 0)
            for (const auto& [name, args] : table())
                bad.send(name == "PlayerExitedGame" || name == "Rematch" || name == "StartGame"
                             ? Target::ToOthersBuffered
                             : Target::ToAllViaServerBuffered,
                         name, args);
        ended = true;
        for (Device* d : honest) ended = ended && finished(d->cmd("match"));
        for (Device* d : honest) d->cmd("advance 0.05");
    }
    ASSERT_TRUE(ended) << host->cmd("match") << "\n" << guest->cmd("match");
    for (Device* d : honest) {
        EXPECT_EQ(d->child().status(), "running") << "the device lived through it";
        const std::string m = d->cmd("match");
        EXPECT_EQ(number(m, "timeOutReason"), -1) << "the board was played to its end: " << m;
        EXPECT_EQ(field(m, "removed").substr(0, 2), "00") << "the honest players stayed: " << m;
        EXPECT_EQ(number(m, "players"), 3) << m;
        // A forged clock once a second once sent every device into a resynchronisation again
        // and again; a busy machine may still cost an honest device one of its own.
        EXPECT_LE(number(d->cmd("resync"), "resyncs"), 1) << d->cmd("resync");
    }
    expectSameMatch(honest, {"winner", "memosAufgedeckt"});
}

}  // namespace
}  // namespace gw::test
