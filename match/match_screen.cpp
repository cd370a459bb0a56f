#include "match/match_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/engine.h"
#include "engine/expect.h"
#include "engine/look.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "match/game_controller.h"
#include "match/ki.h"
#include "match/match_hooks.h"
#include "match/match_names.h"
#include "match/memory_card.h"
#include "match/memory_card_movement.h"
#include "match/memory_card_scale.h"
#include "match/player_turn_manager.h"
#include "match/settings.h"

namespace gw {

using namespace match_names;

namespace {

constexpr Vec2 kCardSize = GameController::kCardSize;
// Half a turn is the moment the card stands edge-on; the picture events and flipPose must agree on
// it.
constexpr float kTurnHalf = look::cardTurnSeconds / 2;
// The score cards' width leaves "COMPUTER 1" room at full size beside the avatar.
constexpr float kScoreCardWidth = 280;
// The panel column begins 280 + 16 = 296 units from the right edge, so a limit of 312 leaves a gap
// of 16 between board and panels.
constexpr float kPanelsLeft = -(kScoreCardWidth + 32);  // the board's right limit, from the right

// Upright (a phone held upright, 720 canvas units across): the top bar is taller, its texts
// at least 28 units (14 CSS px on a 360 px wide phone), and the score cards sit in one row
// between it and the board.
constexpr float kPortraitBarHeight = 104;
constexpr float kPortraitTextLeast = 28;
constexpr float kPortraitRowTop = kPortraitBarHeight + 12;
constexpr float kPortraitRowHeight = 132;
constexpr float kPortraitBoardTop = kPortraitRowTop + kPortraitRowHeight + 12;

// Maps the clip time to a flip amount that falls from 1 to 0 at half time and rises to 1 again; a
// quarter of the way through it is 0.5. Both turning directions use it, since only the picture
// event differs.
void flipPose(GameObject& card, float t) {
    if (auto* c = card.getComponent<MemoryCard>()) c->SetFlip(std::fabs(1.0f - t / kTurnHalf));
}

// Resets the flip to 1 first, because the card may have been caught in the middle of a turn. The
// half sine starts at scale 1, peaks at foundPopScale after 0.3 s and is back at 1 after 0.6 s;
// that 0.6 has to match the length of the clip using this pose.
void foundPose(GameObject& card, float t) {
    auto* c = card.getComponent<MemoryCard>();
    if (!c) return;
    c->SetFlip(1);
    if (c->memory_Pic) {
        const float pop =
            1.0f + (look::foundPopScale - 1.0f) * std::sin(std::numbers::pi_v<float> * t / 0.6f);
        c->memory_Pic->transform.localScale = {pop, pop};
    }
}

GameObject& uiChild(Scene& scene, const std::string& name, GameObject& parent) {
    GameObject& o = scene.create(name, &parent);
    o.addComponent<RectTransform>();
    return o;
}

Text& addText(GameObject& o, const std::string& text, float size, Color color, bool bold = false) {
    auto& t = o.addComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    t.bold = bold;
    t.wrap = false;
    return t;
}

// A marker has no image: it is a tiny rectangle whose position alone matters. Anchors run from 0
// to 1 across the canvas, with y = 0 at the top, and the offset is added in canvas units.
GameObject& marker(Scene& scene, GameObject& canvas, const std::string& name, Vec2 anchor,
                   Vec2 offset) {
    GameObject& m = uiChild(scene, name, canvas);
    m.getComponent<RectTransform>()->place(anchor, {2, 2}, offset);
    return m;
}

}  // namespace

void FitMatchTable(Scene& scene) {
    if (GameController* g = GameController::of(scene)) g->FitTable(1);
}

void MatchScreen::awake() { hooks_ = &MatchHooks::of(scene()); }

// The touch flag stays up for 0.2 s after the latest press. Cancelling the pending reset matters
// for quick presses: with presses at 0 and 0.15 s, the first reset would drop the flag at 0.2 s,
// only 0.05 s after the second press, instead of at 0.35 s.
void MatchScreen::OnPauseButton() {
    Settings::buttonHasBeenTouched = true;
    cancelInvoke(kClearButtonTouched);
    invoke(kClearButtonTouched, 0.2f, [] { Settings::buttonHasBeenTouched = false; });
    if (hooks_) hooks_->resultScreen->OpenPauseMenu(*this);
}

// The turning states form a ring: closed, turning up, open, turning down and closed again. A
// trigger leaves each resting state, and the end of the clip leaves each turning state. The
// picture events fire at kTurnHalf, when flipPose reaches 0, so cover and face are swapped while
// the card has no width.
std::shared_ptr<const AnimatorController> MakeCardAnimator() {
    auto ac = std::make_shared<AnimatorController>();
    const std::string zu(kStateZugedeckt), auf(kStateAufdecken), offen(kStateAufgedeckt),
        zudecken(kStateZudecken), right(kStateRight);
    // The resting states need no pose: a turn ends at full width.
    ac->clip({zu, 1.0f, true, {}, {}});
    ac->clip(
        {auf, look::cardTurnSeconds, false, {{kTurnHalf, std::string(kShowPicture)}}, flipPose});
    ac->clip({offen, 1.0f, true, {}, {}});
    ac->clip({zudecken,
              look::cardTurnSeconds,
              false,
              {{kTurnHalf, std::string(kHidePicture)}},
              flipPose});
    // Here the picture event comes at time 0, since foundPose opens the card to full width at
    // once. No transition in this table leads on from this state to another.
    ac->clip({right, 0.6f, false, {{0.0f, std::string(kShowPicture)}}, foundPose});
    ac->state(zu, zu)
        .state(auf, auf)
        .state(offen, offen)
        .state(zudecken, zudecken)
        .state(right, right);
    ac->onTrigger(zu, std::string(kTriggerAufdecken), auf);
    ac->onEnd(auf, offen);
    ac->onTrigger(offen, std::string(kTriggerZudecken), zudecken);
    ac->onEnd(zudecken, zu);
    ac->onTrigger("", std::string(kTriggerRight), right);
    ac->defaultState = zu;
    return ac;
}

namespace {

// ---- World: camera and backdrop ----

void wireWorld(Scene& scene) {
    GameObject& camObj = scene.create("Main Camera");
    auto& cam = camObj.addComponent<Camera>();
    cam.orthographicSize = 5;
    cam.background = look::backgroundBottom;
    GameObject& background = scene.create("background");
    auto& bg = background.addComponent<SpriteRenderer>();
    bg.sprite = "@background/0";
    bg.size = {40, 12};
    bg.sortingOrder = -200;
}

// ---- The board area: layout markers (canvas units, 1280x720) and the felt between them ----

void wireBoardArea(Scene& scene, GameObject& canvas, GameController& gc) {
    auto upright = [](GameObject& m, Vec2 anchor, Vec2 offset) {
        m.getComponent<RectTransform>()->placeInPortrait(anchor, {2, 2}, offset);
        return &m;
    };
    // Upright, the board takes the whole width; the score cards are above it, not beside.
    gc.leftSide =
        upright(marker(scene, canvas, "leftSide", {0, 0.5f}, {20, 0}), {0, 0.5f}, {12, 0});
    gc.rightSide = upright(marker(scene, canvas, "rightSide", {1, 0.5f}, {kPanelsLeft, 0}),
                           {1, 0.5f}, {-12, 0});
    gc.rightScreenSide =
        upright(marker(scene, canvas, "rightScreenSide", {1, 0.5f}, {-20, 0}), {1, 0.5f}, {-12, 0});
    gc.topSide = upright(marker(scene, canvas, "topSide", {0.5f, 0}, {0, 100}), {0.5f, 0},
                         {0, kPortraitBarHeight + 8});
    gc.scoresTopSide = upright(marker(scene, canvas, "scoresTopSide", {0.5f, 0}, {0, 100}),
                               {0.5f, 0}, {0, kPortraitBoardTop});
    gc.bottomSide = &marker(scene, canvas, "bottomSide", {0.5f, 1}, {0, -16});

    // Spans the markers' world positions once they can be mapped (FitMatchTable).
    GameObject& table = scene.create("table");
    auto& felt = table.addComponent<SpriteRenderer>();
    felt.sprite = std::string(kTablePicture);
    felt.sortingOrder = -100;
    gc.table = &table;
}

// ---- Top bar: turn avatar and text, the single player's items, turn timer, pause ----

// Points, attempts and clock: a caption over a value, shown only in a single-player match.
void wireSinglePlayerItems(Scene& scene, GameObject& top, GameController& gc,
                           const Translator* translator) {
    // Captions stay in English when the seam has no translator yet (its hooks assert).
    auto caption = [translator](const char* key) {
        return translator ? translator->Translate(key) : std::string(key);
    };
    gc.singlePlayer_Items.clear();
    // Upright: three columns of 200 units left of the pause button.
    auto item = [&](const std::string& name, const char* captionKey, float anchorX, float uprightX,
                    const std::string& start) -> Text* {
        GameObject& o = uiChild(scene, name, top);
        o.getComponent<RectTransform>()
            ->place({anchorX, 0.5f}, {220, 84})
            .placeInPortrait({0, 0.5f}, {200, 96}, {uprightX, 0});
        GameObject& cap = uiChild(scene, name + "_Caption", o);
        cap.getComponent<RectTransform>()
            ->place({0.5f, 0}, {220, 26}, {0, 18})
            .placeInPortrait({0.5f, 0}, {200, 36}, {0, 20});
        Text& captionText = addText(cap, caption(captionKey), look::textTiny, look::inkOnDark);
        captionText.portraitFontSize = kPortraitTextLeast;
        captionText.minFontScale = 1;  // one short word: it never needs to shrink
        GameObject& value = uiChild(scene, name + "_Txt", o);
        value.getComponent<RectTransform>()
            ->place({0.5f, 0}, {220, 44}, {0, 54})
            .placeInPortrait({0.5f, 0}, {200, 50}, {0, 64});
        gc.singlePlayer_Items.push_back(&o);
        Text& t = addText(value, start, look::textHeading, look::inkOnDark, true);
        t.minFontScale = kPortraitTextLeast / look::textHeading;
        return &t;
    };
    gc.points_Txt = item("points", "Points", 0.22f, 110, "0");
    gc.versuche_Txt = item("versuche", "Attempts", 0.46f, 316, "0");
    gc.timer_Txt = item("timer", "Time", 0.70f, 522, "0:00:00");
}

// The online turn timer: a white disc with the seconds left, beside the pause button.
void wireTurnTimer(Scene& scene, GameObject& top, GameController& gc) {
    GameObject& turnTimer = uiChild(scene, "turn_Timer", top);
    turnTimer.getComponent<RectTransform>()->place({1, 0.5f}, {68, 68}, {-136, 0});
    auto& disc = turnTimer.addComponent<Image>();
    disc.color = Color::white();
    disc.cornerRadius = look::radiusPill;
    disc.raycastTarget = false;
    GameObject& seconds = uiChild(scene, "roundTimer_Txt", turnTimer);
    seconds.getComponent<RectTransform>()->stretch(0);
    Text& text = addText(seconds, "5", look::textHeading, Color::black(), true);
    text.minFontScale = kPortraitTextLeast / look::textHeading;
    turnTimer.setActive(false);
    if (PlayerTurnManager* ptm = gc.turnManager()) {
        ptm->turn_Timer = &turnTimer;
        ptm->roundTimer_Txt = &text;
    }
}

GameObject& wirePauseButton(Scene& scene, GameObject& top, MatchScreen& screen) {
    GameObject& pause = uiChild(scene, "pauseButton", top);
    pause.getComponent<RectTransform>()->place({1, 0.5f}, {68, 68}, {-52, 0});
    auto& img = pause.addComponent<Image>();
    img.color = look::quietButton.normal;
    img.cornerRadius = look::radiusPill;
    img.shadow = true;
    pause.addComponent<Button>().onClick.addListener(screen, [&screen] { screen.OnPauseButton(); });
    GameObject& icon = uiChild(scene, "pauseIcon", pause);
    icon.getComponent<RectTransform>()->stretch(14);
    auto& iconImg = icon.addComponent<Image>();
    iconImg.sprite = "⏸️";
    iconImg.raycastTarget = false;
    return pause;
}

void wireTopBar(Scene& scene, GameObject& canvas, GameController& gc, MatchHooks& hooks) {
    GameObject& top = uiChild(scene, "topPanel", canvas);
    auto* rt = top.getComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 0};
    rt->offsetMin = {0, 0};
    rt->offsetMax = {0, 88};
    rt->anchorInPortrait({0, 0}, {1, 0}, {0, 0}, {0, kPortraitBarHeight});
    auto& bar = top.addComponent<Image>();
    bar.color = look::accent;
    bar.shadow = true;
    bar.raycastTarget = false;
    gc.topPanel = &top;

    GameObject& turnAvatar = uiChild(scene, "players_TurnAvatar", top);
    turnAvatar.getComponent<RectTransform>()->place({0, 0.5f}, {64, 64}, {52, 0});
    turnAvatar.addComponent<Image>().raycastTarget = false;
    gc.players_TurnAvatar = &turnAvatar;
    GameObject& turnText = uiChild(scene, "players_Turn", top);
    // Upright: between the avatar and the quick-chat button an online match puts left of the
    // turn timer.
    turnText.getComponent<RectTransform>()
        ->place({0.5f, 0.5f}, {760, 60})
        .placeInPortrait({0, 0.5f}, {316, 60}, {248, 0});
    Text& turn = addText(turnText, "", look::textHeading, look::inkOnDark, true);
    turn.portraitFontSize = 32;  // a name and "'s turn" in the room left of the chat button
    turn.minFontScale = kPortraitTextLeast / turn.portraitFontSize;
    gc.players_Turn = &turnText;

    wireSinglePlayerItems(scene, top, gc, hooks.translator.get());
    wireTurnTimer(scene, top, gc);
    hooks.resultScreen->pauseButton =
        &wirePauseButton(scene, top, *canvas.getComponent<MatchScreen>());
}

// ---- Player panels (right column): colour stripe, avatar, name and score per slot ----

void wirePlayerPanel(Scene& scene, GameObject& column, std::size_t s, GameController& gc) {
    const std::string n = std::to_string(s);
    GameObject& panel = uiChild(scene, "player_Panel_" + n, column);
    panel.getComponent<RectTransform>()->place({0.5f, 0}, {kScoreCardWidth, 128},
                                               {0, 64 + 142.0f * static_cast<float>(s)});
    auto& img = panel.addComponent<Image>();
    img.color = look::panel;
    img.cornerRadius = look::radiusMedium;
    img.outline = look::playerColors[s];
    img.shadow = true;
    img.raycastTarget = false;
    // Upright the card is a cell of the row (ScoreCardRow places it): the avatar and the
    // score side by side, the name across below them.
    GameObject& stripe = uiChild(scene, "player_Stripe_" + n, panel);
    stripe.getComponent<RectTransform>()
        ->place({0, 0.5f}, {10, 104}, {12, 0})
        .placeInPortrait({0, 0.5f}, {8, 108}, {10, 0});
    auto& st = stripe.addComponent<Image>();
    st.color = look::playerColors[s];
    st.cornerRadius = look::radiusSmall;
    st.raycastTarget = false;
    GameObject& avatar = uiChild(scene, "player_Avatar_" + n, panel);
    avatar.getComponent<RectTransform>()
        ->place({0, 0.5f}, {64, 64}, {56, 0})
        .placeInPortrait({0, 0.5f}, {56, 56}, {50, -28});
    avatar.addComponent<Image>().raycastTarget = false;
    GameObject& name = uiChild(scene, "player_NameTxt_" + n, panel);
    name.getComponent<RectTransform>()
        ->place({0, 0.5f}, {180, 36}, {186, -22})
        .anchorInPortrait({0, 0.5f}, {1, 0.5f}, {22, 12}, {-8, 50});
    addText(name, "", look::textSmall, look::ink, true).portraitFontSize = 26;
    GameObject& score = uiChild(scene, "player_Score_" + n, panel);
    score.getComponent<RectTransform>()
        ->place({0, 0.5f}, {180, 44}, {186, 20})
        .anchorInPortrait({0, 0.5f}, {1, 0.5f}, {84, -54}, {-8, -2});
    addText(score, "0", look::textHeading, look::playerColors[s], true);

    gc.player_Panels[s] = &panel;
    gc.player_Avatars[s] = &avatar;
    gc.player_NamesTxt[s] = &name;
    gc.player_Scores[s] = &score;
    gc.player_Colors[s] = look::playerColors[s];
}

/// Upright, the score cards of the match's players share one row in slot order, each cell
/// as wide as the players' count allows.
class ScoreCardRow : public ComponentOf<ScoreCardRow> {
  public:
    std::string_view typeName() const override { return "ScoreCardRow"; }
    std::array<GameObject*, 4> cards{};
    void update(float /*dt*/) override { place(); }
    void place() {
        const int n = std::clamp(Settings::players, 2, 4);
        if (n == placedFor_) return;
        placedFor_ = n;
        constexpr float kGap = 8;
        for (int s = 0; s < 4; ++s) {
            auto* rt = cards[static_cast<std::size_t>(s)]
                           ? cards[static_cast<std::size_t>(s)]->getComponent<RectTransform>()
                           : nullptr;
            if (!rt) continue;
            const float a = static_cast<float>(std::min(s, n - 1)) / static_cast<float>(n);
            const float b = a + 1.0f / static_cast<float>(n);
            rt->anchorInPortrait({a, 0}, {b, 1}, {kGap / 2, 0}, {-kGap / 2, 0});
        }
    }

  private:
    int placedFor_ = 0;
};

void wirePlayerPanels(Scene& scene, GameObject& canvas, GameController& gc) {
    GameObject& column = uiChild(scene, "multiplayer_Panel", canvas);
    auto* rt = column.getComponent<RectTransform>();
    rt->anchorMin = {1, 0};
    rt->anchorMax = {1, 1};
    rt->offsetMin = {-(kScoreCardWidth + 16), 104};
    rt->offsetMax = {-16, -16};
    rt->anchorInPortrait({0, 0}, {1, 0}, {8, kPortraitRowTop},
                         {-8, kPortraitRowTop + kPortraitRowHeight});
    column.setActive(false);
    auto& row = column.addComponent<ScoreCardRow>();
    for (std::size_t s = 0; s < 4; ++s) {
        wirePlayerPanel(scene, column, s, gc);
        row.cards[s] = gc.player_Panels[s];
    }
    row.place();
    gc.multiplayer_Panel = &column;
}

// ---- Templates: the card (cover, face, picture, hint hand) and the computer opponent ----

GameObject& cardLayer(Scene& scene, const char* name, GameObject& parent, std::string sprite,
                      Vec2 size, int order) {
    GameObject& o = scene.create(name, &parent);
    auto& r = o.addComponent<SpriteRenderer>();
    r.sprite = std::move(sprite);
    r.size = size;
    r.sortingOrder = order;
    return o;
}

GameObject& wireCardTemplate(Scene& scene, const MatchShopData& shopData) {
    GameObject& memo = scene.create("memo");
    memo.setTag(std::string(kTagMemo));
    auto& card = memo.addComponent<MemoryCard>();
    memo.addComponent<MemoryCardMovement>();
    memo.addComponent<MemoryCardScale>().setEnabled(false);
    memo.addComponent<Animator>().controller = MakeCardAnimator();
    memo.addComponent<BoxCollider2D>().size = kCardSize;

    const auto& backs = shopData.memo_Backcards;
    GameObject& cover = cardLayer(scene, "memory_Cover", memo,
                                  backs.empty() ? "@back/0" : backs.front(), kCardSize, 10);
    GameObject& face = cardLayer(scene, "memory_Pic", memo, "@card/face", kCardSize, 10);
    face.setActive(false);
    const float picture = kCardSize.x * look::cardPictureFraction;
    GameObject& emoji = cardLayer(scene, "memory_Emoji", face, "", {picture, picture}, 11);
    GameObject& hand = cardLayer(scene, "handClick", memo, "👆", {0.8f, 0.8f}, 12);
    hand.transform.position = {0.45f, -0.6f};
    hand.setActive(false);

    card.memory_Cover = &cover;
    card.memory_Pic = &face;
    card.handClick = &hand;
    card.sr = emoji.getComponent<SpriteRenderer>();
    memo.setActive(false);
    return memo;
}

GameObject& wireKiTemplate(Scene& scene, GameObject& controller) {
    GameObject& ki = scene.create("KI", &controller);
    ki.setTag(std::string(kTagKI));
    ki.addComponent<KI>();
    ki.setActive(false);
    return ki;
}

/// Fits the table when the screen is wired, and the table and a dealt board again whenever
/// the screen changes its size: a phone turned during a match gets the other layout.
class BoardFit : public ComponentOf<BoardFit> {
  public:
    std::string_view typeName() const override { return "BoardFit"; }
    void awake() override {
        FitMatchTable(scene());
        screen_ = engine().screenSize();
    }
    void update(float /*dt*/) override {
        const Vec2 screen = engine().screenSize();
        if (screen.x == screen_.x && screen.y == screen_.y) return;
        screen_ = screen;
        GameController* gc = GameController::of(scene());
        if (!gc) return;
        const std::vector<MemoryCard*> cards = gc->BoardCards();
        if (cards.empty()) {
            FitMatchTable(scene());
            return;
        }
        // The deal's own layout anew; the sets on the board stay as they were drawn.
        const float before = gc->screenSizePercentageX;
        const int chosen = gc->chooseCount;
        gc->SelectDifficulty();
        gc->chooseCount = chosen;
        const float S = gc->screenSizePercentageX;
        const float grow = before > 0 ? S / before : 1.0f;
        const int columns = std::max(1, gc->anzahlX);
        for (MemoryCard* card : cards) {
            GameObject& o = card->gameObject();
            const Vec2 place{gc->startPos.x + 2.0f * S * static_cast<float>(card->id % columns),
                             gc->startPos.y - 2.0f * S * static_cast<float>(card->id / columns)};
            if (auto* move = o.getComponent<MemoryCardMovement>()) move->pos = place;
            // A card still flying (or waiting for the tutorial) lands on its new place.
            if (!card->isMoving) o.transform.position = place;
            o.transform.localScale = o.transform.localScale * grow;
            if (auto* shrink = o.getComponent<MemoryCardScale>())
                shrink->rightChosenScale = shrink->rightChosenScale * grow;
        }
    }

  private:
    Vec2 screen_;
};

}  // namespace

void WireMatchScreen(Scene& scene, GameObject& controller) {
    auto* gc = controller.getComponent<GameController>();
    auto* hooks = controller.getComponent<MatchHooks>();
    if (!GW_EXPECT(gc && hooks,
                   "WireMatchScreen: the controller has no GameController or MatchHooks; wire it "
                   "with WireMatchController first"))
        return;

    wireWorld(scene);
    GameObject& canvas = scene.create("Canvas_Match");
    canvas.addComponent<Canvas>().sortingOrder = 0;
    canvas.addComponent<RectTransform>().stretch();
    canvas.addComponent<MatchScreen>();
    wireBoardArea(scene, canvas, *gc);
    wireTopBar(scene, canvas, *gc, *hooks);
    wirePlayerPanels(scene, canvas, *gc);
    gc->memo = &wireCardTemplate(scene, *hooks->shopData);
    gc->KI = &wireKiTemplate(scene, controller);

    // The table covers the board area; placed once the markers can be mapped (after wiring).
    gc->table->addComponent<BoardFit>();
}

}  // namespace gw
