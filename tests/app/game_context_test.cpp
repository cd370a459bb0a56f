// What the game opens at start: the saved data in its folder, as the player left it.
#include "app/game_context.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool listening(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// A window that never goes online opens no port; the first need of online play starts the
// embedded relay, once.
TEST(GameContext, TheEmbeddedRelayStartsWhenOnlinePlayFirstNeedsIt) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path dir = fs::temp_directory_path() / ("gw-relay-" + std::to_string(::getpid()));
    AppOptions options;
    options.dataDir = dir.string();
    options.relayPort = freePort();
    const auto ctx = GameContext::create(options);
    EXPECT_EQ(ctx->embeddedRelay, nullptr);
    EXPECT_FALSE(listening(options.relayPort));

    const std::string address = ctx->relayForOnlinePlay();
    EXPECT_EQ(address, "ws://127.0.0.1:" + std::to_string(options.relayPort));
    ASSERT_NE(ctx->embeddedRelay, nullptr);
    EXPECT_TRUE(listening(options.relayPort));
    const relay::RelayServer* first = ctx->embeddedRelay.get();
    ctx->relayForOnlinePlay();
    EXPECT_EQ(ctx->embeddedRelay.get(), first);

    // With --server, or headless, nothing is started.
    AppOptions remote = options;
    remote.server = "ws://127.0.0.1:1";
    remote.relayPort = freePort();
    const auto other = GameContext::create(remote);
    EXPECT_EQ(other->relayForOnlinePlay(), "ws://127.0.0.1:1");
    EXPECT_EQ(other->embeddedRelay, nullptr);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace gw
