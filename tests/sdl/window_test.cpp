// The real game in a real window: Xvfb is started on a free display, the game runs its
// gallery under the windowed driver, xdotool clicks the "Next" button like a person, and
// the screenshots must show a drawn screen; real keys move the focus frame. Also: screenshots
// without any display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// Without a window manager nobody holds the window to its least size: the game does, so a
// window made 480x800 keeps the landscape screen at least 960x540 and its text readable.
TEST_F(WindowTest, AWindowMadeTooSmallKeepsTheLeastSize) {
    if (gw::test::which("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    gw::test::VirtualScreen screen("1280x900x24");
    if (screen.display().empty())
        GTEST_SKIP() << "Xvfb is not installed or did not start (Debian package xvfb)";
    Child game;
    ASSERT_TRUE(
        game.start({GW_GAME_BINARY, "--gallery", "--drive"}, screen.gameEnvironment(), true));
    ASSERT_TRUE(gw::test::answered(game.command("advance 0.2"), game));
    std::string window;
    for (int i = 0; i < 50 && window.empty(); ++i) {
        window = screen.findWindow("^Gallowind$");
        if (window.empty()) game.command("advance 0.1");
    }
    ASSERT_FALSE(window.empty());
    screen.xdotool({"windowsize", window, "480", "800"});
    std::string geometry;
    for (int i = 0; i < 50 && geometry.find("960x800") == std::string::npos; ++i) {
        game.command("advance 0.1");
        geometry = screen.xdotool({"getwindowgeometry", window});
    }
    EXPECT_NE(geometry.find("Geometry: 960x800"), std::string::npos) << geometry;
    const std::string file = (dir_ / "small.png").string();
    ASSERT_TRUE(gw::test::ok(game.command("screenshot " + file)));
    const auto shot = gw::test::Screenshot::load(file);
    EXPECT_EQ(shot.width, 960);
    EXPECT_EQ(shot.height, 800);
    game.send("quit");
    EXPECT_EQ(game.wait(10s), 0);
}

// Real keys through X and SDL: the arrows frame a card in the current player's colour, Tab
// frames the pause button, Return presses it; the same in the smallest window.
TEST_F(WindowTest, KeysFrameACardAndAButton) {
    if (gw::test::which("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    gw::test::VirtualScreen screen("1280x720x24");
    if (screen.display().empty())
        GTEST_SKIP() << "Xvfb is not installed or did not start (Debian package xvfb)";
    Child game;
    ASSERT_TRUE(game.start({GW_GAME_BINARY, "--drive", "--data-dir", (dir_ / "data").string(),
                            "--match", "hard human,human,human,human"},
                           screen.gameEnvironment(), true));
    ASSERT_TRUE(gw::test::answered(game.command("advance 3"), game));
    std::string window;
    for (int i = 0; i < 50 && window.empty(); ++i) {
        window = screen.findWindow("^Gallowind$");
        if (window.empty()) game.command("advance 0.1");
    }
    ASSERT_FALSE(window.empty());
    auto keys = [&](const std::vector<std::string>& names) {
        for (const std::string& k : names) {
            screen.xdotool({"key", "--window", window, k});
            game.command("advance 0.05");
        }
        return game.command("focus");
    };
    // Cards lie 2 units apart, a card is 1.7 wide, and its frame reaches to 1.16 times that.
    auto spacing = [&] {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        EXPECT_TRUE(gw::test::centre(game.command("find 0(Clone)"), x0, y0));
        EXPECT_TRUE(gw::test::centre(game.command("find 1(Clone)"), x1, y1));
        return x1 - x0;
    };
    auto distance = [](std::uint32_t px, std::uint32_t want) {
        int d = 0;
        for (int shift : {0, 8, 16}) {
            d += std::abs(static_cast<int>((px >> shift) & 0xff) -
                          static_cast<int>((want >> shift) & 0xff));
        }
        return d;
    };
    auto near = [&](std::uint32_t px, std::uint32_t want) { return distance(px, want) < 90; };
    auto colourOf = [](const std::string& hex) {  // "#rrggbbaa"
        return static_cast<std::uint32_t>(std::stoul(hex.substr(1, 6), nullptr, 16));
    };
    auto cardFramed = [&](const std::string& shotName) {
        const std::string focus = keys({"Right", "Down"});
        EXPECT_TRUE(gw::test::flag(focus, "shown")) << focus;
        const std::string card = gw::test::field(focus, "focus");
        EXPECT_NE(card.find("(Clone)"), std::string::npos) << focus;
        int cx = 0, cy = 0;
        EXPECT_TRUE(gw::test::centre(game.command("find " + card), cx, cy));
        const std::uint32_t player =
            colourOf(gw::test::field(game.command("find topPanel"), "imageColor"));
        const std::string png = (dir_ / shotName).string();
        EXPECT_TRUE(gw::test::ok(game.command("screenshot " + png)));
        const auto shot = gw::test::Screenshot::load(png);
        if (shot.empty()) return;
        const int step = spacing();
        const int off = static_cast<int>(step / 2.0 * 1.7 / 2 * 1.1);
        // Left and right of the card the frame shows in the player's colour.
        EXPECT_TRUE(near(shot.at(cx - off, cy), player)) << shotName;
        EXPECT_TRUE(near(shot.at(cx + off, cy), player)) << shotName;
        // The card itself looks as its unframed neighbour does: the frame covers nothing.
        const int next = cx + step < shot.width / 2 ? step : -step;
        for (int dx : {0, step / 4, -step / 4})
            EXPECT_LT(distance(shot.at(cx + dx, cy), shot.at(cx + next + dx, cy)), 40) << shotName;
    };
    cardFramed("focus-card.png");

    // Tab to the pause button: a white band, then the player's colour, around it.
    const std::string onButton = keys({"Tab"});
    EXPECT_EQ(gw::test::field(onButton, "focus"), "pauseButton") << onButton;
    const std::string button = (dir_ / "focus-button.png").string();
    EXPECT_TRUE(gw::test::ok(game.command("screenshot " + button)));
    const auto shot = gw::test::Screenshot::load(button);
    ASSERT_FALSE(shot.empty());
    const std::string rect = game.command("find pauseButton");
    float x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(rect.c_str() + rect.find("\"rect\":["), "\"rect\":[%f,%f,%f,%f", &x, &y,
                          &w, &h),
              4)
        << rect;
    const int bx = static_cast<int>(x + w / 2), top = static_cast<int>(y);
    EXPECT_TRUE(near(shot.at(bx, top - 2), 0xffffff)) << "the white band above the button";
    // The top bar wears the player's colour too: the band is what shows there.
    // Return presses it: the match stops.
    keys({"Return"});
    EXPECT_NE(game.command("time").find("\"timeScale\":0"), std::string::npos);
    keys({"Return"});  // and goes on

    // The smallest window: the arrows come back to the board, the frame follows the cards.
    screen.xdotool({"windowsize", window, "960", "540"});
    game.command("advance 0.5");
    cardFramed("focus-card-small.png");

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
