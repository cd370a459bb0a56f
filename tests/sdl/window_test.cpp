// The real game in a real window: Xvfb is started on a free display, the game runs its
// gallery under the windowed driver, xdotool clicks the "Next" button like a person, and
// the screenshots must show a drawn screen. Also: screenshots without any display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/window_harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gw::test::Child;
using gw::test::childAsan;
using gw::test::distinctColours;
using gw::test::environmentWith;

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("gw-window-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(WindowTest, GameOpensAWindowTakesClicksAndScreenshots) {
    if (gw::test::which("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    gw::test::VirtualScreen screen("1920x1080x24");
    const std::string& display = screen.display();
    if (display.empty())
        GTEST_SKIP() << "Xvfb is not installed or did not start (Debian package xvfb)";

    Child game;
    ASSERT_TRUE(
        game.start({GW_GAME_BINARY, "--gallery", "--drive"}, screen.gameEnvironment(), true));
    const std::string answer = game.command("advance 0.2");
    ASSERT_TRUE(gw::test::answered(answer, game));
    ASSERT_NE(answer.find("\"ok\":true"), std::string::npos) << answer;
    const std::string first = (dir_ / "first.png").string();
    ASSERT_NE(game.command("screenshot " + first).find("\"ok\":true"), std::string::npos);
    EXPECT_GT(distinctColours(first), 200u) << "the first screen is drawn";

    // A person's click on "Next" goes through X, SDL and the UI to the gallery.
    std::string window;
    for (int i = 0; i < 50 && window.empty(); ++i) {
        window = screen.findWindow("^Gallowind$");
        if (window.empty()) game.command("advance 0.1");
    }
    ASSERT_FALSE(window.empty()) << "no window named Gallowind on " << display;
    screen.xdotool({"mousemove", "--window", window, "1170", "42"});
    game.command("advance 0.1");
    screen.xdotool({"click", "1"});
    ASSERT_NE(game.command("advance 0.3").find("\"ok\":true"), std::string::npos);
    EXPECT_NE(game.command("inspect gallery_Title").find("2 / 7"), std::string::npos)
        << "the click turned the page";

    // The driver's own tap turns the page too.
    EXPECT_NE(game.command("tap gallery_Next").find("\"ok\":true"), std::string::npos);
    game.command("advance 0.2");
    EXPECT_NE(game.command("inspect gallery_Title").find("3 / 7"), std::string::npos);
    const std::string third = (dir_ / "third.png").string();
    ASSERT_NE(game.command("screenshot " + third).find("\"ok\":true"), std::string::npos);
    EXPECT_GT(distinctColours(third), 200u);

    // F11 from a small window fills the screen: the window itself, not only the picture
    // (this X server has no window manager to carry out a fullscreen request).
    screen.xdotool({"windowsize", window, "800", "450"});
    game.command("advance 0.2");
    screen.xdotool({"key", "--window", window, "F11"});
    game.command("advance 0.5");
    const std::string full = (dir_ / "full.png").string();
    ASSERT_NE(game.command("screenshot " + full).find("\"ok\":true"), std::string::npos);
    const auto shot = gw::test::Screenshot::load(full);
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(shot.width, 1920);
    EXPECT_EQ(shot.height, 1080);
    const std::string geometry = screen.xdotool({"getwindowgeometry", window});
    EXPECT_NE(geometry.find("Geometry: 1920x1080"), std::string::npos)
        << "the window covers the screen that is drawn for: " << geometry;

    game.send("quit");
    EXPECT_EQ(game.wait(10s), 0);
}

TEST_F(WindowTest, ScreenshotWithoutAnyDisplay) {
    const std::string file = (dir_ / "offscreen.png").string();
    Child game;
    ASSERT_TRUE(game.start(
        {GW_GAME_BINARY, "--gallery", "--screenshot", file},
        environmentWith({childAsan}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}), false));
    ASSERT_EQ(game.wait(30s), 0);
    EXPECT_GT(distinctColours(file), 200u);
}

}  // namespace
