// The automation driver on the headless backend: every built-in command answers through the
// one command map, and the game's own commands sit in it beside them.
#include "engine/driver.h"

#include <gtest/gtest.h>

#include "engine/ui.h"
#include "test_scene.h"

namespace gw {
namespace {

using testing::TestWorld;

// Member order matters: the world's builder captures this menu, and the driver is built from the
// world's engine and backend, so clicks must come first and driver last.
struct DrivenMenu {
    int clicks = 0;
    TestWorld world;
    // The driver moves the game through this callback, one backend frame per call, and is given
    // the length of a frame beside it.
    Driver driver{world.engine, [this] { world.backend.stepFrame(); }, world.backend.frameStep()};

    DrivenMenu()
        : world([this](Scene& s) {
              GameObject& canvas = s.create("Canvas");
              canvas.addComponent<Canvas>();
              canvas.addComponent<RectTransform>().stretch();
              GameObject& play = s.create("playButton", &canvas);
              // The last pair is the centre: 200x80 around (200,140) spans x 100 to 300 and y 100
              // to 180, the rect [100,100,200,80] that the find case expects.
              play.addComponent<RectTransform>().place({0, 0}, {200, 80}, {200, 140});
              play.addComponent<Image>();
              play.addComponent<Button>().onClick.addListener([this] { ++clicks; });
              // A panel over the lower button swallows its touches, as for a person.
              GameObject& low = s.create("lowButton", &canvas);
              low.addComponent<RectTransform>().place({0, 0}, {200, 80}, {200, 400});
              low.addComponent<Image>();
              // A hundred per click keeps the two buttons apart in one counter: a single touch
              // leaking through the cover would make the expected 3 a 103.
              low.addComponent<Button>().onClick.addListener([this] { clicks += 100; });
              // Created after lowButton under the same parent, so it lies on top. It spans y 300
              // to 500 around the button's 360 to 440, and having no Button it takes the touch
              // without counting a click.
              GameObject& cover = s.create("cover", &canvas);
              cover.addComponent<RectTransform>().place({0, 0}, {400, 200}, {200, 400});
              cover.addComponent<Image>();
          }) {}

    bool answers(const std::string& line, const std::string& part) {
        // The whole reply is kept, so a failed check can print it although only a part was
        // compared.
        last = driver.execute(line);
        return last.find(part) != std::string::npos;
    }
    std::string last;
};

TEST(DriverCommands, EveryBuiltInCommandAnswersThroughTheCommandMap) {
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"", R"("error":"empty command")"},
        {"warp 9", "unknown command 'warp'"},
        {"advance 0.5", R"("time":0.5)"},
        {"advance", "advance needs SECONDS"},
        {"advance 0.5s", "advance needs SECONDS"},
        {"advance 1e-400", "advance needs SECONDS"},  // too small for a double
        {"advance nan", "advance needs SECONDS"},
        {"tap playButton", R"("hit":"playButton")"},
        {"tap lowButton", R"("hit":"cover")"},
        {"tap nowhere", "no object 'nowhere'"},
        {"tap", "tap needs NAME"},
        {"hold playButton 0.25", R"("hit":"playButton")"},
        {"hold playButton", "hold needs NAME SECONDS"},
        {"touch 200 140", R"("hit":"playButton")"},
        {"touch 200", "touch needs X Y"},
        {"key tab", R"("focus":"playButton")"},
        {"key sideways", "key knows back"},
        {"pad sideways", "pad knows a"},
        {"focus", R"("control":true)"},
        {"type hello", "no input field has the focus"},
        {"backspace", "no input field has the focus"},
        {"enter", "no input field has the focus"},
        {"find playButton", R"("rect":[100,100,200,80])"},
        {"find", "find needs NAME"},
        {"inspect playButton", R"("type":"Button")"},
        {"dump", R"("scene":"Test")"},
        {"screenshot", "screenshot needs FILE"},
        {"app", R"("paused":false)"},
        {"app sideways", "app takes no argument"},
        {"time", R"("timeScale":1)"},
    };
    // One menu serves all cases, so their order counts: the clock starts at zero for "advance
    // 0.5", and "key tab" gives playButton the focus that "focus" then reports.
    DrivenMenu m;
    for (const auto& c : cases)
        EXPECT_TRUE(m.answers(c.line, c.answer)) << c.line << ": " << m.last;
    // The refused lines add nothing, nor does "enter", although playButton has the key focus by
    // then.
    EXPECT_EQ(m.clicks, 3) << "tap, hold and touch each clicked playButton once, lowButton never";

    // Comes after the table because it leaves a quit request on the shared engine.
    EXPECT_EQ(m.driver.execute("quit"), Driver::ok());
    EXPECT_TRUE(m.world.engine.quitRequested());
}

TEST(DriverCommands, AGameCommandGetsItsWordsAndMayReplaceABuiltIn) {
    DrivenMenu m;
    Driver::Args heard;
    m.driver.addCommand("say", [&](const Driver::Args& args) {
        heard = args;
        return Driver::ok();
    });
    EXPECT_EQ(m.driver.execute(R"(say "two words" "a \"b\"")"), Driver::ok());
    // The command's own name is word 0; quotes join words, and a backslash keeps a quote inside
    // one.
    EXPECT_EQ(heard, (Driver::Args{"say", "two words", "a \"b\""}));

    m.driver.addCommand("time", [](const Driver::Args&) { return Driver::error("mine"); });
    EXPECT_TRUE(m.answers("time", R"("error":"mine")")) << m.last;
    EXPECT_TRUE(m.answers("advance 0.25", R"("time":0.25)")) << "the other built-ins stay";
}

}  // namespace
}  // namespace gw
