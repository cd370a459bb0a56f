// Joining by link: a device started with a room code (`--join`, what a link's #join=CODE
// becomes) goes online after the first start's tutorial and lands in that friends' lobby;
// each device is its own game process against a real relay on 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "online_device.h"

namespace gw::test {
namespace {

class JoinLink : public ::testing::Test {
  protected:
    relay::test::RelayProcess relay;
    const uint16_t port = relay.port();
    std::unique_ptr<Device> device(const std::string& name,
                                   const std::vector<std::string>& args = {}) {
        auto d = std::make_unique<Device>(name, port, args);
        EXPECT_TRUE(d->started());
        return d;
    }
    static std::string code(const std::string& room) { return room.substr(room.rfind(' ') + 1); }
    static bool says(const std::string& net, const std::string& message) {
        return field(net, "message") == message;
    }
};

TEST_F(JoinLink, ADeviceStartedWithTheCodeLandsInThatFriendsLobby) {
    auto host = device("host", {"--web-url", "https://play.example.org/"});
    host->connect();
    host->cmd("tap hostFriendsRoomButton");
    ASSERT_TRUE(host->waitState("inRoom")) << host->net();
    const std::string room = host->room();
    host->settle();

    // The host's Share gives the link the guest's page would be opened with.
    host->cmd("tap shareRoomButton");
    host->cmd("advance 0.1");
    EXPECT_TRUE(flag(host->cmd("find sharePanel"), "active"));
    EXPECT_TRUE(
        contains(host->cmd("find shareLinkTxt"), "https://play.example.org/#join=" + code(room)))
        << host->cmd("find shareLinkTxt");

    // The code as a person might type it; the device starts on a fresh profile, so the
    // tutorial comes first (the device process finishes it).
    auto guest = device("guest", {"--join", typedStyle(code(room))});
    ASSERT_TRUE(guest->waitState("inRoom")) << guest->net();
    EXPECT_EQ(guest->room(), room);
    ASSERT_TRUE(guest->waitFor([](const std::string& n) {
        return flag(n, "isOnlineGame") && arrayOf(n, "slots") == R"(["human","human","",""])";
    })) << guest->net();
    guest->settle();
    EXPECT_TRUE(flag(guest->cmd("find game_Prepare_Panel_Content"), "active"))
        << guest->cmd("find game_Prepare_Panel_Content");
    EXPECT_TRUE(host->waitFor([](const std::string& n) {
        return arrayOf(n, "slots") == R"(["human","human","",""])";
    })) << host->net();
}

TEST_F(JoinLink, ACodeOfNoRoomSaysSoOnlineAndAMalformedOneNeverGoesOnline) {
    auto gone = device("gone", {"--join", "QZQZQ"});
    EXPECT_TRUE(gone->waitFor([&](const std::string& n) { return says(n, "Can not join Room!"); }))
        << gone->net();
    EXPECT_TRUE(gone->waitState("inLobby")) << gone->net();
    EXPECT_EQ(gone->room(), "");

    auto bad = device("bad", {"--join", "ab/../12"});
    const std::string n = bad->net();
    EXPECT_TRUE(says(n, "This room code is not valid!")) << n;
    EXPECT_EQ(field(n, "state"), "disconnected") << n;
}

}  // namespace
}  // namespace gw::test
