/*
 * Checks what a computer opponent remembers and how it plays from that memory, by driving a
 * headless match and reading the opponent's own arrays. The memory tests let the human begin and
 * show cards to the opponent, by taps or directly through MemoryAufgedeckt. The planning tests
 * give the computer the first turn through the scripted draw, write cards straight into its
 * short-term memory, and then run the clock. They rely on its rhythm: the first card about two
 * seconds into the turn, the others one second apart.
 */
#include <gtest/gtest.h>

#include "match/match_names.h"
#include "match_world.h"

namespace gw::testing {

namespace {

// Only the first currentGedaechtnis entries count as memory. They stand oldest first, so the front
// one is the next to be forgotten.
std::vector<int> shortIds(const KI& ki) {
    std::vector<int> v;
    for (int k = 0; k < ki.currentGedaechtnis; ++k)
        v.push_back(ki.rememberedMemos[static_cast<std::size_t>(k)]->id);
    return v;
}
// Gives set numbers instead of ids, so two remembered cards of one set show up as a repeated
// number.
std::vector<int> longSets(const KI& ki) {
    std::vector<int> v;
    for (int k = 0; k < ki.currentFestesGedaechtnis; ++k) {
        v.push_back(ki.festRememberedMemos[static_cast<std::size_t>(k)]->memoryIndex);
    }
    return v;
}

// A human (slot 0, playing first) and a computer opponent of the given strength.
struct Watcher {
    // The world owns the opponent; ki only points into it and is valid as long as w lives.
    MatchWorld w;
    KI* ki;
    explicit Watcher(const std::string& size, int strength)
        : w(size + " human,ki" + std::to_string(strength), 1, {1}) {
        // Taps aim at a card's current position, so the cards have to be in place first.
        w.settle();
        ki = w.ki(1);
    }
};

}  // namespace

TEST(ComputerOpponent, StrengthTable) {
    // A fresh opponent has the limits of strength 3.
    KI ki;
    EXPECT_EQ(ki.maxGedaechtnis, 6);
    EXPECT_EQ(ki.maxFestesGedaechtnis, 3);
    // Strengths outside 1 to 4 are ignored and leave the limits as they were.
    ki.SetDifficulty(0);
    ki.SetDifficulty(5);
    EXPECT_EQ(ki.maxGedaechtnis, 6);
    EXPECT_EQ(ki.maxFestesGedaechtnis, 3);
    // Columns: the strength constant, the short-term limit and the long-term limit.
    const int table[4][3] = {
        {KI::easy, 3, 2}, {KI::medium, 5, 2}, {KI::hard, 6, 3}, {KI::expert, 7, 4}};
    for (int s = 1; s <= 4; ++s) {
        ki.SetDifficulty(s);
        EXPECT_EQ(ki.schwierigkeit, table[s - 1][0]);
        EXPECT_EQ(ki.maxGedaechtnis, table[s - 1][1]);
        EXPECT_EQ(ki.maxFestesGedaechtnis, table[s - 1][2]);
    }
}

TEST(ComputerOpponent, ShortTermMemoryKeepsTheNewestAndRefreshesSeenCards) {
    Watcher t("hard", 1);
    KI& ki = *t.ki;
    ASSERT_EQ(ki.myKITurn, 1);
    EXPECT_EQ(ki.memoCount, 24);
    // An easy opponent holds three cards, so the fourth pushes out card 0.
    for (int id : {0, 1, 2, 3}) ki.MemoryAufgedeckt(t.w.card(id));
    EXPECT_EQ(shortIds(ki), (std::vector<int>{1, 2, 3}));
    // Seeing card 1 again moves it to the newest end, which makes card 2 the oldest and the one
    // that card 5 pushes out.
    ki.MemoryAufgedeckt(t.w.card(1));
    EXPECT_EQ(shortIds(ki), (std::vector<int>{2, 3, 1}));
    ki.MemoryAufgedeckt(t.w.card(5));
    EXPECT_EQ(shortIds(ki), (std::vector<int>{3, 1, 5}))
        << "the card seen again is not the one forgotten";
}

TEST(ComputerOpponent, WatchesTheCardsOthersTurnAndForgetsFoundTriples) {
    Watcher t("hard", 4);
    const auto set0 = t.w.cardsOfSet(0);
    // The test never calls MemoryAufgedeckt here: the human's taps alone must reach the opponent's
    // memory.
    t.w.tap(set0[0]->id);
    t.w.tap(set0[1]->id);
    EXPECT_TRUE(t.ki->IsInShortMemory(set0[0]));
    EXPECT_TRUE(t.ki->IsInLongMemory(set0[1]));
    t.w.tap(set0[2]->id);  // a find by the human
    for (MemoryCard* c : set0) {
        EXPECT_FALSE(t.ki->IsInShortMemory(c));
        EXPECT_FALSE(t.ki->IsInLongMemory(c));
    }
}

TEST(ComputerOpponent, LongTermMemoryTakesPartnersOverTheNewestOtherSet) {
    // Sets A, B, C, D are 0-3; a full expert long-term memory holds four cards.
    auto run = [](const std::vector<int>& order) {
        Watcher t("hard", 4);
        KI& ki = *t.ki;
        // One card from each of four sets fills the long-term memory, so every later card has to
        // displace one or stay out.
        for (int set : order) ki.MemoryAufgedeckt(t.w.cardsOfSet(set)[0]);
        ki.MemoryAufgedeckt(t.w.cardsOfSet(3)[1]);  // another card of set D
        const auto sets = longSets(ki);
        ki.MemoryAufgedeckt(t.w.cardsOfSet(5)[0]);  // a set not in the long-term memory
        EXPECT_EQ(longSets(ki), sets);
        return sets;
    };
    // The second D card takes the place of the newest card of the other sets, C. In the next run
    // the newest card is D itself, and since longSets shows only set numbers, the list looks
    // unchanged.
    EXPECT_EQ(run({3, 0, 1, 2}), (std::vector<int>{3, 0, 1, 3})) << "D A B C: C gives way";
    EXPECT_EQ(run({0, 1, 2, 3}), (std::vector<int>{0, 1, 2, 3})) << "A B C D: D itself gives way";
}

TEST(ComputerOpponent, CompletesASetFromMemoryLastPlannedFirstOneSecondApart) {
    // Easy board, three sets; the computer (slot 1) plays first and remembers two cards of each.
    MatchWorld w("easy human,ki4", 1, {0});
    w.backend.stepFrame();
    KI& ki = *w.ki(1);
    ASSERT_EQ(w.gc().players_Turn_Zaehler, 1);
    // Six of the nine cards are known, two from each set. Each of the three unseen cards therefore
    // completes a known pair, whichever the computer turns first.
    for (int set = 0; set < 3; ++set) {
        for (int k = 0; k < 2; ++k)
            ki.rememberedMemos[static_cast<std::size_t>(ki.currentGedaechtnis++)] =
                w.cardsOfSet(set)[static_cast<std::size_t>(k)];
    }
    std::vector<std::pair<int, double>> turned;
    auto watch = [&] {
        for (MemoryCard* c : w.gc().BoardCards()) {
            // A chosen card stays chosen for many frames; only the first sighting is kept, as its
            // time is the moment of the turn.
            const bool seen = std::any_of(turned.begin(), turned.end(),
                                          [&](auto& p) { return p.first == c->id; });
            if (c->isChosen && !seen) turned.emplace_back(c->id, w.engine.time());
        }
    };
    // At 60 frames a second this is five seconds: long enough for the cards at about 2, 3 and 4 s,
    // and over before a next turn could open at 6 s.
    for (int i = 0; i < 60 * 5; ++i) {
        w.backend.stepFrame();
        watch();
    }
    ASSERT_EQ(turned.size(), 3u);
    MemoryCard* first = w.card(turned[0].first);
    // cardsOfSet sorts by id, so entries 0 and 1 are the remembered cards and entry 2 is the
    // unseen one.
    const auto set = w.cardsOfSet(first->memoryIndex);
    EXPECT_EQ(first->id, set[2]->id) << "an unseen card first";
    EXPECT_EQ(turned[1].first, set[1]->id) << "then the later planned partner";
    EXPECT_EQ(turned[2].first, set[0]->id);
    // The tolerance allows for about one frame, since turns are noticed only between frames.
    EXPECT_NEAR(turned[1].second - turned[0].second, 1.0, 0.02);
    EXPECT_NEAR(turned[2].second - turned[1].second, 1.0, 0.02);
    EXPECT_EQ(Settings::player_Score_Zaehler[1], 300);
}

TEST(ComputerOpponent, KnownTriplesGoLowestSetFirst) {
    MatchWorld w("medium human,ki4", 1, {0});
    w.backend.stepFrame();
    KI& ki = *w.ki(1);
    // Set 3 is remembered first, so choosing set 1 shows that the set number decides and not the
    // order in memory.
    for (int set : {3, 1}) {
        for (MemoryCard* c : w.cardsOfSet(set))
            ki.rememberedMemos[static_cast<std::size_t>(ki.currentGedaechtnis++)] = c;
    }
    // Just past the first choice at 2 s and well before the second at 3 s, so exactly one card of
    // the plan is up.
    w.advance(2.05);
    int chosenSet = -1;
    for (MemoryCard* c : w.gc().BoardCards()) {
        if (c->isChosen) chosenSet = c->memoryIndex;
    }
    EXPECT_EQ(chosenSet, 1);
    EXPECT_EQ(ki.upcomingAufdeckMemos[2], nullptr) << "the last planned card went first";
    EXPECT_NE(ki.upcomingAufdeckMemos[0], nullptr);
}

TEST(ComputerOpponent, PauseAndResumeKeepThePlan) {
    MatchWorld w("medium human,ki4", 1, {0});
    w.backend.stepFrame();
    KI& ki = *w.ki(1);
    for (MemoryCard* c : w.cardsOfSet(2))
        ki.rememberedMemos[static_cast<std::size_t>(ki.currentGedaechtnis++)] = c;
    w.advance(2.05);  // the plan started: one card up, the next in a second
    ASSERT_TRUE(ki.isInvoking(match_names::kKIUpcomingAufdecken));
    ki.PauseTurn();
    EXPECT_TRUE(ki.hasInvokeUpcomingAufdecken);
    w.advance(3);
    EXPECT_EQ(w.gc().currentChosen, 1);
    ki.ResumeTurn();
    // A resumed plan goes on 0.2 s after ResumeTurn instead of waiting out its old second: nothing
    // yet at 0.18 s, the second card by 0.23 s.
    w.advance(0.18);
    EXPECT_EQ(w.gc().currentChosen, 1);
    w.advance(0.05);
    EXPECT_EQ(w.gc().currentChosen, 2);

    // Without a plan the resumed turn chooses 0.2 s later.
    MatchWorld v("medium human,ki4", 1, {0});
    // Building this second world has reset the static Settings, so the first world is not used
    // from here on.
    v.backend.stepFrame();
    v.ki(1)->PauseTurn();
    v.advance(3);
    v.ki(1)->ResumeTurn();
    v.advance(0.18);
    EXPECT_EQ(v.gc().currentChosen, 0);
    v.advance(0.05);
    EXPECT_EQ(v.gc().currentChosen, 1);
}

TEST(ComputerOpponent, FindStartsTheNextTurnAfterTwoSeconds) {
    MatchWorld w("medium human,ki4", 1, {0});
    w.backend.stepFrame();
    KI& ki = *w.ki(1);
    for (MemoryCard* c : w.cardsOfSet(0))
        ki.rememberedMemos[static_cast<std::size_t>(ki.currentGedaechtnis++)] = c;
    w.advance(4.05);  // cards at 2, 3 and 4 s
    EXPECT_EQ(Settings::player_Score_Zaehler[1], 300);
    // A find keeps the turn with the same player, and the count of chosen cards starts again at
    // zero.
    EXPECT_EQ(w.gc().players_Turn_Zaehler, 1);
    EXPECT_EQ(w.gc().currentChosen, 0);
    // The find came at 4 s, so the next card is due at 6 s: none at 5.95 s, one at 6.15 s.
    w.advance(1.9);
    EXPECT_EQ(w.gc().currentChosen, 0);
    w.advance(0.2);
    EXPECT_EQ(w.gc().currentChosen, 1);
}

}  // namespace gw::testing
