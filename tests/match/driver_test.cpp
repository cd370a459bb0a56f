// A hot-seat match played through the automation driver: taps by card name, reading the
// cards back with inspect, as a script or a person would.
#include "engine/driver.h"

#include <gtest/gtest.h>

#include <map>

#include "match_world.h"
#include "support/answer_fields.h"

namespace gw::testing {

namespace {
int intField(const std::string& json, const std::string& name) {
    // A missing field becomes -999, which no id, index or slot here can equal, so the check that
    // uses it fails.
    return static_cast<int>(test::intField(json, name).value_or(-999));
}
bool boolField(const std::string& json, const std::string& name) {
    // Matches the exact text, so a missing field reads as false, just like one that is false.
    return json.find("\"" + name + "\":true") != std::string::npos;
}
}  // namespace

TEST(MatchDriver, HotSeatMatchPlayedToTheEndByTaps) {
    Settings::ResetProcessState();
    Engine engine;
    HeadlessBackend backend(engine);
    const MatchSetup setup = *ParseMatchSetup("medium human,human");
    engine.registerScene("Match", [&](Scene& s) {
        MatchSceneOptions opt;
        opt.pack = TestPack();
        opt.seed = 11;
        WireMatchScene(s, setup, opt);
    });
    engine.loadScene("Match");
    Driver driver(
        engine, [&] { backend.stepFrame(); }, backend.frameStep());
    // The deal must be over before the first tap, because a card still flying in refuses it.
    ASSERT_NE(driver.execute("advance 2").find("\"ok\":true"), std::string::npos);

    std::map<int, std::vector<std::string>> sets;
    for (int id = 0; id < 12; ++id) {
        const std::string name = std::to_string(id) + "(Clone)";
        const std::string card = driver.execute("inspect " + name);
        ASSERT_NE(card.find("MemoryCard"), std::string::npos) << card;
        // Groups the cards by set through inspect alone; twelve cards in threes make the four sets
        // expected below.
        sets[intField(card, "memoryIndex")].push_back(name);
    }
    ASSERT_EQ(sets.size(), 4u);

    const int first = intField(driver.execute("inspect GameController"), "players_Turn_Zaehler");
    // A miss passes the turn to the other player.
    for (const std::string& name : {sets[0][0], sets[0][1], sets[1][0]}) {
        // The answer names the object that was hit, which proves that the tap landed on this card
        // and not on something above it.
        EXPECT_NE(driver.execute("tap " + name).find("\"hit\":\"" + name + "\""),
                  std::string::npos);
    }
    driver.execute("advance 1.5");
    const int second = intField(driver.execute("inspect GameController"), "players_Turn_Zaehler");
    // With two players the slots are 0 and 1, so 1 - first is the other one.
    EXPECT_EQ(second, 1 - first);
    for (auto& [set, names] : sets) {
        // A found set keeps the turn, so this player takes all four sets in a row: 4 * 300 = 1200.
        for (const std::string& name : names) driver.execute("tap " + name);
        EXPECT_TRUE(boolField(driver.execute("inspect " + names[0]), "isRight"));
    }
    driver.execute("advance 1.5");
    const std::string gc = driver.execute("inspect GameController");
    EXPECT_TRUE(boolField(gc, "isGameFinished")) << gc;
    EXPECT_EQ(Settings::player_Score_Zaehler[static_cast<std::size_t>(second)], 1200);
    // Slots count from 0 but the display counts from 1, so slot 1 reads "PLAYER 2s Turn".
    const std::string top = driver.execute("find players_Turn");
    EXPECT_NE(top.find("PLAYER " + std::to_string(second + 1) + "s Turn"), std::string::npos)
        << top;
}

}  // namespace gw::testing
