/*
 * Checks how a match deals its board: the grid, the pictures, the cards' flight, repeatability
 * from a seed and the choice of picture pack. MatchWorld builds a match from a setup string and a
 * seed, and a hook passed to it can change saved data, packs and online state before the deal; the
 * tests then read the cards through GameController. In the online test the messages recorded from
 * one world become the draws of the other, so the dealer has to be built first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "match/memo_cards.h"
#include "match/memory_card_movement.h"
#include "match_world.h"
#include "tests/support/case_name.h"

namespace gw::testing {

// Three cards make a set, so columns * rows must equal 3 * sets: expert has 9 * 4 = 36 = 3 * 12.
struct BoardCase {
    const char* size;
    int sets, columns, rows;
};

class BoardSizes : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardSizes, GridHoldsEverySetOnceWithEachPicture) {
    const BoardCase bc = GetParam();
    MatchWorld w(std::string(bc.size) + " human");
    // The places checked below are those of cards at rest, so the flight has to end first.
    w.settle();
    GameController& gc = w.gc();
    EXPECT_EQ(gc.chooseCount, bc.sets);
    EXPECT_EQ(gc.anzahlX, bc.columns);
    EXPECT_EQ(gc.anzahlY, bc.rows);
    const auto cards = gc.BoardCards();
    ASSERT_EQ(static_cast<int>(cards.size()), 3 * bc.sets);

    std::set<float> xs, ys;
    // Keyed by set. A multiset keeps a picture that was dealt twice, where a set would merge the
    // two and hide the fault.
    std::map<int, std::multiset<std::string>> pictures;
    const float S = gc.screenSizePercentageX;
    for (MemoryCard* c : cards) {
        EXPECT_EQ(c->gameObject().name(), std::to_string(c->id) + "(Clone)");
        EXPECT_FALSE(c->isMoving) << "card " << c->id << " still flying";
        const Vec2 p = c->gameObject().transform.position;
        // Row by row from the top left, 2S apart.
        const int col = c->id % bc.columns, row = c->id / bc.columns;
        // On the hard board, six columns wide, card 8 has column 8 % 6 = 2 and row 8 / 6 = 1. The
        // row is subtracted because world y runs up.
        EXPECT_NEAR(p.x, gc.startPos.x + 2 * S * static_cast<float>(col), 1e-4f);
        EXPECT_NEAR(p.y, gc.startPos.y - 2 * S * static_cast<float>(row), 1e-4f);
        // Rounded to thousandths, so that float noise cannot split one column into two.
        xs.insert(std::round(p.x * 1000));
        ys.insert(std::round(p.y * 1000));
        pictures[c->memoryIndex].insert(c->sr->sprite);
        EXPECT_FLOAT_EQ(c->gameObject().transform.localScale.x, S);
    }
    EXPECT_EQ(static_cast<int>(xs.size()), bc.columns);
    EXPECT_EQ(static_cast<int>(ys.size()), bc.rows);
    ASSERT_EQ(static_cast<int>(pictures.size()), bc.sets);
    for (int k = 0; k < bc.sets; ++k) {
        // memoryIndex numbers the sets on this board, and selectedMemos turns that into the set's
        // number in the pack: if entry 0 is 5, set 0 must show s5a, s5b and s5ab.
        const int packSet = gc.selectedMemos[static_cast<std::size_t>(k)];
        const std::string n = std::string("s").append(std::to_string(packSet));
        EXPECT_EQ(pictures[k], (std::multiset<std::string>{n + "a", n + "b", n + "ab"}))
            << "set " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(AllSizes, BoardSizes,
                         ::testing::Values(BoardCase{"easy", 3, 3, 3}, BoardCase{"medium", 4, 4, 3},
                                           BoardCase{"hard", 8, 6, 4},
                                           BoardCase{"expert", 12, 9, 4}),
                         [](const auto& c) { return gw::test::camelCase(c.param.size); });

TEST(Board, CardsFlyInFromTheRightRowByRow) {
    Settings::ResetProcessState();
    Engine e;
    HeadlessBackend b(e);
    MatchSetup setup = *ParseMatchSetup("hard human");
    e.registerScene("M", [&](Scene& s) {
        MatchSceneOptions opt;
        opt.pack = TestPack();
        opt.seed = 3;
        WireMatchScene(s, setup, opt);
    });
    e.loadScene("M");
    // A step of zero length lets the start positions be read before the flight changes them.
    e.step(0);  // deals without moving anything
    GameController& gc = *GameController::of(e.scene());
    // Card k starts at x = 18 + 1.2k + 2 per completed row.
    for (int id : {0, 5, 6, 23}) {
        // Cards 5 and 6 sit on either side of a row's end: 18 + 6 = 24 against 18 + 7.2 + 2 =
        // 27.2. The last card starts at 18 + 27.6 + 6 = 51.6.
        const Vec2 p = gc.CardById(id)->gameObject().transform.position;
        EXPECT_NEAR(p.x, 18 + 1.2f * static_cast<float>(id) + 2.0f * static_cast<float>(id / 6),
                    1e-4f)
            << id;
        EXPECT_EQ(p.y, 0);
    }
    EXPECT_TRUE(gc.CardById(23)->isMoving);
}

// Maps a card's id to its set and picture, so comparing two maps compares two whole deals.
// Positions are left out.
std::map<int, std::pair<int, std::string>> boardOf(MatchWorld& w) {
    std::map<int, std::pair<int, std::string>> out;
    for (MemoryCard* c : w.gc().BoardCards()) out[c->id] = {c->memoryIndex, c->sr->sprite};
    return out;
}

TEST(Board, SameDrawsDealTheSameBoard) {
    MatchWorld a("expert human", 77), b("expert human", 77), c("expert human", 78);
    EXPECT_EQ(boardOf(a), boardOf(b));
    EXPECT_NE(boardOf(a), boardOf(c));
}

TEST(Board, ReceiverReplaysTheDealersDraws) {
    auto dealerOnline = std::make_shared<RecordingOnline>();
    MatchWorld dealer("hard human,human", 5, {}, [&](MatchHooks& h) {
        h.online = dealerOnline;
        h.prepareMenu->isOnlineGame = true;
    });
    ASSERT_EQ(dealerOnline->sent.size(), 2u);
    EXPECT_EQ(dealerOnline->sent[0].first, "GetRCount");
    EXPECT_EQ(dealerOnline->sent[1].first, "GetMemories");
    // A number is stored when its comma arrives, so the text must end in a comma or its last
    // number is lost.
    auto parse = [](const std::string& text) {
        std::vector<int> v;
        std::string cur;
        for (char ch : text) {
            if (ch == ',') {
                v.push_back(std::stoi(cur));
                cur.clear();
            } else {
                cur += ch;
            }
        }
        return v;
    };
    const auto rCounts = parse(dealerOnline->sent[0].second);
    const auto indexers = parse(dealerOnline->sent[1].second);
    // The two lists match the hard board's 8 sets and 24 cards.
    EXPECT_EQ(rCounts.size(), 8u);
    EXPECT_EQ(indexers.size(), 24u);

    auto receiverOnline = std::make_shared<RecordingOnline>();
    receiverOnline->listPosition = 1;
    // Another seed: every draw must come from the dealer.
    MatchWorld receiver("hard human,human", 999, {}, [&](MatchHooks& h) {
        h.online = receiverOnline;
        h.prepareMenu->isOnlineGame = true;
        auto* gc = h.gameObject().getComponent<GameController>();
        // The draws have to be in the controller before it deals, so they are filled in from the
        // hook.
        for (std::size_t k = 0; k < rCounts.size(); ++k) gc->onlineRCounts[k] = rCounts[k];
        for (std::size_t k = 0; k < indexers.size(); ++k)
            gc->onlineMemorieIndexers[k] = indexers[k];
    });
    EXPECT_EQ(receiver.gc().myOnlineTurn, 1);
    EXPECT_TRUE(receiverOnline->sent.empty()) << "only slot 0 deals";
    EXPECT_EQ(boardOf(receiver), boardOf(dealer));
    // boardOf() says nothing about places, so the movement's pos is compared card by card.
    for (int id = 0; id < 24; ++id) {
        EXPECT_EQ(receiver.card(id)->gameObject().getComponent<MemoryCardMovement>()->pos,
                  dealer.card(id)->gameObject().getComponent<MemoryCardMovement>()->pos);
    }
}

TEST(Board, RandomPackModeWithOnlyPackZeroOwned) {
    MatchWorld w("easy human", 4, {}, [](MatchHooks& h) {
        h.prepareMenu->isRandomMode = true;
        h.saveData->SetInt("Gekauft: 0", 1);
        h.saveData->SetInt("Product_Memo_Packs", 2);
        auto* packs = h.gameObject().getComponent<MemoCards>();
        // Three full sets are enough for an easy board, so choosing this pack by mistake would
        // still deal and show up as names that do not start with s.
        packs->cartoon_02 = {"x", "y", "xy", "x2", "y2", "xy2", "x3", "y3", "xy3"};
    });
    for (MemoryCard* c : w.gc().BoardCards()) EXPECT_EQ(c->sr->sprite[0], 's') << c->sr->sprite;
}

TEST(Board, OnlineRandomRoomWithoutTheAgreedPackShowsAnOwnedOne) {
    MatchWorld w("easy human,human", 4, {}, [](MatchHooks& h) {
        h.prepareMenu->isOnlineGame = true;
        h.prepareMenu->memoPack = 1;  // agreed in the lobby, not owned here
        h.saveData->SetInt("Gekauft: 2", 1);
        auto* packs = h.gameObject().getComponent<MemoCards>();
        packs->cartoon_01 = TestPack();
        // Both prefixes are four characters long, which the substr() below counts on.
        for (auto& p : packs->cartoon_01) p = "one-" + p;
        packs->cartoon_02 = TestPack();
        for (auto& p : packs->cartoon_02) p = "two-" + p;
    });
    for (MemoryCard* c : w.gc().BoardCards()) EXPECT_EQ(c->sr->sprite.substr(0, 4), "two-");
}

TEST(MemoPacks, ParsesOneSetPerLine) {
    // Blank lines and lines without three parts are dropped, spaces and the carriage return are
    // trimmed, and the sets end up in one flat list, three entries each.
    const auto pack =
        MemoCards::ParsePack("🔥|💧|♨️\n\n  🐝 | 🌸 |🍯\r\nbroken|line\n");
    EXPECT_EQ(pack, (std::vector<std::string>{"🔥", "💧", "♨️", "🐝", "🌸", "🍯"}));
    MemoCards packs;
    packs.cartoon_01 = {"a"};
    EXPECT_EQ(packs.GetMemoPack(1).size(), 1u);
    // A number without a pack falls back to the standard one. Comparing addresses shows that it is
    // the same object and not an equal copy.
    EXPECT_EQ(&packs.GetMemoPack(7), &packs.standard_Memos);
    EXPECT_EQ(packs.GetMemoPackageName(2), "Cartoon 2");
}

}  // namespace gw::testing
