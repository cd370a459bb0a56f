// What the game opens at start: the saved data in its folder, as the player left it.
#include "app/game_context.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../support/free_port.h"
#include "../support/relay_processes.h"
#include "app/background_relay.h"
#include "platform/data_directory.h"
#include "profile/anti_cheat_system.h"
#include "profile/profile_start_up.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

// A damaged device-id file is ours to replace; the new identifier must not make the game take
// the player's profile for one changed outside the game.
TEST(GameContext, AReplacedDeviceIdentifierKeepsTheProfileUnlocked) {
    const fs::path dir = fs::temp_directory_path() / ("gw-context-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        SavedData saved = openSavedData(dir);
        ASSERT_TRUE(saved.result.ok()) << saved.result.message;
        AntiCheatSystem antiCheat;
        antiCheat.attach(*saved.store, saved.device.identifier);
        RunProfileStartUp(antiCheat, "en");
        ASSERT_EQ(antiCheat.SaveData("Coins", 730), SaveOutcome::written);
    }
    std::ofstream(dir / "device-id", std::ios::trunc) << "";  // an editor emptied it

    AppOptions options;
    options.headless = true;
    options.dataDir = dir.string();
    const auto ctx = GameContext::create(options);
    ASSERT_TRUE(ctx->saved.store) << ctx->saved.result.message;
    EXPECT_TRUE(ctx->antiCheat->CheckSavedData()) << "the profile would lock";
    EXPECT_EQ(ctx->saved.store->getInt("Coins", 0), 730);
    EXPECT_EQ(ctx->antiCheat->SaveData("Coins", 740), SaveOutcome::written);
    fs::remove_all(dir);
}

/// The parent process of `pid`, from /proc; -1 when it is gone.
pid_t parentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');  // the name in parentheses may hold blanks
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t parent = -1;
    rest >> state >> parent;
    return state == 'Z' ? -1 : parent;
}

/// Waits (bounded) until nothing listens on the port any more.
bool stopsListening(uint16_t port, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (!loopbackPortListens(port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !loopbackPortListens(port);
}

// The relay a window starts is nobody's child: it serves whoever comes, is started once
// however many windows ask, and stops by itself once idle.
TEST(BackgroundRelay, StartsOnceIsNobodysChildAndStopsWhenIdle) {
    const fs::path dir = fs::temp_directory_path() / ("gw-bgrelay-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    BackgroundRelayOptions o;
    o.program = GW_RELAY_EXE;
    o.port = static_cast<uint16_t>(test::freeTcpPort());
    o.appId = "gallowind";
    o.idleExitSeconds = 1;
    o.logFile = dir / "relay.log";
    ASSERT_FALSE(loopbackPortListens(o.port));

    const BackgroundRelay started = ensureBackgroundRelay(o, std::chrono::seconds(10));
    ASSERT_EQ(started.status, BackgroundRelay::Status::Started) << started.error;
    ASSERT_GT(started.pid, 0);
    EXPECT_TRUE(loopbackPortListens(o.port));
    EXPECT_NE(parentOf(started.pid), ::getpid()) << "a window's end would end it";
    const BackgroundRelay again = ensureBackgroundRelay(o, std::chrono::seconds(10));
    EXPECT_EQ(again.status, BackgroundRelay::Status::AlreadyListening);

    EXPECT_TRUE(stopsListening(o.port, std::chrono::seconds(20)));
    std::ifstream log(o.logFile);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("no client"), std::string::npos) << text;
    fs::remove_all(dir);
}

TEST(BackgroundRelay, AMissingOrBrokenProgramIsReportedNotWaitedFor) {
    BackgroundRelayOptions o;
    o.port = static_cast<uint16_t>(test::freeTcpPort());
    o.appId = "gallowind";
    struct Case {
        const char* what;
        fs::path program;
        const char* says;
    };
    const Case cases[] = {
        {"none found", {}, "no gallowind-relay"},
        {"not there", "/nonexistent/gallowind-relay", "no gallowind-relay"},
        {"not a program", fs::path(GW_RELAY_EXE).parent_path(), "no gallowind-relay"},
    };
    for (const Case& c : cases) {
        o.program = c.program;
        const BackgroundRelay r = ensureBackgroundRelay(o, std::chrono::seconds(10));
        EXPECT_EQ(r.status, BackgroundRelay::Status::Failed) << c.what;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
    }
}

// With --server nothing is started; without it the window's first need starts the relay
// beside the game.
TEST(GameContext, OnlinePlayWithoutAServerStartsTheBackgroundRelay) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path dir = fs::temp_directory_path() / ("gw-relay-" + std::to_string(::getpid()));
    AppOptions remote;
    remote.dataDir = dir.string();
    remote.server = "ws://127.0.0.1:1";
    remote.relayPort = test::freeTcpPort();
    const auto other = GameContext::create(remote);
    other->relayProgram = GW_RELAY_EXE;
    EXPECT_EQ(other->relayForOnlinePlay(), "ws://127.0.0.1:1");
    EXPECT_FALSE(loopbackPortListens(static_cast<uint16_t>(remote.relayPort)));

    AppOptions options;
    options.dataDir = dir.string();
    options.relayPort = test::freeTcpPort();
    const auto port = static_cast<uint16_t>(options.relayPort);
    const auto ctx = GameContext::create(options);
    ctx->relayProgram = GW_RELAY_EXE;
    EXPECT_FALSE(loopbackPortListens(port)) << "a window that never goes online opens no port";
    EXPECT_EQ(ctx->relayForOnlinePlay(), "ws://127.0.0.1:" + std::to_string(port));
    EXPECT_TRUE(loopbackPortListens(port));
    // Stopped at once, not after its idle minutes.
    test::stopRelaysOnPort(port);
    EXPECT_TRUE(stopsListening(port, std::chrono::seconds(10)));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace gw
