/*
 * Drives the UI through a small scene: which object catches a touch, what counts as a click, which
 * touches pass on to the world, how layout and text sizes come out, and how typed text reaches a
 * field. Menu builds the scene and counts clicks. Input is put into the engine's pending frame and
 * takes effect when the backend steps, while raycasts and rectangles can be asked for straight
 * after a change. Canvas positions refer to a 1280x720 design, with y growing downwards.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "test_scene.h"

namespace gw {
namespace {

using testing::TestWorld;

// Adds an object at a rectangle given by its top left corner and size, in the parent's units.
// place wants the centre, so {100, 100, 200, 80} becomes (200, 140). Pass false for an object that
// should not catch touches through an image.
GameObject& panel(Scene& s, const std::string& name, GameObject* parent, Rect r,
                  bool image = true) {
    GameObject& o = s.create(name, parent);
    o.addComponent<RectTransform>().place({0, 0}, {r.w, r.h}, {r.x + r.w / 2, r.y + r.h / 2});
    if (image) o.addComponent<Image>();
    return o;
}

// A canvas with two buttons and a cover, plus click counters. The wiring and the listeners hold
// this, so a Menu must stay where it was built and not be copied or moved.
struct Menu {
    int clicks = 0, backClicks = 0;
    TestWorld world;
    Menu()
        : world([this](Scene& s) {
              GameObject& canvas = s.create("Canvas");
              canvas.addComponent<Canvas>();
              canvas.addComponent<RectTransform>().stretch();
              GameObject& play = panel(s, "playButton", &canvas, {100, 100, 200, 80});
              play.addComponent<Button>().onClick.addListener([this] { ++clicks; });
              GameObject& label = panel(s, "label", &play, {100, 100, 200, 80}, false);
              label.addComponent<Text>().text = "Play";
              GameObject& back = panel(s, "backButton", &canvas, {400, 100, 100, 80});
              back.addComponent<Button>().onClick.addListener([this] { ++backClicks; });
              // Covers the whole canvas and lies in front of the buttons once switched on; it
              // starts inactive so that the other tests can reach them.
              panel(s, "dontTouchPanel", &canvas, {0, 0, 1280, 720}).setActive(false);
          }) {}
    Scene& scene() { return world.scene(); }
    // Press and release go into separate frames under one touch id, so the UI has to remember the
    // press across a step to report a click.
    void tap(Vec2 p) {
        world.engine.pendingInput().touches.push_back({0, p, TouchPhase::began});
        world.backend.stepFrame();
        world.engine.pendingInput().touches.push_back({0, p, TouchPhase::ended});
        world.backend.stepFrame();
    }
};

TEST(HitTest, TopmostActiveTargetCatchesTheTouch) {
    Menu m;
    UiSystem& ui = m.world.engine.ui();
    // The label is drawn over the button but is no raycast target: the button catches it.
    EXPECT_EQ(ui.raycast(m.scene(), {150, 120})->name(), "playButton");
    EXPECT_EQ(ui.raycast(m.scene(), {700, 600}), nullptr);
    m.tap({150, 120});
    EXPECT_EQ(m.clicks, 1);
}

TEST(HitTest, FullScreenPanelSwallowsTouches) {
    Menu m;
    m.scene().find("dontTouchPanel", true)->setActive(true);
    EXPECT_EQ(m.world.engine.ui().raycast(m.scene(), {150, 120})->name(), "dontTouchPanel");
    m.tap({150, 120});
    EXPECT_EQ(m.clicks, 0);
    m.scene().find("dontTouchPanel")->setActive(false);
    m.tap({150, 120});
    EXPECT_EQ(m.clicks, 1);
}

TEST(HitTest, HiddenOrInactiveObjectsNeverCatchATouch) {
    Menu m;
    m.scene().find("playButton")->setActive(false);
    EXPECT_EQ(m.world.engine.ui().raycast(m.scene(), {150, 120}), nullptr);
    m.tap({150, 120});
    EXPECT_EQ(m.clicks, 0);
    m.scene().find("playButton", true)->setActive(true);
    m.scene().find("playButton")->getComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(m.world.engine.ui().raycast(m.scene(), {150, 120}), nullptr);
}

TEST(HitTest, ClickNeedsPressAndReleaseOnTheSameButton) {
    Menu m;
    auto& in = m.world.engine.pendingInput();
    in.touches.push_back({0, {150, 120}, TouchPhase::began});
    m.world.backend.stepFrame();
    EXPECT_TRUE(m.scene().find("playButton")->getComponent<Button>()->pressed());
    // (450, 120) lies on the back button. A release there clicks neither the button that was
    // pressed nor the one under the finger.
    m.world.engine.pendingInput().touches.push_back({0, {450, 120}, TouchPhase::ended});
    m.world.backend.stepFrame();
    EXPECT_EQ(m.clicks, 0);
    EXPECT_EQ(m.backClicks, 0);
    m.scene().find("playButton")->getComponent<Button>()->interactable = false;
    m.tap({150, 120});
    EXPECT_EQ(m.clicks, 0);
}

TEST(WorldTouches, TheWorldGetsOnlyTouchesThatBeganOffTheUi) {
    Menu m;
    auto in = [&]() -> InputFrame& { return m.world.engine.pendingInput(); };
    // Kept as a reference, so it shows the touches of the latest step without being fetched again.
    const auto& world = m.world.engine.ui().worldTouches();
    auto phases = [&] {
        std::vector<TouchPhase> out;
        for (const Touch& t : world) out.push_back(t.phase);
        return out;
    };
    // Begun on the play button: no phase of it reaches the world, even off the button.
    in().touches.push_back({0, {150, 120}, TouchPhase::began});
    m.world.backend.stepFrame();
    EXPECT_TRUE(world.empty());
    in().touches.push_back({0, {700, 600}, TouchPhase::ended});
    m.world.backend.stepFrame();
    EXPECT_TRUE(world.empty());
    // Begun on empty screen: every phase does, even ending over a button (which stays unclicked).
    in().touches.push_back({0, {700, 600}, TouchPhase::began});
    m.world.backend.stepFrame();
    EXPECT_EQ(phases(), std::vector<TouchPhase>{TouchPhase::began});
    in().touches.push_back({0, {150, 120}, TouchPhase::ended});
    m.world.backend.stepFrame();
    EXPECT_EQ(phases(), std::vector<TouchPhase>{TouchPhase::ended});
    EXPECT_EQ(m.clicks, 0);
    // Pressed and released in one frame: both, in order.
    in().touches.push_back({0, {700, 600}, TouchPhase::began});
    in().touches.push_back({0, {700, 600}, TouchPhase::ended});
    m.world.backend.stepFrame();
    EXPECT_EQ(phases(), (std::vector<TouchPhase>{TouchPhase::began, TouchPhase::ended}));
    m.world.backend.stepFrame();
    EXPECT_TRUE(world.empty()) << "a frame sees only its own touches";
}

TEST(HitTest, EntryScrolledOutOfItsViewIsNeitherDrawnNorTouched) {
    Menu m;
    GameObject& canvas = *m.scene().find("Canvas");
    // A grid below the buttons (rectangles in their parents' units); its first entry is
    // scrolled up behind the back button.
    GameObject& view = panel(m.scene(), "grid", &canvas, {0, 200, 1280, 520});
    auto& sv = view.addComponent<ScrollView>();
    GameObject& content = panel(m.scene(), "content", &view, {0, 0, 1280, 1000}, false);
    sv.content = &content;
    int entryClicks = 0;
    GameObject& hidden = panel(m.scene(), "entry0", &content, {400, 0, 100, 90});
    hidden.addComponent<Button>().onClick.addListener([&] { ++entryClicks; });
    GameObject& half = panel(m.scene(), "entry1", &content, {600, 60, 100, 100});
    content.transform.position.y = -100;  // entry0 now spans 100..190, entry1 160..260
    UiSystem& ui = m.world.engine.ui();
    std::vector<std::string> shown;
    // No frame has run since the content moved, so the list has to be worked out from the current
    // positions.
    for (const UiItem& it : ui.visibleItems(m.scene())) shown.push_back(it.object->name());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "entry0"), 0);
    // Being partly inside is enough to be drawn: entry1 shows its 200..260 part.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "entry1"), 1);
    m.tap({450, 150});  // the back button's place, where the hidden entry also lies
    EXPECT_EQ(m.backClicks, 1);
    EXPECT_EQ(entryClicks, 0);
    // The part of an entry that sticks out of the view catches nothing either.
    EXPECT_EQ(ui.raycast(m.scene(), {650, 190}), nullptr);
    // x 650 is within entry1 both times; y 190 is above the view's upper edge at 200, y 230 below
    // it.
    EXPECT_EQ(ui.raycast(m.scene(), {650, 230}), &half);
}

TEST(Layout, AnchorsOffsetsAndScaleComposeDownTheTree) {
    Menu m;
    GameObject& canvas = *m.scene().find("Canvas");
    GameObject& box = m.scene().create("box", &canvas);
    box.addComponent<RectTransform>().stretch(100);
    GameObject& inner = m.scene().create("inner", &box);
    // Anchored to the box's far corner (1180, 620): the centre lands at (1120, 585), and taking
    // off half of 100x50 gives (1070, 560).
    inner.addComponent<RectTransform>().place({1, 1}, {100, 50}, {-60, -35});
    EXPECT_EQ(box.getComponent<RectTransform>()->canvasRect(), (Rect{100, 100, 1080, 520}));
    EXPECT_EQ(inner.getComponent<RectTransform>()->canvasRect(), (Rect{1070, 560, 100, 50}));
    // Scaling the parent to half about its centre (640, 360) pulls the child with it.
    box.transform.localScale = {0.5f, 0.5f};
    // The centre moves halfway towards (640, 360), to (880, 472.5), and the size halves to 50x25,
    // hence the corner at (855, 460).
    EXPECT_EQ(inner.getComponent<RectTransform>()->canvasRect(), (Rect{855, 460, 50, 25}));
    // A larger screen keeps the layout and scales the pixels.
    m.world.backend.setScreenSize({2560, 1440});
    EXPECT_EQ(inner.getComponent<RectTransform>()->screenRect(), (Rect{1710, 920, 100, 50}));
}

// Compares pieces anchored to a point with a centred and a stretched one on a canvas wider than
// 1280. With keepsDesignWidth, left and right anchors refer to a 1280 wide strip in the middle
// instead of the canvas's edges.
TEST(Layout, ALyingPhoneWiderThanTheReferenceKeepsAScreensPiecesTogetherAtItsCentre) {
    Menu m;
    GameObject& canvasObj = *m.scene().find("Canvas");
    Canvas& canvas = *canvasObj.getComponent<Canvas>();
    GameObject& screen = m.scene().create("screen", &canvasObj);
    screen.addComponent<RectTransform>().stretch();
    // A panel in the middle and a label the screen puts over its left end.
    GameObject& card = panel(m.scene(), "card", &screen, {0, 0, 1}, false);
    card.getComponent<RectTransform>()->place({0.5f, 0}, {1000, 200}, {0, 500});
    GameObject& label = panel(m.scene(), "label", &screen, {0, 0, 1}, false);
    // Left edge at 250 - 100 = 150, while the card's is at 640 - 500 = 140: ten units inside on a
    // 1280 wide canvas.
    label.getComponent<RectTransform>()->place({0, 0}, {200, 50}, {250, 450});
    GameObject& corner = panel(m.scene(), "corner", &screen, {0, 0, 1}, false);
    corner.getComponent<RectTransform>()->place({1, 0}, {100, 50}, {-60, 35});
    auto rect = [](GameObject& o) { return o.getComponent<RectTransform>()->canvasRect(); };

    struct Case {
        Vec2 screen;
        bool keepsDesignWidth;
        float shift;  // how far right of its 1280x720 place a point-anchored piece lies
    };
    // 844x390 lays out 1558 units across: the menus' 1280 sit 139 in.
    const Case cases[] = {{{1280, 720}, true, 0},
                          {{844, 390}, true, (844 / (390 / 720.0f) - 1280) / 2},
                          {{844, 390}, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.screen.x << "x" << c.screen.y << " " << c.keepsDesignWidth);
        m.world.backend.setScreenSize(c.screen);
        canvas.keepsDesignWidth = c.keepsDesignWidth;
        const float width = canvas.canvasRect(c.screen).w;
        // What stretches fills the canvas, whatever the rule.
        EXPECT_EQ(rect(screen).w, width);
        const Rect l = rect(label), k = rect(card), r = rect(corner);
        EXPECT_FLOAT_EQ(k.x, width / 2 - 500);  // centred either way
        EXPECT_NEAR(l.x, 150 + c.shift, 0.01f);
        // The edge the corner piece hangs from: about 1280 + 139 = 1419 with the rule, the full
        // 1558 without.
        const float fromRight = c.keepsDesignWidth ? 1280 + c.shift : width;
        EXPECT_NEAR(r.x, fromRight - 110, 0.01f);
        // Without the rule the label stays at 150 while the card moves to about 779 - 500 = 279,
        // so the check would fail there.
        if (c.keepsDesignWidth) {
            EXPECT_GE(l.x, k.x) << "the label left its panel";
        }
    }
}

TEST(TextFitting, ATextShrinksToTheLargestSizeThatFitsItsBoxAndNoFurther) {
    // A monospaced stand-in for the font: each character half as wide as the size, lines
    // as high as the size, wrapping at the box's width.
    struct Case {
        const char* text;
        Vec2 box;
        bool wrap;
        // shown is the expected result. When even smallest is too big, it is still smallest: the
        // 50 wide box would need size 10 but gets 20.
        int wanted, smallest, shown;
    };
    // The last case is limited by width, not height: 11 letters at 36 are 198 wide, at 37 already
    // 203.5 in a box of 200.
    const Case cases[] = {
        {"COMPUTER 1", {200, 40}, false, 40, 20, 40},            // fits: stays
        {"COMPUTER 1", {150, 40}, false, 40, 20, 30},            // 10 chars * 15 = 150
        {"COMPUTER 1", {50, 40}, false, 40, 20, 20},             // not even at its smallest
        {"Tutorial wiederholen", {200, 50}, true, 40, 10, 25},   // two lines of 25 in 50
        {"Tutorial wiederholen", {200, 200}, true, 40, 10, 36},  // long word "wiederholen"
    };
    for (const Case& c : cases) {
        auto measure = [&](int px) {
            const float ch = px * 0.5f;
            float lineW = 0, widest = 0;
            int lines = 1;
            std::string word;
            std::vector<float> words;
            // Runs on to the terminating zero so that the last word is stored too; the break comes
            // before the pointer could pass the end.
            for (const char* p = c.text;; ++p) {
                if (*p == ' ' || *p == 0) {
                    words.push_back(static_cast<float>(word.size()) * ch);
                    word.clear();
                    if (!*p) break;
                } else {
                    word += *p;
                }
            }
            for (float w : words) {
                // A word that follows another brings a space of one character width with it; the
                // first on a line does not.
                const float add = lineW > 0 ? w + ch : w;
                // An empty line takes a word of whatever width, so an overlong one shows up as too
                // wide. For the two-line case at size 25, 100 + 150 passes 200 and the second word
                // starts a new line.
                if (c.wrap && lineW > 0 && lineW + add > c.box.x) {
                    widest = std::max(widest, lineW);
                    lineW = w;
                    ++lines;
                } else {
                    lineW += add;
                }
            }
            return Vec2{std::max(widest, lineW), static_cast<float>(lines * px)};
        };
        const int shown = fitTextSize(c.wanted, c.smallest, [&](int px) {
            return textFitsBox(measure(px), c.box, static_cast<float>(px));
        });
        EXPECT_EQ(shown, c.shown) << c.text << " in " << c.box.x << "x" << c.box.y;
    }
}

TEST(InputFields, TypingGoesToTheFocusedFieldThroughItsFilter) {
    Menu m;
    GameObject& canvas = *m.scene().find("Canvas");
    GameObject& nameObj = panel(m.scene(), "inputField_Names_0", &canvas, {100, 300, 300, 60});
    auto& field = nameObj.addComponent<InputField>();
    // Counts characters, not bytes: é takes two bytes in UTF-8, and Abcdé still fits.
    field.characterLimit = 5;
    // Returning 0 drops the character. A dropped one does not use up the limit, so of Ab!cdéf it
    // is the f that no longer fits.
    field.onValidateInput = [](const std::string&, int, char32_t ch) -> char32_t {
        return ch == '!' ? 0 : ch;
    };
    std::string ended;
    field.onEndEdit.addListener([&](const std::string& t) { ended = t; });
    m.tap({150, 320});
    ASSERT_TRUE(field.isFocused());
    m.world.engine.pendingInput().text = "Ab!cdéf";
    m.world.backend.stepFrame();
    EXPECT_EQ(field.text(), "Abcdé");
    // While editing, the displayed text carries a trailing zero width space that text() does not.
    EXPECT_EQ(field.displayText(), "Abcdé\u200B");
    // One backspace removes the whole é, not just its last byte.
    m.world.engine.pendingInput().backspaces = 1;
    m.world.backend.stepFrame();
    EXPECT_EQ(field.text(), "Abcd");
    m.tap({700, 600});  // a touch elsewhere ends the edit
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ended, "Abcd");
}

}  // namespace
}  // namespace gw
