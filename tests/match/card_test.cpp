/*
 * Drives a headless match with simulated taps and time steps, then reads the cards, the controller
 * and the static Settings to see what each touch did. Cards refuse a touch while they fly in, so
 * the tests let the deal settle before they rely on a tap. currentChosen and the rows of zuege
 * hold the open turn, and some tests write to them directly to isolate one guard. Offline the
 * third card decides the attempt at once; online the chosen cards go on a waiting list instead.
 */
#include <gtest/gtest.h>

#include "engine/animator.h"
#include "match/match_names.h"
#include "match/memory_card_scale.h"
#include "match_world.h"

namespace gw::testing {

namespace {
Color backColor(MemoryCard* c) { return c->memory_Cover->getComponent<SpriteRenderer>()->color; }
}  // namespace

TEST(MemoryCardTouch, CardStillFlyingIsNotChosenUntilItArrives) {
    MatchWorld w("easy human");
    w.tap(8);  // the last card is still on its way in
    EXPECT_TRUE(w.card(8)->isMoving);
    EXPECT_FALSE(w.card(8)->isChosen);
    // The refused tap must leave the count at 0, so that the later tap fills the first place of
    // the row.
    EXPECT_EQ(w.gc().currentChosen, 0);
    w.settle();
    w.tap(8);
    EXPECT_TRUE(w.card(8)->isChosen);
    EXPECT_EQ(w.gc().zuege[0][0], 8);
    w.advance(0.5);
    EXPECT_TRUE(w.faceUp(8));
    EXPECT_EQ(w.card(8)->animator()->currentStateName(), match_names::kStateAufgedeckt);
}

TEST(MemoryCardTouch, FourthCardOfATurnIsRefused) {
    MatchWorld w("easy human,human", 1, {1});  // slot 0 plays first
    w.settle();
    const auto miss = w.missIds();
    for (int id : miss) w.tap(id);
    EXPECT_EQ(Settings::versuche, 1);
    const int fourth = w.cardsOfSet(2)[0]->id;
    w.tap(fourth);
    EXPECT_FALSE(w.card(fourth)->isChosen);
    // Offline the count of the turn table refuses too, even with the counter cleared.
    w.gc().currentChosen = 0;
    // Calling Aufdecken directly leaves out the touch, and no time is advanced first, so the three
    // missed cards still count as the open turn.
    w.card(fourth)->Aufdecken(0);
    EXPECT_FALSE(w.card(fourth)->isChosen);
}

TEST(MemoryCardTouch, APanelOverTheBoardKeepsTheTouchAndAOneFrameClickChooses) {
    MatchWorld w("easy human");
    w.settle();
    // A full-screen panel, as a dialog opens it, with no button that would set the guard.
    Canvas* canvas = w.scene().findComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    GameObject& dialog = w.scene().create("dialog", &canvas->gameObject());
    dialog.addComponent<RectTransform>().stretch();
    dialog.addComponent<Image>();
    w.tap(4);
    // No button guard is set, so the panel itself must be what kept the card from being chosen.
    EXPECT_FALSE(Settings::buttonHasBeenTouched);
    EXPECT_FALSE(w.card(4)->isChosen) << "the panel took the touch";
    // Twelve frames are 0.2 s, enough to tint an uncovered card fully, so white here means the
    // touch did not get through.
    for (int i = 0; i < 12; ++i) w.rest(4);
    EXPECT_EQ(backColor(w.card(4)), Color::white()) << "nor tints what lies under it";
    dialog.setActive(false);
    // Press and release in one frame (a quick click or a touchpad tap).
    const Vec2 p = w.screenOf(4);
    // Both phases carry finger 0 in one frame; a choice that waited to see the finger held into a
    // second frame would miss this click.
    w.engine.pendingInput().touches.push_back({0, p, TouchPhase::began});
    w.engine.pendingInput().touches.push_back({0, p, TouchPhase::ended});
    w.backend.stepFrame();
    EXPECT_TRUE(w.card(4)->isChosen);
}

TEST(MemoryCardTouch, TintOnlyOnFaceDownCardsAndOnlyWhileTouched) {
    MatchWorld w("easy human");
    w.settle();
    w.tap(0);
    for (int i = 0; i < 5; ++i) w.rest(0);
    EXPECT_EQ(backColor(w.card(0)), Color::white()) << "a face-up card is not tinted";
    EXPECT_EQ(w.gc().currentChosen, 1) << "nor revealed again";
    for (int i = 0; i < 12; ++i) w.rest(1);  // 0.2 s under the finger
    EXPECT_EQ(backColor(w.card(1)), MemoryCard::kTouchedTint);
    // Bounds the release from both sides: the tint still holds after 0.02 s and is gone after 0.12
    // s.
    w.advance(0.02);
    EXPECT_EQ(backColor(w.card(1)), MemoryCard::kTouchedTint);
    w.advance(0.1);
    EXPECT_EQ(backColor(w.card(1)), Color::white());
}

TEST(MemoryCardTouch, ThirdCardIsEvaluatedOnceOffline) {
    MatchWorld w("easy human");
    w.settle();
    for (int id : w.missIds()) w.tap(id);
    EXPECT_EQ(Settings::versuche, 1);
    w.advance(0.5);
    EXPECT_EQ(Settings::versuche, 1);
}

TEST(MemoryCardTouch, OnlineOwnCardsWaitForConfirmations) {
    auto online = std::make_shared<RecordingOnline>();
    MatchWorld w("easy human,human", 1, {1}, [&](MatchHooks& h) {
        h.online = online;
        h.prepareMenu->isOnlineGame = true;
    });
    w.settle();
    ASSERT_EQ(w.gc().players_Turn_Zaehler, 0);
    const auto miss = w.missIds();
    for (int id : miss) {
        w.tap(id);
        w.advance(0.06);  // online a touch blocks the next for 0.05 s
    }
    EXPECT_EQ(Settings::versuche, 0) << "the confirmations decide, not the third card";
    // The two waiting lists run in parallel: entry i of the ids belongs to entry i of the players,
    // in the order of the taps.
    ASSERT_EQ(w.gc().waitingCofirmationIDs, miss);
    EXPECT_EQ(w.gc().waitingCofirmationPlayers, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Settings::memosAufgedecktThisGame, 3);
    EXPECT_EQ(w.card(miss[0])->memory_Pic->getComponent<SpriteRenderer>()->color,
              MemoryCard::kOwnChoiceFaceTint);
    w.advance(1.2);
    EXPECT_EQ(w.card(miss[0])->memory_Pic->getComponent<SpriteRenderer>()->color, Color::white());

    // With the turn timer below zero the card turns locally but nothing is asked.
    w.gc().turnManager()->timer_Round = -1;
    w.gc().currentChosen = 0;
    w.gc().zuege = {};
    // Empty places are -1 because 0 is a valid card id, and a row left full would refuse the next
    // card.
    for (auto& row : w.gc().zuege) row = {-1, -1, -1};
    const int other = w.cardsOfSet(2)[0]->id;
    w.card(other)->Choose();
    EXPECT_TRUE(w.card(other)->isChosen);
    EXPECT_EQ(w.gc().waitingCofirmationIDs.size(), 3u);
}

TEST(MemoryCardFound, ShrinksToExactly65PercentOfItsScale) {
    MatchWorld w("easy human");
    w.settle();
    const float S = w.gc().screenSizePercentageX;
    for (MemoryCard* c : w.cardsOfSet(1)) w.tap(c->id);
    MemoryCard* c = w.cardsOfSet(1)[0];
    EXPECT_TRUE(c->isRight);
    // The card keeps its full scale for 0.55 s, and by 0.65 s the target has been worked out from
    // that scale: an S of 0.8 would give 0.65 * 0.8 = 0.52.
    w.advance(0.55);
    EXPECT_FLOAT_EQ(c->gameObject().transform.localScale.x, S);
    w.advance(0.1);
    EXPECT_FLOAT_EQ(c->getComponent<MemoryCardScale>()->rightChosenScale.x, 0.65f * S);
    w.advance(3);
    EXPECT_EQ(c->gameObject().transform.localScale, Vec2(0.65f * S, 0.65f * S));
    EXPECT_FALSE(c->getComponent<MemoryCardScale>()->enabled());
    EXPECT_TRUE(w.faceUp(c->id));
}

}  // namespace gw::testing
