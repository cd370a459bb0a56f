// A four-player match played to its end with the keys alone, through the driver: two people
// (one on the keyboard, one on a game controller) against two computer opponents, walking
// the focus over a board that fills with gaps.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/driver.h"
#include "match/board_focus.h"
#include "match_world.h"
#include "support/answer_fields.h"

namespace gw::testing {

namespace {

std::string text(const std::string& json, const std::string& name) {
    return test::stringField(json, name);
}
int number(const std::string& json, const std::string& name) {
    return static_cast<int>(test::intField(json, name).value_or(-999));
}
bool flag(const std::string& json, const std::string& name) {
    return json.find("\"" + name + "\":true") != std::string::npos;
}
Vec2 screenOf(const std::string& json) {
    float p[2];
    if (!test::numberList(json, "screen", 2, p)) return {-1, -1};
    return {p[0], p[1]};
}

struct KeyPlayer {
    Driver& driver;
    bool pad = false;  // the controller's buttons instead of the keys

    std::string press(const std::string& what) {
        static const std::map<std::string, std::string> padFor = {
            {"left", "left"}, {"right", "right"}, {"up", "up"}, {"down", "down"}, {"enter", "a"}};
        return driver.execute(pad ? "pad " + padFor.at(what) : "key " + what);
    }
    /// Walks the focus to a card with the arrows, the way a person would: along the row,
    /// and down or up where found cards leave no way along it. False when it does not
    /// get there.
    bool walkTo(const std::string& card) {
        std::string focus = driver.execute("focus");
        if (!flag(focus, "shown")) focus = press("right");  // the first key shows the focus
        const Vec2 target = screenOf(driver.execute("find " + card));
        bool rowBlocked = false;
        for (int step = 0; step < 40; ++step) {
            const std::string at = text(focus, "focus");
            if (at == card) return true;
            const Vec2 d = target - screenOf(driver.execute("find " + at));
            if (std::fabs(d.x) > 2 && !(rowBlocked && std::fabs(d.y) > 2)) {
                focus = press(d.x > 0 ? "right" : "left");
                const Vec2 after =
                    target - screenOf(driver.execute("find " + text(focus, "focus")));
                rowBlocked = std::fabs(after.x) >= std::fabs(d.x) || after.x * d.x < 0;
            } else {
                focus = press(d.y > 0 ? "down" : "up");
                rowBlocked = false;
            }
        }
        return false;
    }
};

}  // namespace

TEST(KeyboardMatch, FourPlayersPlayToTheEndWithKeysAndAController) {
    Settings::ResetProcessState();
    Engine engine;
    HeadlessBackend backend(engine);
    const MatchSetup setup = *ParseMatchSetup("hard human,ki2,human,ki4");
    engine.registerScene("Match", [&](Scene& s) {
        MatchSceneOptions opt;
        opt.pack = TestPack();
        opt.seed = 5;
        WireMatchScene(s, setup, opt);
    });
    engine.loadScene("Match");
    Driver driver(
        engine, [&] { backend.stepFrame(); }, backend.frameStep());
    driver.execute("advance 3");  // the deal

    std::map<int, std::vector<std::string>> sets;  // memoryIndex → card names
    for (int id = 0; id < 24; ++id) {
        const std::string name = std::to_string(id) + "(Clone)";
        sets[number(driver.execute("inspect " + name), "memoryIndex")].push_back(name);
    }
    ASSERT_EQ(sets.size(), 8u);
    auto found = [&](const std::string& card) {
        return flag(driver.execute("inspect " + card), "isRight");
    };
    auto openSets = [&] {
        std::vector<int> out;
        for (auto& [set, cards] : sets) {
            if (!found(cards[0])) out.push_back(set);
        }
        return out;
    };

    KeyPlayer keyboard{driver, false}, controller{driver, true};
    std::map<int, int> missed;  // seat → misses made: each person misses once, then takes sets
    int keyChoices = 0, computerTurnsWatched = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string gc = driver.execute("inspect GameController");
        if (flag(gc, "isGameFinished")) break;
        const int seat = number(gc, "players_Turn_Zaehler");
        const std::string board = driver.execute("inspect GameController");
        if (seat == 1 || seat == 3) {
            // A computer opponent's turn ignores the keys and shows no frame.
            const std::string before = text(driver.execute("focus"), "focus");
            EXPECT_EQ(text(keyboard.press("left"), "focus"), before);
            EXPECT_EQ(text(controller.press("right"), "focus"), before);
            EXPECT_NE(board.find(R"("frameShown":false)"), std::string::npos);
            ++computerTurnsWatched;
            driver.execute("advance 0.5");
            continue;
        }
        KeyPlayer& person = seat == 0 ? keyboard : controller;
        const std::vector<int> open = openSets();
        ASSERT_FALSE(open.empty());
        std::vector<std::string> turn;
        if (missed[seat] == 0 && open.size() >= 2) {
            turn = {sets[open[0]][0], sets[open[0]][1], sets[open[1]][0]};
            ++missed[seat];
        } else {
            turn = sets[open.back()];
        }
        for (const std::string& card : turn) {
            ASSERT_TRUE(person.walkTo(card)) << "the focus never reached " << card;
            EXPECT_NE(driver.execute("inspect GameController").find(R"("frameShown":true)"),
                      std::string::npos);
            person.press("enter");
            ++keyChoices;
            EXPECT_TRUE(flag(driver.execute("inspect " + card), "isChosen")) << card;
        }
        driver.execute("advance 1.5");  // a miss is covered and the turn passes
    }

    const std::string gc = driver.execute("inspect GameController");
    ASSERT_TRUE(flag(gc, "isGameFinished")) << gc;
    int total = 0;
    for (int s = 0; s < 4; ++s)
        total += Settings::player_Score_Zaehler[static_cast<std::size_t>(s)];
    EXPECT_EQ(total, 8 * 300);
    EXPECT_EQ(missed[0], 1);
    EXPECT_EQ(missed[2], 1);
    EXPECT_GT(keyChoices, 6);
    EXPECT_GT(computerTurnsWatched, 0);
}

// The mouse and the keys mixed: a click hides the frame and moves the focus to the card it
// chose; the next key shows the frame there without moving, the one after moves on.
TEST(KeyboardMatch, AClickMovesTheFocusAndTheNextKeyShowsIt) {
    Settings::ResetProcessState();
    Engine engine;
    HeadlessBackend backend(engine);
    const MatchSetup setup = *ParseMatchSetup("medium human,human");
    engine.registerScene("Match", [&](Scene& s) {
        MatchSceneOptions opt;
        opt.pack = TestPack();
        opt.seed = 3;
        WireMatchScene(s, setup, opt);
    });
    engine.loadScene("Match");
    Driver driver(
        engine, [&] { backend.stepFrame(); }, backend.frameStep());
    driver.execute("advance 3");
    auto frameShown = [&] {
        return driver.execute("inspect GameController").find(R"("frameShown":true)") !=
               std::string::npos;
    };
    driver.execute("key right");
    EXPECT_EQ(text(driver.execute("key right"), "focus"), "1(Clone)");
    EXPECT_TRUE(frameShown());

    driver.execute("tap 6(Clone)");
    EXPECT_TRUE(flag(driver.execute("inspect 6(Clone)"), "isChosen"));
    const std::string hidden = driver.execute("focus");
    EXPECT_FALSE(flag(hidden, "shown")) << hidden;
    EXPECT_FALSE(frameShown());
    EXPECT_EQ(text(driver.execute("key left"), "focus"), "6(Clone)");
    EXPECT_TRUE(frameShown());
    EXPECT_EQ(text(driver.execute("key left"), "focus"), "5(Clone)");
    // Space chooses like Enter.
    driver.execute("key space");
    EXPECT_TRUE(flag(driver.execute("inspect 5(Clone)"), "isChosen"));
}

}  // namespace gw::testing
