// Three gallowind-relay nodes sharing one real redis-server: matching and joining by name
// across nodes (the client follows the move), a node that dies leaving the directory, and
// Redis going away and coming back.
#include "tests/relay/relay_cluster.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace gw::relay::test {
namespace {

constexpr int kTtlMs = ClusterOf3::kTtlMs;
// A dead node is noticed within its time-to-live and one heartbeat; this leaves room for a
// slow machine.
constexpr std::chrono::milliseconds kNodeGone{kTtlMs * 4};

bool inRoomNamed(TestClient& c, const std::string& name) {
    return c.client.inRoom() && c.client.room().name == name;
}

bool createRoom(TestClient& c, const std::string& name, int maxPlayers = 4, int playerTtlMs = 0) {
    RoomOptions o;
    o.maxPlayers = maxPlayers;
    o.playerTtlMs = playerTtlMs;
    return c.client.createRoom(name, o) && pumpUntil({&c}, [&] { return inRoomNamed(c, name); });
}

/// Joins by name, asking again now and then after a failure (the directory may be catching
/// up, or Redis coming back).
bool joinByName(TestClient& c, const std::string& name) {
    auto nextTry = std::chrono::steady_clock::now();
    return pumpUntil({&c}, [&] {
        if (inRoomNamed(c, name)) return true;
        if (c.client.state() == ClientState::ConnectedToMaster &&
            std::chrono::steady_clock::now() >= nextTry) {
            nextTry = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            c.client.joinRoom(name);
        }
        return false;
    });
}

/// `from` sends a call and `to` hears it.
bool callReaches(TestClient& from, TestClient& to, int value) {
    const size_t before = to.calls().size();
    from.client.raiseCall(Target::ToOthers, "Ping", {int32_t(value)});
    return pumpUntil({&from, &to}, [&] {
        const auto calls = to.calls();
        return calls.size() > before && std::get<int32_t>(calls.back().args[0]) == value;
    });
}

/// True once `c`'s node answers that its directory is unavailable: it hears Redis go a moment
/// after the others, and until then still sends joiners to the rooms it knows of. Asks for a
/// random room that nothing matches, again after each "no match"; bounded.
bool directoryRefuses(TestClient& c) {
    const auto until = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < until) {
        const int before = c.count<event::JoinFailed>();
        if (!c.client.joinRandomRoom({{"probe", Value(std::string("none"))}}, 0) ||
            !pumpUntil({&c}, [&] { return c.count<event::JoinFailed>() > before; }))
            return false;
        if (c.last<event::JoinFailed>()->code == ErrorCode::DirectoryUnavailable) return true;
    }
    return false;
}

TEST(RelayCluster, PlayersOnDifferentNodesMeetThroughRandomMatching) {
    ClusterOf3 cluster;
    ASSERT_TRUE(cluster.ready());
    TestClient anna, ben, carl;
    ASSERT_TRUE(connectReady(anna, cluster.port(0), "u-anna", "anna"));
    ASSERT_TRUE(connectReady(ben, cluster.port(1), "u-ben", "ben"));
    ASSERT_TRUE(connectReady(carl, cluster.port(2), "u-carl", "carl"));

    // Nobody waits yet: anna opens a room on her node.
    ASSERT_TRUE(anna.client.joinRandomRoom({}, 2));
    ASSERT_TRUE(pumpUntil({&anna}, [&] { return anna.count<event::JoinFailed>() == 1; }));
    EXPECT_EQ(anna.last<event::JoinFailed>()->code, ErrorCode::NoMatchFound);
    ASSERT_TRUE(createRoom(anna, "Random 1", 2));

    // ben, on another node, is matched into it and moved there by his client.
    auto nextTry = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil({&anna, &ben}, [&] {
        if (inRoomNamed(ben, "Random 1")) return true;
        if (ben.client.state() == ClientState::ConnectedToMaster &&
            std::chrono::steady_clock::now() >= nextTry) {
            nextTry = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            ben.client.joinRandomRoom({}, 2);
        }
        return false;
    }));
    ASSERT_TRUE(pumpUntil({&anna, &ben}, [&] { return anna.client.room().players.size() == 2; }));
    EXPECT_TRUE(callReaches(ben, anna, 1));
    EXPECT_TRUE(callReaches(anna, ben, 2));

    // carl's lobby, on the third node, sees the full room and everyone online.
    ASSERT_TRUE(carl.client.joinLobby());
    ASSERT_TRUE(pumpUntil({&carl, &anna, &ben}, [&] {
        const auto& list = carl.client.roomList();
        return carl.client.playersOnline() == 3 && list.size() == 1 && list[0].playerCount == 2;
    }));
    // Full, it matches nobody else.
    TestClient dora;
    ASSERT_TRUE(connectReady(dora, cluster.port(2), "u-dora", "dora"));
    ASSERT_TRUE(dora.client.joinRandomRoom({}, 2));
    ASSERT_TRUE(pumpUntil({&dora}, [&] { return dora.count<event::JoinFailed>() == 1; }));
    EXPECT_EQ(dora.last<event::JoinFailed>()->code, ErrorCode::NoMatchFound);
}

TEST(RelayCluster, AFriendsRoomOnOneNodeIsJoinedByNameThroughAnother) {
    ClusterOf3 cluster;
    ASSERT_TRUE(cluster.ready());
    TestClient host, guest, other;
    ASSERT_TRUE(connectReady(host, cluster.port(0), "u-host", "host"));
    ASSERT_TRUE(connectReady(guest, cluster.port(1), "u-guest", "guest"));
    ASSERT_TRUE(connectReady(other, cluster.port(2), "u-other", "other"));
    ASSERT_TRUE(createRoom(host, "Friends 7", 4, 20000));

    // The guest's connection moves to the room's node and joins there; the game hears of
    // the room only, not of a second connection.
    const size_t eventsBefore = guest.events.size();
    ASSERT_TRUE(guest.client.joinRoom("Friends 7"));
    std::vector<ClientState> states{guest.client.state()};
    ASSERT_TRUE(pumpUntil({&host, &guest}, [&] {
        if (states.back() != guest.client.state()) states.push_back(guest.client.state());
        return guest.client.inRoom();
    }));
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), ClientState::JoiningRoom);
    EXPECT_EQ(states[1], ClientState::MovingToRoomServer);
    for (size_t i = 2; i + 1 < states.size(); ++i) EXPECT_EQ(states[i], ClientState::JoiningRoom);
    EXPECT_EQ(states.back(), ClientState::InRoom);
    std::vector<size_t> kinds;
    for (size_t i = eventsBefore; i < guest.events.size(); ++i)
        kinds.push_back(guest.events[i].index());
    EXPECT_EQ(kinds, (std::vector<size_t>{RelayEvent(event::JoinedRoom{}).index()}));
    ASSERT_TRUE(pumpUntil({&host, &guest}, [&] { return host.client.room().players.size() == 2; }));
    EXPECT_TRUE(callReaches(guest, host, 3));

    // The name is the cluster's: taken on every node.
    RoomOptions o;
    ASSERT_TRUE(other.client.createRoom("Friends 7", o));
    ASSERT_TRUE(pumpUntil({&other}, [&] { return other.count<event::JoinFailed>() == 1; }));
    EXPECT_EQ(other.last<event::JoinFailed>()->code, ErrorCode::RoomExists);

    // After a lost connection the guest rejoins through its first node, as the same actor.
    const int actor = guest.client.localActor();
    guest.client.disconnect();
    ASSERT_TRUE(pumpUntil({&guest}, [&] { return guest.count<event::Disconnected>() == 1; }));
    ASSERT_TRUE(guest.client.reconnectAndRejoin());
    ASSERT_TRUE(pumpUntil({&guest, &host}, [&] { return guest.client.inRoom(); }));
    EXPECT_TRUE(guest.last<event::JoinedRoom>()->rejoined);
    EXPECT_EQ(guest.client.localActor(), actor);
}

TEST(RelayCluster, AKilledNodeLeavesTheDirectoryWhileTheOtherRoomsPlayOn) {
    ClusterOf3 cluster;
    ASSERT_TRUE(cluster.ready());
    TestClient doomed, carl, cora, watcher;
    ASSERT_TRUE(connectReady(doomed, cluster.port(0), "u-doomed", "doomed"));
    ASSERT_TRUE(connectReady(carl, cluster.port(2), "u-carl", "carl"));
    ASSERT_TRUE(connectReady(cora, cluster.port(1), "u-cora", "cora"));
    ASSERT_TRUE(connectReady(watcher, cluster.port(1), "u-watch", "watch"));
    ASSERT_TRUE(createRoom(doomed, "Friends A"));
    ASSERT_TRUE(createRoom(carl, "Friends C"));
    ASSERT_TRUE(joinByName(cora, "Friends C"));
    ASSERT_TRUE(watcher.client.joinLobby());
    ASSERT_TRUE(pumpUntil({&watcher}, [&] { return watcher.client.roomList().size() == 2; }));

    cluster.nodes[0]->crash();
    ASSERT_TRUE(pumpUntil({&doomed}, [&] { return doomed.count<event::Disconnected>() == 1; }));
    EXPECT_EQ(doomed.last<event::Disconnected>()->cause, DisconnectCause::ConnectionLost);
    ASSERT_TRUE(pumpUntil(
        {&watcher, &carl, &cora},
        [&] {
            const auto& list = watcher.client.roomList();
            return list.size() == 1 && list[0].name == "Friends C";
        },
        kNodeGone));
    EXPECT_EQ(cluster.redis.strings({"SMEMBERS", "gw:rooms"}),
              std::vector<std::string>{"Friends C"});
    EXPECT_EQ(cluster.redis.integer({"EXISTS", "gw:node:A"}), 0);
    EXPECT_TRUE(callReaches(carl, cora, 4));
    EXPECT_TRUE(callReaches(cora, carl, 5));

    // Its room is gone for joiners too, and its name free again.
    TestClient late;
    ASSERT_TRUE(connectReady(late, cluster.port(1), "u-late", "late"));
    ASSERT_TRUE(late.client.joinRoom("Friends A"));
    ASSERT_TRUE(pumpUntil({&late}, [&] { return late.count<event::JoinFailed>() == 1; }));
    EXPECT_EQ(late.last<event::JoinFailed>()->code, ErrorCode::RoomMissing);
    EXPECT_TRUE(createRoom(late, "Friends A"));
}

TEST(RelayCluster, RoomsPlayOnWhileRedisIsAwayAndJoinsWorkAgainWhenItReturns) {
    ClusterOf3 cluster;
    ASSERT_TRUE(cluster.ready());
    TestClient host, guest, late;
    ASSERT_TRUE(connectReady(host, cluster.port(0), "u-host", "host"));
    ASSERT_TRUE(connectReady(guest, cluster.port(1), "u-guest", "guest"));
    ASSERT_TRUE(connectReady(late, cluster.port(2), "u-late", "late"));
    ASSERT_TRUE(createRoom(host, "Friends R"));
    ASSERT_TRUE(joinByName(guest, "Friends R"));

    cluster.redis.stop();
    EXPECT_TRUE(callReaches(host, guest, 6));
    EXPECT_TRUE(callReaches(guest, host, 7));
    // A room on another node cannot be looked up: a clear error, not a wrong "missing".
    ASSERT_TRUE(directoryRefuses(late));
    const int failed = late.count<event::JoinFailed>();
    ASSERT_TRUE(late.client.joinRoom("Friends R"));
    ASSERT_TRUE(pumpUntil({&late}, [&] { return late.count<event::JoinFailed>() == failed + 1; }));
    EXPECT_EQ(late.last<event::JoinFailed>()->code, ErrorCode::DirectoryUnavailable);

    cluster.redis.start();
    ASSERT_TRUE(joinByName(late, "Friends R"));
    ASSERT_TRUE(
        pumpUntil({&host, &guest, &late}, [&] { return host.client.room().players.size() == 3; }));
    EXPECT_TRUE(callReaches(late, host, 8));
    EXPECT_TRUE(callReaches(host, guest, 9));
    // Every node registered again.
    EXPECT_TRUE(cluster.ready());
}

TEST(RelayCluster, AStalledRedisStallsNoLoopAndAWaitingRoomOperationIsAnsweredWhenItReturns) {
    ClusterOf3 cluster;  // one event loop per node: the pinger shares the host's
    ASSERT_TRUE(cluster.ready());
    TestClient host;
    ASSERT_TRUE(connectReady(host, cluster.port(0), "u-host", "host"));
    RawSocket pinger(cluster.port(0));
    ASSERT_TRUE(pinger.handshake());
    ASSERT_TRUE(
        pinger.sendFrame(frameOf({Hello{kProtocolVersion, kAppId, "test", "u-ping", "p"}})));
    ASSERT_TRUE(pinger.readFirst().has_value());  // Welcome

    // What a client sends behind a waiting operation waits too, in order.
    RawSocket eager(cluster.port(0));
    ASSERT_TRUE(eager.handshake());
    ASSERT_TRUE(
        eager.sendFrame(frameOf({Hello{kProtocolVersion, kAppId, "test", "u-eager", "e"}})));
    ASSERT_TRUE(eager.readFirst().has_value());  // Welcome

    cluster.redis.pause();
    // The name must be free on every node: the create waits for Redis, the loop does not.
    ASSERT_TRUE(host.client.createRoom("Friends STALL", RoomOptions{}));
    ASSERT_TRUE(eager.sendFrame(frameOf({CreateRoom{"Friends HELD", RoomOptions{}}, LeaveRoom{}})));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::chrono::milliseconds worst{0};
    for (uint64_t n = 1; std::chrono::steady_clock::now() < until; ++n) {
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(pinger.sendFrame(frameOf({Ping{n}})));
        const auto pong = pinger.readFirst(std::chrono::seconds(10));
        ASSERT_TRUE(pong && std::holds_alternative<Pong>(*pong));
        worst = std::max(worst, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - sent));
        // The waiting client's Pings are answered at once.
        ASSERT_TRUE(eager.sendFrame(frameOf({Ping{n}})));
        const auto eagerPong = eager.readFirst(std::chrono::seconds(10));
        ASSERT_TRUE(eagerPong && std::holds_alternative<Pong>(*eagerPong));
        host.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LT(worst.count(), 100);
    EXPECT_EQ(host.count<event::JoinedRoom>() + host.count<event::JoinFailed>(), 0);

    cluster.redis.resume();
    ASSERT_TRUE(pumpUntil({&host}, [&] {
        return !host.client.isReady() || host.client.inRoom() ||
               host.count<event::JoinFailed>() > 0;
    }));
    ASSERT_TRUE(inRoomNamed(host, "Friends STALL"))
        << (host.last<event::JoinFailed>() ? toString(host.last<event::JoinFailed>()->code) : "");
    EXPECT_TRUE(host.last<event::JoinedRoom>()->created);
    std::vector<size_t> answers;
    for (const auto& m : eager.readMessages(std::chrono::seconds(2)))
        if (!std::holds_alternative<Pong>(m)) answers.push_back(m.index());
    EXPECT_EQ(answers, (std::vector<size_t>{ServerMessage(RoomJoined{}).index(),
                                            ServerMessage(RoomLeft{}).index()}));
}

TEST(RelayCluster, ANodePausedPastItsTimeToLiveRegistersAgainAndItsRoomIsFoundFromAnother) {
    ClusterOf3 cluster;
    ASSERT_TRUE(cluster.ready());
    TestClient host, guest;
    ASSERT_TRUE(connectReady(host, cluster.port(0), "u-host", "host"));
    ASSERT_TRUE(connectReady(guest, cluster.port(1), "u-guest", "guest"));
    ASSERT_TRUE(createRoom(host, "Friends PAUSED", 4, 20000));

    // The others give the silent node up and drop its room from Redis.
    cluster.nodes[0]->pause();
    bool givenUp = false;
    for (int i = 0; i < 1000 && !givenUp; ++i) {  // up to 20 s
        const auto nodes = cluster.redis.strings({"SMEMBERS", "gw:nodes"});
        givenUp = std::find(nodes.begin(), nodes.end(), "A") == nodes.end() &&
                  cluster.redis.integer({"EXISTS", "gw:room:Friends PAUSED"}) == 0;
        if (!givenUp) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    cluster.nodes[0]->resume();
    ASSERT_TRUE(givenUp);

    // Back, it registers with its address and records its rooms again.
    ASSERT_TRUE(joinByName(guest, "Friends PAUSED"));
    EXPECT_EQ(cluster.redis.strings({"HMGET", "gw:node:A", "port"}),
              std::vector<std::string>{std::to_string(cluster.port(0))});
    ASSERT_TRUE(pumpUntil({&host, &guest}, [&] { return host.client.room().players.size() == 2; }));
    EXPECT_TRUE(callReaches(guest, host, 10));
}

/// CPU time the process has used, user and system.
std::chrono::milliseconds cpuTime(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stoll(field);  // utime, stime
    return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

TEST(RelayCluster, AChangeStreamOfTheWrongTypeCostsNoBusyLoopAndRoomsAreStillFoundByName) {
    ClusterOf3 cluster;
    ASSERT_TRUE(cluster.ready());
    cluster.redis.strings({"DEL", "gw:changes"});
    cluster.redis.strings({"SET", "gw:changes", "not a stream"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // every reader has met it
    const auto before = cpuTime(cluster.nodes[1]->pid());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // A refused read retried at once would take a good part of a core.
    EXPECT_LT((cpuTime(cluster.nodes[1]->pid()) - before).count(), 300);

    TestClient host, guest;
    ASSERT_TRUE(connectReady(host, cluster.port(0), "u-host", "host"));
    ASSERT_TRUE(connectReady(guest, cluster.port(1), "u-guest", "guest"));
    ASSERT_TRUE(createRoom(host, "Friends WRONG"));
    EXPECT_TRUE(joinByName(guest, "Friends WRONG"));
}

TEST(RelayCluster, ANodeWithTheRedisPasswordFileRegistersAndOneWithoutIsRefused) {
    RedisProcess redis("s3cret-for-the-test");
    const std::string file = ::testing::TempDir() + "gw-redis-password";
    std::ofstream(file) << "s3cret-for-the-test\n";
    RelayProcess with({"--redis", redis.address(), "--node-id", "A", "--node-ttl-ms", "1500",
                       "--redis-password-file", file});
    RelayProcess without({"--redis", redis.address(), "--node-id", "B", "--node-ttl-ms", "1500"});
    bool registered = false;
    for (int i = 0; i < 1000 && !registered; ++i) {  // up to 20 s
        registered = redis.strings({"SMEMBERS", "gw:nodes"}) == std::vector<std::string>{"A"} &&
                     without.output().find("refused") != std::string::npos;
        if (!registered) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(registered) << without.output();
    EXPECT_EQ(with.output().find("s3cret"), std::string::npos);
    std::remove(file.c_str());
}

}  // namespace
}  // namespace gw::relay::test
