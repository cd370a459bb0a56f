// The title screen's logo at the window sizes players use: inside the screen, clear of the
// settings button and the subtitle, made of the standard pack's first set, catching no touch.
#include "screens/title_logo.h"

#include <cmath>
#include <numbers>

#include "match/picture_lists.h"
#include "menu_fixture.h"

namespace gw::test {
namespace {

class TitleLogoTest : public MenuFixture {
  protected:
    /// The drawn extent of the logo in canvas units: every picture and text, turned ones by
    /// the box their turned rectangle needs.
    Rect logoBounds() {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        std::vector<GameObject*> todo{find("gameLogo")};
        while (!todo.empty()) {
            GameObject* o = todo.back();
            todo.pop_back();
            for (GameObject* c : o->children()) todo.push_back(c);
            if (!o->getComponent<Image>() && !o->getComponent<Text>()) continue;
            const Rect r = o->getComponent<RectTransform>()->canvasRect();
            const float a = o->worldRotation() * std::numbers::pi_v<float> / 180.0f;
            const float w = r.w * std::abs(std::cos(a)) + r.h * std::abs(std::sin(a));
            const float h = r.w * std::abs(std::sin(a)) + r.h * std::abs(std::cos(a));
            const Vec2 m = r.center();
            x0 = std::min(x0, m.x - w / 2);
            x1 = std::max(x1, m.x + w / 2);
            y0 = std::min(y0, m.y - h / 2);
            y1 = std::max(y1, m.y + h / 2);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    Rect rectOf(const std::string& name) {
        return find(name)->getComponent<RectTransform>()->canvasRect();
    }
};

bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_F(TitleLogoTest, ShowsTheFirstStandardSetAndTheNameAndCatchesNoTouch) {
    ASSERT_TRUE(shown("gameLogo"));
    const auto sets = pictures::loadPack(engine.resources(), "standard");
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(find("gameLogoCard_0Picture")->getComponent<Image>()->sprite, sets[0].first);
    EXPECT_EQ(find("gameLogoCard_1Picture")->getComponent<Image>()->sprite, sets[0].second);
    EXPECT_EQ(find("gameLogoCard_2Picture")->getComponent<Image>()->sprite, sets[0].combined);
    EXPECT_EQ(text("gameTitle"), "Gallowind");
    // A touch on the front card lands on the title screen's content, not on the logo.
    EXPECT_EQ(tap("gameLogoCard_2"), "title_Screen_Panel_Content");
}

TEST_F(TitleLogoTest, StaysInsideTheScreenAndClearOfItsNeighboursAtEveryWindowSize) {
    for (Vec2 screen : {Vec2{1280, 720}, Vec2{1920, 1080}, Vec2{2560, 1440}, Vec2{1024, 768},
                        Vec2{720, 1000}, Vec2{480, 800}, Vec2{1600, 600}}) {
        SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
        backend.setScreenSize(screen);
        advance(0.1);
        const Rect logo = logoBounds();
        const Rect canvas = find("Canvas")->getComponent<Canvas>()->canvasRect(screen);
        EXPECT_GE(logo.x, canvas.x + look::spacing);
        EXPECT_GE(logo.y, canvas.y + look::spacing / 2);
        EXPECT_LE(logo.x + logo.w, canvas.x + canvas.w - look::spacing);
        EXPECT_FALSE(overlap(logo, rectOf("settingsButton"))) << "the logo runs under Settings";
        EXPECT_FALSE(overlap(logo, rectOf("gameSubtitlePanel")))
            << "the logo runs into the subtitle";
    }
}

}  // namespace
}  // namespace gw::test
