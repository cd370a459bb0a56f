// The relay's limits against a real gallowind-relay: refused options, the descriptor limit,
// frame sizes on the wire and the client's cutting of texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "relay/protocol/codec.h"
#include "tests/relay/relay_fixture.h"

namespace gw::relay::test {
namespace {

TEST(RelayLimits, BadOptionsAreRefusedWithTheirNameAndExitCodeTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    const std::vector<Case> cases = {
        {{"--app-id", "a", "--max-frame-bytes", "0"}, "--max-frame-bytes"},
        {{"--app-id", "a", "--max-frame-bytes", "70000"}, "--max-frame-bytes"},
        {{"--app-id", "a", "--client-timeout-ms", "0"}, "--client-timeout-ms"},
        {{"--app-id", "a", "--client-timeout-ms", "-5"}, "--client-timeout-ms"},
        {{"--app-id", "a", "--hello-timeout-ms", "0"}, "--hello-timeout-ms"},
        {{"--app-id", "a", "--max-connections", "-1"}, "--max-connections"},
        {{"--app-id", "a", "--max-messages-per-second", "nan"}, "--max-messages-per-second"},
        {{"--app-id", ""}, "--app-id"},
        {{"--app-id", "a", "--log-level", "bogus"}, "--log-level"},
        {{"--app-id", "a", "--max-memory-mb", "1"}, "--max-memory-mb"},
        {{"--app-id", "a", "--metrics-port", "70000"}, "--metrics-port"},
        {{"--app-id", "a", "--metrics-port", "-2"}, "--metrics-port"},
        {{"--app-id", "a", "--metrics-host", "localhost:80"}, "--metrics-host"},
        // What the parser itself refuses exits 2 as well, naming what it could not take.
        {{"--app-id", "a", "--port", "70000"}, "--port"},
        {{"--app-id", "a", "--bogus"}, "--bogus"},
        {{"--app-id", "a", "stray"}, "stray"},
        {{"--app-id", "a", "--threads", "many"}, "--threads"},
        {{"--port", "0"}, "--app-id"},
        // No size wraps into a budget bigger (or smaller) than asked for.
        {{"--app-id", "a", "--max-memory-mb", "9999999999999999999"}, "--max-memory-mb"},
        {{"--app-id", "a", "--max-memory-mb", "99999999999"}, "--max-memory-mb"},
        {{"--app-id", "a", "--max-connections-per-address", "0"}, "--max-connections-per-address"},
        {{"--app-id", "a", "--wake-interval-us", "-1"}, "--wake-interval-us"},
    };
    for (const auto& c : cases) {
        const RelayRun run = runRelay(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.named << ": " << run.output;
        EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
    }
}

/// Event loops of the relay: with several, they share the cap the descriptors allow.
class DescriptorLimit : public ::testing::TestWithParam<int> {};

TEST_P(DescriptorLimit, AtTheDescriptorLimitClientsHearServerFullAndTheLoopStaysIdle) {
    RelayProcess relay({"--log-level", "info", "--threads", std::to_string(GetParam())},
                       {.maxOpenFiles = 64});
    EXPECT_NE(relay.output().find("--max-connections 20000 lowered to"), std::string::npos)
        << relay.output();

    // Far more clients than descriptors, all holding on.
    std::vector<std::unique_ptr<RawSocket>> sockets;
    int served = 0, full = 0, refused = 0;
    for (int i = 0; i < 100; ++i) {
        auto s = std::make_unique<RawSocket>(relay.port());
        if (!s->handshake()) {
            ++refused;
            continue;
        }
        s->sendFrame(
            frameOf({Hello{kProtocolVersion, kAppId, "test", "u-" + std::to_string(i), "n"}}));
        const auto answer = s->readFirst(std::chrono::seconds(2));
        if (answer && std::holds_alternative<Welcome>(*answer)) ++served;
        if (answer && std::holds_alternative<Bye>(*answer))
            full += std::get<Bye>(*answer).reason == "server full";
        sockets.push_back(std::move(s));
    }
    EXPECT_GT(served, 0);
    EXPECT_GT(full, 0);
    EXPECT_EQ(served + full + refused, 100) << served << " " << full << " " << refused;

    // Held at the limit, one more client is still told (or closed at once) rather than left
    // waiting, and the relay says so in a few lines.
    RawSocket more(relay.port());
    if (more.handshake()) {
        EXPECT_EQ(more.readGoodbye().value_or("none"), "server full");
    }
    const std::string log = relay.output();
    EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 200) << log.substr(0, 2000);
    // The cap, shared by the loops, turns clients away before the descriptors run out (where
    // the debug build's sanitizers cannot work: they need a descriptor to read memory).
    EXPECT_EQ(log.find("out of file descriptors"), std::string::npos) << log.substr(0, 2000);

    // Once clients leave, new ones are served again.
    sockets.clear();
    TestClient late;
    bool ready = false;
    for (int attempt = 0; attempt < 20 && !ready; ++attempt)
        ready = connectReady(late, relay.port(), "u-late", "late");
    EXPECT_TRUE(ready);
}

INSTANTIATE_TEST_SUITE_P(RelayLimits, DescriptorLimit, ::testing::Values(1, 2, 4),
                         [](const auto& c) {
                             return std::to_string(c.param) + (c.param == 1 ? "Loop" : "Loops");
                         });

TEST(RelayLimits, TheBufferedReplayToAJoinerComesInFramesWithinTheLimit) {
    RelayProcess relay({"--byte-burst", "4000000"});
    TestClient a;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    ASSERT_TRUE(a.client.createRoom("Friends BIG", RoomOptions{}));
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.client.inRoom(); }));
    constexpr int kCalls = 200;  // about 800 KB kept
    for (int i = 0; i < kCalls; ++i)
        a.client.raiseCall(Target::ToAllBuffered, "GetMemories", {std::string(4000, 'm'), i});
    // Its own via-server call comes back after the server has kept all the others.
    a.client.raiseCall(Target::ToAllViaServerBuffered, "StartGame");
    ASSERT_TRUE(pumpUntil(
        {&a}, [&] { return a.calls().size() == 1; }, std::chrono::seconds(20)));

    RawSocket joiner(relay.port());
    ASSERT_TRUE(joiner.handshake());
    ASSERT_TRUE(joiner.sendFrame(
        frameOf({Hello{kProtocolVersion, kAppId, "test", "u-j", "j"}, JoinRoom{"Friends BIG"}})));
    int calls = 0;
    bool inOrder = true;  // frames split at the limit still go out in the order kept
    for (int round = 0; round < 150 && calls < kCalls + 1; ++round) {
        joiner.sendFrame(frameOf({Ping{uint64_t(round)}}));  // a slow machine takes long
        for (const auto& m : joiner.readMessages(std::chrono::milliseconds(100))) {
            const auto* call = std::get_if<RemoteCall>(&m);
            if (!call) continue;
            if (calls < kCalls)
                inOrder = inOrder && call->args.size() == 2 && call->args[1] == Value(calls);
            else
                inOrder = inOrder && call->name == "StartGame";
            ++calls;
        }
    }
    EXPECT_EQ(calls, kCalls + 1);
    EXPECT_TRUE(inOrder);
    EXPECT_LE(joiner.largestFrame(), Limits::kMaxFrameBytes);
    EXPECT_EQ(a.count<event::Disconnected>(), 0);
}

TEST(RelayLimits, AClientThatStopsReadingLosesItsSocketAfterTheWriteTimeoutAndItIsLogged) {
    RelayProcess relay({"--write-timeout-ms", "300", "--log-level", "info", "--byte-burst",
                        "8000000", "--max-bytes-per-second", "8000000", "--message-burst", "4000"});
    TestClient a;
    ASSERT_TRUE(connectReady(a, relay.port(), "u-a", "anna"));
    ASSERT_TRUE(a.client.createRoom("Friends SLOW", RoomOptions{}));
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.client.inRoom(); }));
    RawSocket sleeper(relay.port(), 4096);
    ASSERT_TRUE(sleeper.handshake());
    ASSERT_TRUE(sleeper.sendFrame(
        frameOf({Hello{kProtocolVersion, kAppId, "test", "u-s", "s"}, JoinRoom{"Friends SLOW"}})));
    ASSERT_TRUE(pumpUntil({&a}, [&] { return a.count<event::PlayerEntered>() == 1; }));

    // Within the sender's rate limits, far more than the sleeper's socket takes in.
    for (int i = 0; i < 800; ++i)
        a.client.raiseCall(Target::ToOthers, "SendChat", {std::string(4000, 'c'), i});
    const bool logged = pumpUntil({&a}, [&] {
        return relay.output().find("not reading") != std::string::npos &&
               a.count<event::PlayerLeft>() == 1;
    });
    EXPECT_TRUE(logged) << relay.output();
    EXPECT_EQ(a.count<event::Disconnected>(), 0);
    TestClient late;
    EXPECT_TRUE(connectReady(late, relay.port(), "u-l", "late"));
}

TEST(RelayLimits, TheClientCutsTextsAtAWholeLetterWithinTheProtocolLimit) {
    RelayProcess relay;
    TestClient host;
    ASSERT_TRUE(connectReady(host, relay.port(), "u-h", "host"));
    ASSERT_TRUE(host.client.createRoom("Friends NAMES", RoomOptions{}));
    ASSERT_TRUE(pumpUntil({&host}, [&] { return host.client.inRoom(); }));

    struct Case {
        std::string nickname;
        std::string arrives;
    };
    const std::vector<Case> cases = {
        {std::string(31, 'a') + "\xc3\xa4", std::string(31, 'a')},  // "ä" would be cut in two
        {std::string(40, 'b'), std::string(32, 'b')},               // too long in the Hello
    };
    int n = 0;
    for (const auto& c : cases) {
        TestClient guest;
        ASSERT_TRUE(connectReady(guest, relay.port(), "u-g" + std::to_string(n++), c.nickname));
        ASSERT_TRUE(guest.client.joinRoom("Friends NAMES"));
        ASSERT_TRUE(pumpUntil({&host, &guest}, [&] {
            return guest.client.inRoom() && host.count<event::PlayerEntered>() == n;
        }));
        EXPECT_EQ(guest.client.nickname(), c.arrives);
        EXPECT_EQ(host.last<event::PlayerEntered>()->player.nickname, c.arrives);
        guest.client.setNickname(std::string(30, 'c') + "\xe2\x82\xac");  // "€" past 32 bytes
        ASSERT_TRUE(pumpUntil({&host}, [&] { return host.count<event::NicknameChanged>() == n; }));
        EXPECT_EQ(host.last<event::NicknameChanged>()->nickname, std::string(30, 'c'));
        EXPECT_EQ(guest.count<event::Disconnected>(), 0);
        guest.client.leaveRoom();
        ASSERT_TRUE(pumpUntil({&host, &guest}, [&] { return !guest.client.inRoom(); }));
    }
}

}  // namespace
}  // namespace gw::relay::test
