// The key focus: moves by place over a board with gaps, Tab over the controls that show and
// lie on top, Enter pressing, the world's share of the keys, typing and touches.
#include <gtest/gtest.h>

#include <map>

#include "test_scene.h"

namespace gw {
namespace {

using testing::TestWorld;

// ---- Moves by place ------------------------------------------------------------------

// A board of 4 columns and 3 rows, card n at column n % 4, row n / 4; found cards are gaps.
std::vector<Rect> board(const std::vector<int>& inPlay) {
    std::vector<Rect> out;
    for (int n : inPlay) out.push_back({100.0f * (n % 4), 100.0f * (n / 4), 80, 90});
    return out;
}

TEST(FocusStep, MovesOverABoardWithGaps) {
    struct Case {
        const char* what;
        std::vector<int> found;
        int from;
        Key arrow;
        int to;  // card number, -1: stays
    };
    const Case cases[] = {
        {"right to the neighbour", {}, 0, Key::right, 1},
        {"left to the neighbour", {}, 2, Key::left, 1},
        {"down to the card below", {}, 1, Key::down, 5},
        {"up to the card above", {}, 9, Key::up, 5},
        {"right over a found card in the row", {1}, 0, Key::right, 2},
        {"right over two found cards", {1, 2}, 0, Key::right, 3},
        {"down over a found card in the column", {5}, 1, Key::down, 9},
        {"right at the row's end stays", {}, 3, Key::right, -1},
        {"up from the top row stays", {}, 2, Key::up, -1},
        {"left at the row's start stays", {}, 8, Key::left, -1},
        // Nothing more in the row: the nearest column ahead, the nearest row in it.
        {"right past the row's last card", {6, 7}, 5, Key::right, 2},
        {"down past the column's last card", {9}, 5, Key::down, 8},
        {"left past the found left part", {8, 4}, 9, Key::left, 0},
    };
    for (const Case& c : cases) {
        std::vector<int> inPlay;
        for (int n = 0; n < 12; ++n) {
            if (std::find(c.found.begin(), c.found.end(), n) == c.found.end()) inPlay.push_back(n);
        }
        const auto at = [&](int card) {
            return static_cast<int>(std::find(inPlay.begin(), inPlay.end(), card) - inPlay.begin());
        };
        const int got = focusStep(board(inPlay), at(c.from), c.arrow);
        EXPECT_EQ(got < 0 ? -1 : inPlay[static_cast<std::size_t>(got)], c.to) << c.what;
    }
}

TEST(FocusStep, ReadingOrderGoesByRowsThenLeftToRight) {
    // A tall button beside two short ones, slightly out of line, and a row below.
    const std::vector<Rect> rects = {
        {400, 300, 100, 40}, {0, 100, 100, 40}, {300, 104, 100, 40}, {150, 90, 100, 60}};
    EXPECT_EQ(readingOrder(rects), (std::vector<int>{1, 3, 2, 0}));
    EXPECT_TRUE(readingOrder({}).empty());
}

// ---- Controls ------------------------------------------------------------------------

GameObject& box(Scene& s, const std::string& name, GameObject* parent, Rect r) {
    GameObject& o = s.create(name, parent);
    o.addComponent<RectTransform>().place({0, 0}, {r.w, r.h}, {r.x + r.w / 2, r.y + r.h / 2});
    o.addComponent<Image>();
    return o;
}

// One row of buttons a b c, with one hidden (d), one that cannot be pressed (e) and one
// under a panel (f); a second row holds a name field and a toggle.
struct Screen {
    std::map<std::string, int> clicks;
    TestWorld world;
    Screen()
        : world([this](Scene& s) {
              GameObject& canvas = s.create("Canvas");
              canvas.addComponent<Canvas>();
              canvas.addComponent<RectTransform>().stretch();
              float x = 20;
              for (const char* name : {"a", "d", "b", "e", "c", "f"}) {
                  GameObject& b = box(s, name, &canvas, {x, 100, 150, 60});
                  b.addComponent<Button>().onClick.addListener(
                      [this, n = std::string(name)] { ++clicks[n]; });
                  x += 200;
              }
              s.find("d")->setActive(false);
              s.find("e")->getComponent<Button>()->interactable = false;
              box(s, "cover", &canvas, {1000, 80, 280, 100});  // over f
              box(s, "name", &canvas, {20, 300, 300, 60}).addComponent<InputField>();
              box(s, "sound", &canvas, {400, 300, 60, 60}).addComponent<Toggle>();
              // A menu that opens beside the row, as the pause menu beside its button.
              GameObject& menu = box(s, "menu", &canvas, {200, 450, 700, 150});
              for (const char* name : {"resume", "leave"})
                  box(s, name, &menu, {name[0] == 'r' ? 50.0f : 400.0f, 40, 200, 60})
                      .addComponent<Button>();
              menu.setActive(false);
              GameObject& dialog = box(s, "dialog", &canvas, {0, 0, 1280, 720});
              box(s, "ok", &dialog, {560, 500, 160, 60})
                  .addComponent<Button>()
                  .onClick.addListener([this] { ++clicks["ok"]; });
              dialog.setActive(false);
          }) {}
    Scene& scene() { return world.scene(); }
    KeyFocus& focus() { return world.engine.ui().keyFocus(); }
    std::string press(Key k) {
        world.engine.pendingInput().keys.push_back(k);
        world.backend.stepFrame();
        GameObject* o = focus().control(scene());
        return o ? o->name() : "";
    }
    void tap(Vec2 p) {
        world.engine.pendingInput().touches.push_back({0, p, TouchPhase::began});
        world.backend.stepFrame();
        world.engine.pendingInput().touches.push_back({0, p, TouchPhase::ended});
        world.backend.stepFrame();
    }
};

TEST(KeyFocus, TabStepsOverTheControlsThatShowAndLieOnTop) {
    Screen s;
    EXPECT_FALSE(s.focus().shown());
    // Hidden, not interactable and covered buttons are left out; the second row follows.
    std::vector<std::string> seen;
    for (int i = 0; i < 6; ++i) seen.push_back(s.press(Key::tab));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "name", "sound", "a"}));
    EXPECT_TRUE(s.focus().shown());
    EXPECT_EQ(s.press(Key::backTab), "sound");
    EXPECT_EQ(s.press(Key::backTab), "name");
    // The arrows go by place: up from the field to the row above, along it, and no further.
    EXPECT_EQ(s.press(Key::up), "a");
    EXPECT_EQ(s.press(Key::right), "b");
    EXPECT_EQ(s.press(Key::right), "c");
    EXPECT_EQ(s.press(Key::right), "c");
    // The cover goes: f can be reached.
    s.scene().find("cover")->setActive(false);
    EXPECT_EQ(s.press(Key::right), "f");
}

TEST(KeyFocus, EnterAndSpacePressTheFocusedControl) {
    Screen s;
    s.press(Key::tab);
    s.press(Key::tab);
    EXPECT_EQ(s.press(Key::enter), "b");
    EXPECT_EQ(s.press(Key::space), "b");
    EXPECT_EQ(s.clicks["b"], 2);
    EXPECT_EQ(s.clicks["a"], 0);
    // A toggle turns; a field takes the typing, and then keeps Space, Enter and the arrows.
    s.press(Key::tab);
    s.press(Key::tab);
    EXPECT_EQ(s.press(Key::tab), "sound");
    s.press(Key::enter);
    EXPECT_TRUE(s.scene().find("sound")->getComponent<Toggle>()->isOn());
    EXPECT_EQ(s.press(Key::backTab), "name");
    s.press(Key::enter);
    auto* field = s.scene().find("name")->getComponent<InputField>();
    ASSERT_TRUE(field->isFocused());
    for (Key k : {Key::space, Key::left, Key::up, Key::enter}) EXPECT_EQ(s.press(k), "name");
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(s.clicks["a"] + s.clicks["b"], 2);
    // Enter as the keyboard sends it ends the typing and presses nothing.
    s.world.engine.pendingInput().pressEnter();
    s.world.backend.stepFrame();
    EXPECT_FALSE(field->isFocused());
    // Tab leaves a field that is being typed into for the next control.
    s.press(Key::enter);
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(s.press(Key::tab), "sound");
    EXPECT_FALSE(field->isFocused());
}

TEST(KeyFocus, APanelThatOpensTakesTheFocusAndATouchHidesIt) {
    Screen s;
    s.press(Key::tab);
    EXPECT_EQ(s.press(Key::tab), "b");
    // The dialog covers the screen: its button is the only one left, and takes the focus.
    s.scene().find("dialog", true)->setActive(true);
    s.world.backend.advance(0.1);
    EXPECT_EQ(s.focus().control(s.scene())->name(), "ok");
    EXPECT_EQ(s.press(Key::tab), "ok");
    s.scene().find("dialog")->setActive(false);
    // A click hides the frame and forgets the control; the next key shows it again.
    s.tap({100, 130});
    EXPECT_EQ(s.clicks["a"], 1);
    EXPECT_FALSE(s.focus().shown());
    EXPECT_EQ(s.focus().control(s.scene()), nullptr);
    EXPECT_FALSE(s.focus().controlFrame(s.scene()));
    EXPECT_EQ(s.press(Key::down), "a");
    EXPECT_TRUE(s.focus().shown());
    ASSERT_TRUE(s.focus().controlFrame(s.scene()));
    // Switched off (store screenshots), keys pass and no frame shows.
    s.focus().setEnabled(false);
    EXPECT_EQ(s.press(Key::tab), "");
    EXPECT_FALSE(s.focus().shown());
}

TEST(KeyFocus, AMenuThatOpensBesideTheFocusedControlTakesTheFocus) {
    Screen s;
    s.press(Key::tab);
    EXPECT_EQ(s.press(Key::tab), "b");
    // A control that comes back among the others is no panel that opened: b keeps it.
    s.scene().find("d", true)->setActive(true);
    s.world.backend.advance(0.2);
    EXPECT_EQ(s.focus().control(s.scene())->name(), "b");
    // The menu draws over the row without covering b: its first control takes the focus.
    s.scene().find("menu", true)->setActive(true);
    s.world.backend.advance(0.2);
    EXPECT_EQ(s.focus().control(s.scene())->name(), "resume");
    EXPECT_EQ(s.press(Key::tab), "leave");
    s.world.backend.advance(0.2);
    EXPECT_EQ(s.focus().control(s.scene())->name(), "leave") << "it takes the focus once";
    // Nobody on the keys: the menu opens without a frame.
    s.scene().find("menu")->setActive(false);
    s.tap({700, 20});
    s.scene().find("menu", true)->setActive(true);
    s.world.backend.advance(0.2);
    EXPECT_FALSE(s.focus().shown());
}

TEST(KeyFocus, TabVisitsAFocusGroupAsOneBlock) {
    // Two columns of two buttons; as groups, Tab goes down each column before the next.
    TestWorld world([](Scene& s) {
        GameObject& canvas = s.create("Canvas");
        canvas.addComponent<Canvas>();
        canvas.addComponent<RectTransform>().stretch();
        for (int col = 0; col < 2; ++col) {
            GameObject& slot = s.create("slot" + std::to_string(col), &canvas);
            slot.addComponent<RectTransform>().place({0, 0}, {200, 400}, {200.0f + 300 * col, 300});
            slot.addComponent<FocusGroup>();
            for (int row = 0; row < 2; ++row) {
                box(s, std::to_string(col) + std::to_string(row), &slot,
                    {200.0f + 300 * col - 50, 150.0f + 150 * row, 100, 60})
                    .addComponent<Button>();
            }
        }
        box(s, "start", &canvas, {1000, 600, 200, 60}).addComponent<Button>();
    });
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        world.engine.pendingInput().keys.push_back(Key::tab);
        world.backend.stepFrame();
        order.push_back(world.engine.ui().keyFocus().control(world.scene())->name());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"00", "01", "10", "11", "start"}));
}

TEST(KeyFocus, ASliderTakesLeftAndRightForItsValue) {
    TestWorld world([](Scene& s) {
        GameObject& canvas = s.create("Canvas");
        canvas.addComponent<Canvas>();
        canvas.addComponent<RectTransform>().stretch();
        box(s, "music", &canvas, {100, 100, 300, 40}).addComponent<Slider>();
        box(s, "done", &canvas, {100, 300, 200, 60}).addComponent<Button>();
    });
    auto press = [&](Key k) {
        world.engine.pendingInput().keys.push_back(k);
        world.backend.stepFrame();
        return world.engine.ui().keyFocus().control(world.scene())->name();
    };
    auto* slider = world.scene().find("music")->getComponent<Slider>();
    EXPECT_EQ(press(Key::tab), "music");
    EXPECT_EQ(press(Key::right), "music");
    EXPECT_EQ(press(Key::right), "music");
    EXPECT_EQ(press(Key::left), "music");
    EXPECT_FLOAT_EQ(slider->value(), 0.1f);
    EXPECT_EQ(press(Key::down), "done");
}

// A world focus that claims the keys every frame and records what reaches it.
struct Board : ComponentOf<Board> {
    std::string_view typeName() const override { return "Board"; }
    std::vector<Key> got;
    bool claiming = true;
    void update(float) override {
        KeyFocus& f = engine().ui().keyFocus();
        got.insert(got.end(), f.worldKeys().begin(), f.worldKeys().end());
        if (claiming) f.claim(*this, &gameObject());
    }
};

TEST(KeyFocus, AClaimedWorldTakesTheArrowsAndEnterUnlessAControlHasTheFocus) {
    Screen s;
    Board& b = s.scene().create("board").addComponent<Board>();
    s.world.backend.stepFrame();
    // The first key only shows the focus; the following ones reach the board.
    s.press(Key::right);
    EXPECT_TRUE(b.got.empty());
    EXPECT_EQ(s.focus().worldObject(s.scene())->name(), "board");
    s.press(Key::right);
    s.press(Key::enter);
    s.press(Key::digit3);
    EXPECT_EQ(b.got, (std::vector<Key>{Key::right, Key::enter, Key::digit3}));
    // Tab goes to the buttons, Enter presses there; an arrow comes back and only shows.
    b.got.clear();
    EXPECT_EQ(s.press(Key::tab), "a");
    EXPECT_EQ(s.focus().worldObject(s.scene()), nullptr);
    s.press(Key::enter);
    EXPECT_EQ(s.clicks["a"], 1);
    EXPECT_EQ(s.press(Key::down), "");
    EXPECT_TRUE(b.got.empty());
    s.press(Key::down);
    EXPECT_EQ(b.got, (std::vector<Key>{Key::down}));
    // Without a claim the arrows move over the controls again.
    b.claiming = false;
    s.world.backend.advance(0.1);
    EXPECT_EQ(s.press(Key::right), "b");
}

TEST(PadButtons, StandForTheKeys) {
    InputFrame in;
    for (PadButton b : {PadButton::up, PadButton::right, PadButton::leftShoulder,
                        PadButton::rightShoulder, PadButton::a})
        in.pressPad(b);
    EXPECT_EQ(in.keys, (std::vector<Key>{Key::up, Key::right, Key::backTab, Key::tab, Key::enter}));
    EXPECT_TRUE(in.submit);
    EXPECT_FALSE(in.backKey);
    in.pressPad(PadButton::b);
    EXPECT_TRUE(in.backKey);
}

}  // namespace
}  // namespace gw
