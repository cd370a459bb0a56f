// The process's caps in-process: two event loops' services share one count of connections
// and rooms, and one address holds no more than its part of the connections.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "tests/relay/service_fixture.h"

namespace gw::relay::test {
namespace {

// Rooms fill up first: A1, A2 and B1 take the three places, so B2 is refused. Its creator stays
// connected as the fourth connection, u-5 is the fifth, and u-6 is turned away with id 0.
TEST(RelayCaps, ConnectionsAndRoomsAreCountedAcrossLoops) {
    ServerOptions o = Relay::defaults();
    o.maxConnections = 5;
    o.maxRooms = 3;
    Relay loop0(o), loop1(o);
    // Done before anyone connects, so that both loops count in the same place from the start.
    loop1.service.shareCaps(loop0.service.sharedCaps());

    auto a1 = loop0.createRoom("u-1", "Friends A1");
    loop0.createRoom("u-2", "Friends A2");
    loop1.createRoom("u-3", "Friends B1");
    auto b2 = loop1.createRoom("u-4", "Friends B2");
    ASSERT_NE(b2.peer->last<JoinFailed>(), nullptr) << "three rooms on two loops fill the cap";
    EXPECT_EQ(b2.peer->last<JoinFailed>()->code, ErrorCode::ServerFull);
    auto a3 = loop0.connect("u-5");
    EXPECT_NE(a3.id, 0u);
    EXPECT_EQ(loop1.connect("u-6").id, 0u) << "five connections on two loops fill the cap";

    // What one loop gives back, the other can take.
    loop0.send(a1, {LeaveRoom{}});
    // a1 was alone in its room, so leaving frees a room place while its connection stays counted.
    // b2 can use its old connection to ask again.
    loop1.send(b2, {CreateRoom{"Friends B2", {}}});
    EXPECT_NE(b2.peer->last<RoomJoined>(), nullptr);
    // Brings the count from five to four, which leaves room for u-7 on the other loop.
    loop0.service.disconnected(a3.id, loop0.now);
    EXPECT_NE(loop1.connect("u-7").id, 0u);
}

sockaddr_storage addressOf(const std::string& text) {
    sockaddr_storage s{};
    if (text.find(':') == std::string::npos) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&s);
        v4->sin_family = AF_INET;
        EXPECT_EQ(inet_pton(AF_INET, text.c_str(), &v4->sin_addr), 1) << text;
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&s);
        v6->sin6_family = AF_INET6;
        EXPECT_EQ(inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr), 1) << text;
    }
    return s;
}

TEST(RelayCaps, OneHostHoldsAQuarterOfTheConnectionsAndLoopbackIsNotBounded) {
    // A quarter of 20 gives the 5 places asserted below.
    ProcessCaps caps(20, 20);
    ASSERT_EQ(caps.maxPerAddress(), 5u);
    struct Case {
        std::vector<std::string> addresses;  ///< taken in order, each once
        size_t served;
    };
    // In the third case five addresses fill their /64 and the sixth, in the next /64, still gets a
    // place; in the fourth all six share one, so the last is refused. The loopback cases take 30,
    // more than the 20 given to the caps, so takeAddress does not hold them to that total either.
    const std::vector<Case> cases = {
        {std::vector<std::string>(7, "203.0.113.5"), 5},
        {{"203.0.113.5", "203.0.113.6", "203.0.113.7", "203.0.113.8", "203.0.113.9",
          "203.0.113.10"},
         6},
        // One host's IPv6 addresses share its /64; a mapped IPv4 address is that address.
        {{"2001:db8::1", "2001:db8::2", "2001:db8::3", "2001:db8::4", "2001:db8::5",
          "2001:db8:0:1::1"},
         6},
        {{"2001:db8::1", "2001:db8::2", "2001:db8::3", "2001:db8::4", "2001:db8::5", "2001:db8::6"},
         5},
        {{"203.0.113.5", "203.0.113.5", "203.0.113.5", "::ffff:203.0.113.5", "203.0.113.5",
          "::ffff:203.0.113.5"},
         5},
        {std::vector<std::string>(30, "127.0.0.1"), 30},
        {std::vector<std::string>(30, "::1"), 30},
    };
    for (const auto& c : cases) {
        std::vector<std::string> held;
        for (const auto& a : c.addresses) {
            const sockaddr_storage s = addressOf(a);
            std::string key = ProcessCaps::addressKey(reinterpret_cast<const sockaddr*>(&s));
            // Only keys that got a place are kept, since giving back a refused one would lower the
            // count below what is really held.
            if (caps.takeAddress(key)) held.push_back(key);
        }
        EXPECT_EQ(held.size(), c.served) << c.addresses.front();
        for (const auto& key : held) caps.giveAddress(key);
    }
    // Places given back are free again.
    const sockaddr_storage s = addressOf("203.0.113.5");
    // This address was filled to its limit in earlier cases, so it gets a place only if those were
    // returned.
    EXPECT_TRUE(caps.takeAddress(ProcessCaps::addressKey(reinterpret_cast<const sockaddr*>(&s))));
}

}  // namespace
}  // namespace gw::relay::test
