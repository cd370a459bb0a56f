// What the game opens at start: the saved data in its folder, as the player left it.
#include "app/game_context.h"

#include <gtest/gtest.h>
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

}  // namespace
}  // namespace gw
