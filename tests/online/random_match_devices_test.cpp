// Two players who press Random Match at the same moment meet in one room, whichever event
// loop or cluster node each device reached: every device its own headless game process.
#include <gtest/gtest.h>

#include "../relay/relay_cluster.h"
#include "online_device.h"

namespace gw::test {
namespace {

/// Both devices press in the same frame, then play on until both are in a room.
void pressTogetherAndMeet(uint16_t portA, uint16_t portB) {
    Device a("a", portA), b("b", portB);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(b.started());
    a.connect();
    b.connect();
    a.cmd("tap randomMatchButton");
    b.cmd("tap randomMatchButton");
    const auto inRoom = [](Device& d) { return field(d.net(), "state") == "inRoom"; };
    const auto deadline = std::chrono::steady_clock::now() + kNetworkWait;
    while (!(inRoom(a) && inRoom(b)) && std::chrono::steady_clock::now() < deadline) {
        a.cmd("advance 0.05");
        b.cmd("advance 0.05");
    }
    ASSERT_TRUE(inRoom(a) && inRoom(b)) << a.net() << "\n" << b.net();
    EXPECT_EQ(a.room(), b.room());
    EXPECT_EQ(a.room().rfind("Random ", 0), 0u) << a.room();
    // Two players in a random room: the master starts at once.
    for (Device* d : {&a, &b})
        EXPECT_TRUE(d->waitFor([](const std::string& n) { return flag(n, "started"); }))
            << d->net();
}

TEST(RandomMatchDevices, TwoDevicesPressingAtOnceMeetOnARelayWithSeveralLoops) {
    relay::test::RelayProcess relay({"--threads", "4"});
    pressTogetherAndMeet(relay.port(), relay.port());
}

TEST(RandomMatchDevices, TwoDevicesPressingAtOnceOnTwoNodesOfAClusterMeet) {
    // A node starved past a short time-to-live would count as gone, its room with it.
    relay::test::ClusterOf3 cluster({}, 10000);
    ASSERT_TRUE(cluster.ready());
    pressTogetherAndMeet(cluster.port(0), cluster.port(1));
}

}  // namespace
}  // namespace gw::test
