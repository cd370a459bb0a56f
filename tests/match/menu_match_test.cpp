// Matches started from the menus as a player starts them, next to the same matches started
// directly (`--match`): rematches, the clock under the leave question, names in capitals,
// and where the board and the table lie on screens of several sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "../screens/menu_fixture.h"
#include "engine/world.h"
#include "match/ki.h"
#include "match/match_scene.h"

namespace gw::test {
namespace {

class MenuMatch : public MenuFixture {
  protected:
    int opponentsAlive() { return static_cast<int>(scene().findAllWithTag("KI").size()); }

    /// Plays to the end: a human turn completes the set of a card it has turned, or starts
    /// on a set nobody has found; computer turns play themselves.
    void playThrough() {
        for (double t = 0; t < 600 && !gc().isGameFinished; t += 0.1) {
            const auto p = static_cast<std::size_t>(gc().players_Turn_Zaehler);
            if (gc().isMemoryTouchable && Settings::isHuman[p]) {
                std::map<int, std::vector<MemoryCard*>> sets;
                int started = -1;
                for (MemoryCard* c : gc().BoardCards()) {
                    if (c->isRight) continue;
                    sets[c->memoryIndex].push_back(c);
                    if (c->isChosen) started = c->memoryIndex;
                }
                if (started < 0 && !sets.empty()) started = sets.begin()->first;
                for (MemoryCard* c : sets[started]) {
                    if (c->isChosen) continue;
                    tap(c->gameObject().name());
                    break;
                }
            }
            advance(0.4);
        }
        advance(2.0);
    }
};

TEST_F(MenuMatch, EachRematchKeepsOneComputerOpponentPerSeat) {
    openSetup();
    tap("kiButtons_1");
    tap("kiButtons_2");
    startMatch();
    ASSERT_EQ(opponentsAlive(), 2);
    for (int match = 0; match < 3; ++match) {
        playThrough();
        ASSERT_TRUE(gc().isGameFinished) << "match " << match;
        tap("rematchButton");
        advance(1.0);
        ASSERT_FALSE(gc().isGameFinished);
        EXPECT_EQ(opponentsAlive(), 2) << "after rematch " << match + 1;
        // The seats' opponents are the live ones, playing this board.
        for (int s : {1, 2}) {
            KI* ki = gc().spieler[static_cast<std::size_t>(s)].get();
            ASSERT_NE(ki, nullptr);
            EXPECT_EQ(ki->myKITurn, s);
        }
    }
}

TEST_F(MenuMatch, ClockStandsWhileTheLeaveQuestionIsOpen) {
    openSetup();
    startMatch();
    advance(1.0);
    back();
    ASSERT_TRUE(shown("reallyExitGamePanel"));
    const float asked = Settings::timer;
    const std::string shownTime = text("timer_Txt");
    advance(3.0);
    EXPECT_EQ(Settings::timer, asked);
    EXPECT_EQ(text("timer_Txt"), shownTime);
    tap("reallyExitGameNoButton");
    advance(1.0);
    EXPECT_FALSE(shown("reallyExitGamePanel"));
    EXPECT_NEAR(Settings::timer, asked + 1.0f, 0.05f) << "the clock runs on after No";
}

TEST_F(MenuMatch, NamesWithAccentsShowInCapitals) {
    openSetup();
    typeInto("inputField_Names_0", "zoëünal");
    tap("humanButtons_1");
    typeInto("inputField_Names_1", "begoña");
    startMatch();
    EXPECT_EQ(text("player_NameTxt_0"), "ZOËÜNAL");
    EXPECT_EQ(text("player_NameTxt_1"), "BEGOÑA");
    const std::string banner = text("players_Turn");
    EXPECT_TRUE(banner.rfind("ZOËÜNAL", 0) == 0 || banner.rfind("BEGOÑA", 0) == 0) << banner;
}

TEST_F(MenuMatch, TheStartButtonAndTheTurnBannerSpeakThePlayersLanguage) {
    struct Case {
        const char* language;
        const char* start;
        const char* banner;
    };
    const Case cases[] = {
        {"english", "Start", "ZOËs Turn"},    {"french", "Démarrer", "ZOËs Tour"},
        {"german", "Start", "ZOËs Zug"},      {"italian", "Inizia", "ZOËs Turno"},
        {"spanish", "Empezar", "ZOËs Turno"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(saved->SetString("Language", c.language).ok());
        engine.loadScene("Main Scene");
        advance(1.0);
        openSetup();
        EXPECT_EQ(text("playButtonTxt"), c.start) << c.language;
        typeInto("inputField_Names_0", "zoë");
        if (shown("humanButtons_1")) tap("humanButtons_1");  // the second seat stays saved
        typeInto("inputField_Names_1", "zoë");  // whoever begins, the banner names Zoë
        startMatch();
        EXPECT_EQ(text("players_Turn"), c.banner) << c.language;
    }
}

// ---- Layout ----------------------------------------------------------------------------

struct Box {
    float x0, y0, x1, y1;  // screen pixels, y down
    float w() const { return x1 - x0; }
    float h() const { return y1 - y0; }
    Vec2 centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Box worldBox(Scene& scene, Vec2 centre, Vec2 size) {
    Camera* cam = Camera::main(scene);
    const Vec2 a = cam->worldToScreen(centre - size * 0.5f);
    const Vec2 b = cam->worldToScreen(centre + size * 0.5f);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Box uiBox(GameObject& o) {
    const Rect r = o.getComponent<RectTransform>()->screenRect();
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

/// Where a dealt board lies: the table, the cards and what the match screen puts over it.
struct BoardPicture {
    Box table, cards, topBar;
    std::vector<Box> cardBoxes, scoreCards;
    Vec2 screen;
};

BoardPicture pictureOf(Scene& scene, GameController& gc) {
    BoardPicture p;
    p.screen = scene.engine().screenSize();
    GameObject* table = scene.find("table");
    const auto* felt = table->getComponent<SpriteRenderer>();
    p.table = worldBox(scene, table->worldPosition(), felt->size);
    p.cards = {1e9f, 1e9f, -1e9f, -1e9f};
    for (MemoryCard* c : gc.BoardCards()) {
        GameObject& o = c->gameObject();
        const Vec2 size = o.getComponent<BoxCollider2D>()->size.mul(o.transform.localScale);
        const Box b = worldBox(scene, o.worldPosition(), size);
        p.cardBoxes.push_back(b);
        p.cards = {std::min(p.cards.x0, b.x0), std::min(p.cards.y0, b.y0),
                   std::max(p.cards.x1, b.x1), std::max(p.cards.y1, b.y1)};
    }
    p.topBar = uiBox(*gc.topPanel);
    for (GameObject* panel : gc.player_Panels) {
        if (panel && panel->activeInHierarchy()) p.scoreCards.push_back(uiBox(*panel));
    }
    return p;
}

bool under(const GameObject& o, const GameObject* ancestor) {
    for (const GameObject* p = o.parent(); p; p = p->parent()) {
        if (p == ancestor) return true;
    }
    return false;
}

std::string describe(const Box& b) {
    std::ostringstream s;
    s << "(" << b.x0 << "," << b.y0 << ")-(" << b.x1 << "," << b.y1 << ")";
    return s.str();
}

TEST_F(MenuMatch, PauseAndResultLeaveTheMatchBarWhole) {
    // The clock and the turn banner show through the dim: the panel starts below the bar.
    for (const char* seats : {"single", "several"}) {
        SCOPED_TRACE(seats);
        SetUp();
        openSetup();
        if (std::string(seats) == "several") tap("kiButtons_1");
        startMatch();
        tap("pauseButton");
        advance(0.5);
        ASSERT_TRUE(shown("menuGameFinishCard"));
        const Box bar = uiBox(*gc().topPanel), card = uiBox(*find("menuGameFinishCard"));
        EXPECT_GE(card.y0, bar.y1);
        tap("rematchButton");  // continue
        advance(0.5);
        playThrough();
        ASSERT_TRUE(shown("menuGameFinishCard"));
        EXPECT_GE(uiBox(*find("menuGameFinishCard")).y0, bar.y1);
    }
}

struct LayoutCase {
    Vec2 screen;
    int difficulty;  // 0-3
    int seats;       // 1-4, slot 0 human, the others computer opponents
};

std::vector<LayoutCase> layoutCases() {
    std::vector<LayoutCase> out;
    for (Vec2 screen : {Vec2{1280, 720}, Vec2{1920, 1080}, Vec2{2560, 1440}, Vec2{1024, 768}}) {
        for (int d = 0; d < 4; ++d) {
            for (int seats = 1; seats <= 4; ++seats) out.push_back({screen, d, seats});
        }
    }
    return out;
}

std::string nameOf(const LayoutCase& c) {
    static const char* sizes[] = {"easy", "medium", "hard", "expert"};
    std::ostringstream s;
    s << c.screen.x << "x" << c.screen.y << " " << sizes[c.difficulty] << " " << c.seats
      << " seats";
    return s.str();
}

/// The rules a board must keep however it was started.
void expectGoodLayout(const BoardPicture& p, const LayoutCase& c) {
    SCOPED_TRACE(nameOf(c));
    ASSERT_FALSE(p.cardBoxes.empty());
    // Every card lies on the felt, inside the table's painted rim.
    const float rimX = 0.045f * p.table.w(), rimY = 0.09f * p.table.h();
    for (const Box& b : p.cardBoxes) {
        EXPECT_GE(b.x0, p.table.x0 + rimX) << describe(b) << " on " << describe(p.table);
        EXPECT_LE(b.x1, p.table.x1 - rimX) << describe(b) << " on " << describe(p.table);
        EXPECT_GE(b.y0, p.table.y0 + rimY) << describe(b) << " on " << describe(p.table);
        EXPECT_LE(b.y1, p.table.y1 - rimY) << describe(b) << " on " << describe(p.table);
    }
    // The board is centred on the table.
    const float tolerance = 0.01f * p.screen.y;
    EXPECT_NEAR(p.cards.centre().x, p.table.centre().x, tolerance);
    EXPECT_NEAR(p.cards.centre().y, p.table.centre().y, tolerance);
    // The table stays on screen, below the top bar, clear of every score card.
    EXPECT_GE(p.table.x0, 0);
    EXPECT_LE(p.table.x1, p.screen.x);
    EXPECT_GE(p.table.y0, p.topBar.y1);
    EXPECT_LE(p.table.y1, p.screen.y);
    EXPECT_EQ(static_cast<int>(p.scoreCards.size()), c.seats > 1 ? c.seats : 0);
    for (const Box& s : p.scoreCards) {
        EXPECT_FALSE(s.overlaps(p.table)) << describe(s) << " over " << describe(p.table);
    }
    // As large as it allows: the table takes the free height or the free width.
    float freeRight = p.screen.x;
    for (const Box& s : p.scoreCards) freeRight = std::min(freeRight, s.x0);
    const float byHeight = p.table.h() / (p.screen.y - p.topBar.y1);
    const float byWidth = p.table.w() / freeRight;
    EXPECT_GT(std::max(byHeight, byWidth), 0.9f) << "height " << byHeight << " width " << byWidth;
    // The cards fill the table's felt from rim to rim, across or from top to bottom.
    EXPECT_GT(std::max(p.cards.w() / p.table.w(), p.cards.h() / p.table.h()), 0.75f)
        << describe(p.cards) << " on " << describe(p.table);
}

/// The same match started directly, as `--match` does; `alsoLook` sees the scene before it ends.
BoardPicture directPicture(const LayoutCase& c,
                           const std::function<void(Scene&)>& alsoLook = nullptr) {
    Settings::ResetProcessState();
    Engine engine;
    HeadlessBackend backend(engine);
    backend.setScreenSize(c.screen);
    MatchSetup setup;
    setup.difficulty = c.difficulty;
    setup.seats.resize(static_cast<std::size_t>(c.seats), MatchSetup::Seat{false, 2});
    setup.seats[0].human = true;
    engine.registerScene("Match", [&](Scene& s) {
        MatchSceneOptions opt;
        opt.seed = 3;
        WireMatchScene(s, setup, opt);
    });
    engine.loadScene("Match");
    backend.advance(3.0);  // dealt and every card at its place
    if (alsoLook) alsoLook(engine.scene());
    return pictureOf(engine.scene(), *GameController::of(engine.scene()));
}

TEST_F(MenuMatch, EveryBoardIsCentredOnItsTableAsLargeAsItFitsHoweverItStarted) {
    for (const LayoutCase& c : layoutCases()) {
        Settings::ResetProcessState();
        // A fresh profile, so the setup starts from one human every time.
        saved = std::make_shared<MemoryProfileData>();
        for (int k = 0; k < 3; ++k) (void)saved->SetInt("Gekauft: " + std::to_string(k), 1);
        deps.saved = saved;
        backend.setScreenSize(c.screen);
        engine.loadScene("Main Scene");
        advance(1.0);
        openSetup();
        tap("gameSizeButtons_" + std::to_string(c.difficulty));
        for (int s = 1; s < c.seats; ++s) tap("kiButtons_" + std::to_string(s));
        startMatch();
        advance(3.0);
        const BoardPicture fromMenu = pictureOf(scene(), gc());
        expectGoodLayout(fromMenu, c);
        const BoardPicture direct = directPicture(c);
        expectGoodLayout(direct, c);
        // One layout for one screen.
        SCOPED_TRACE(nameOf(c));
        EXPECT_NEAR(direct.table.x0, fromMenu.table.x0, 1.0f);
        EXPECT_NEAR(direct.table.y0, fromMenu.table.y0, 1.0f);
        EXPECT_NEAR(direct.table.w(), fromMenu.table.w(), 1.0f);
        EXPECT_NEAR(direct.table.h(), fromMenu.table.h(), 1.0f);
        EXPECT_NEAR(direct.cards.x0, fromMenu.cards.x0, 1.0f);
        EXPECT_NEAR(direct.cards.w(), fromMenu.cards.w(), 1.0f);
    }
}

// ---- Phones ------------------------------------------------------------------------------

/// A phone's screen: the page hands the game CSS pixels times the device pixel ratio.
struct PhoneCase {
    Vec2 css;
    float ratio;
    int difficulty;
    int seats;
};

TEST_F(MenuMatch, PhonesUprightAndLyingShowEveryCardWholeAndTheScoresAboveTheBoard) {
    const PhoneCase cases[] = {
        {{390, 844}, 3, 3, 4}, {{360, 740}, 1, 2, 3}, {{430, 932}, 2, 3, 2}, {{390, 844}, 3, 0, 1},
        {{360, 740}, 2, 1, 1}, {{844, 390}, 3, 3, 4}, {{844, 390}, 2, 2, 1},
    };
    for (const PhoneCase& c : cases) {
        const LayoutCase lc{c.css * c.ratio, c.difficulty, c.seats};
        std::vector<std::string> smallTexts;
        const BoardPicture p = directPicture(lc, [&](Scene& scene) {
            // Every text of the top bar stays at 14 CSS pixels or more, even shrunk to fit.
            const GameObject* bar = GameController::of(scene)->topPanel;
            for (Text* t : scene.findComponents<Text>()) {
                const GameObject& o = t->gameObject();
                if (!o.activeInHierarchy() || !under(o, bar)) continue;
                const Vec2 screen = scene.engine().screenSize();
                const float least =
                    t->shownFontSize(Canvas::isPortrait(screen)) * std::min(1.0f, t->minFontScale) *
                    o.getComponent<RectTransform>()->canvas()->scaleFactor(screen) / c.ratio;
                if (least < 14) smallTexts.push_back(o.name() + " " + std::to_string(least));
            }
        });
        SCOPED_TRACE(nameOf(lc) + " at " + std::to_string(static_cast<int>(c.ratio)) + "x");
        constexpr int kCards[] = {9, 12, 24, 36};
        ASSERT_EQ(static_cast<int>(p.cardBoxes.size()), kCards[c.difficulty]);
        for (std::size_t i = 0; i < p.cardBoxes.size(); ++i) {
            const Box& b = p.cardBoxes[i];
            EXPECT_TRUE(b.x0 >= 0 && b.y0 >= p.topBar.y1 && b.x1 <= p.screen.x &&
                        b.y1 <= p.screen.y)
                << "card " << i << " " << describe(b) << " leaves the board area";
            for (std::size_t j = i + 1; j < p.cardBoxes.size(); ++j) {
                EXPECT_FALSE(b.overlaps(p.cardBoxes[j])) << "cards " << i << " and " << j;
            }
            for (const Box& s : p.scoreCards) EXPECT_FALSE(b.overlaps(s)) << "card " << i;
        }
        EXPECT_EQ(static_cast<int>(p.scoreCards.size()), c.seats > 1 ? c.seats : 0);
        if (c.css.x > c.css.y) continue;  // lying phones keep the desktop layout

        // Upright: the score cards make one row between the top bar and the board, in slot
        // order, inside the screen.
        for (std::size_t s = 0; s < p.scoreCards.size(); ++s) {
            const Box& card = p.scoreCards[s];
            EXPECT_NEAR(card.y0, p.scoreCards[0].y0, 0.5f) << "score card " << s;
            EXPECT_GE(card.y0, p.topBar.y1);
            EXPECT_LE(card.y1, p.cards.y0) << "score card " << s << " over the board";
            EXPECT_GE(card.x0, 0);
            EXPECT_LE(card.x1, p.screen.x);
            if (s > 0) EXPECT_GE(card.x0, p.scoreCards[s - 1].x1) << "score card " << s;
        }
        // The table as wide as the screen, or as tall as the room below the scores, allows;
        // the cards fill its felt across or from top to bottom.
        const float top = p.scoreCards.empty() ? p.topBar.y1 : p.scoreCards[0].y1;
        EXPECT_TRUE(p.table.w() > 0.9f * p.screen.x || p.table.h() > 0.9f * (p.screen.y - top))
            << describe(p.table);
        EXPECT_GT(std::max(p.cards.w() / p.table.w(), p.cards.h() / p.table.h()), 0.75f)
            << describe(p.cards) << " on " << describe(p.table);
        EXPECT_TRUE(smallTexts.empty()) << ::testing::PrintToString(smallTexts);
    }
}

TEST_F(MenuMatch, APhoneTurnedDuringAMatchLaysTheBoardOutAgain) {
    const Vec2 upright{1170, 2532}, lying{2532, 1170};
    Settings::ResetProcessState();
    Engine engine;
    HeadlessBackend backend(engine, lying);
    MatchSetup setup;
    setup.difficulty = 3;
    setup.seats.resize(3, MatchSetup::Seat{false, 2});
    setup.seats[0].human = true;
    engine.registerScene("Match", [&](Scene& s) {
        MatchSceneOptions opt;
        opt.seed = 5;
        WireMatchScene(s, setup, opt);
    });
    engine.loadScene("Match");
    backend.advance(0.5);  // turned while the cards still fly, then again once they lie
    for (Vec2 screen : {upright, lying, upright}) {
        backend.setScreenSize(screen);
        backend.advance(3.0);
        const BoardPicture p = pictureOf(engine.scene(), *GameController::of(engine.scene()));
        SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
        ASSERT_EQ(p.cardBoxes.size(), 36u);
        ASSERT_EQ(p.scoreCards.size(), 3u);
        for (std::size_t i = 0; i < p.cardBoxes.size(); ++i) {
            const Box& b = p.cardBoxes[i];
            EXPECT_TRUE(b.x0 >= p.table.x0 && b.y0 >= p.table.y0 && b.x1 <= p.table.x1 &&
                        b.y1 <= p.table.y1)
                << "card " << i << " " << describe(b) << " off " << describe(p.table);
            for (std::size_t j = i + 1; j < p.cardBoxes.size(); ++j)
                EXPECT_FALSE(b.overlaps(p.cardBoxes[j])) << "cards " << i << " and " << j;
        }
        for (const Box& s : p.scoreCards) EXPECT_FALSE(s.overlaps(p.table)) << describe(s);
        EXPECT_GE(p.table.y0, p.topBar.y1);
        EXPECT_GE(p.table.x0, 0);
        EXPECT_LE(p.table.x1, p.screen.x);
        EXPECT_LE(p.table.y1, p.screen.y);
        // As large as the new screen allows, not the old one's size.
        float right = p.screen.x, top = p.topBar.y1;
        for (const Box& s : p.scoreCards) {
            if (s.y1 <= p.table.y0)
                top = std::max(top, s.y1);  // a row above the board
            else
                right = std::min(right, s.x0);  // a column beside it
        }
        EXPECT_TRUE(p.table.w() > 0.9f * right || p.table.h() > 0.9f * (p.screen.y - top))
            << describe(p.table);
    }
}

}  // namespace
}  // namespace gw::test
