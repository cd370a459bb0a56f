// The tutorial in a real window under Xvfb, played as a new user would: mouse clicks from
// xdotool on a fresh profile, from the first launch to the title screen, with a screenshot of
// every stage. The screenshots stay in $GW_TUTORIAL_SHOTS when it is set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/key_value_store.h"
#include "support/window_harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gw::test::centre;
using gw::test::Child;
using gw::test::field;
using gw::test::flag;
using gw::test::number;
using gw::test::ok;

bool active(const std::string& answer) { return flag(answer, "active"); }

/// How many pixels of a box of the screenshot are near a colour.
int pixelsNear(const std::string& png, int x0, int y0, int w, int h, int r, int g, int b,
               int tolerance) {
    const auto shot = gw::test::Screenshot::load(png);
    if (shot.empty()) return -1;
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(shot.height, y0 + h); ++y) {
        for (int x = std::max(0, x0); x < std::min(shot.width, x0 + w); ++x) {
            const std::uint32_t p = shot.at(x, y);
            const int pr = static_cast<int>((p >> 16) & 0xff),
                      pg = static_cast<int>((p >> 8) & 0xff), pb = static_cast<int>(p & 0xff);
            if (std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance &&
                std::abs(pb - b) <= tolerance)
                ++n;
        }
    }
    return n;
}

class TutorialWindowTest : public ::testing::Test {
  protected:
    std::optional<gw::test::VirtualScreen> screen;
    Child game;
    fs::path dir, shots;
    bool keepShots = false;
    int originX = 0, originY = 0;

    void SetUp() override {
        if (gw::test::which("xdotool").empty())
            GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
        screen.emplace("1280x720x24");
        if (screen->display().empty())
            GTEST_SKIP() << "Xvfb is not installed or did not start (Debian package xvfb)";
        dir = fs::temp_directory_path() / ("gw-tutorial-window-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (const char* keep = std::getenv("GW_TUTORIAL_SHOTS"); keep && *keep) {
            shots = keep;
            keepShots = true;
        } else {
            shots = dir / "shots";
        }
        fs::create_directories(shots);
    }
    void TearDown() override {
        game.stop();
        if (screen) screen->stop();
        if (!dir.empty()) fs::remove_all(dir);
    }

    std::string cmd(const std::string& line) { return game.command(line); }
    std::string tutorial() { return cmd("inspect GameController"); }
    long long step() { return number(tutorial(), "tutorialCounter"); }

    /// Runs xdotool on the test's display; its output.
    std::string xdo(const std::vector<std::string>& args) { return screen->xdotool(args); }
    /// Where the game's window sits on the screen.
    void findWindow() {
        const std::string out = xdo({"search", "--sync", "--onlyvisible", "--name", "Gallowind",
                                     "getwindowgeometry", "--shell"});
        std::smatch m;
        if (std::regex_search(out, m, std::regex(R"(X=(-?\d+))"))) originX = std::stoi(m[1]);
        if (std::regex_search(out, m, std::regex(R"(Y=(-?\d+))"))) originY = std::stoi(m[1]);
    }
    /// Moves the pointer and waits (bounded) until the server has it there. "mousemove --sync"
    /// never returns when the pointer already is where it is sent, so it is not used.
    void moveMouse(int x, int y) {
        xdo({"mousemove", std::to_string(x), std::to_string(y)});
        const std::string want = "X=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\n";
        for (int i = 0; i < 100; ++i) {
            if (xdo({"getmouselocation", "--shell"}).find(want) != std::string::npos) return;
        }
        ADD_FAILURE() << "the pointer never reached " << x << "," << y;
    }
    /// A mouse click on an object, as a player makes it; then a few frames run.
    void click(const std::string& name) {
        const std::string where = cmd("find " + name);
        ASSERT_TRUE(active(where)) << name << ": " << where;
        int x = 0, y = 0;
        ASSERT_TRUE(centre(where, x, y)) << where;
        moveMouse(originX + x, originY + y);
        // Press and release in different frames, as a hand does; the window takes the events
        // between commands.
        xdo({"mousedown", "1"});
        std::this_thread::sleep_for(60ms);
        cmd("advance 0.05");
        xdo({"mouseup", "1"});
        std::this_thread::sleep_for(60ms);
        cmd("advance 0.1");
    }
    /// Runs game time until the tutorial has run `n` (bounded).
    void waitForStep(long long n, double limit = 40) {
        for (double t = 0; t < limit && step() <= n; t += 0.25) cmd("advance 0.25");
        ASSERT_GT(step(), n) << "step " << n << " never ran";
    }
    std::string shot(const std::string& name) {
        const std::string file = (shots / name).string();
        EXPECT_TRUE(ok(cmd("screenshot " + file))) << name;
        EXPECT_GT(fs::exists(file) ? fs::file_size(file) : 0, 1000u) << name;
        return file;
    }
    /// The cards of the practice board by triple.
    std::map<long long, std::vector<std::string>> triples(int cards) {
        std::map<long long, std::vector<std::string>> sets;
        for (int id = 0; id < cards; ++id) {
            const std::string name = std::to_string(id) + "(Clone)";
            const std::string card = cmd("inspect " + name);
            if (flag(card, "isRight")) continue;
            sets[number(card, "memoryIndex")].push_back(name);
        }
        return sets;
    }
};

TEST_F(TutorialWindowTest, ANewPlayerClicksThroughTheTutorialToTheTitleScreen) {
    ASSERT_TRUE(
        game.start({GW_TUTORIAL_WINDOW_GAME, dir.string()}, screen->gameEnvironment(), true));
    const std::string first = cmd("advance 0.1");
    ASSERT_TRUE(gw::test::answered(first, game));
    ASSERT_TRUE(ok(first)) << first;
    findWindow();

    // The first launch starts the tutorial by itself; the tutor greets.
    waitForStep(1);
    EXPECT_TRUE(active(cmd("find speechBubble")));
    EXPECT_EQ(field(cmd("find speechText"), "text"), "Hi! Welcome to Gallowind!");
    EXPECT_FALSE(active(cmd("find skipButton")));
    shot("01-welcome.png");
    click("speechBubble");  // an impatient player hurries the talk
    EXPECT_EQ(field(cmd("find speechText"), "text"), "I'll show you how to play.");
    click("speechBubble");
    click("speechBubble");
    EXPECT_EQ(field(cmd("find speechText"), "text"), "Let's lay out some memo cards!");

    // The scripted board: three triples turned over by themselves.
    waitForStep(16);
    cmd("advance 0.8");
    for (int id = 0; id < 9; ++id)
        EXPECT_TRUE(flag(cmd("inspect " + std::to_string(id) + "(Clone)"), "faceUp")) << id;
    shot("02-demonstration.png");

    // The practice match: the hand taps a card after 6 s.
    waitForStep(18);
    cmd("advance 6.3");
    bool hand = false;
    for (int id = 0; id < 9 && !hand; ++id)
        hand = active(cmd("find " + std::to_string(id) + "(Clone)/handClick"));
    EXPECT_TRUE(hand) << "no tapping hand on the practice board";
    shot("03-practice-hint.png");
    for (int found = 0; found < 3; ++found) {
        auto sets = triples(9);
        ASSERT_FALSE(sets.empty());
        for (const std::string& card : sets.begin()->second) {
            click(card);
            cmd("advance 0.4");
        }
        cmd("advance 0.8");
        if (found == 0) shot("04-compliment.png");
    }
    EXPECT_EQ(step(), 20) << "three found triples end the practice match";
    click("speechBubble");

    // The privacy consent: continuing without the tick turns the accept text red.
    waitForStep(21);
    ASSERT_TRUE(active(cmd("find privacyPolicyPanel")));
    click("privacyPolicyContinueButton");
    const std::string accept = cmd("find acceptTxt");
    EXPECT_EQ(field(accept, "color"), "#ff0000ff") << accept;
    EXPECT_TRUE(active(cmd("find privacyPolicyPanel")));
    int ax = 0, ay = 0;
    ASSERT_TRUE(centre(accept, ax, ay));
    const std::string privacy = shot("05-privacy-refused.png");
    EXPECT_GT(pixelsNear(privacy, ax - 200, ay - 20, 400, 40, 255, 0, 0, 60), 50)
        << "the accept text is not red on screen";
    click("privacyPolicyTickBox");
    EXPECT_TRUE(active(cmd("find privacyPolicyHaken")));
    click("privacyPolicyContinueButton");
    EXPECT_FALSE(active(cmd("find privacyPolicyPanel")));

    // The name dialog: typed with the keyboard, confirmed with the button.
    ASSERT_TRUE(active(cmd("find nameInputPanel")));
    EXPECT_EQ(field(cmd("find nameInputField"), "text"), "player 1");
    click("nameInputField");
    for (int i = 0; i < 10; ++i) xdo({"key", "BackSpace"});
    xdo({"type", "--delay", "20", "Mirela"});
    std::this_thread::sleep_for(100ms);
    cmd("advance 0.1");
    shot("06-name.png");
    click("nameInputContinueButton");
    EXPECT_EQ(field(cmd("find nameInputField"), "text"), "mirela");
    EXPECT_FALSE(active(cmd("find nameInputPanel")));

    // The last words, then the title screen with the replay button.
    click("speechBubble");
    EXPECT_EQ(field(cmd("find speechText"), "text"), "Have fun playing Gallowind!");
    cmd("advance 3.2");
    EXPECT_FALSE(active(cmd("find tutorialPanel")));
    EXPECT_TRUE(active(cmd("find tutorialButton")));
    EXPECT_TRUE(active(cmd("find title_Screen_Panel_Content")));
    shot("07-title.png");
    cmd("quit");
    EXPECT_EQ(game.wait(10000ms), 0);

    // What the tutorial left in the saved data.
    auto opened = gw::KeyValueStore::open(dir / "profile.db");
    ASSERT_TRUE(opened.result.ok()) << opened.result.message;
    EXPECT_EQ(opened.store->getInt("Tutorial", 0), 1);
    EXPECT_EQ(opened.store->getString("PrivacyPolicy", ""), GW_VERSION);
    EXPECT_EQ(opened.store->getString("OnlineName", ""), "mirela");
    EXPECT_EQ(opened.store->getString("PlayersNamen0", ""), "mirela");
}

}  // namespace
