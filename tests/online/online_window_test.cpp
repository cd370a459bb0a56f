// Two game windows on one machine, as the README says: no --server, so the first window to
// open online play starts the embedded relay and the second finds it. Side by side on one X
// screen and played with real mouse clicks (xdotool): one hosts a friends' room and copies its
// code to the system clipboard (read back with xclip, as any other program would); the other
// pastes it and joins. Screenshots of both lobbies are left in the test's folder for a look.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/key_value_store.h"
#include "support/relay_processes.h"
#include "support/window_harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gw::test::Child;
using gw::test::field;

/// What another program on the display reads from the clipboard (xclip), or "".
std::string systemClipboard(const gw::test::VirtualScreen& screen) {
    Child reader;
    if (!reader.start({gw::test::which("xclip"), "-selection", "clipboard", "-o"},
                      screen.gameEnvironment(), true))
        return {};
    std::string text = reader.readAll(3000ms);
    reader.wait(2000ms);
    return text;
}

class OnlineWindowTest : public ::testing::Test {
  protected:
    std::optional<gw::test::VirtualScreen> screen;
    Child host, guest;
    std::string hostWindow, guestWindow;
    fs::path dir;
    int relayPort = 0;  // of the background relay the first window starts

    void SetUp() override {
        for (const char* tool : {"xdotool", "xclip"}) {
            if (gw::test::which(tool).empty())
                GTEST_SKIP() << tool << " is not installed (Debian package " << tool << ")";
        }
        // Room for both windows side by side.
        screen.emplace("2600x760x24");
        if (screen->display().empty())
            GTEST_SKIP() << "Xvfb is not installed or did not start (Debian package xvfb)";
        dir = fs::temp_directory_path() / ("gw-online-window-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        relayPort = gw::test::freeTcpPort();
        const std::string port = std::to_string(relayPort);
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
        hostWindow = windowOf(host);
        guestWindow = windowOf(guest);
        ASSERT_FALSE(hostWindow.empty() || guestWindow.empty()) << "no game windows";
        screen->xdotool({"windowmove", hostWindow, "0", "0"});
        screen->xdotool({"windowmove", guestWindow, "1300", "0"});
    }

    /// The window of a game process, found by its process id.
    std::string windowOf(Child& game) {
        for (int i = 0; i < 50; ++i) {
            const std::string ids = screen->xdotool(
                {"search", "--all", "--pid", std::to_string(game.pid()), "--name", "Gallowind"});
            if (const auto nl = ids.find('\n'); nl != std::string::npos) return ids.substr(0, nl);
            ::usleep(100000);
        }
        return {};
    }

    /// A real mouse click at the centre of a named object of the game's window.
    void click(Child& game, const std::string& window, const std::string& name) {
        const std::string found = game.command("find \"" + name + "\"");
        int x = 0, y = 0;
        ASSERT_TRUE(gw::test::centre(found, x, y)) << name << ": " << found;
        ASSERT_TRUE(gw::test::flag(found, "active")) << name << " is not shown: " << found;
        screen->xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
        screen->xdotool({"mousedown", "1"});
        game.command("advance 0.05");
        screen->xdotool({"mouseup", "1"});
        game.command("advance 0.05");
    }

    void TearDown() override {
        for (Child* c : {&guest, &host}) {
            if (!c->command("quit").empty()) c->wait(3000ms);
            c->stop();
        }
        if (screen) screen->stop();
        if (relayPort != 0) gw::test::stopRelaysOnPort(relayPort);
    }

    /// Steps the game until its `net` answer satisfies `done`: at least 200 times, and on for
    /// a while in real time, since the relay and the other window may be starved of the CPU.
    static bool waitFor(Child& c, const std::function<bool(const std::string&)>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (int i = 0; i < 200 || std::chrono::steady_clock::now() < deadline; ++i) {
            if (done(c.command("net"))) return true;
            c.command("advance 0.05");
        }
        return done(c.command("net"));
    }
    static bool waitState(Child& c, const std::string& state) {
        return waitFor(c, [&](const std::string& n) { return field(n, "state") == state; });
    }
};

TEST_F(OnlineWindowTest, TwoWindowsMeetThroughTheEmbeddedRelayByACopiedCode) {
    host.command("advance 3");
    guest.command("advance 3");
    click(host, hostWindow, "onlineButton");  // this window starts the relay
    ASSERT_TRUE(waitState(host, "inLobby")) << host.command("net");
    click(guest, guestWindow, "onlineButton");  // this one finds it taken and uses it
    ASSERT_TRUE(waitState(guest, "inLobby")) << guest.command("net");
    host.command("advance 1.5");
    guest.command("advance 1.5");

    click(host, hostWindow, "hostFriendsRoomButton");
    ASSERT_TRUE(waitState(host, "inRoom")) << host.command("net");
    host.command("advance 1.5");
    const std::string room = field(host.command("net"), "room");
    const std::string code = room.substr(room.rfind(' ') + 1);
    click(host, hostWindow, "copyRoomButton");
    EXPECT_EQ(systemClipboard(*screen), code) << "the code is on the system clipboard";

    click(guest, guestWindow, "joinFriendsRoomButton");
    guest.command("advance 0.5");
    click(guest, guestWindow, "pasteRoomButton");
    EXPECT_EQ(field(guest.command("find inputFriendsRoom"), "text"), code);
    click(guest, guestWindow, "joinRoomButton");
    ASSERT_TRUE(waitState(guest, "inRoom")) << guest.command("net");
    EXPECT_EQ(field(guest.command("net"), "room"), room);
    // The host answers the newcomer, and the guest takes in what it sent.
    auto twoPlayers = [](const std::string& n) {
        return n.find(R"("slots":["human","human","",""])") != std::string::npos;
    };
    EXPECT_TRUE(waitFor(host, twoPlayers)) << host.command("net");
    EXPECT_TRUE(waitFor(guest, [&](const std::string& n) {
        return twoPlayers(n) && gw::test::number(n, "gameSize") == 3;
    })) << guest.command("net");
    for (auto [game, name] : {std::pair{&host, "host"}, std::pair{&guest, "guest"}}) {
        const fs::path shot = dir / (std::string(name) + "-lobby.png");
        ASSERT_TRUE(gw::test::ok(game->command("screenshot " + shot.string()))) << name;
        EXPECT_GT(gw::test::distinctColours(shot.string()), 20u) << name << ": a blank frame";
    }
}

}  // namespace
