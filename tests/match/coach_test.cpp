// The coach: the marks of what the computer opponents remember, the match record, its
// replay and the missed chances found in it.
#include <gtest/gtest.h>

#include "match/match_record.h"
#include "match/match_recorder.h"
#include "match/memory_marks.h"
#include "match_world.h"
#include "profile/match_records.h"

namespace gw::testing {

namespace {

// What the marks must show: per card id and slot, a face-down card that the slot remembers.
std::vector<std::array<bool, 4>> expectedMarks(MatchWorld& w,
                                               const std::vector<MemoryCard*>& cards) {
    // The card id is used as the row index here, so the ids must run from 0 to one less than the
    // number of cards.
    std::vector<std::array<bool, 4>> out(cards.size());
    for (MemoryCard* c : cards) {
        for (int s = 0; s < 4; ++s) {
            // Null for a slot without a computer opponent; the check below then leaves that slot
            // unmarked.
            const KI* ki = w.ki(s);
            out[static_cast<std::size_t>(c->id)][static_cast<std::size_t>(s)] =
                ki && !c->isChosen && !c->isRight &&
                (ki->IsInShortMemory(c) || ki->IsInLongMemory(c));
        }
    }
    return out;
}

// The time limit turns a match that never finishes into a failure instead of a hang. ASSERT_TRUE
// needs a void function and leaves only this helper, so a caller still runs on after a failure
// here.
void playToEnd(MatchWorld& w) {
    while (!w.gc().isGameFinished && w.engine.time() < 3000) w.backend.stepFrame();
    ASSERT_TRUE(w.gc().isGameFinished);
}

}  // namespace

TEST(MemoryMarks, FollowTheOpponentsMemoryThroughASeededMatch) {
    MatchWorld w("hard ki3,ki1", 7);
    MemoryMarks& marks = *MemoryMarks::of(w.scene());
    marks.SetShown(true);
    int marked = 0, forgotten = 0;
    // Sorted by id, three cards to a set, so that a row of expectedMarks and the card it speaks of
    // share an index.
    std::vector<MemoryCard*> cards(static_cast<std::size_t>(3 * w.gc().chooseCount));
    for (MemoryCard* c : w.gc().BoardCards()) cards[static_cast<std::size_t>(c->id)] = c;
    // MatchWorld has already stepped the dealing frame, so the board exists and this is the memory
    // with which the loop's first frame begins.
    std::vector<std::array<bool, 4>> before = expectedMarks(w, cards);
    while (!w.gc().isGameFinished && w.engine.time() < 3000) {
        w.backend.stepFrame();
        // The marks are set in the frame's update, before its delayed calls move the
        // opponents: they show the memory as the frame began.
        for (int id = 0; id < static_cast<int>(before.size()); ++id) {
            for (int s = 0; s < 4; ++s) {
                const bool want = before[static_cast<std::size_t>(id)][static_cast<std::size_t>(s)];
                ASSERT_EQ(marks.IsMarked(id, s), want)
                    << "card " << id << " slot " << s << " at " << w.engine.time();
                marked += want ? 1 : 0;
            }
        }
        // Taken after the frame and carried over as the expectation for the next one; comparing it
        // with the marks at once would be a frame too early.
        const auto now = expectedMarks(w, cards);
        for (std::size_t id = 0; id < now.size(); ++id) {
            for (std::size_t s = 0; s < 4; ++s) {
                // Turning a card up clears its expected mark too. Leaving out chosen cards keeps
                // those turns from counting as forgetting.
                forgotten += before[id][s] && !now[id][s] && !cards[id]->isChosen ? 1 : 0;
            }
        }
        before = now;
    }
    ASSERT_TRUE(w.gc().isGameFinished);
    // Without these two counts the test would also pass if no card were ever remembered, since
    // every comparison would be false against false.
    EXPECT_GT(marked, 0);
    EXPECT_GT(forgotten, 0) << "an easy opponent forgets cards while they lie face down";
}

// Slot 1 is the second computer of the setup, the one of strength 1. IsMarked gives the state
// wanted now, while MarkAlpha follows it over kFadeSeconds, so the two differ during a fade.
TEST(MemoryMarks, FadeOutWhenTheCardIsForgottenAndStayOffWhenHidden) {
    MatchWorld w("hard ki3,ki1", 7);
    MemoryMarks& marks = *MemoryMarks::of(w.scene());
    marks.SetShown(true);
    // Run until some card is marked, then switch the marks off: they fade, not vanish.
    int id = -1;
    while (id < 0 && w.engine.time() < 200) {
        w.backend.stepFrame();
        for (int c = 0; c < 3 * w.gc().chooseCount && id < 0; ++c) {
            // Waiting for full alpha makes the fade start from 1, so one frame later there must
            // still be something left to see.
            if (marks.IsMarked(c, 1) && marks.MarkAlpha(c, 1) >= 1.0f) id = c;
        }
    }
    ASSERT_GE(id, 0);
    marks.SetShown(false);
    w.backend.stepFrame();
    EXPECT_FALSE(marks.IsMarked(id, 1));
    EXPECT_GT(marks.MarkAlpha(id, 1), 0.0f);
    // The extra 0.1 s carries the clock past the end of the fade, so the alpha can be compared
    // with exactly zero.
    w.advance(MemoryMarks::kFadeSeconds + 0.1);
    EXPECT_EQ(marks.MarkAlpha(id, 1), 0.0f);
    for (int c = 0; c < 3 * w.gc().chooseCount; ++c) EXPECT_FALSE(marks.IsMarked(c, 2)) << c;
}

// Both runs use seed 11. If showing the marks drew a random number or changed a memory, the turns
// or the scores would drift apart.
TEST(MemoryMarks, ASeededMatchPlaysTheSameWithTheMarksOnAndOff) {
    std::vector<MatchRecord> records;
    std::vector<std::array<int, 4>> scores;
    for (bool on : {false, true}) {
        MatchWorld w("hard ki4,ki2,ki1", 11);
        MemoryMarks::of(w.scene())->SetShown(on);
        playToEnd(w);
        // Record and scores are copied before the loop goes round: the record belongs to this
        // world's scene, and the next MatchWorld resets the static Settings.
        records.push_back(MatchRecorder::of(w.scene())->record());
        scores.push_back(Settings::player_Score_Zaehler);
    }
    // Two empty records would be equal as well, so the match must have left turns to compare.
    EXPECT_FALSE(records[0].turns.empty());
    EXPECT_EQ(records[0], records[1]);
    EXPECT_EQ(scores[0], scores[1]);
}

// ---- Records ---------------------------------------------------------------------------

TEST(MatchRecord, ARecordedMatchReplaysToTheSameFinalState) {
    // Replay gets nothing but the record, so the score and the found cards it returns must follow
    // from the stored deal and turns alone. The live match then serves as the yardstick.
    MatchWorld w("expert ki4,ki3,ki2,ki1", 5);
    playToEnd(w);
    const MatchRecord& rec = MatchRecorder::of(w.scene())->record();
    // Twelve sets of three. The loop below indexes the record's lists by card id, so a wrong size
    // has to stop the test here.
    ASSERT_EQ(rec.sets.size(), 36u);
    const ReplayState end = Replay(rec);
    EXPECT_EQ(end.score, Settings::player_Score_Zaehler);
    for (MemoryCard* c : w.gc().BoardCards()) {
        EXPECT_TRUE(end.found[static_cast<std::size_t>(c->id)]) << c->id;
        EXPECT_EQ(rec.sets[static_cast<std::size_t>(c->id)], c->memoryIndex);
        EXPECT_EQ(rec.pictures[static_cast<std::size_t>(c->id)], c->sr->sprite);
    }
    // Kept in the profile, and read back whole.
    const std::string kept = match_records::Newest(*w.save);
    const auto back = MatchRecord::Decode(kept);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, rec);
    std::printf("expert match of four computers: %zu card turns, %zu characters\n",
                rec.turns.size(), kept.size());
    EXPECT_LT(kept.size(), 2000u) << "20 of them are kept in the profile";
}

TEST(MatchRecord, TheProfileKeepsTheLastTwentyAndRefusesDamagedTexts) {
    MemoryProfileData saved;
    // The time n tells the records apart. Of 0 to 22 the first three drop out, so the list runs
    // from 3 at the front to 22 at the back, oldest first.
    for (int n = 0; n < 23; ++n) {
        MatchRecord r;
        r.sets = {0, 0, 0};
        r.pictures = {"a", "b", "ab"};
        r.turns = {{0, n % 3, n}};
        ASSERT_TRUE(match_records::Add(saved, r.Encode()));
    }
    const auto all = match_records::All(saved);
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(MatchRecord::Decode(all.front())->turns[0].hundredths, 3);
    EXPECT_EQ(MatchRecord::Decode(all.back())->turns[0].hundredths, 22);
    const std::string& text = all.back();
    // Each text breaks the encoding in another way: empty, foreign, cut to six characters,
    // lengthened by four, and with its first character replaced. Decode must return nothing rather
    // than a partial record.
    for (const std::string& bad : {std::string(), std::string("not a record!"), text.substr(0, 6),
                                   text + "AAAA", "B" + text.substr(1)}) {
        EXPECT_FALSE(MatchRecord::Decode(bad)) << bad;
    }
}

// Three sets on nine cards: set 0 is cards 0-2, set 1 cards 3-5, set 2 cards 6-8.
MatchRecord smallRecord(const std::vector<std::pair<int, int>>& turns) {
    MatchRecord r;
    r.players = 2;
    r.seats = {MatchRecord::kHuman, MatchRecord::kHuman, 0, 0};
    r.sets = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    for (int c = 0; c < 9; ++c) r.pictures.push_back("p" + std::to_string(c));
    long long t = 0;
    // The time is raised before it is stored, so the turns lie 100 hundredths apart and the first
    // one is at 100, not 0.
    for (auto [slot, card] : turns) r.turns.push_back({slot, card, t += 100});
    return r;
}

// A miss holds the index of the card turn that opens the player's turn, the slot, and the triple's
// cards. In the first case slot 0 shows 0 and 1, slot 1 shows 2, and slot 0 opens its next turn at
// index 6 with card 3: {6, 0, {0, 1, 2}}. Cards count as seen whoever turned them.
TEST(MissedChances, FoundOnlyWhereAllThreeCardsOfATripleWereSeen) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> turns;
        std::vector<MissedChance> missed;
    };
    // A triple counts only if it was known before the turn began. In the third case card 5 comes
    // up at index 6 and completes 3, 4, 5, yet no miss is expected. In the last case slot 0 turns
    // a single card before slot 1 takes over, and index 6 is still a miss.
    const std::vector<Case> cases = {
        {"seen and not taken",
         {{0, 0}, {0, 1}, {0, 3}, {1, 2}, {1, 4}, {1, 6}, {0, 3}, {0, 5}, {0, 7}},
         {{6, 0, {0, 1, 2}}}},
        {"taken at once",
         {{0, 0}, {0, 1}, {0, 3}, {1, 2}, {1, 4}, {1, 6}, {0, 0}, {0, 1}, {0, 2}},
         {}},
        {"third card never seen",
         {{0, 0}, {0, 1}, {0, 3}, {1, 4}, {1, 6}, {1, 7}, {0, 5}, {0, 6}, {0, 8}},
         {}},
        {"a triple already found is no longer a chance",
         {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 6}, {1, 7}, {0, 3}, {0, 6}, {0, 8}},
         {}},
        {"a skipped turn with a known triple is a miss too",
         {{0, 0}, {0, 1}, {0, 3}, {1, 2}, {1, 4}, {1, 6}, {0, 5}, {1, 0}, {1, 1}, {1, 2}},
         {{6, 0, {0, 1, 2}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindMissedChances(smallRecord(c.turns)), c.missed) << c.what;
    }
}

}  // namespace gw::testing
