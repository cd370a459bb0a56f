// Play on one home network: two headless game processes on this machine, one hosting on its
// own relay and announcing the room (to the other's UDP port on loopback, in place of the
// broadcast), the other finding it in its online menu and joining with one tap. The home
// relay process serves only to reach the online menu, as the configured server would.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "../relay/relay_fixture.h"
#include "online/lan_announcement.h"
#include "online_device.h"
#include "relay/client/relay_client.h"
#include "support/loopback_socket.h"
#include "support/window_harness.h"

namespace gw::test {
namespace {

// A UDP port nobody holds right now.
uint16_t freeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok) ADD_FAILURE() << "no free UDP port on 127.0.0.1";
    return ok ? ntohs(sa.sin_port) : 0;
}

// Whether anything takes TCP connections on 127.0.0.1:port.
bool listening(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

class LanDevices : public ::testing::Test {
  protected:
    relay::test::RelayProcess home;
    const uint16_t hostUdp = freeUdpPort();
    const uint16_t guestUdp = freeUdpPort();
    std::unique_ptr<Device> host = std::make_unique<Device>(
        "lan-host", home.port(),
        std::vector<std::string>{"--lan-host", "127.0.0.1", "--lan-port", std::to_string(hostUdp),
                                 "--lan-announce", "127.0.0.1:" + std::to_string(guestUdp)});
    std::unique_ptr<Device> guest = std::make_unique<Device>(
        "lan-guest", home.port(), std::vector<std::string>{"--lan-port", std::to_string(guestUdp)});

    void both(const std::string& line) {
        host->cmd(line);
        guest->cmd(line);
    }
    /// Steps both devices until `done` holds; bounded.
    bool stepUntil(const std::function<bool()>& done, int steps = 200) {
        for (int i = 0; i < steps; ++i) {
            if (done()) return true;
            both("advance 0.05");
        }
        return done();
    }
    bool listed() { return flag(guest->cmd("find lanRoomButton_0"), "active"); }
    uint16_t relayPort() {
        return static_cast<uint16_t>(number(host->cmd("inspect LaunchManager"), "relayPort"));
    }

    /// The host hosts on this network and the guest sees its room; returns our relay's port.
    uint16_t hostAndList() {
        EXPECT_TRUE(host->started() && guest->started());
        host->connect();
        guest->connect();
        host->cmd("tap hostLanRoomButton");
        EXPECT_TRUE(host->waitState("inRoom")) << host->net();
        const uint16_t port = relayPort();
        EXPECT_NE(port, 0) << host->cmd("inspect LaunchManager");
        EXPECT_TRUE(stepUntil([&] { return listed(); })) << guest->cmd("dump");
        return port;
    }
};

TEST_F(LanDevices, AGuestFindsTheHostedRoomJoinsWithOneTapAndTheyPlayItToTheEnd) {
    const uint16_t port = hostAndList();
    ASSERT_NE(port, 0);
    const std::string room = host->room();
    EXPECT_EQ(field(guest->cmd("find lanRoomButton_0Txt"), "text"), "player 1  1/4");

    // Nobody else creates rooms on the host's relay, and it serves only our application.
    {
        relay::test::TestClient other;
        ASSERT_TRUE(relay::test::connectReady(other, port, "intruder", "intruder"));
        ASSERT_TRUE(other.client.createRoom("Friends ZZZZZ", relay::RoomOptions{}));
        ASSERT_TRUE(relay::test::pumpUntil(
            {&other}, [&] { return other.count<relay::event::JoinFailed>(); }));
        EXPECT_EQ(other.last<relay::event::JoinFailed>()->code, relay::ErrorCode::NotAllowed);
        relay::test::TestClient stranger;
        stranger.connect(port, "stranger", "stranger", "another-app");
        ASSERT_TRUE(relay::test::pumpUntil(
            {&stranger}, [&] { return stranger.count<relay::event::Disconnected>(); }));
        EXPECT_EQ(stranger.count<relay::event::ConnectedToMaster>(), 0);
    }

    guest->cmd("tap lanRoomButton_0");
    ASSERT_TRUE(guest->waitState("inRoom")) << guest->net();
    EXPECT_EQ(guest->room(), room);
    ASSERT_TRUE(stepUntil([&] {
        return arrayOf(guest->net(), "slots") == R"(["human","human","",""])";
    })) << guest->net();

    host->cmd("advance 1.5");
    host->cmd("tap game_Prepare_Panel/playButtonPanel");
    auto all = [&](const std::function<bool(const std::string&)>& done, int steps) {
        return stepUntil([&] { return done(host->cmd("match")) && done(guest->cmd("match")); },
                         steps);
    };
    ASSERT_TRUE(
        all([](const std::string& m) { return flag(m, "online") && flag(m, "started"); }, 400))
        << host->cmd("match") << "\n"
        << guest->cmd("match");
    both("match auto on");
    ASSERT_TRUE(all([](const std::string& m) { return flag(m, "finished"); }, 8000))
        << host->cmd("match") << "\n"
        << guest->cmd("match");
    const std::string a = host->cmd("match"), b = guest->cmd("match");
    for (const char* key : {"found", "scores"}) EXPECT_EQ(field(a, key), field(b, key)) << key;
    EXPECT_EQ(number(a, "winner"), number(b, "winner"));

    // The host leaves the room from the result screen: its relay and announcement stop.
    host->cmd("advance 1");
    host->cmd("tap menuButton");
    ASSERT_TRUE(stepUntil([&] { return !listening(port); }, 400))
        << host->cmd("inspect LaunchManager");
    EXPECT_FALSE(flag(host->cmd("inspect LaunchManager"), "hosting"));
    EXPECT_TRUE(stepUntil([&] { return field(guest->net(), "room").empty(); }, 400))
        << guest->net();
}

TEST_F(LanDevices, LeavingTheLobbyClosesTheRelayAndTheRoomDropsFromOtherLists) {
    const uint16_t port = hostAndList();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(listening(port));
    host->cmd("advance 1.5");
    host->cmd("tap prepareBackButton");
    ASSERT_TRUE(stepUntil([&] { return !listening(port); })) << host->cmd("inspect LaunchManager");
    // The host is back in the lobby of its configured relay.
    EXPECT_TRUE(host->waitState("inLobby")) << host->net();
    EXPECT_FALSE(flag(host->cmd("inspect LaunchManager"), "onHomeNetwork"));
    // No more announcements: the room leaves the guest's list once it is stale.
    EXPECT_TRUE(stepUntil([&] { return !listed(); }, 120)) << guest->cmd("find lanRoomButton_0");
    EXPECT_TRUE(flag(guest->cmd("find memoPreviewsPanel"), "active"));
}

TEST_F(LanDevices, ATypedCodeOfARoomHeardOnThisNetworkJoinsItOnTheHostsRelay) {
    ASSERT_NE(hostAndList(), 0);
    const std::string room = host->room();
    guest->joinByCode(typedStyle(room.substr(room.rfind(' ') + 1)));
    ASSERT_TRUE(guest->waitState("inRoom")) << guest->net();
    EXPECT_EQ(guest->room(), room);
    EXPECT_TRUE(flag(guest->cmd("inspect LaunchManager"), "onHomeNetwork"));
}

/// Sends `a` to 127.0.0.1:port from the loopback address `from`, as another machine would.
void announceFrom(const char* from, uint16_t port, const LanAnnouncement& a) {
    const int fd = loopbackSocketFrom(from, SOCK_DGRAM, port);
    const std::string packet = EncodeLanAnnouncement(a);
    if (fd >= 0) ::send(fd, packet.data(), packet.size(), 0);
    if (fd >= 0) ::close(fd);
}

// A copy of the hosted room's announcement from another machine: both are listed with their
// hosts' addresses, the typed code is not joined on a guess, and a tap joins the one meant.
TEST_F(LanDevices, ACodeThatTwoHostsClaimIsShownWithTheirAddressesAndNotJoinedOnAGuess) {
    ASSERT_NE(hostAndList(), 0);
    const std::string room = host->room();
    const std::string name = field(guest->cmd("find lanRoomButton_0Txt"), "text");
    const LanAnnouncement copy{relay::test::kAppId, 40999, room, "Player 1", 1, 4};
    auto echoed = [&](const std::string& object) {
        return stepUntil([&] {
            announceFrom("127.0.0.2", guestUdp, copy);
            return flag(guest->cmd("find " + object), "active");
        });
    };
    ASSERT_TRUE(echoed("lanRoomButton_1")) << guest->cmd("find lanRoomButton_1") << name;
    EXPECT_TRUE(contains(field(guest->cmd("find lanRoomButton_0Txt"), "text"), "127.0.0.1"));
    EXPECT_TRUE(contains(field(guest->cmd("find lanRoomButton_1Txt"), "text"), "127.0.0.2"));

    guest->joinByCode(typedStyle(room.substr(room.rfind(' ') + 1)));
    ASSERT_TRUE(echoed("meldungPanel"));
    EXPECT_TRUE(contains(field(guest->cmd("find meldungTxt"), "text"), "tap the one you mean"))
        << guest->cmd("find meldungTxt");
    EXPECT_FALSE(flag(guest->cmd("inspect LaunchManager"), "onHomeNetwork"));

    guest->cmd("tap lanRoomButton_0");
    ASSERT_TRUE(guest->waitState("inRoom")) << guest->net();
    EXPECT_EQ(guest->room(), room);
    EXPECT_TRUE(flag(guest->cmd("inspect LaunchManager"), "onHomeNetwork"));
}

}  // namespace
}  // namespace gw::test
