// The relay a game hosts on its home network: only a creation carrying its key makes a room,
// and the key is never kept in the room, where players would read it.
#include <gtest/gtest.h>

#include <cerrno>

#include "../relay/relay_fixture.h"
#include "../support/loopback_socket.h"
#include "online/lan_announcement.h"
#include "relay/server/relay_server.h"

namespace gw::relay::test {
namespace {

// Each test gets a fresh RelayServer from the fixture, set up with a creation key and the
// connection limits of the home network, and talks to it through real client connections. Requests
// are answered later by events, so a test sends one, pumps the clients involved until the expected
// event has been counted, and only then looks at the result.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

class LanRelay : public ::testing::Test {
  protected:
    void SetUp() override {
        ServerOptions o;
        o.appId = kAppId;
        o.createKey = kKey;
        // The total is shared by all addresses, while the second limit caps a single one;
        // OneAddressCannotTakeEveryPlace depends on both.
        o.maxConnections = lan::kRelayPlaces;
        o.maxConnectionsPerAddress = lan::kRelayPlacesPerAddress;
        server = std::make_unique<RelayServer>(o);
        port = server->start();
        // start() returns the port to connect to, and 0 counts as failure; a fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_NE(port, 0);
    }
    std::unique_ptr<RelayServer> server;
    uint16_t port = 0;

    static RoomOptions withKey(const std::string& key) {
        RoomOptions o;
        o.properties["gameMode"] = 1;
        o.properties[kCreateKeyProperty] = key;
        // The key is also named as a lobby property, so a relay that merely copied the options
        // would publish it in the room list. That gives the lobby check below something to catch.
        o.lobbyProperties = {"gameMode", kCreateKeyProperty};
        return o;
    }
};

TEST_F(LanRelay, RoomsAreCreatedOnlyWithTheKey) {
    TestClient c;
    ASSERT_TRUE(connectReady(c, port, "someone", "someone"));
    struct Case {
        const char* what;
        RoomOptions options;
    };
    // withKey() takes only strings, so the number replaces the property afterwards.
    RoomOptions numberKey = withKey("");
    numberKey.properties[kCreateKeyProperty] = 12345;
    // The wrong key differs from kKey in its last character only, and the short one is its first
    // 16 of 32 characters, so a comparison that stops early or accepts a prefix would fail here.
    const Case refused[] = {
        {"no key", RoomOptions{}},
        {"a wrong key", withKey("0123456789abcdef0123456789abcdee")},
        {"a key cut short", withKey("0123456789abcdef")},
        {"an empty key", withKey("")},
        {"a number for a key", numberKey},
    };
    int failures = 0;
    for (const Case& r : refused) {
        ASSERT_TRUE(c.client.createRoom("Friends ABCDE", r.options)) << r.what;
        // One client makes all the attempts and its event count keeps growing, so waiting for the
        // running total ensures that last() is the answer to this row.
        ++failures;
        ASSERT_TRUE(pumpUntil({&c}, [&] { return c.count<event::JoinFailed>() == failures; }))
            << r.what;
        EXPECT_EQ(c.last<event::JoinFailed>()->code, ErrorCode::NotAllowed) << r.what;
    }
    EXPECT_EQ(c.count<event::JoinedRoom>(), 0);
}

TEST_F(LanRelay, TheKeyMakesTheRoomAndStaysOutOfItAndOutOfTheLobby) {
    TestClient host, guest;
    ASSERT_TRUE(connectReady(host, port, "host", "host"));
    ASSERT_TRUE(connectReady(guest, port, "guest", "guest"));
    guest.client.joinLobby();
    ASSERT_TRUE(host.client.createRoom("Friends ABCDE", withKey(kKey)));
    ASSERT_TRUE(pumpUntil({&host}, [&] { return host.count<event::JoinedRoom>() == 1; }));
    // The key is looked for in three views: the creator's room, the guest's lobby list and the
    // guest's joined room. gameMode must survive, which shows that the properties were not simply
    // all dropped.
    EXPECT_FALSE(host.client.room().properties.contains(kCreateKeyProperty));
    EXPECT_EQ(host.client.room().properties.at("gameMode"), Value(1));
    ASSERT_TRUE(pumpUntil({&host, &guest}, [&] { return !guest.client.roomList().empty(); }));
    EXPECT_FALSE(guest.client.roomList().front().properties.contains(kCreateKeyProperty));
    guest.client.joinRoom("Friends ABCDE");
    ASSERT_TRUE(pumpUntil({&host, &guest}, [&] { return guest.count<event::JoinedRoom>() == 1; }));
    EXPECT_FALSE(guest.client.room().properties.contains(kCreateKeyProperty));
}

// One machine on the network filling the hosted relay's places with idle connections keeps
// only its share; the host's guest still gets in.
TEST_F(LanRelay, OneAddressCannotTakeEveryPlace) {
    TestClient host, guest;
    ASSERT_TRUE(connectReady(host, port, "host", "host"));
    ASSERT_TRUE(host.client.createRoom("Friends ABCDE", withKey(kKey)));
    ASSERT_TRUE(pumpUntil({&host}, [&] { return host.count<event::JoinedRoom>() == 1; }));
    std::vector<int> idle;
    // Opens one connection fewer than there are places; with the host's own that would fill the
    // relay. If there were 8 places, 7 idle ones plus the host would leave none for the guest
    // unless the share per address held.
    for (size_t i = 0; i + 1 < lan::kRelayPlaces; ++i)
        idle.push_back(
            gw::test::loopbackSocketFrom("127.0.0.2", SOCK_STREAM, port));  // never speaks
    ASSERT_TRUE(connectReady(guest, port, "guest", "guest")) << "the idle ones took every place";
    guest.client.joinRoom("Friends ABCDE");
    EXPECT_TRUE(pumpUntil({&host, &guest}, [&] { return guest.count<event::JoinedRoom>() == 1; }));
    // The idle address kept no more than its share: the rest were closed unanswered.
    size_t open = 0;
    // A non-blocking read tells the two apart: EAGAIN means still open with nothing sent, while a
    // connection closed by the relay reads 0 or gives another error.
    for (int fd : idle) {
        char byte = 0;
        if (fd >= 0 && ::recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN) ++open;
        if (fd >= 0) ::close(fd);
    }
    EXPECT_LE(open, lan::kRelayPlacesPerAddress);
}

}  // namespace
}  // namespace gw::relay::test
