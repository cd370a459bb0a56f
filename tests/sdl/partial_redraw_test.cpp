// The real game in a window with the software renderer (dummy video driver), which draws
// only the part of each frame that changed: every frame presented must look exactly like
// the same scene drawn whole. A second renderer with its own picture cache draws that whole
// frame off-screen after every step, so each frame of a walk through the screens is
// compared pixel for pixel, at 1280x720 and at the smallest window, 960x540. The same walk
// tabs round every screen: each control that takes the focus shows its frame in the window.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "app/scenes.h"
#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/sdl_backend.h"
#include "platform/key_value_store.h"
#include "support/answer_fields.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

struct Size {
    int w, h;
};

class PartialRedrawTest : public ::testing::TestWithParam<Size> {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        dir_ = fs::temp_directory_path() / ("gw-partial-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "data");
        {
            // Past the tutorial, so the game opens on the title screen.
            auto opened = KeyValueStore::open(dir_ / "data" / "profile.db");
            ASSERT_TRUE(opened.store) << opened.result.message;
            ASSERT_TRUE(opened.store->setInt("Tutorial", 1).ok());
        }
    }
    void TearDown() override {
        if (engine_) {
            engine_->endApplication();
            engine_->setBackend(nullptr);
        }
        driver_.reset();
        engine_.reset();
        ctx_.reset();
        fs::remove_all(dir_);
    }

    void start(const std::string& match = "") {
        AppOptions o;
        o.headless = true;  // silent audio, no relay of its own; the window is still real
        o.dataDir = (dir_ / "data").string();
        o.match = match;
        ctx_ = GameContext::create(o);
        engine_ = std::make_unique<Engine>();
        registerScenes(*engine_, *ctx_);
        WindowOptions wo;
        wo.width = GetParam().w;
        wo.height = GetParam().h;
        wo.hidden = true;
        wo.vsync = false;
        std::string error;
        ASSERT_TRUE(backend_.open(wo, true, error)) << error;
        ASSERT_EQ(backend_.rendererName(), "software");
        FontFiles fonts;
        ASSERT_TRUE(findFonts(fonts, error)) << error;
        ASSERT_TRUE(wholeGlyphs_.open(fonts, error)) << error;
        wholeGlyphs_.setRenderer(backend_.renderer());
        engine_->setBackend(&backend_);
        engine_->loadScene(firstScene(o));
        driver_ = std::make_unique<Driver>(
            *engine_,
            [this] {
                (void)backend_.step(*engine_, 1.0f / 60);
                backend_.present(*engine_);
                compare();
            },
            1.0f / 60);
        addGameCommands(*driver_, *engine_, *ctx_);
    }

    /// Runs driver commands; each must succeed.
    void run(const std::vector<std::string>& commands) {
        for (const std::string& c : commands) {
            step_ = c;
            const std::string answer = driver_->execute(c);
            ASSERT_NE(answer.find("\"ok\":true"), std::string::npos) << c << ": " << answer;
        }
    }

    // The window's pixels against the scene drawn whole; the first frame that differs is
    // kept as two pictures in the temporary folder for a look. A frame with stand-ins for
    // shapes not painted yet is drawn again next frame: that one must be right.
    void compare() {
        if (!comparing_ || backend_.frameUnfinished()) return;
        const int w = GetParam().w, h = GetParam().h;
        std::vector<Uint32> window(static_cast<std::size_t>(w) * h), whole(window.size());
        SDL_Renderer* r = backend_.renderer();
        ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, window.data(), w * 4),
                  0)
            << SDL_GetError();
        TexturePtr target(
            SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
        ASSERT_TRUE(target && SDL_SetRenderTarget(r, target.get()) == 0) << SDL_GetError();
        // Twice: a shape is painted the second frame it is asked for, and the first draws
        // stand-ins. The frame drawn whole has every shape painted.
        for (int i = 0; i < 2; ++i)
            wholeRenderer_.draw(*engine_, r, {static_cast<float>(w), static_cast<float>(h)});
        ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, whole.data(), w * 4),
                  0);
        SDL_SetRenderTarget(r, nullptr);
        ++frames_;
        int differ = 0, x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                if ((window[i] & 0xffffff) == (whole[i] & 0xffffff)) continue;
                ++differ;
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        if (differ == 0 || failures_++ > 0) return;
        ADD_FAILURE() << differ << " stale pixels in " << x0 << "," << y0 << " - " << x1 << ","
                      << y1 << " after '" << step_ << "' (frame " << frames_ << ")";
        save(window, "window.png");
        save(whole, "whole.png");
    }
    void save(std::vector<Uint32>& px, const char* name) const {
        const int w = GetParam().w, h = GetParam().h;
        SurfacePtr s(SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_ARGB8888));
        for (Uint32& p : px) p |= 0xff000000u;
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/') c = '-';
        const fs::path out = fs::temp_directory_path() / ("gw-partial-" + test + "-" + name);
        if (s) IMG_SavePNG(s.get(), out.string().c_str());
    }

    /// What the window holds now.
    std::vector<Uint32> windowPixels() {
        const int w = GetParam().w, h = GetParam().h;
        std::vector<Uint32> px(static_cast<std::size_t>(w) * h);
        EXPECT_EQ(SDL_RenderReadPixels(backend_.renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                       px.data(), w * 4),
                  0)
            << SDL_GetError();
        return px;
    }

    /// From the title: a match of the player and three computers, started.
    void startMatchOfFour() {
        run({"tap playOfflineButton", "advance 1"});
        for (int slot = 1; slot < 4; ++slot)
            run({"tap kiButtons_" + std::to_string(slot), "advance 0.3"});
        run({"tap playButtonPanel", "advance 3"});
    }

    /// The player in slot 0 turns the first cards not found yet on each turn; the computers
    /// find the sets. True when the match finished.
    bool playToTheEnd() {
        for (int i = 0; i < 400; ++i) {
            const std::string m = driver_->execute("match");
            if (m.find("\"finished\":true") != std::string::npos) return true;
            if (test::intField(m, "turn") != 0 || test::intField(m, "currentChosen") >= 3) {
                run({"advance 0.25"});
                continue;
            }
            // One card at a time: a card the computer turned may still be closing when the turn
            // passes and refuses the tap, so the next round taps it again.
            const std::string taken =
                "|" + test::stringField(m, "found") + test::stringField(m, "turned");
            for (int id = 0; id < test::intField(m, "cards").value_or(0); ++id) {
                if (taken.find("|" + std::to_string(id) + "|") != std::string::npos) continue;
                driver_->execute("tap " + std::to_string(id) + "(Clone)");
                break;
            }
            run({"advance 0.3"});
        }
        return false;
    }

    fs::path dir_;
    std::unique_ptr<GameContext> ctx_;
    std::unique_ptr<Engine> engine_;
    SdlBackend backend_;
    GlyphCache wholeGlyphs_;
    SceneRenderer wholeRenderer_{wholeGlyphs_};
    std::unique_ptr<Driver> driver_;
    bool comparing_ = false;
    int frames_ = 0, failures_ = 0;
    std::string step_;
};

// Two suites, so the two walks run side by side.
class MenusInParts : public PartialRedrawTest {};
class AMatchInParts : public PartialRedrawTest {};

// Tab along the title, the shop and its sponsor, the online menu, the setup screen.
TEST_P(MenusInParts, LookTheSameAsDrawnWhole) {
    start();
    run({"advance 4"});
    comparing_ = true;
    run({"advance 0.5", "key tab", "advance 0.2", "key tab", "advance 0.2", "key tab",
         "advance 0.2", "key tab", "advance 0.2", "key tab", "advance 0.2"});
    run({"tap shopButton", "advance 1", "tap rewardedAdsButton", "advance 1.2",
         "tap sponsorCloseButton", "advance 1", "key back", "advance 1"});
    run({"tap onlineButton", "advance 1.5", "key back", "advance 1"});
    run({"tap playOfflineButton", "advance 1"});
    for (int i = 0; i < 8; ++i) run({"key tab", "advance 0.1"});
    run({"key back", "advance 1"});
    EXPECT_GT(frames_, 300);
}

// A match of four from the setup screen: the leave-match question while the computers
// play on, the pause menu, and the result screen.
TEST_P(AMatchInParts, AndItsResultsLookTheSameAsDrawnWhole) {
    start();
    run({"advance 4"});
    startMatchOfFour();
    comparing_ = true;
    run({"advance 0.5", "key back", "advance 1.5", "key back", "advance 0.5", "tap pauseButton",
         "advance 0.8", "tap rematchButton", "advance 0.8"});
    comparing_ = false;
    ASSERT_TRUE(playToTheEnd()) << driver_->execute("match");
    comparing_ = true;
    run({"advance 3"});
    EXPECT_GT(frames_, 200);
}

// Every control that Tab reaches on a screen shows the focus frame in the window: the
// band around the control changes when the focus comes to it.
class FocusFrames : public PartialRedrawTest {
  protected:
    struct Band {
        int x0, y0, x1, y1;  // the frame's outer rectangle, clipped to the window
        Rect control;
    };
    std::optional<Band> bandOf(const std::string& name) {
        float r[4];
        if (!test::numberList(driver_->execute("find " + name), "rect", 4, r)) return {};
        // The frame sits a gap outside the control, a few pixels wide (at most 10 at this size).
        const float m = 10 * GetParam().h / 720.0f;
        Band b{std::max(0, static_cast<int>(r[0] - m)),
               std::max(0, static_cast<int>(r[1] - m)),
               std::min(GetParam().w, static_cast<int>(r[0] + r[2] + m)),
               std::min(GetParam().h, static_cast<int>(r[1] + r[3] + m)),
               {r[0], r[1], r[2], r[3]}};
        return b;
    }
    /// Tabs once round the screen's controls (at most `most`); each must show its frame.
    /// Returns the controls visited.
    std::vector<std::string> tabRound(const std::string& screen, int most = 30) {
        std::vector<std::string> seen;
        for (int i = 0; i < most; ++i) {
            const std::vector<Uint32> before = windowPixels();
            run({"key tab", "advance 0.1"});
            const std::string name = test::stringField(driver_->execute("focus"), "focus");
            if (name.empty() || (!seen.empty() && name == seen.front())) break;
            seen.push_back(name);
            const std::vector<Uint32> after = windowPixels();
            const std::optional<Band> b = bandOf(name);
            if (!b) {
                ADD_FAILURE() << screen << ": no rectangle for " << name;
                continue;
            }
            int band = 0, changed = 0;
            for (int y = b->y0; y < b->y1; ++y)
                for (int x = b->x0; x < b->x1; ++x) {
                    if (b->control.contains({x + 0.5f, y + 0.5f})) continue;
                    const std::size_t at = static_cast<std::size_t>(y) * GetParam().w + x;
                    ++band;
                    changed += (before[at] & 0xffffff) != (after[at] & 0xffffff);
                }
            EXPECT_GT(changed, band / 5)
                << screen << ": no frame around " << name << " (" << changed << " of " << band
                << " pixels around it changed)";
        }
        EXPECT_FALSE(seen.empty()) << screen;
        return seen;
    }
};

TEST_P(FocusFrames, ShowOnEveryControlOfEveryScreen) {
    start();
    run({"advance 4"});
    EXPECT_EQ(tabRound("title").size(), 5u);
    run({"tap settingsButton", "advance 1"});
    tabRound("settings");
    run({"key back", "advance 1", "tap shopButton", "advance 1"});
    tabRound("shop");
    run({"key back", "advance 1", "tap onlineButton", "advance 1.5"});
    tabRound("online menu (connecting: the game has no relay here)");
    run({"key back", "advance 1", "tap playOfflineButton", "advance 1"});
    const std::vector<std::string> setup = tabRound("setup screen");
    for (const char* control : {"gameSizeButtons_0", "memoPackChangeButton", "randomMemosButton",
                                "prepareBackButton", "playButtonPanel"})
        EXPECT_NE(std::find(setup.begin(), setup.end(), control), setup.end()) << control;
    run({"key back", "advance 1"});
    startMatchOfFour();
    // The pause menu takes the focus as it opens; Tab goes round it.
    run({"key tab", "advance 0.2"});
    ASSERT_EQ(test::stringField(driver_->execute("focus"), "focus"), "pauseButton");
    run({"key enter", "advance 0.8"});
    EXPECT_EQ(test::stringField(driver_->execute("focus"), "focus"), "rematchButton");
    tabRound("pause menu");
    run({"tap rematchButton", "advance 0.8", "key back", "advance 1"});
    tabRound("leave-match question");
    run({"key back", "advance 0.5"});
    ASSERT_TRUE(playToTheEnd()) << driver_->execute("match");
    run({"advance 3"});
    tabRound("result screen");
}

std::string sizeName(const ::testing::TestParamInfo<Size>& p) {
    return std::to_string(p.param.w) + "x" + std::to_string(p.param.h);
}
INSTANTIATE_TEST_SUITE_P(Sizes, MenusInParts, ::testing::Values(Size{1280, 720}, Size{960, 540}),
                         sizeName);
INSTANTIATE_TEST_SUITE_P(Sizes, AMatchInParts, ::testing::Values(Size{1280, 720}, Size{960, 540}),
                         sizeName);
INSTANTIATE_TEST_SUITE_P(Sizes, FocusFrames, ::testing::Values(Size{1280, 720}, Size{960, 540}),
                         sizeName);

}  // namespace
}  // namespace gw
