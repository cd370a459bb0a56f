#include <gtest/gtest.h>

#include "test_scene.h"

namespace gw {
namespace {

using testing::TestWorld;

GameObject& panel(Scene& s, const std::string& name, GameObject* parent, Rect r,
                  bool image = true) {
    GameObject& o = s.create(name, parent);
    o.addComponent<RectTransform>().place({0, 0}, {r.w, r.h}, {r.x + r.w / 2, r.y + r.h / 2});
    if (image) o.addComponent<Image>();
    return o;
}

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
              panel(s, "dontTouchPanel", &canvas, {0, 0, 1280, 720}).setActive(false);
          }) {}
    Scene& scene() { return world.scene(); }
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
    m.world.engine.pendingInput().touches.push_back({0, {450, 120}, TouchPhase::ended});
    m.world.backend.stepFrame();
    EXPECT_EQ(m.clicks, 0);
    EXPECT_EQ(m.backClicks, 0);
    m.scene().find("playButton")->getComponent<Button>()->interactable = false;
    m.tap({150, 120});
    EXPECT_EQ(m.clicks, 0);
}

TEST(Layout, AnchorsOffsetsAndScaleComposeDownTheTree) {
    Menu m;
    GameObject& canvas = *m.scene().find("Canvas");
    GameObject& box = m.scene().create("box", &canvas);
    box.addComponent<RectTransform>().stretch(100);
    GameObject& inner = m.scene().create("inner", &box);
    inner.addComponent<RectTransform>().place({1, 1}, {100, 50}, {-60, -35});
    EXPECT_EQ(box.getComponent<RectTransform>()->canvasRect(), (Rect{100, 100, 1080, 520}));
    EXPECT_EQ(inner.getComponent<RectTransform>()->canvasRect(), (Rect{1070, 560, 100, 50}));
    // Scaling the parent to half about its centre (640, 360) pulls the child with it.
    box.transform.localScale = {0.5f, 0.5f};
    EXPECT_EQ(inner.getComponent<RectTransform>()->canvasRect(), (Rect{855, 460, 50, 25}));
    // A larger screen keeps the layout and scales the pixels.
    m.world.backend.setScreenSize({2560, 1440});
    EXPECT_EQ(inner.getComponent<RectTransform>()->screenRect(), (Rect{1710, 920, 100, 50}));
}

TEST(InputFields, TypingGoesToTheFocusedFieldThroughItsFilter) {
    Menu m;
    GameObject& canvas = *m.scene().find("Canvas");
    GameObject& nameObj = panel(m.scene(), "inputField_Names_0", &canvas, {100, 300, 300, 60});
    auto& field = nameObj.addComponent<InputField>();
    field.characterLimit = 5;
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
    EXPECT_EQ(field.displayText(), "Abcdé\u200B");
    m.world.engine.pendingInput().backspaces = 1;
    m.world.backend.stepFrame();
    EXPECT_EQ(field.text(), "Abcd");
    m.tap({700, 600});  // a touch elsewhere ends the edit
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ended, "Abcd");
}

}  // namespace
}  // namespace gw
