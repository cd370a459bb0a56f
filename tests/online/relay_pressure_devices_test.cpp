// Game devices against a relay under pressure: hostile rooms holding the rooms' whole buffer
// budget, and a room list longer than a client's outbound limit. Each device is its own
// headless game process against a real gallowind-relay on 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "../relay/relay_fixture.h"
#include "online_device.h"

namespace gw::test {
namespace {

using relay::test::RelayProcess;
using relay::test::TestClient;

/// Attackers need not wait for the byte allowance to fill the buffers.
std::vector<std::string> withoutRateLimits(std::vector<std::string> args) {
    args.insert(args.end(), {"--max-bytes-per-second", "100000000", "--byte-burst", "100000000",
                             "--max-messages-per-second", "1000000", "--message-burst", "1000000"});
    return args;
}

bool playing(const std::string& m) {
    return flag(m, "online") && flag(m, "started") && flag(m, "timerShown");
}
bool finished(const std::string& m) { return flag(m, "finished"); }

TEST(RelayPressure, AFriendsMatchStartsAndEndsAlikeAfterHostileRoomsFilledEveryBuffer) {
    RelayProcess relay(withoutRateLimits({"--threads", "1", "--max-memory-mb", "64"}));
    // 30 rooms of about 1 MiB each, more than the rooms' share of 64 MB; the creators of half
    // of them leave, which keeps their rooms and buffers for 300 s.
    std::vector<std::unique_ptr<TestClient>> attackers;
    relay::RoomOptions kept;
    kept.playerTtlMs = 300000;
    const std::vector<relay::Value> big{std::string(4000, 'x')};
    for (int i = 0; i < 30; ++i) {
        auto a = std::make_unique<TestClient>();
        ASSERT_TRUE(relay::test::connectReady(*a, relay.port(), "u-x" + std::to_string(i), "x"));
        ASSERT_TRUE(a->client.createRoom("Friends X" + std::to_string(i), kept));
        ASSERT_TRUE(relay::test::pumpUntil({a.get()}, [&] { return a->client.inRoom(); }));
        for (int call = 0; call < 270; ++call)
            a->client.raiseCall(relay::Target::ToOthersBuffered, "X", big);
        // Its room is full once the relay refuses a call.
        ASSERT_TRUE(relay::test::pumpUntil(
            {a.get()}, [&] { return a->count<relay::event::OperationFailed>() > 0; }));
        if (i % 2 == 0) a->client.disconnect();
        attackers.push_back(std::move(a));
    }

    Device host("host", relay.port()), guest("guest", relay.port());
    ASSERT_TRUE(host.started() && guest.started());
    host.connect();
    guest.connect();
    host.cmd("tap hostFriendsRoomButton");
    ASSERT_TRUE(host.waitState("inRoom")) << host.net();
    const std::string room = host.room();
    guest.joinByCode(typedStyle(room.substr(room.rfind(' ') + 1)));
    ASSERT_TRUE(guest.waitState("inRoom")) << guest.net();
    ASSERT_TRUE(host.waitFor([](const std::string& n) {
        return contains(arrayOf(n, "players"), ",");
    })) << host.net();
    host.settle();
    host.cmd("tap game_Prepare_Panel/playButtonPanel");
    ASSERT_TRUE(stepUntil({&host, &guest}, playing, 400)) << host.cmd("match") << "\n"
                                                          << guest.cmd("match");
    host.cmd("match auto on");
    guest.cmd("match auto on");
    ASSERT_TRUE(stepUntil({&host, &guest}, finished, 4000)) << host.cmd("match") << "\n"
                                                            << guest.cmd("match");
    expectSameMatch({&host, &guest}, {"versuche", "winner", "memosAufgedeckt", "skips"});
}

TEST(RelayPressure, ADeviceReachesTheOnlineMenuAndTheWholeListOfFourThousandFiveHundredRooms) {
    RelayProcess relay;
    // Rooms of about 1 KiB of listed properties each, about 4.3 MB of list in all, made by
    // clients that left at once (their places are kept, and with them the rooms).
    constexpr int kRooms = 4500, kMakers = 4;
    std::vector<std::thread> makers;
    std::atomic<int> made{0};
    for (int t = 0; t < kMakers; ++t)
        makers.emplace_back([&, t] {
            relay::RoomOptions o;
            o.playerTtlMs = 300000;
            o.properties = {{"gameMode", 1}, {"title", std::string(950, 't')}};
            o.lobbyProperties = {"gameMode", "title"};
            for (int i = t; i < kRooms; i += kMakers) {
                relay::test::RawSocket s(relay.port());
                if (!s.handshake()) continue;
                const std::string user = "u-" + std::to_string(i);
                s.sendFrame(relay::test::frameOf({relay::Hello{
                    relay::kProtocolVersion, relay::test::kAppId, GW_VERSION, user, "maker"}}));
                if (!s.readFirst(std::chrono::seconds(5))) continue;  // Welcome
                s.sendFrame(
                    relay::test::frameOf({relay::CreateRoom{"Friends L" + std::to_string(i), o}}));
                const auto m = s.readFirst(std::chrono::seconds(5));
                if (m && std::holds_alternative<relay::RoomJoined>(*m)) ++made;
            }
        });
    for (auto& m : makers) m.join();
    ASSERT_EQ(made.load(), kRooms);

    Device d("lister", relay.port());
    ASSERT_TRUE(d.started());
    d.connect();
    // The room list the game tracks grows to every room as the pages come.
    const auto listed = [&] { return number(d.cmd("inspect LaunchManager"), "rooms"); };
    const auto deadline = std::chrono::steady_clock::now() + kNetworkWait;
    while (listed() < kRooms && std::chrono::steady_clock::now() < deadline) d.cmd("advance 0.05");
    EXPECT_EQ(listed(), kRooms) << d.net();
    d.settle();
    EXPECT_EQ(field(d.net(), "state"), "inLobby") << d.net();
    EXPECT_TRUE(flag(d.cmd("find online_Menu_Panel_Content"), "active"));
}

}  // namespace
}  // namespace gw::test
