// The client library against a real gallowind-relay: what waits for a game that does not
// pump stays bounded.
#include <gtest/gtest.h>

#include "relay/client/transport.h"
#include "tests/relay/relay_fixture.h"

namespace gw::relay::test {
namespace {

TEST(RelayClientQueue, AClientThatIsNotPumpedHoldsABoundedQueueAndTheRelayEndsIt) {
    // No rate limit stops the sender before the receiver falls behind.
    RelayProcess relay({"--max-bytes-per-second", "100000000", "--byte-burst", "100000000",
                        "--max-messages-per-second", "1000000", "--message-burst", "1000000"});
    TestClient sender, idle;
    ASSERT_TRUE(connectReady(sender, relay.port(), "u-s", "sender"));
    ASSERT_TRUE(connectReady(idle, relay.port(), "u-i", "idle"));
    ASSERT_TRUE(sender.client.createRoom("Friends FLOOD", RoomOptions{}));
    ASSERT_TRUE(pumpUntil({&sender}, [&] { return sender.client.inRoom(); }));
    ASSERT_TRUE(idle.client.joinRoom("Friends FLOOD"));
    ASSERT_TRUE(pumpUntil({&sender, &idle}, [&] { return idle.client.inRoom(); }));

    // About 16 MB of calls to a client that is not pumped from here on, until the relay
    // gives it up for not reading.
    const std::vector<Value> args{std::string(4000, 'm')};
    for (int i = 0; i < 4000 && sender.count<event::PlayerLeft>() == 0; ++i) {
        sender.client.raiseCall(Target::ToOthers, "Chat", args);
        if (i % 100 == 0) sender.pump();
    }
    ASSERT_TRUE(pumpUntil({&sender}, [&] { return sender.count<event::PlayerLeft>() > 0; }));
    EXPECT_LE(idle.client.waitingBytes(), Transport::kMaxInboundBytes + Limits::kMaxFrameBytes);

    // Pumped again, it reads what was kept and learns that it was let go.
    EXPECT_TRUE(pumpUntil({&idle}, [&] { return idle.count<event::Disconnected>() > 0; }));
}

}  // namespace
}  // namespace gw::relay::test
