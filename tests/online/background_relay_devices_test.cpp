// Game processes on one machine without a configured server: the first to open online play
// starts gallowind-relay in the background, the others find it, and it serves on when the
// window that started it is gone.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>

#include "online_device.h"
#include "support/relay_processes.h"

namespace gw::test {
namespace {

class BackgroundRelayDevices : public ::testing::Test {
  protected:
    const int port = freeTcpPort();
    std::unique_ptr<Device> device(const std::string& name) {
        return std::make_unique<Device>(
            name, 0, std::vector<std::string>{"--relay-port", std::to_string(port)});
    }
    void TearDown() override { stopRelaysOnPort(port); }
};

TEST_F(BackgroundRelayDevices, TheRelayOutlivesTheWindowThatStartedItAndTheOthersKeepTheirRoom) {
    auto first = device("first"), second = device("second");
    ASSERT_TRUE(first->started() && second->started());
    first->connect();
    const std::vector<pid_t> relays = relaysOnPort(port);
    ASSERT_EQ(relays.size(), 1u) << "the first window started one relay";
    second->connect();
    EXPECT_EQ(relaysOnPort(port), relays) << "the second window uses the same one";

    second->cmd("tap hostFriendsRoomButton");
    ASSERT_TRUE(second->waitState("inRoom")) << second->net();
    const std::string room = second->room();
    first->joinByCode(typedStyle(room.substr(room.rfind(' ') + 1)));
    ASSERT_TRUE(first->waitState("inRoom")) << first->net();

    ::kill(first->child().pid(), SIGKILL);
    // The relay notices the dead window; the host stays in its room with itself alone.
    ASSERT_TRUE(second->waitFor([](const std::string& n) {
        return field(n, "state") == "inRoom" && !contains(arrayOf(n, "players"), ",");
    })) << second->net();
    EXPECT_EQ(second->room(), room);
    EXPECT_EQ(relaysOnPort(port), relays);

    // A window opened afterwards reaches the same relay and the room.
    auto third = device("third");
    ASSERT_TRUE(third->started());
    third->connect();
    third->joinByCode(typedStyle(room.substr(room.rfind(' ') + 1)));
    ASSERT_TRUE(third->waitState("inRoom")) << third->net();
    EXPECT_EQ(third->room(), room);
    EXPECT_TRUE(second->waitFor([](const std::string& n) {
        return contains(arrayOf(n, "players"), ",");
    })) << second->net();
}

}  // namespace
}  // namespace gw::test
