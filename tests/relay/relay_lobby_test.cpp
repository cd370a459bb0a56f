// The lobby's room list in-process: a long list goes out in pages as fast as the client
// reads, so it never counts against the client's outbound limit.
#include <gtest/gtest.h>

#include <map>

#include "tests/relay/service_fixture.h"

namespace gw::relay::test {
namespace {

/// The room list a client holds after applying every RoomList it was sent, in order.
std::map<std::string, RoomInfo> listOf(const FakePeer& peer) {
    std::map<std::string, RoomInfo> list;
    for (const auto& page : peer.all<RoomList>()) {
        if (page.full) list.clear();
        for (const auto& r : page.rooms)
            if (r.removed)
                list.erase(r.name);
            else
                list[r.name] = r;
    }
    return list;
}

TEST(RelayLobby, ALongRoomListReachesAClientNearItsOutboundLimitInPagesWhileRoomsChange) {
    ServerOptions o = Relay::defaults();
    o.maxRooms = 100000;
    Relay r(o);
    const RoomOptions listed = listedWithLongTitle();
    constexpr int kRooms = 4500;  // about 4.2 MB of list, more than the 4 MiB limit
    std::vector<Relay::Client> hosts;
    for (int i = 0; i < kRooms; ++i)
        hosts.push_back(
            r.createRoom("u-" + std::to_string(i), "Random " + std::to_string(i), listed));

    // A client that has most of its 4 MiB waiting already, and reads every tick.
    auto watcher = r.connect("u-w");
    watcher.peer->outboundLimit = o.maxOutboundBytes;
    watcher.peer->unsent = o.maxOutboundBytes - 100 * 1024;
    r.send(watcher, {JoinLobby{}});
    EXPECT_NE(watcher.peer->last<LobbyJoined>(), nullptr);
    EXPECT_TRUE(watcher.peer->all<RoomList>().empty()) << "nothing more while it is behind";

    int ticks = 0;
    r.advance(std::chrono::seconds(5), [&] {
        ++ticks;
        watcher.peer->drain();
        if (ticks == 5) {  // while the list is going out: a room comes, a later one goes
            r.createRoom("u-new", "Random NEW", listed);
            r.send(hosts[kRooms - 10], {LeaveRoom{}});
        }
    });
    ASSERT_FALSE(watcher.peer->closed) << watcher.peer->closed->reason;
    const auto pages = watcher.peer->all<RoomList>();
    ASSERT_GT(pages.size(), 60u);
    EXPECT_TRUE(pages.front().full);
    ASSERT_NE(watcher.peer->last<LobbyStats>(), nullptr);

    const auto list = listOf(*watcher.peer);
    EXPECT_EQ(list.size(), size_t(kRooms));
    EXPECT_TRUE(list.contains("Random NEW"));
    EXPECT_FALSE(list.contains("Random " + std::to_string(kRooms - 10)));
    EXPECT_TRUE(list.contains("Random 0"));
}

}  // namespace
}  // namespace gw::relay::test
