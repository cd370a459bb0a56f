// A relay with several event loops: each room lives on one loop, a client asking for a room
// of another loop is moved there, and the lobby, names and counts span all loops.
#include <gtest/gtest.h>

#include "tests/relay/relay_fixture.h"

namespace gw::relay::test {
namespace {

/// A raw client on one loop, greeted.
std::unique_ptr<RawSocket> rawOnLoop(uint16_t port, int loop, const std::string& user) {
    auto s = std::make_unique<RawSocket>(port);
    if (!s->handshake("/loop/" + std::to_string(loop))) return nullptr;
    if (!s->sendFrame(frameOf({Hello{kProtocolVersion, kAppId, "test", user, user}})))
        return nullptr;
    return s;
}

template <class M>
std::vector<M> only(const std::vector<ServerMessage>& messages) {
    std::vector<M> out;
    for (const auto& m : messages)
        if (const auto* x = std::get_if<M>(&m)) out.push_back(*x);
    return out;
}

/// The loops wake for every event, or at intervals, handling what arrived meanwhile at once.
class RelayThreads : public ::testing::TestWithParam<int> {};

TEST_P(RelayThreads, RoomsOfOtherLoopsAreReachedByAMoveAndTheLobbySpansAllLoops) {
    RelayProcess relay({"--threads", "3", "--wake-interval-us", std::to_string(GetParam())});
    auto zero = rawOnLoop(relay.port(), 0, "u-zero");
    auto one = rawOnLoop(relay.port(), 1, "u-one");
    auto two = rawOnLoop(relay.port(), 2, "u-two");
    ASSERT_TRUE(zero && one && two);
    RoomOptions options;
    options.properties = {{"mode", std::string("random")}};
    ASSERT_TRUE(zero->sendFrame(frameOf({CreateRoom{"Random Zero", options}})));
    ASSERT_EQ(only<RoomJoined>(zero->readMessages(std::chrono::milliseconds(300))).size(), 1u);
    ASSERT_TRUE(one->sendFrame(frameOf({CreateRoom{"Friends One", {}}})));
    ASSERT_EQ(only<RoomJoined>(one->readMessages(std::chrono::milliseconds(300))).size(), 1u);

    // From loop 2: the name is taken on another loop; joins by name and at random are
    // told where the room lives.
    ASSERT_TRUE(two->sendFrame(
        frameOf({CreateRoom{"Random Zero", {}}, JoinRoom{"Random Zero"},
                 JoinRandomRoom{{{"mode", std::string("random")}}, 0}, JoinRoom{"Friends One"}})));
    const auto answers = two->readMessages(std::chrono::milliseconds(300));
    const auto failed = only<JoinFailed>(answers);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].code, ErrorCode::RoomExists);
    const auto moves = only<MoveToServer>(answers);
    ASSERT_EQ(moves.size(), 3u);
    const std::tuple<Op, std::string, std::string> expected[] = {
        {Op::JoinRoom, "Random Zero", "/loop/0"},
        {Op::JoinRandomRoom, "Random Zero", "/loop/0"},
        {Op::JoinRoom, "Friends One", "/loop/1"}};
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(
            std::tie(moves[i].op, moves[i].room, moves[i].path),
            std::tie(std::get<0>(expected[i]), std::get<1>(expected[i]), std::get<2>(expected[i])));
        EXPECT_EQ(moves[i].host, "");  // the same server
        EXPECT_EQ(moves[i].port, 0);
    }

    // The client library follows the move by itself, wherever it landed.
    TestClient joiner, watcher;
    ASSERT_TRUE(connectReady(joiner, relay.port(), "u-joiner", "joiner"));
    ASSERT_TRUE(connectReady(watcher, relay.port(), "u-watcher", "watcher"));
    ASSERT_TRUE(joiner.client.joinRandomRoom({{"mode", std::string("random")}}, 0));
    ASSERT_TRUE(pumpUntil({&joiner}, [&] { return joiner.client.inRoom(); }));
    EXPECT_EQ(joiner.client.room().name, "Random Zero");
    EXPECT_EQ(joiner.client.room().players.size(), 2u);
    joiner.client.raiseCall(Target::ToOthers, "Hi", {int32_t(5)});
    const auto heard = only<RemoteCall>(zero->readMessages(std::chrono::milliseconds(300)));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "Hi");

    // One lobby over all loops: both rooms, the joined one with two players, everyone online.
    ASSERT_TRUE(watcher.client.joinLobby());
    ASSERT_TRUE(pumpUntil({&watcher, &joiner}, [&] {
        const auto& list = watcher.client.roomList();
        return list.size() == 2 && watcher.client.playersOnline() == 5 &&
               std::any_of(list.begin(), list.end(), [](const RoomInfo& r) {
                   return r.name == "Random Zero" && r.playerCount == 2;
               });
    }));
    EXPECT_EQ(watcher.client.roomCount(), 2);

    // A room that empties leaves every loop's view.
    ASSERT_TRUE(one->sendFrame(frameOf({LeaveRoom{}})));
    ASSERT_TRUE(
        pumpUntil({&watcher, &joiner}, [&] { return watcher.client.roomList().size() == 1; }));
    ASSERT_TRUE(two->sendFrame(frameOf({CreateRoom{"Friends One", {}}})));
    EXPECT_EQ(only<RoomJoined>(two->readMessages(std::chrono::milliseconds(300))).size(), 1u);
}

std::string wakeName(const ::testing::TestParamInfo<int>& p) {
    return p.param == 0 ? std::string("OnEveryEvent") : "Every" + std::to_string(p.param) + "us";
}
INSTANTIATE_TEST_SUITE_P(WakeInterval, RelayThreads, ::testing::Values(0, 1000), wakeName);

}  // namespace
}  // namespace gw::relay::test
