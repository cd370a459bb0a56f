/*
 * Checks the static match settings that outlive a scene, and the one-line text from which a match
 * is built. The first test writes the shared state directly, runs awake, and compares what was
 * reset with what stayed; the second feeds good and bad setup lines to the parser.
 */
#include <gtest/gtest.h>

#include "match_world.h"

namespace gw::testing {

TEST(SharedMatchState, ReloadResetsTheMatchButKeepsTheSlots) {
    Settings::ResetProcessState();
    EXPECT_EQ(Settings::difficulty, Settings::easy);  // before the main scene exists
    Settings::players = 4;
    Settings::difficulty = Settings::expert;
    Settings::playerNamen[2] = "tobin";
    Settings::isKI[2] = true;
    Settings::kiDifficulties[2] = 3;
    Settings::points = 900;
    Settings().awake();
    EXPECT_EQ(Settings::players, 1);
    EXPECT_EQ(Settings::difficulty, Settings::medium);
    EXPECT_EQ(Settings::points, 0);
    EXPECT_EQ(Settings::playerNamen[2], "tobin");
    EXPECT_TRUE(Settings::isKI[2]);
    EXPECT_EQ(Settings::kiDifficulties[2], 3);

    // Sizes run from 0 to 3, so 4 and -1 leave medium in place while 3 selects expert.
    Settings::SetDifficulty(4);
    Settings::SetDifficulty(-1);
    EXPECT_EQ(Settings::difficulty, Settings::medium);
    Settings::SetDifficulty(3);
    EXPECT_EQ(Settings::difficulty, Settings::expert);
}

TEST(MatchSetupText, ParsesSizesAndSeats) {
    auto s = ParseMatchSetup("hard human,ki3,ki1");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->difficulty, 2);
    ASSERT_EQ(s->seats.size(), 3u);
    EXPECT_TRUE(s->seats[0].human);
    EXPECT_FALSE(s->seats[1].human);
    EXPECT_EQ(s->seats[1].strength, 3);
    EXPECT_EQ(s->seats[2].strength, 1);
    // A bare ki without a digit gets strength 2.
    EXPECT_EQ(ParseMatchSetup("easy ki")->seats[0].strength, 2);

    std::string why;
    for (const char* bad : {"", "hard", "huge human", "easy human,ki5", "easy human,,ki1",
                            "easy human,human,human,human,human"}) {
        EXPECT_FALSE(ParseMatchSetup(bad, &why)) << bad;
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace gw::testing
