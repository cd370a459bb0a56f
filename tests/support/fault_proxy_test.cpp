// The fault proxy between relay clients and a real relay: it carries a room's traffic, cuts
// it (the client hears of it at once and cannot come back until the cut ends), delays it and
// kills it.
#include "support/fault_proxy.h"

#include <gtest/gtest.h>

#include "../relay/relay_fixture.h"

namespace gw::test {
namespace {

using namespace relay;
using namespace relay::test;
using namespace std::chrono_literals;

bool inRoomTogether(TestClient& a, TestClient& b) {
    return pumpUntil({&a, &b}, [&] { return a.client.room().players.size() == 2; });
}

TEST(FaultProxy, CarriesCutsDelaysAndKillsARoomsTraffic) {
    RelayProcess server;
    FaultProxy proxy(server.port());
    ASSERT_NE(proxy.port(), 0);
    TestClient viaProxy, direct;
    ASSERT_TRUE(connectReady(viaProxy, proxy.port(), "u-proxy", "proxied"));
    ASSERT_TRUE(connectReady(direct, server.port(), "u-direct", "direct"));
    RoomOptions o;
    o.playerTtlMs = 20000;
    ASSERT_TRUE(viaProxy.client.createRoom("Friends PROXY", o));
    ASSERT_TRUE(pumpUntil({&viaProxy}, [&] { return viaProxy.client.inRoom(); }));
    ASSERT_TRUE(direct.client.joinRoom("Friends PROXY"));
    ASSERT_TRUE(inRoomTogether(viaProxy, direct));
    const int actor = viaProxy.client.localActor();

    // Delayed both ways: a call through the server comes back no sooner than twice the delay.
    proxy.setDelay(150ms);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(viaProxy.client.raiseCall(Target::ToAllViaServerBuffered, "Ping", {1}));
    ASSERT_TRUE(pumpUntil({&viaProxy, &direct}, [&] { return viaProxy.calls().size() == 1; }));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 300ms);
    EXPECT_EQ(direct.calls().size(), 1u);
    proxy.setDelay(0ms);

    // Cut: the link ends at once, a new connection is refused while the cut lasts, and after
    // it the client rejoins as the same actor.
    proxy.cut();
    EXPECT_TRUE(pumpUntil({&viaProxy}, [&] { return viaProxy.count<event::Disconnected>() == 1; }));
    EXPECT_TRUE(pumpUntil({&direct}, [&] { return direct.count<event::PlayerInactive>() == 1; }));
    ASSERT_TRUE(viaProxy.client.reconnectAndRejoin());
    EXPECT_TRUE(pumpUntil({&viaProxy}, [&] { return viaProxy.count<event::Disconnected>() == 2; }))
        << "refused while cut";
    proxy.restore();
    ASSERT_TRUE(viaProxy.client.reconnectAndRejoin());
    ASSERT_TRUE(pumpUntil({&viaProxy}, [&] { return viaProxy.client.inRoom(); }));
    EXPECT_EQ(viaProxy.client.localActor(), actor);
    EXPECT_TRUE(pumpUntil({&direct}, [&] {
        const auto* e = direct.last<event::PlayerEntered>();
        return e && e->rejoined && e->player.actor == actor;
    }));

    // A timed cut ends by itself; a kill ends the links but lets the next one through.
    proxy.cutFor(200ms);
    EXPECT_TRUE(proxy.isCut());
    EXPECT_TRUE(pumpUntil({&viaProxy}, [&] { return viaProxy.count<event::Disconnected>() == 3; }));
    EXPECT_TRUE(pumpUntil({&direct}, [&] { return !proxy.isCut(); }));
    proxy.kill();
    TestClient late;
    EXPECT_TRUE(connectReady(late, proxy.port(), "u-late", "late"));
    EXPECT_EQ(proxy.openLinks(), 1);
}

}  // namespace
}  // namespace gw::test
