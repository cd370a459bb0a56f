// Two game windows on one machine, as the README says: no --server, so the first window to
// open online play starts the embedded relay and the second finds it. One hosts a friends'
// room and copies its code; the other pastes it and joins. Screenshots of both lobbies are
// left in the first window's data folder for a look.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/key_value_store.h"
#include "support/window_harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gw::test::Child;
using gw::test::field;

// A port nobody listens on right now, for this test's embedded relay.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class OnlineWindowTest : public ::testing::Test {
  protected:
    std::optional<gw::test::VirtualScreen> screen;
    Child host, guest;
    fs::path dir;

    void SetUp() override {
        screen.emplace("1600x900x24");
        if (screen->display().empty())
            GTEST_SKIP() << "Xvfb is not installed or did not start (Debian package xvfb)";
        dir = fs::temp_directory_path() / ("gw-online-window-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        const std::string port = std::to_string(freePort());
        for (auto [child, name] : {std::pair{&host, "host"}, std::pair{&guest, "guest"}}) {
            const fs::path data = dir / name;
            fs::create_directories(data);
            {
                auto opened = gw::KeyValueStore::open(data / "profile.db");
                ASSERT_TRUE(opened.result.ok()) << opened.result.message;
                ASSERT_TRUE(opened.store->setInt("Tutorial", 1).ok());
            }
            ASSERT_TRUE(child->start(
                {GALLOWIND_BIN, "--drive", "--data-dir", data.string(), "--relay-port", port},
                screen->gameEnvironment({"SDL_AUDIODRIVER=dummy"}), true));
            ASSERT_TRUE(gw::test::answered(child->command("advance 0.1"), *child));
        }
    }

    void TearDown() override {
        for (Child* c : {&guest, &host}) {
            if (!c->command("quit").empty()) c->wait(3000ms);
            c->stop();
        }
        if (screen) screen->stop();
    }

    static bool waitState(Child& c, const std::string& state) {
        for (int i = 0; i < 200; ++i) {
            if (field(c.command("net"), "state") == state) return true;
            c.command("advance 0.05");
        }
        return false;
    }
};

TEST_F(OnlineWindowTest, TwoWindowsMeetThroughTheEmbeddedRelayByACopiedCode) {
    host.command("advance 3");
    guest.command("advance 3");
    host.command("tap onlineButton");  // this window starts the relay
    ASSERT_TRUE(waitState(host, "inLobby")) << host.command("net");
    guest.command("tap onlineButton");  // this one finds it taken and uses it
    ASSERT_TRUE(waitState(guest, "inLobby")) << guest.command("net");
    host.command("advance 1.5");
    guest.command("advance 1.5");

    host.command("tap hostFriendsRoomButton");
    ASSERT_TRUE(waitState(host, "inRoom")) << host.command("net");
    host.command("advance 1.5");
    const std::string room = field(host.command("net"), "room");
    const std::string code = room.substr(room.rfind(' ') + 1);
    host.command("tap copyRoomButton");
    host.command("advance 0.1");

    guest.command("tap joinFriendsRoomButton");
    guest.command("advance 0.5");
    guest.command("tap pasteRoomButton");
    host.command("advance 0.05");  // the copying window answers the clipboard request
    EXPECT_EQ(field(guest.command("find inputFriendsRoom"), "text"), code);
    guest.command("tap joinRoomButton");
    ASSERT_TRUE(waitState(guest, "inRoom")) << guest.command("net");
    host.command("advance 0.5");   // the host answers the newcomer
    guest.command("advance 1.5");  // and the guest takes in what it sent
    EXPECT_EQ(field(guest.command("net"), "room"), room);
    EXPECT_NE(host.command("net").find(R"("slots":["human","human","",""])"), std::string::npos)
        << host.command("net");
    EXPECT_NE(guest.command("net").find(R"("slots":["human","human","",""])"), std::string::npos)
        << guest.command("net");
    EXPECT_EQ(gw::test::number(guest.command("net"), "gameSize"), 3);
    host.command("screenshot " + (dir / "host" / "lobby.png").string());
    guest.command("screenshot " + (dir / "guest" / "lobby.png").string());
    EXPECT_TRUE(fs::exists(dir / "host" / "lobby.png"));
    EXPECT_TRUE(fs::exists(dir / "guest" / "lobby.png"));
}

}  // namespace
