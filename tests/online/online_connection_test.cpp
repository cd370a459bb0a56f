// One device's connection and rooms against a real gallowind-relay on 127.0.0.1. Several
// devices meeting each other are tested as separate game processes (tests/e2e).
#include <chrono>
#include <thread>

#include "../relay/relay_fixture.h"
#include "online_fixture.h"

namespace gw::test {
namespace {

class ConnectionTest : public OnlineFixture {
  protected:
    relay::test::RelayProcess relay;

    void SetUp() override {
        RelayNetSettings s;
        s.address = "ws://127.0.0.1:" + std::to_string(relay.port());
        s.appId = relay::test::kAppId;
        s.userId = "device-a";
        service = createRelayNetService(s);
        OnlineFixture::SetUp();
        load();
    }
    // Frames of game time until the condition holds; bounded in real time, generously: the
    // relay may be starved for seconds on a busy machine.
    bool until(const std::function<bool()>& done, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (std::chrono::steady_clock::now() < end) {
            backend.advance(1.0 / 60);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    bool inLobby() { return service->state() == NetState::InLobby; }
    /// Another client of the relay, of the game's version.
    bool other(relay::test::TestClient& c, const std::string& user) {
        relay::ClientSettings cs;
        cs.port = relay.port();
        cs.appId = relay::test::kAppId;
        cs.userId = user;
        cs.nickname = user;
        c.client.connect(cs);
        return relay::test::pumpUntil({&c}, [&] { return c.client.isReady(); });
    }
};

TEST_F(ConnectionTest, WithoutInternetItWarnsAndConnectsBySelfWhenTheNetworkReturns) {
    service->setForcedOffline(true);
    launch().ConnectToNexoServer();
    EXPECT_TRUE(log.has("warning No Internet Connection!"));
    EXPECT_TRUE(log.has("screens connecting NexoServer"));
    backend.advance(2.0);  // the loop keeps trying, and keeps saying so
    EXPECT_GE(log.count("warning No Internet Connection!"), 2);
    EXPECT_EQ(service->state(), NetState::Disconnected);

    service->setForcedOffline(false);
    ASSERT_TRUE(until([&] { return inLobby(); }));
    EXPECT_TRUE(launch().hasBeenConnected);
    EXPECT_TRUE(log.has("screens OpenOnlineMenu"));
    // Connected: the retry loop has stopped.
    EXPECT_FALSE(launch().isInvoking(online_names::kConnectToNexoServer));
}

TEST_F(ConnectionTest, NoOpenRandomRoomCreatesOneForTwoThatTheLobbyPrepares) {
    launch().ConnectToNexoServer();
    ASSERT_TRUE(until([&] { return inLobby(); }));
    Settings::gameMode = Settings::random;
    launch().JoinRandomRoom();
    EXPECT_TRUE(log.has("screens connecting RandomRoom"));
    ASSERT_TRUE(until([&] { return log.has("lobby CallOnlinePrepareMenu random"); }));
    EXPECT_EQ(launch().isInRoom.rfind("Random ", 0), 0u) << launch().isInRoom;
    EXPECT_EQ(launch().isInRoom.size(), 12u);
    EXPECT_EQ(service->roomGameMode(), 0);
    EXPECT_NE(endpoint(), nullptr);
    EXPECT_EQ(Settings::actorNumbers[0], service->localActor());
}

TEST_F(ConnectionTest, ARequestRetriesUntilTheServiceIsReadyInTheLobby) {
    // Asked while still offline: it connects, waits for the lobby, then creates the room.
    Settings::gameMode = Settings::friends;
    launch().CreateFriendsRoom();
    EXPECT_TRUE(Settings::isJoiningRoom);
    EXPECT_TRUE(launch().isInvoking(online_names::kCreateFriendsRoom));
    ASSERT_TRUE(until([&] { return log.has("screens OpenSetupScreen"); }));
    EXPECT_EQ(launch().links.saved->GetString("LastHostedFriendsRoomName", ""), launch().isInRoom);
    EXPECT_FALSE(Settings::isJoiningRoom);
}

TEST_F(ConnectionTest, CancellingAfterTheRequestWentOutLeavesTheRoomThatIsEntered) {
    launch().ConnectToNexoServer();
    ASSERT_TRUE(until([&] { return inLobby(); }));
    Settings::gameMode = Settings::random;
    launch().JoinRandomRoom();
    launch().CancelJoiningRoom();  // the request is on its way
    ASSERT_TRUE(until([&] { return !launch().isInRoom.empty() && !service->inRoom(); }));
    EXPECT_TRUE(until([&] { return inLobby(); }));
    EXPECT_FALSE(log.has("lobby CallOnlinePrepareMenu random"));
    EXPECT_EQ(endpoint(), nullptr);
}

TEST_F(ConnectionTest, LeavingForTheTitleScreenDisconnectsWithoutAWarning) {
    launch().ConnectToNexoServer();
    ASSERT_TRUE(until([&] { return inLobby(); }));
    launch().hasBeenKicked = true;  // what the title screen's switch does
    launch().LeaveEverything();
    EXPECT_TRUE(until([&] { return service->state() == NetState::Disconnected; }));
    backend.advance(0.5);
    EXPECT_FALSE(log.has("warning Disconnected!"));
    EXPECT_TRUE(log.has("screens OpenTitleScreen"));
}

TEST_F(ConnectionTest, ALostServerShowsDisconnectedOnceAndTheLoopTriesAgain) {
    launch().ConnectToNexoServer();
    ASSERT_TRUE(until([&] { return inLobby(); }));
    relay.pause();  // silent: the client times out
    ASSERT_TRUE(until([&] { return log.has("warning Disconnected!"); }, 30));
    relay.resume();
    ASSERT_TRUE(until([&] { return inLobby(); }, 30))
        << toString(service->state()) << " retry pending "
        << launch().isInvoking(online_names::kConnectToNexoServer);
    EXPECT_EQ(log.count("warning Disconnected!"), 1);
    EXPECT_TRUE(launch().hasBeenConnected);
}

TEST_F(ConnectionTest, AFriendsRoomIsFoundByItsCodeOnlyAndAHostWhoseCodeWasTakenGetsANewOne) {
    // Someone holds the host's last code (unlisted, as the game's own friends' rooms are).
    relay::test::TestClient squatter, watcher;
    ASSERT_TRUE(other(squatter, "squatter"));
    ASSERT_TRUE(other(watcher, "watcher"));
    relay::RoomOptions hidden;
    hidden.isVisible = false;
    ASSERT_TRUE(squatter.client.createRoom("Friends HTLAX", hidden));
    ASSERT_TRUE(relay::test::pumpUntil({&squatter}, [&] { return squatter.client.inRoom(); }));
    ASSERT_TRUE(watcher.client.joinLobby());
    ASSERT_TRUE(relay::test::pumpUntil({&watcher}, [&] { return watcher.client.inLobby(); }));
    ASSERT_TRUE(launch().links.saved->SetString("LastHostedFriendsRoomName", "Friends HTLAX"));

    launch().ConnectToNexoServer();
    ASSERT_TRUE(until([&] { return inLobby(); }));
    Settings::gameMode = Settings::friends;
    launch().CreateFriendsRoom();
    ASSERT_TRUE(until([&] { return log.has("screens OpenSetupScreen"); }));
    const std::string code = launch().isInRoom;
    EXPECT_EQ(code.rfind("Friends ", 0), 0u) << code;
    EXPECT_NE(code, "Friends HTLAX");
    EXPECT_EQ(launch().links.saved->GetString("LastHostedFriendsRoomName", ""), code);
    EXPECT_TRUE(log.has("message Your last room name is taken: your room has a new name!"));

    // Nobody watching the lobby sees it; who has the code gets in.
    relay::test::TestClient guest;
    ASSERT_TRUE(other(guest, "guest"));
    ASSERT_TRUE(guest.client.joinRoom(code));
    ASSERT_TRUE(relay::test::pumpUntil({&guest}, [&] { return guest.client.inRoom(); }));

    // A random room is listed: matching needs it.
    launch().LeaveRoom();
    ASSERT_TRUE(until([&] { return inLobby(); }));
    Settings::gameMode = Settings::random;
    launch().JoinRandomRoom();
    ASSERT_TRUE(until([&] { return service->inRoom(); }));
    const std::string random = launch().isInRoom;
    ASSERT_TRUE(relay::test::pumpUntil({&watcher}, [&] {
        for (const auto& r : watcher.client.roomList())
            if (r.name == random) return true;
        return false;
    }));
    for (const auto& r : watcher.client.roomList())
        EXPECT_NE(r.name.rfind("Friends ", 0), 0u) << r.name;
}

}  // namespace
}  // namespace gw::test
