// Two game windows under Xvfb play a friends' match to its end through the embedded relay
// (the first window to open online play starts it), then ask for the rematch. Screenshots of
// both result screens, before and after the other player asked, are left in the test's
// folder (kept with GW_KEEP_SCREENSHOTS) for a look.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/key_value_store.h"
#include "support/relay_processes.h"
#include "support/window_harness.h"

namespace gw::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class OnlineRematchWindowTest : public ::testing::Test {
  protected:
    std::optional<VirtualScreen> screen;
    Child host, guest;
    fs::path dir;
    int relayPort = 0;  // of the background relay the first window starts

    void SetUp() override {
        screen.emplace("1600x900x24");
        if (screen->display().empty())
            GTEST_SKIP() << "Xvfb is not installed or did not start (Debian package xvfb)";
        dir = fs::temp_directory_path() / ("gw-rematch-window-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        relayPort = freeTcpPort();
        const std::string port = std::to_string(relayPort);
        for (auto [child, name] : {std::pair{&host, "host"}, std::pair{&guest, "guest"}}) {
            const fs::path data = dir / name;
            fs::create_directories(data);
            {
                auto opened = KeyValueStore::open(data / "profile.db");
                ASSERT_TRUE(opened.result.ok()) << opened.result.message;
                ASSERT_TRUE(opened.store->setInt("Tutorial", 1).ok());
            }
            ASSERT_TRUE(child->start(
                {GALLOWIND_BIN, "--drive", "--data-dir", data.string(), "--relay-port", port},
                screen->gameEnvironment({"SDL_AUDIODRIVER=dummy"}), true));
            ASSERT_TRUE(answered(child->command("advance 0.1"), *child));
        }
    }
    void TearDown() override {
        for (Child* c : {&guest, &host}) {
            if (!c->command("quit").empty()) c->wait(3000ms);
            c->stop();
        }
        if (screen) screen->stop();
        if (relayPort != 0) stopRelaysOnPort(relayPort);
        if (!std::getenv("GW_KEEP_SCREENSHOTS")) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }
    static bool waitState(Child& c, const std::string& state) {
        const auto deadline = std::chrono::steady_clock::now() + kRealWait;
        for (int i = 0; i < 200 || std::chrono::steady_clock::now() < deadline; ++i) {
            if (field(c.command("net"), "state") == state) return true;
            c.command("advance 0.05");
        }
        return false;
    }
    void both(const std::string& line) {
        host.command(line);
        guest.command(line);
    }
    /// Steps both windows until `done` holds for the answers of `query` on each (`host`,
    /// `guest`): at least `steps` times, and on for a while in real time, since the relay and
    /// the other window may be starved of the CPU.
    bool until(const std::function<bool(const std::string&, const std::string&)>& done, int steps,
               const std::string& query = "match") {
        const auto deadline = std::chrono::steady_clock::now() + kRealWait;
        for (int i = 0; i < steps || std::chrono::steady_clock::now() < deadline; ++i) {
            if (done(host.command(query), guest.command(query))) return true;
            both("advance 0.05");
        }
        return false;
    }
    bool until(const std::function<bool(const std::string&)>& done, int steps) {
        return until([&](const std::string& h, const std::string& g) { return done(h) && done(g); },
                     steps);
    }
    static constexpr auto kRealWait = 20s;
    std::string shot(Child& c, const std::string& name) {
        const std::string file = (dir / (name + ".png")).string();
        c.command("screenshot " + file);
        return file;
    }
};

TEST_F(OnlineRematchWindowTest, TwoWindowsPlayAFriendsMatchToTheEndAndBothAskForTheRematch) {
    both("advance 3");
    host.command("tap onlineButton");
    ASSERT_TRUE(waitState(host, "inLobby")) << host.command("net");
    guest.command("tap onlineButton");
    ASSERT_TRUE(waitState(guest, "inLobby")) << guest.command("net");
    both("advance 1.5");
    host.command("tap hostFriendsRoomButton");
    ASSERT_TRUE(waitState(host, "inRoom")) << host.command("net");
    host.command("advance 1.5");
    const std::string room = field(host.command("net"), "room");
    guest.command("tap joinFriendsRoomButton");
    guest.command("advance 0.5");
    guest.command("tap inputFriendsRoom");
    guest.command("type " + room.substr(room.rfind(' ') + 1));
    guest.command("tap joinRoomButton");
    ASSERT_TRUE(waitState(guest, "inRoom")) << guest.command("net");
    // The host's lobby has taken the guest in before the host plays.
    auto hostHasTheGuest = [](const std::string& h, const std::string&) {
        return h.find(R"("slots":["human","human","",""])") != std::string::npos;
    };
    ASSERT_TRUE(until(hostHasTheGuest, 30, "net")) << host.command("net");
    for (int i = 0; i < 15; ++i) both("advance 0.1");
    host.command("tap game_Prepare_Panel/gameSizeButtons_0");  // three triples
    for (int i = 0; i < 10; ++i) both("advance 0.1");
    host.command("tap game_Prepare_Panel/playButtonPanel");

    ASSERT_TRUE(until([](const std::string& m) { return flag(m, "started"); }, 400))
        << host.command("match");
    host.command("match auto on");
    guest.command("match auto on");
    ASSERT_TRUE(until([](const std::string& m) { return flag(m, "finished"); }, 4000))
        << host.command("match") << "\n"
        << guest.command("match");
    for (int i = 0; i < 15; ++i) both("advance 0.1");
    for (Child* c : {&host, &guest}) {
        EXPECT_TRUE(flag(c->command("find menuGameFinish_Content"), "active"));
        EXPECT_EQ(field(c->command("find rematchTxt"), "text"), "Rematch");
    }
    EXPECT_EQ(field(host.command("match"), "scores"), field(guest.command("match"), "scores"));
    EXPECT_EQ(field(host.command("find winnerTxt"), "text"),
              field(guest.command("find winnerTxt"), "text"));

    // The guest asks first: both result screens show its mark.
    guest.command("tap rematchButton");
    auto hostShowsTheMark = [](const std::string& h, const std::string&) {
        return field(h, "text") == "Rematch" && flag(h, "active");
    };
    EXPECT_TRUE(until(hostShowsTheMark, 20, "find playerRematchTxts_1"))
        << host.command("find playerRematchTxts_1");
    const std::string hostResult = shot(host, "host-result"),
                      guestResult = shot(guest, "guest-result");
    EXPECT_GT(distinctColours(hostResult), 8u);
    EXPECT_GT(distinctColours(guestResult), 8u);

    // The host asks too: the next match starts on both, on the host's new board.
    host.command("tap rematchButton");
    for (int i = 0; i < 30; ++i) both("advance 0.1");
    EXPECT_TRUE(until([](const std::string& m) { return !flag(m, "finished"); }, 200))
        << host.command("match") << "\n"
        << guest.command("match");
    for (Child* c : {&host, &guest}) EXPECT_EQ(number(c->command("settings"), "gameCount"), 1);
    shot(host, "host-rematch");
    shot(guest, "guest-rematch");
}

}  // namespace
}  // namespace gw::test
