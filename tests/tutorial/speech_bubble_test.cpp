// The tutor's speech bubble at the window sizes players use: inside the screen with a margin,
// its tail leaving the bubble's edge and ending at the owl, its text inside the bubble.
#include "screens/tutorial/speech_bubble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/look.h"
#include "engine/ui.h"
#include "match/settings.h"
#include "profile/profile_data.h"
#include "screens/main_scene.h"
#include "screens/screen_hooks.h"
#include "screens/tutorial/tutorial.h"

namespace gw {
namespace {

const Vec2 kSizes[] = {{1280, 720}, {1920, 1080}, {2560, 1440}, {1024, 768},
                       {720, 1000}, {480, 800},   {1600, 600},  {400, 400}};

float distanceToRect(Vec2 p, const Rect& r) {
    const float dx = std::max({r.x - p.x, 0.0f, p.x - (r.x + r.w)});
    const float dy = std::max({r.y - p.y, 0.0f, p.y - (r.y + r.h)});
    return std::sqrt(dx * dx + dy * dy);
}

bool inside(const Rect& inner, const Rect& outer, float margin) {
    return inner.x >= outer.x + margin - 0.01f && inner.y >= outer.y + margin - 0.01f &&
           inner.x + inner.w <= outer.x + outer.w - margin + 0.01f &&
           inner.y + inner.h <= outer.y + outer.h - margin + 0.01f;
}

Rect rectOf(GameObject& o) { return o.getComponent<RectTransform>()->canvasRect(); }

/// Where the drawn tail picture ends: it points down and is turned about its centre.
Vec2 drawnTip(GameObject& tail) {
    const Rect r = rectOf(tail);
    const float a = tail.worldRotation() * std::numbers::pi_v<float> / 180;
    return r.center() + Vec2{std::sin(a), std::cos(a)} * (r.h / 2);
}

/// The checks every layout must pass: the bubble a margin inside the screen, the tail from
/// the bubble's edge to the owl, the drawn tail where the layout says.
void expectGoodLayout(SpeechBubble& b, const Rect& screen) {
    const Rect bubble = rectOf(b.gameObject());
    const Rect owl = rectOf(*b.tutor);
    EXPECT_TRUE(inside(bubble, screen, b.margin))
        << "bubble " << bubble.x << "," << bubble.y << " " << bubble.w << "x" << bubble.h
        << " on a screen of " << screen.w << "x" << screen.h;
    EXPECT_LE(distanceToRect(b.tailTip(), owl), b.gap + 1) << "the tail ends at the owl";
    EXPECT_NEAR(distanceToRect(b.tailBase(), bubble), 0, 0.01f) << "the tail leaves the edge";
    EXPECT_GT(distanceToRect(b.tailTip(), bubble), 8) << "the tail sticks out";
    const Vec2 drawn = drawnTip(*b.tail);
    EXPECT_NEAR(drawn.x, b.tailTip().x, 0.5f);
    EXPECT_NEAR(drawn.y, b.tailTip().y, 0.5f);
}

class SpeechBubbleTest : public ::testing::Test {
  protected:
    Engine engine;
    HeadlessBackend backend{engine};
    std::shared_ptr<ProfileData> saved = std::make_shared<MemoryProfileData>();

    void SetUp() override {
        Settings::ResetProcessState();
        for (int k = 0; k < 3; ++k) (void)saved->SetInt("Gekauft: " + std::to_string(k), 1);
        engine.registerScene("Main Scene", [this](Scene& s) {
            MainSceneDeps deps;
            deps.saved = saved;
            deps.seed = 11;
            deps.withTutorial = true;
            wireMainScene(s, deps);
        });
    }
    void TearDown() override { engine.setTimeScale(1); }
};

TEST_F(SpeechBubbleTest, TheTutorsBubbleStaysOnScreenAndPointsAtTheOwlAtEveryWindowSize) {
    engine.loadScene("Main Scene");
    GameObject* bubble = engine.scene().find("speechBubble", true);
    ASSERT_NE(bubble, nullptr);
    for (int i = 0; i < 600 && !bubble->activeInHierarchy(); ++i) backend.stepFrame();
    ASSERT_TRUE(bubble->activeInHierarchy()) << "the tutor never talked";
    auto& layout = *bubble->getComponent<SpeechBubble>();
    GameObject& text = *bubble->child("speechText");
    for (Vec2 size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        backend.setScreenSize(size);
        backend.stepFrame();
        const Rect screen = Canvas{}.canvasRect(size);
        expectGoodLayout(layout, screen);
        // Upright, the board reaches down to the tutor: the bubble goes to its left.
        EXPECT_EQ(layout.isAboveTutor(), size.x >= size.y);
        EXPECT_TRUE(inside(rectOf(text), rectOf(*bubble), 0)) << "the text keeps to the bubble";
        // A narrow window's units are small: its bubble and text grow, and never shrink.
        EXPECT_GE(text.getComponent<Text>()->fontSize, look::textSmall);
    }
}

// With the owl in a top corner there is no room above it: the bubble goes to its left.
TEST(SpeechBubbleLayout, AnOwlAtTheTopGetsTheBubbleOnItsLeft) {
    Engine engine;
    HeadlessBackend backend{engine};
    engine.registerScene("S", [](Scene& s) {
        GameObject& canvas = s.create("Canvas");
        canvas.addComponent<Canvas>();
        canvas.addComponent<RectTransform>().stretch();
        GameObject& owl = s.create("owl", &canvas);
        owl.addComponent<RectTransform>().place({1, 0}, {150, 150}, {-140, 100});
        GameObject& bubble = s.create("bubble", &canvas);
        bubble.addComponent<RectTransform>();
        GameObject& tail = s.create("tail", &bubble);
        tail.addComponent<RectTransform>();
        auto& b = bubble.addComponent<SpeechBubble>();
        b.tutor = &owl;
        b.tail = &tail;
    });
    engine.loadScene("S");
    for (Vec2 size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        backend.setScreenSize(size);
        backend.stepFrame();
        auto& b = *engine.scene().find("bubble")->getComponent<SpeechBubble>();
        expectGoodLayout(b, Canvas{}.canvasRect(size));
        EXPECT_FALSE(b.isAboveTutor());
    }
}

}  // namespace
}  // namespace gw
