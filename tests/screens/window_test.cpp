// The game in a real window under Xvfb, played with mouse clicks from xdotool: a new
// profile past the first-run tutorial, the setup screen, a single-player easy match to the end (the
// cards' sets read from the driver), and the result screen with its new highscore. Screenshots of
// the title, setup, match and result screens are left in the data folder for a look.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_value_store.h"
#include "support/window_harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gw::test::Child;
using gw::test::field;
using gw::test::number;
using gw::test::ok;

class WindowTest : public ::testing::Test {
  protected:
    std::optional<gw::test::VirtualScreen> screen;
    Child game;
    std::string window;
    fs::path dir;

    void SetUp() override {
        if (gw::test::which("xdotool").empty())
            GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
        screen.emplace("1600x900x24");
        if (screen->display().empty())
            GTEST_SKIP() << "Xvfb is not installed or did not start (Debian package xvfb)";
        dir = fs::temp_directory_path() / ("gw-menus-window-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            // A new profile whose player has been through the first-run tutorial (it has a
            // window test of its own): the game starts on the title screen.
            auto opened = gw::KeyValueStore::open(dir / "profile.db");
            ASSERT_TRUE(opened.result.ok()) << opened.result.message;
            ASSERT_TRUE(opened.store->setInt("Tutorial", 1).ok());
        }
        ASSERT_TRUE(game.start({GALLOWIND_BIN, "--drive", "--data-dir", dir.string()},
                               screen->gameEnvironment({"SDL_AUDIODRIVER=dummy"}), true));
        ASSERT_TRUE(gw::test::answered(game.command("advance 0.1"), game));
        for (int i = 0; i < 50 && window.empty(); ++i) {
            window = screen->findWindow("Gallowind");
            if (window.empty()) ::usleep(100000);
        }
        ASSERT_FALSE(window.empty()) << "no game window on " << screen->display();
    }

    void TearDown() override {
        if (!game.command("quit").empty()) game.wait(3000ms);
        game.stop();
        if (screen) screen->stop();
    }

    /// A real mouse click at the centre of a named object, in the window's pixels.
    void click(const std::string& name) {
        const std::string found = game.command("find \"" + name + "\"");
        int x = 0, y = 0;
        ASSERT_TRUE(gw::test::centre(found, x, y)) << name << ": " << found;
        screen->xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
        screen->xdotool({"mousedown", "1"});
        game.command("advance 0.05");
        screen->xdotool({"mouseup", "1"});
        game.command("advance 0.05");
    }

    bool active(const std::string& name) {
        return gw::test::flag(game.command("find \"" + name + "\""), "active");
    }

    void screenshot(const std::string& file) {
        const fs::path shot = dir / file;
        ASSERT_TRUE(ok(game.command("screenshot " + shot.string()))) << file;
        EXPECT_GT(fs::file_size(shot), 10000u) << file;
    }
};

TEST_F(WindowTest, ASinglePlayerEasyMatchPlayedWithClicksEndsWithANewHighscore) {
    // The splash hands over to the menus.
    for (int i = 0; i < 40 && !active("title_Screen_Panel_Content"); ++i)
        game.command("advance 0.25");
    ASSERT_TRUE(active("title_Screen_Panel_Content"));
    game.command("advance 1");
    screenshot("title.png");

    click("playOfflineButton");
    game.command("advance 1.2");
    ASSERT_TRUE(active("game_Prepare_Panel_Content"));
    screenshot("setup.png");
    click("playButtonPanel");
    game.command("advance 3");
    ASSERT_EQ(number(game.command("inspect GameController"), "players"), 1);

    // The board of an easy match: nine cards, three sets.
    std::map<long long, std::vector<std::string>> sets;
    for (int id = 0; id < 9; ++id) {
        const std::string name = std::to_string(id) + "(Clone)";
        const long long set = number(game.command("inspect \"" + name + "\""), "memoryIndex");
        ASSERT_GE(set, 0) << name;
        sets[set].push_back(name);
    }
    ASSERT_EQ(sets.size(), 3u);
    bool shotMatch = false;
    for (const auto& [set, cards] : sets) {
        ASSERT_EQ(cards.size(), 3u);
        for (const std::string& card : cards) {
            click(card);
            game.command("advance 0.5");
        }
        if (!shotMatch) {
            screenshot("match.png");
            shotMatch = true;
        }
        game.command("advance 0.6");
    }
    for (int i = 0; i < 20 && !active("menuGameFinish_Content"); ++i) game.command("advance 0.5");
    game.command("advance 0.5");
    ASSERT_TRUE(active("menuGameFinish_Content"));
    EXPECT_EQ(field(game.command("find winnerTxt"), "text"), "New Highscore!!!");
    EXPECT_EQ(field(game.command("find rankTexts_0"), "text"), "1#");
    EXPECT_EQ(field(game.command("find playerNamesSinglePlayer_0"), "text"), "player 1");
    screenshot("result.png");
    EXPECT_NE(game.command("store HighscoreAnzahl").find('1'), std::string::npos);

    // Back to the menus with a click.
    click("menuButton");
    game.command("advance 1.5");
    EXPECT_TRUE(active("title_Screen_Panel_Content"));
}

}  // namespace
