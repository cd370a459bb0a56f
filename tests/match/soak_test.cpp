// Whole matches between computer opponents on every board size, on large time steps.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "match_world.h"

namespace gw::testing {

// Plays 300 seeded matches to the end, checks the board and the scores of each, then compares win
// rates by strength. Every seat counts as one game for its strength, so a match adds two to four
// games to the tally.
TEST(MatchSoak, ComputerMatchesEndWithEveryCardFoundAndStrongerOpponentsWinMore) {
    constexpr int kMatches = 300;  // SOAKN
    static constexpr const char* kSizes[] = {"easy", "medium", "hard", "expert"};
    // Indexed by strength 1 to 4; element 0 stays zero.
    std::array<int, 5> played{}, won{};
    std::mt19937 pick(2024);
    double longest = 0;
    for (int m = 0; m < kMatches; ++m) {
        // Opponents cycle through 2, 3 and 4, and the board size moves on after every third match,
        // so 12 matches cover each pairing once. Match 4 has 2 + 4 % 3 = 3 opponents on size (4 /
        // 3) % 4 = 1, medium.
        const int opponents = 2 + m % 3;
        std::string text = std::string(kSizes[(m / 3) % 4]) + " ";
        std::vector<int> strength;
        for (int s = 0; s < opponents; ++s) {
            strength.push_back(1 + static_cast<int>(pick() % 4));
            text += (s ? ",ki" : "ki") + std::to_string(strength.back());
        }
        // The settings are static and would otherwise carry over from the match before.
        Settings::ResetProcessState();
        Engine engine;
        HeadlessBackend backend(engine, {1280, 720}, 0.25f);
        const MatchSetup setup = *ParseMatchSetup(text);
        engine.registerScene("Match", [&](Scene& s) {
            MatchSceneOptions opt;
            opt.pack = TestPack();
            opt.seed = static_cast<std::uint32_t>(1000 + m);
            WireMatchScene(s, setup, opt);
        });
        engine.loadScene("Match");
        backend.stepFrame();
        // The loop below also stops at 4000 s of game time, which turns a match that hangs into a
        // failure naming its setup and seed.
        GameController& gc = *GameController::of(engine.scene());
        while (!gc.isGameFinished && engine.time() < 4000) backend.stepFrame();
        ASSERT_TRUE(gc.isGameFinished) << text << " seed " << 1000 + m << " did not end";
        longest = std::max(longest, engine.time());
        const auto cards = gc.BoardCards();
        ASSERT_EQ(static_cast<int>(cards.size()), 3 * gc.chooseCount);
        for (MemoryCard* c : cards) ASSERT_TRUE(c->isRight) << text << " card " << c->id;
        // Starting at -1 lets a score of 0 count as the best.
        int sum = 0, best = -1, bestCount = 0;
        for (int s = 0; s < opponents; ++s) {
            const int score = Settings::player_Score_Zaehler[static_cast<std::size_t>(s)];
            sum += score;
            if (score > best) {
                best = score;
                bestCount = 1;
            } else if (score == best) {
                ++bestCount;
            }
        }
        // Each found triple is worth 300 points to one seat, so a cleared board fixes the sum
        // whoever won.
        ASSERT_EQ(sum, 300 * gc.chooseCount) << text;
        for (int s = 0; s < opponents; ++s) {
            ++played[static_cast<std::size_t>(strength[static_cast<std::size_t>(s)])];
            // A shared best score is no win: with 600, 600 and 300, bestCount is 2 and no seat is
            // credited.
            if (bestCount == 1 &&
                Settings::player_Score_Zaehler[static_cast<std::size_t>(s)] == best) {
                ++won[static_cast<std::size_t>(strength[static_cast<std::size_t>(s)])];
            }
        }
    }
    std::array<double, 5> rate{};
    for (int k = 1; k <= 4; ++k) {
        rate[static_cast<std::size_t>(k)] =
            played[static_cast<std::size_t>(k)]
                ? static_cast<double>(won[static_cast<std::size_t>(k)]) /
                      played[static_cast<std::size_t>(k)]
                : 0;
        std::printf("strength %d: %d seats, %d wins, win rate %.3f\n", k,
                    played[static_cast<std::size_t>(k)], won[static_cast<std::size_t>(k)],
                    rate[static_cast<std::size_t>(k)]);
    }
    std::printf("longest match: %.0f s of game time\n", longest);
    EXPECT_GT(rate[4], rate[1]);
    EXPECT_GT(rate[3] + rate[4], rate[1] + rate[2]);
}

}  // namespace gw::testing
