// The small visual components on the headless backend: the frame animation's timing and
// ending, squaring of UI elements, constant rotation, the menu card and the touch filter.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/ui.h"
#include "engine/visual/fire_animation.h"
#include "engine/visual/ignore_ui_raycast_when_inactive.h"
#include "engine/visual/menu_memory_card.h"
#include "engine/visual/pop_in.h"
#include "engine/visual/rotate.h"
#include "engine/visual/ui_squared_rect.h"
#include "engine/world.h"

namespace gw {
namespace {

// Fixture for the component tests. Each test wires a small scene through load(), keeps pointers to
// the components it created there, then moves time with backend_.advance() and reads the
// components' state directly.
class VisualTest : public ::testing::Test {
  protected:
    // The wiring callback has run by the time this returns, so tests may use the pointers it
    // filled in straight away, without advancing a frame first.
    void load(std::function<void(Scene&)> wiring) {
        engine_.registerScene("Test", std::move(wiring));
        engine_.loadScene("Test");
    }
    // The root stretches over the whole 1280 x 720 screen, so a child's anchors are fractions of
    // those two sizes: an anchor height of 0.1 gives 72 pixels.
    static GameObject& canvas(Scene& s) {
        GameObject& c = s.create("Canvas");
        c.addComponent<Canvas>();
        c.addComponent<RectTransform>().stretch();
        return c;
    }
    // Must be declared before backend_, which is constructed with a reference to it; members are
    // built in declaration order and destroyed in reverse.
    Engine engine_;
    HeadlessBackend backend_{engine_, {1280, 720}, 0.01f};
};

// The checks fall at 0.01, 0.06, 0.11 and 0.16 s. Frames change every 0.05 s, so these times see
// frames 0, 1 and 2 and then the hidden object.
TEST_F(VisualTest, FireAnimationPlaysOnceThenHidesAndRestartsWhenShownAgain) {
    FireAnimation* fire = nullptr;
    load([&](Scene& s) {
        GameObject& o = s.create("Explosion");
        o.addComponent<SpriteRenderer>();
        fire = &o.addComponent<FireAnimation>();
        fire->fireAnimation = {"@fire/0", "@fire/1", "@fire/2"};
    });
    GameObject& obj = fire->gameObject();
    auto* sr = obj.getComponent<SpriteRenderer>();
    backend_.advance(0.01);
    EXPECT_EQ(sr->sprite, "@fire/0") << "the first frame shows at once";
    backend_.advance(0.05);
    EXPECT_EQ(sr->sprite, "@fire/1");
    backend_.advance(0.05);
    EXPECT_EQ(sr->sprite, "@fire/2");
    EXPECT_TRUE(obj.activeSelf());
    backend_.advance(0.05);
    EXPECT_FALSE(obj.activeSelf()) << "after the last frame the object hides itself";
    // Hiding alone is not enough: the repeating call has to be gone too, or it would go on ticking
    // for an object that has finished.
    EXPECT_FALSE(fire->isInvoking("StartAnimation"));

    obj.setActive(true);
    // Checked before any time passes, so it is the activation itself that must reset the counter,
    // not the next tick.
    EXPECT_EQ(fire->currentAnimCounter, 0);
    backend_.advance(0.01);
    EXPECT_EQ(sr->sprite, "@fire/0") << "shown again, it starts from the first frame";
}

TEST_F(VisualTest, LoopingFireAnimationStartsOverAt20FramesASecond) {
    FireAnimation* fire = nullptr;
    load([&](Scene& s) {
        GameObject& o = s.create("Flame");
        // This time the frames go to a UI Image instead of a SpriteRenderer; the animation has to
        // serve both.
        o.addComponent<Image>();
        fire = &o.addComponent<FireAnimation>();
        // Turning this off selects looping. With the default, as in the test before, the object
        // hides itself after the last frame.
        fire->isDestroyAfterFinishAnim = false;
        fire->fireAnimation = {"a", "b"};
    });
    auto* img = fire->gameObject().getComponent<Image>();
    std::string seen;
    for (int i = 0; i < 7; ++i) {
        // The short first step shows frame a; every later step covers exactly one tick of 0.05 s.
        backend_.advance(i == 0 ? 0.01 : 0.05);
        seen += img->sprite;
    }
    // The tick that starts over leaves the last picture in place, so b is seen twice in a row. A
    // loop of two frames therefore takes three ticks, 0.15 s.
    EXPECT_EQ(seen, "abbabba") << "a, b, then one tick to start over";
    EXPECT_TRUE(fire->gameObject().activeSelf());
}

TEST_F(VisualTest, SquaredRectKeepsItsLeftOrRightEdge) {
    RectTransform *left = nullptr, *right = nullptr, *after = nullptr, *normal = nullptr;
    load([&](Scene& s) {
        GameObject& c = canvas(s);
        // Zero offsets make each rectangle equal to its anchor box, so the expected pixels follow
        // from the anchors alone.
        auto make = [&](const char* name, float x0, float x1, float y0,
                        float y1) -> RectTransform& {
            GameObject& o = s.create(name, &c);
            auto& rt = o.addComponent<RectTransform>();
            rt.anchorMin = {x0, y0};
            rt.anchorMax = {x1, y1};
            rt.offsetMin = rt.offsetMax = {0, 0};
            return rt;
        };
        // 1280 x 720 canvas: a band of height 72 along the top.
        left = &make("LeftIcon", 0, 0.5f, 0, 0.1f);
        after = &make("LeftIconFollower", 0.5f, 0.75f, 0, 0.1f);
        auto& l = left->gameObject().addComponent<UISquaredRect>();
        l.site = UISquaredRect::left;
        // A follower given here is both moved and squared, unlike one given as afterNormalObj,
        // which is only moved.
        l.afterSquaredObj = &after->gameObject();
        right = &make("RightIcon", 0.5f, 1, 0.5f, 0.6f);
        normal = &make("NotMoved", 0.2f, 0.4f, 0.8f, 0.9f);
        // This box starts as 640 x 72 pixels from x = 640 to 1280. Keeping the right edge means
        // the left one moves to about 1208.
        right->gameObject().addComponent<UISquaredRect>().site = UISquaredRect::right;
    });
    // No time is advanced before reading, so the squaring has to be complete once the scene is
    // loaded. The left icon shrinks from 640 to 72 pixels wide, which puts its follower at x = 72
    // instead of 640.
    const Rect lr = left->screenRect();
    EXPECT_NEAR(lr.x, 0, 0.01);
    EXPECT_NEAR(lr.w, lr.h, 0.5) << "left-anchored: square, keeping its left edge";
    EXPECT_NEAR(lr.h, 72, 0.01);
    const Rect ar = after->screenRect();
    EXPECT_NEAR(ar.x, lr.x + lr.w, 0.5) << "the follower sits right after it";
    EXPECT_NEAR(ar.w, ar.h, 0.5) << "and is squared too";
    const Rect rr = right->screenRect();
    EXPECT_NEAR(rr.x + rr.w, 1280, 0.01) << "right-anchored: keeps its right edge";
    EXPECT_NEAR(rr.w, rr.h, 0.5);
    // Control case: a neighbour without the component keeps its anchors.
    EXPECT_EQ(normal->anchorMin.x, 0.2f);
}

TEST_F(VisualTest, SquaredRectSquaresOnlyOnFirstActivationAndPlacesANormalFollower) {
    RectTransform *icon = nullptr, *label = nullptr;
    load([&](Scene& s) {
        GameObject& c = canvas(s);
        GameObject& i = s.create("Icon", &c);
        icon = &i.addComponent<RectTransform>();
        icon->anchorMin = {0, 0};
        icon->anchorMax = {0.5f, 0.1f};
        icon->offsetMin = {0, 0};
        icon->offsetMax = {0, 0};
        GameObject& t = s.create("Label", &c);
        label = &t.addComponent<RectTransform>();
        label->anchorMin = {0.5f, 0};
        label->anchorMax = {1, 0.1f};
        // Offsets other than zero, so that the check further down can tell that they were cleared.
        label->offsetMin = {6, 6};
        label->offsetMax = {-6, -6};
        auto& sq = i.addComponent<UISquaredRect>();
        sq.afterNormalObj = &t;
    });
    // The width is changed through the anchor: 72 pixels of 1280 is 0.05625, down from 0.5.
    const float edge = icon->anchorMax.x;
    EXPECT_NEAR(edge, 72.0f / 1280.0f, 1e-4);
    EXPECT_NEAR(label->anchorMin.x, edge, 1e-6);
    EXPECT_EQ(label->anchorMax.x, 1.0f) << "a normal follower keeps its right anchor";
    EXPECT_EQ(label->offsetMin, (Vec2{0, 0})) << "and loses its offsets";
    icon->gameObject().setActive(false);
    icon->gameObject().setActive(true);
    EXPECT_NEAR(icon->anchorMax.x, edge, 1e-6) << "squared once only";
}

TEST_F(VisualTest, RotateTurnsAtItsSpeedAndStopsWithTime) {
    Rotate* rot = nullptr;
    load([&](Scene& s) {
        GameObject& o = s.create("Spinner");
        rot = &o.addComponent<Rotate>();
        rot->rotateSpeed = 90;
    });
    backend_.advance(0.5);
    // 90 degrees a second for half a second gives 45. The tolerance of 1 degree allows for about
    // 0.011 s of frame rounding.
    EXPECT_NEAR(rot->gameObject().transform.rotation, 45, 1.0);
    // If the rotation ignored the time scale, the next half second would take it to 90.
    engine_.setTimeScale(0);
    backend_.advance(0.5);
    EXPECT_NEAR(rot->gameObject().transform.rotation, 45, 1.0) << "a paused game does not turn";
}

TEST_F(VisualTest, MenuMemoryCardShowsItsPictureAndChangesIt) {
    MenuMemoryCard* card = nullptr;
    load([&](Scene& s) {
        GameObject& pic = s.create("memoPicture");
        pic.addComponent<SpriteRenderer>();
        GameObject& o = s.create("MenuCard");
        card = &o.addComponent<MenuMemoryCard>();
        card->memoSymbol = "\U0001F43B";
        // The picture belongs to a separate object, so the card has to write to that object's
        // SpriteRenderer and not to one of its own.
        card->memoObj = &pic;
    });
    auto* sr = card->memoObj->getComponent<SpriteRenderer>();
    EXPECT_EQ(sr->sprite, "\U0001F43B");
    card->ChangePic("\u26C5");
    EXPECT_EQ(sr->sprite, "\u26C5");
}

TEST_F(VisualTest, PopInGrowsToItsSizeOnRealTimeEachTimeItIsShown) {
    PopIn* pop = nullptr;
    load([&](Scene& s) {
        GameObject& c = canvas(s);
        GameObject& p = s.create("pause_Panel", &c);
        p.addComponent<RectTransform>().stretch();
        pop = &p.addComponent<PopIn>();
        pop->slide = 40;
    });
    Transform& tr = pop->gameObject().transform;
    engine_.setTimeScale(0);  // the pause panel opens while the game stands still
    // The starting pose, 85 % of full size and 40 units off as set in slide, must be in place
    // before the first frame; otherwise the panel would flash at full size.
    EXPECT_FLOAT_EQ(tr.localScale.x, 0.85f);
    EXPECT_FLOAT_EQ(tr.position.y, 40);
    float biggest = 0;
    // Thirty steps of 0.01 s: the whole animation has to fit into 0.3 s. The largest scale is
    // recorded at every step because the overshoot is over by the end.
    for (int i = 0; i < 30; ++i) {
        backend_.advance(0.01);
        biggest = std::max(biggest, tr.localScale.x);
    }
    EXPECT_FLOAT_EQ(tr.localScale.x, 1);
    EXPECT_FLOAT_EQ(tr.position.y, 0);
    EXPECT_GT(biggest, 1.0f) << "a soft overshoot";
    EXPECT_LT(biggest, 1.05f);
    EXPECT_FALSE(pop->isPlaying());
    pop->gameObject().setActive(false);
    pop->gameObject().setActive(true);
    EXPECT_FLOAT_EQ(tr.localScale.x, 0.85f) << "shown again, it arrives again";
}

TEST_F(VisualTest, InactiveObjectsNeverCatchTouches) {
    IgnoreUiRaycastWhenInactive* filter = nullptr;
    GameObject* panel = nullptr;
    load([&](Scene& s) {
        GameObject& c = canvas(s);
        panel = &s.create("dontTouchPanel", &c);
        panel->addComponent<RectTransform>().stretch();
        panel->addComponent<Image>();
        filter = &panel->addComponent<IgnoreUiRaycastWhenInactive>();
    });
    EXPECT_TRUE(filter->isRaycastLocationValid({10, 10}));
    EXPECT_EQ(engine_.ui().raycast(engine_.scene(), {10, 10}), panel);
    // Switches off the canvas, not the panel. The panel's own flag stays on, so the filter has to
    // take inactive parents into account.
    panel->parent()->setActive(false);
    EXPECT_FALSE(filter->isRaycastLocationValid({10, 10}));
    EXPECT_EQ(engine_.ui().raycast(engine_.scene(), {10, 10}), nullptr);
}

}  // namespace
}  // namespace gw
