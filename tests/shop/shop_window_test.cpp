// The shop in a real window under Xvfb: a profile prepared through the hashed write, coins
// earned by watching a sponsor screen to the end, a card back bought and chosen by taps, a
// match started from the setup screen, and the new back found on the board in a screenshot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/paint/painted_pictures.h"
#include "platform/key_value_store.h"
#include "profile/anti_cheat_system.h"
#include "profile/profile_start_up.h"
#include "support/window_harness.h"

namespace {

namespace fs = std::filesystem;
using gw::test::Child;
using gw::test::field;
using gw::test::ok;

bool screenPoint(const std::string& answer, float& x, float& y) {
    float p[2];
    if (!gw::test::numberList(answer, "screen", 2, p)) return false;
    x = p[0];
    y = p[1];
    return true;
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};

double distance(Rgb a, Rgb b) { return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b); }

/// Mean colour of a box of the screenshot around (x, y).
Rgb screenshotMean(const std::string& png, int x, int y, int half) {
    Rgb sum;
    const auto shot = gw::test::Screenshot::load(png);
    int n = 0;
    for (int yy = std::max(0, y - half); yy < std::min(shot.height, y + half); ++yy) {
        for (int xx = std::max(0, x - half); xx < std::min(shot.width, x + half); ++xx) {
            const std::uint32_t p = shot.at(xx, yy);
            sum.r += (p >> 16) & 0xff;
            sum.g += (p >> 8) & 0xff;
            sum.b += p & 0xff;
            ++n;
        }
    }
    if (n > 0) sum = {sum.r / n, sum.g / n, sum.b / n};
    return sum;
}

/// Mean colour of the middle of a painted card back.
Rgb paintedMean(int back) {
    Rgb sum;
    const auto canvas = gw::painted::paint("@back/" + std::to_string(back));
    if (!canvas) return sum;
    const int w = canvas->width(), h = canvas->height();
    int n = 0;
    for (int y = h / 4; y < 3 * h / 4; ++y) {
        for (int x = w / 4; x < 3 * w / 4; ++x) {
            const std::uint32_t p = canvas->pixels()[static_cast<std::size_t>(y * w + x)];
            sum.r += (p >> 16) & 0xff;
            sum.g += (p >> 8) & 0xff;
            sum.b += p & 0xff;
            ++n;
        }
    }
    return {sum.r / n, sum.g / n, sum.b / n};
}

TEST(ShopWindowTest, BoughtAndChosenCardBackIsOnTheBoard) {
    gw::test::VirtualScreen screen("1920x1080x24");
    if (screen.display().empty())
        GTEST_SKIP() << "Xvfb is not installed or did not start (Debian package xvfb)";
    const fs::path dir =
        fs::temp_directory_path() / ("gw-shop-window-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    // 950 coins through the game's own hashed write: one advert short of a card back.
    {
        auto opened = gw::KeyValueStore::open(dir / "profile.db");
        ASSERT_TRUE(opened.result.ok()) << opened.result.message;
        gw::AntiCheatSystem antiCheat;
        antiCheat.attach(*opened.store, "shop-window-device");
        gw::RunProfileStartUp(antiCheat, "en");
        ASSERT_EQ(antiCheat.SaveData("Coins", 950), gw::SaveOutcome::written);
    }

    Child game;
    ASSERT_TRUE(game.start({GW_SHOP_WINDOW_GAME, dir.string()}, screen.gameEnvironment(), true));
    const std::string first = game.command("advance 1.5");
    ASSERT_TRUE(gw::test::answered(first, game));
    ASSERT_TRUE(ok(first)) << first;
    ASSERT_TRUE(ok(game.command("tap shopButton")));
    game.command("advance 1.5");

    // The sponsor screen watched to the end pays 100.
    ASSERT_TRUE(ok(game.command("tap rewardedAdsButton")));
    game.command("advance 0.3");
    EXPECT_TRUE(gw::test::flag(game.command("find sponsorPanel"), "active"));
    game.command("advance 2.5");
    game.command("advance 1.5");
    EXPECT_EQ(field(game.command("find coinsTxt"), "text"), "1050");

    // Buy card back 2 (the second entry of the tab: the first is the owned back 1), then
    // choose it again by tapping the owned entry.
    ASSERT_TRUE(ok(game.command("tap shopTab_1")));
    game.command("advance 0.3");
    ASSERT_TRUE(ok(game.command("tap Product_Back_Cards_1")));
    game.command("advance 0.3");
    EXPECT_TRUE(gw::test::flag(game.command("find shopBuyProductPanel"), "active"));
    ASSERT_TRUE(ok(game.command("tap buyButton")));
    game.command("advance 2.5");
    EXPECT_EQ(field(game.command("find coinsTxt"), "text"), "50");
    ASSERT_TRUE(ok(game.command("tap Product_Back_Cards_1")));
    game.command("advance 0.3");
    EXPECT_EQ(field(game.command("find Product_Back_Cards_1/soldOutTxt"), "text"), "In use!");

    // Back to the title, into the setup and into a match.
    ASSERT_TRUE(ok(game.command("tap shopBackButton")));
    game.command("advance 1.5");
    ASSERT_TRUE(ok(game.command("tap playOfflineButton")));
    game.command("advance 1.5");
    ASSERT_TRUE(ok(game.command("tap playButtonPanel")));
    game.command("advance 5");

    const std::string cover = game.command("find 0(Clone)/memory_Cover");
    EXPECT_EQ(field(cover, "sprite"), "@back/1");
    float x = 0, y = 0;
    ASSERT_TRUE(screenPoint(cover, x, y)) << cover;
    const std::string shot = (dir / "board.png").string();
    ASSERT_TRUE(ok(game.command("screenshot " + shot)));

    // The middle of the card looks like the painted back 1, nearer than like any other back.
    const Rgb seen = screenshotMean(shot, static_cast<int>(x), static_cast<int>(y), 8);
    int nearest = -1;
    double best = 1e9;
    for (int back = 0; back < gw::painted::cardBackCount; ++back) {
        const double d = distance(seen, paintedMean(back));
        if (d < best) {
            best = d;
            nearest = back;
        }
    }
    EXPECT_EQ(nearest, 1) << "mean colour " << seen.r << "," << seen.g << "," << seen.b;

    game.stop();
    fs::remove_all(dir);
}

}  // namespace
