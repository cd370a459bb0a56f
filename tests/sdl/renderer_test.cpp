// The window backend drawing off-screen (dummy video driver, software renderer): panels,
// clipping, fill amounts, pressed and disabled buttons, world sprites with scale, flip,
// rotation and sorting order; and SDL events (mouse, touch, keys, a game controller) turned
// into the engine's input.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/engine.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace gw {
namespace {

// Builds small scenes, runs them through an Engine tied to a hidden 1280x720 SDL window, and
// judges the outcome by pixels or by the input the engine received. Drawing tests go through
// load(), which wires a scene and steps it once, then shoot(), which stores a screenshot that at()
// reads; at() therefore needs a shoot() before it, and a new one after each change. Input tests
// push SDL events, let the backend poll them into the engine's pending input, and step the engine
// to use that input up before the next poll.
struct Rgb {
    int r, g, b;
};

class RendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL reads both variables when video and the renderer start, so they are set before the
        // backend opens; the last argument replaces values already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        WindowOptions wo;
        wo.hidden = true;
        wo.vsync = false;
        wo.prepaint = false;
        std::string error;
        ASSERT_TRUE(backend_.open(wo, true, error)) << error;
        engine_.setBackend(&backend_);
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ =
            std::filesystem::temp_directory_path() / ("gw-renderer-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // The backend is declared after the engine and so destroyed before it; detaching it here
        // keeps the engine from holding a pointer to a dead object.
        engine_.setBackend(nullptr);
        std::filesystem::remove_all(dir_);
    }

    // Pointers that a test's wiring lambda stores are filled when this returns, and the scene has
    // already lived through one frame of a sixtieth.
    void load(std::function<void(Scene&)> wiring) {
        engine_.registerScene("Test", std::move(wiring));
        engine_.loadScene("Test");
        engine_.step(1.0f / 60);
    }

    // Takes a screenshot through the backend and reads it back.
    void shoot() {
        const std::string file = (dir_ / "shot.png").string();
        std::string error;
        ASSERT_TRUE(backend_.screenshot(engine_, file, error)) << error;
        SDL_Surface* s = IMG_Load(file.c_str());
        ASSERT_NE(s, nullptr);
        // Whatever pixel format the PNG loads as, the copy is ARGB8888, which the shifts in at()
        // rely on. shot_ owns the copy and drops the previous one; the loaded surface is freed by
        // hand.
        shot_.reset(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
        SDL_FreeSurface(s);
        // The tests name absolute pixels, so any other size would make their coordinates
        // meaningless.
        ASSERT_EQ(shot_->w, 1280);
        ASSERT_EQ(shot_->h, 720);
    }
    // Coordinates are not checked against the picture, and alpha is dropped: 0xff336699 gives {51,
    // 102, 153}.
    Rgb at(int x, int y) const {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const char*>(shot_->pixels) +
                                                          y * shot_->pitch);
        const Uint32 p = row[x];
        return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                static_cast<int>(p & 0xff)};
    }
    // What the window holds now: the frames presented, drawn whole or in parts.
    std::vector<Uint32> windowPixels() const {
        std::vector<Uint32> px(1280 * 720);
        // A failed read is passed on as an empty vector; callers must test for that before
        // differFromShot indexes it.
        if (SDL_RenderReadPixels(backend_.renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(),
                                 1280 * 4) != 0)
            px.clear();
        return px;
    }
    // Pixels of the window that differ from the last screenshot (a whole frame drawn anew).
    int differFromShot(const std::vector<Uint32>& window) const {
        int n = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x) {
                const Uint32 p = window[static_cast<std::size_t>(y) * 1280 + x];
                const Rgb w{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                            static_cast<int>(p & 0xff)};
                // A tolerance of 4 per channel forgives rounding between the two ways of drawing
                // but not a stale part.
                n += !near(w, at(x, y), 4);
            }
        return n;
    }
    // Each channel is held to the tolerance by itself: {60, 110, 160} is near the background {51,
    // 102, 153}, being off by 9, 8 and 7, while one channel off by 13 is enough to fail.
    static bool near(Rgb a, Rgb b, int tol = 12) {
        return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol &&
               std::abs(a.b - b.b) <= tol;
    }

    // The background fills the window with the same colour as the constant `blue`, so "blue" in a
    // test means that nothing was drawn there.
    static GameObject& canvas(Scene& s) {
        GameObject& c = s.create("Canvas");
        c.addComponent<Canvas>();
        c.addComponent<RectTransform>().stretch();
        auto& bg = s.create("Bg", &c);
        bg.addComponent<RectTransform>().stretch();
        bg.addComponent<Image>().color = Color::hex(0x336699);
        return c;
    }
    // r is given by its top left corner, while place() wants the centre: {100, 100, 200, 100} is
    // placed at (200, 150). With a parent other than the canvas, r counts from that parent's
    // corner.
    static Image& panel(Scene& s, GameObject* parent, const char* name, Rect r, std::uint32_t rgb) {
        GameObject& o = s.create(name, parent);
        o.addComponent<RectTransform>().place({0, 0}, {r.w, r.h}, {r.x + r.w / 2, r.y + r.h / 2});
        auto& img = o.addComponent<Image>();
        img.color = Color::hex(rgb);
        return img;
    }

    // A virtual game controller, attached and opened. The hidden test window never has the
    // focus, which would drop the controller's events.
    void attachPad() {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // With every standard axis and button present, the tests can use SDL's controller
        // constants directly as indices on the virtual joystick.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        padIndex_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(padIndex_, 0) << SDL_GetError();
        pad_ = SDL_JoystickOpen(padIndex_);
        ASSERT_NE(pad_, nullptr) << SDL_GetError();
    }
    // The handle is closed before its device goes. The backend learns of the removal through
    // events, so callers run some frames afterwards and only then quit the subsystem that
    // attachPad started.
    void detachPad() {
        SDL_JoystickClose(pad_);
        SDL_JoystickDetachVirtual(padIndex_);
    }

    Engine engine_;
    SdlBackend backend_;
    std::filesystem::path dir_;
    // The last screenshot in ARGB8888; null until the first shoot().
    SurfacePtr shot_;
    SDL_Joystick* pad_ = nullptr;
    int padIndex_ = -1;
};

constexpr Rgb blue{0x33, 0x66, 0x99}, red{255, 0, 0}, green{0, 255, 0}, yellow{255, 255, 0};

TEST_F(RendererTest, PanelsCornersFillAndScrollClipping) {
    load([](Scene& s) {
        GameObject& c = canvas(s);
        panel(s, &c, "Round", {100, 100, 200, 100}, 0xff0000).cornerRadius = 40;
        // The panel spans x 400 to 600 and is filled up to 500, so x 450 is green and 560 shows
        // the background.
        panel(s, &c, "Half", {400, 100, 200, 100}, 0x00ff00).fillAmount = 0.5f;
        GameObject& view = s.create("View", &c);
        view.addComponent<RectTransform>().place({0, 0}, {200, 100}, {800, 150});
        view.addComponent<ScrollView>();
        // The view covers y 100 to 200 in the window and the content would reach y 400, so the
        // pixel at y 300 is yellow unless it is clipped.
        panel(s, &view, "Content", {0, 0, 200, 300}, 0xffff00);  // reaches far below the view
        auto& label = s.create("Label", &c);
        label.addComponent<RectTransform>().place({0, 0}, {400, 80}, {300, 400});
        auto& t = label.addComponent<Text>();
        t.text = "Gallowind \U0001F43B";
        t.color = Color::white();
    });
    shoot();
    EXPECT_TRUE(near(at(200, 150), red));
    // The corner's arc has its centre at (140, 140) and a radius of 40; (103, 103) lies about 52
    // away and so outside the rounded shape.
    EXPECT_TRUE(near(at(103, 103), blue)) << "the rounded corner is cut away";
    EXPECT_TRUE(near(at(50, 50), blue));
    EXPECT_TRUE(near(at(450, 150), green));
    EXPECT_TRUE(near(at(560, 150), blue)) << "fillAmount 0.5 leaves the right half empty";
    EXPECT_TRUE(near(at(800, 150), yellow));
    EXPECT_TRUE(near(at(800, 300), blue)) << "the scroll view clips its content";
    // Counts the pixels of the label's box, 400 by 80, that clearly differ from the background.
    int lit = 0;
    for (int y = 360; y < 440; ++y)
        for (int x = 100; x < 500; ++x) lit += !near(at(x, y), blue, 30);
    EXPECT_GT(lit, 1500) << "the text and its emoji are drawn";
}

TEST_F(RendererTest, TextShrinksWithAPanelScalingIn) {
    GameObject* panelObj = nullptr;
    load([&](Scene& s) {
        GameObject& c = canvas(s);
        panelObj = &s.create("Panel", &c);
        panelObj->addComponent<RectTransform>().place({0.5f, 0.5f}, {800, 200});
        GameObject& label = s.create("Label", panelObj);
        label.addComponent<RectTransform>().stretch();
        auto& t = label.addComponent<Text>();
        t.text = "WWWWWWWWWW";
        t.fontSize = 60;
        t.color = Color::white();
    });
    // Distance between the leftmost and rightmost lit columns in the rows around the middle. With
    // nothing lit it is -1280, which fails the check on `full` instead of passing as a width.
    auto litWidth = [&] {
        int x0 = 1280, x1 = 0;
        for (int y = 300; y < 420; ++y)
            for (int x = 0; x < 1280; ++x)
                if (!near(at(x, y), blue, 40)) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                }
        return x1 - x0;
    };
    shoot();
    const int full = litWidth();
    panelObj->transform.localScale = {0.5f, 0.5f};
    engine_.step(1.0f / 60);
    shoot();
    EXPECT_GT(full, 300);
    // The text must follow its parent's scale: a full width of 500 has to become 250, give or take
    // 50.
    EXPECT_NEAR(litWidth(), full / 2, full / 10);
}

TEST_F(RendererTest, ATextUnderAScaleOfNothingIsNotDrawn) {
    GameObject *outer = nullptr, *inner = nullptr;
    load([&](Scene& s) {
        GameObject& c = canvas(s);
        outer = &s.create("Outer", &c);
        outer->addComponent<RectTransform>().place({0.5f, 0.5f}, {800, 200});
        inner = &s.create("Inner", outer);
        inner->addComponent<RectTransform>().stretch();
        GameObject& label = s.create("Label", inner);
        label.addComponent<RectTransform>().stretch();
        auto& t = label.addComponent<Text>();
        t.text = "+100";
        t.fontSize = 60;
        t.color = Color::white();
    });
    auto lit = [&] {
        int n = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x) n += !near(at(x, y), blue, 40);
        return n;
    };
    // The scales given to the two parents of the label, and whether the text should then show.
    struct Case {
        Vec2 outer, inner;
        bool drawn;
    };
    // The scale that counts is the product down the parents, on either axis.
    for (const Case& k : {Case{{1, 1}, {0, 0}, false}, Case{{0, 0}, {1, 1}, false},
                          Case{{1, 0}, {1, 1}, false}, Case{{0.5f, 0.5f}, {2, 2}, true}}) {
        // Both scales are set anew, so no case leans on the one before. The last multiplies 0.5 by
        // 2 to a full 1, and also shows that a text hidden by the earlier cases comes back.
        outer->transform.localScale = k.outer;
        inner->transform.localScale = k.inner;
        engine_.step(1.0f / 60);
        shoot();
        if (k.drawn)
            EXPECT_GT(lit(), 500) << k.outer.x << " x " << k.inner.x;
        else
            EXPECT_EQ(lit(), 0) << k.outer.x << "," << k.outer.y << " x " << k.inner.x;
    }
}

TEST_F(RendererTest, PressedButtonsDarkenAndSinkDisabledOnesFade) {
    Button* pressedButton = nullptr;
    load([&](Scene& s) {
        GameObject& c = canvas(s);
        Image& a = panel(s, &c, "Pressed", {100, 300, 200, 100}, 0xff0000);
        pressedButton = &a.gameObject().addComponent<Button>();
        Image& b = panel(s, &c, "Disabled", {400, 300, 200, 100}, 0xff0000);
        b.gameObject().addComponent<Button>().interactable = false;
    });
    // The touch goes straight into the pending input without an SDL event. It begins and does not
    // end, so the button is still held when the picture is taken.
    engine_.pendingInput().touches.push_back({0, {200, 350}, TouchPhase::began});
    engine_.step(1.0f / 60);
    ASSERT_TRUE(pressedButton->pressed());
    shoot();
    const Rgb p = at(200, 350);
    // Plain red would be 255: the pressed panel must be visibly darker, yet still clearly red.
    EXPECT_LT(p.r, 240);
    EXPECT_GT(p.r, 150);
    // One pixel below the top edge of the panel at rest, so background here means the drawn edge
    // has moved down.
    EXPECT_TRUE(near(at(200, 301), blue)) << "a pressed button sinks";
    const Rgb d = at(500, 350);
    EXPECT_FALSE(near(d, red)) << "a disabled button fades";
    // More red than the background has, so the disabled button is faded and not missing.
    EXPECT_GT(d.r, blue.r);
}

TEST_F(RendererTest, WorldSpritesScaleFlipRotateAndSort) {
    load([](Scene& s) {
        GameObject& cam = s.create("Main Camera");
        // The window's 720 pixels show 10 units, 5 up and 5 down, which makes 72 per unit; the
        // world's origin falls on (640, 360), and y grows upwards.
        cam.addComponent<Camera>().background = Color::hex(0x336699);  // 5 units up: 72 px per unit
        auto sprite = [&](const char* name, Vec2 pos, Vec2 size, std::uint32_t rgb,
                          int order) -> GameObject& {
            GameObject& o = s.create(name);
            o.transform.position = pos;
            auto& sr = o.addComponent<SpriteRenderer>();
            sr.size = size;
            sr.color = Color::hex(rgb);
            sr.sortingOrder = order;
            return o;
        };
        // A tenth of 72 is about 7 pixels, so the sprite ends some 4 pixels either side of x 640
        // and x 660 is clear. The negative scale must mirror it, not make it vanish.
        sprite("Squeezed", {0, 0}, {1, 1}, 0xff0000, 0).transform.localScale = {-0.1f, 1};
        sprite("Under", {-5, 0}, {1, 1}, 0x00ff00, 2);
        // Both sit at x 280. This one reaches 18 pixels either way and the one under it 36, so 30
        // pixels to the right only the green one is left.
        sprite("Over", {-5, 0}, {0.5f, 0.5f}, 0xffff00, 3);
        // Lying down it would be 144 by 14 pixels. Turned, it covers the point 60 above its centre
        // and leaves the point 30 to the right clear.
        sprite("Standing", {5, 0}, {2, 0.2f}, 0xff0000, 0).transform.rotation = 90;
        // Three units up is 216 pixels, which puts the centre at y 144; at 108 pixels wide it
        // covers the 80 by 80 square counted below.
        GameObject& bear = sprite("Bear", {0, 3}, {1.5f, 1.5f}, 0xffffff, 0);
        bear.getComponent<SpriteRenderer>()->sprite = "\U0001F43B";
    });
    shoot();
    EXPECT_TRUE(near(at(640, 360), red)) << "a card squeezed to its edge, even mirrored";
    EXPECT_TRUE(near(at(660, 360), blue));
    EXPECT_TRUE(near(at(640 - 360, 360), yellow)) << "higher sorting order draws on top";
    EXPECT_TRUE(near(at(640 - 360 + 30, 360), green));
    EXPECT_TRUE(near(at(640 + 360, 360 - 60), red)) << "turned upright";
    EXPECT_TRUE(near(at(640 + 360 + 30, 360), blue));
    int lit = 0;
    for (int y = 360 - 216 - 40; y < 360 - 216 + 40; ++y)
        for (int x = 600; x < 680; ++x) lit += !near(at(x, y), blue, 30);
    EXPECT_GT(lit, 1500) << "the emoji sprite is drawn";
}

TEST_F(RendererTest, UnchangedSpritesAreKeptInALayerThatFollowsChanges) {
    SpriteRenderer* ground = nullptr;
    GameObject* card = nullptr;
    load([&](Scene& s) {
        s.create("Main Camera").addComponent<Camera>();
        GameObject& g = s.create("Ground");
        ground = &g.addComponent<SpriteRenderer>();
        // Larger than the camera's view, so the ground fills every pixel the card leaves free.
        ground->size = {20, 12};
        ground->color = Color::hex(0x00ff00);
        ground->sortingOrder = -1;
        card = &s.create("Card");
        auto& sr = card->addComponent<SpriteRenderer>();
        sr.color = Color::hex(0xff0000);
        sr.sprite = "@card/face";
    });
    for (int i = 0; i < 3; ++i)
        (void)backend_.frame(engine_,
                             1.0f / 60);  // the ground and the card now come from the layer
    shoot();
    EXPECT_TRUE(near(at(100, 100), green));
    // The card moves and the ground changes colour in the same frame: a layer kept by mistake
    // would show the old green, or the card at its old place.
    card->transform.position = {3, 0};
    ground->color = Color::hex(0xffff00);
    (void)backend_.frame(engine_, 1.0f / 60);
    shoot();
    EXPECT_TRUE(near(at(100, 100), yellow))
        << "a changed sprite under the others redraws the layer";
    EXPECT_TRUE(near(at(640, 360), yellow)) << "the card left its old place";
    // Three units at 72 pixels each are 216 to the right of the middle.
    EXPECT_TRUE(near(at(640 + 216, 360), red, 40));
}

TEST_F(RendererTest, AFrameIsPresentedOnlyWhenThePictureChanged) {
    Text* label = nullptr;
    load([&](Scene& s) {
        GameObject& c = canvas(s);
        auto& o = s.create("Label", &c);
        o.addComponent<RectTransform>().place({0, 0}, {400, 80}, {300, 400});
        label = &o.addComponent<Text>();
        label->text = "0:00:00";
    });
    // Runs one frame and tells how many pictures it presented, 0 or 1 in these checks.
    auto frame = [&] {
        const auto before = backend_.framesPresented();
        (void)backend_.frame(engine_, 1.0f / 60);
        return backend_.framesPresented() - before;
    };
    EXPECT_EQ(frame(), 1u) << "the first frame";
    EXPECT_EQ(frame() + frame() + frame(), 0u) << "nothing changed";
    label->text = "0:00:01";
    EXPECT_EQ(frame(), 1u);
    backend_.invalidate();  // as a window event does: uncovered, resized
    EXPECT_EQ(frame(), 1u);
    label->gameObject().transform.position.x += 1;
    EXPECT_EQ(frame(), 1u) << "a move is a change";
    // The move counts once; a label resting at its new place is no further change.
    EXPECT_EQ(frame(), 0u);
}

TEST_F(RendererTest, AFrameDrawnInPartsLooksLikeOneDrawnWhole) {
    Text* clock = nullptr;
    GameObject* card = nullptr;
    Image* button = nullptr;
    load([&](Scene& s) {
        s.create("Main Camera").addComponent<Camera>();
        auto& table = s.create("Table").addComponent<SpriteRenderer>();
        table.sprite = "@table/0";
        table.size = {17, 9.5f};
        card = &s.create("Card");
        card->addComponent<SpriteRenderer>().sprite = "@back/2";
        GameObject& c = s.create("Canvas");
        c.addComponent<Canvas>();
        c.addComponent<RectTransform>().stretch();
        // Square: a rounded panel that changes colour is drawn approximately until it has
        // kept its colour for two frames, which would tell the two ways apart.
        button = &panel(s, &c, "Pause", {1100, 20, 120, 60}, 0xffffff);
        button->shadow = true;
        auto& o = s.create("Clock", &c);
        o.addComponent<RectTransform>().place({0, 0}, {200, 60}, {640, 50});
        clock = &o.addComponent<Text>();
        clock->text = "0:00:00";
        clock->fontSize = 40;
    });
    // The first frames have everything to draw; they are run off so that the changes below fall on
    // a settled picture.
    for (int i = 0; i < 3; ++i) (void)backend_.frame(engine_, 1.0f / 60);
    // Small changes: the clock ticks, a card turns, a button changes colour.
    for (int i = 1; i <= 6; ++i) {
        clock->text = "0:00:0" + std::to_string(i);
        // The width falls from 0.85 to 0.1 of the full card, so each step must also clear the
        // strip the wider card covered before.
        card->transform.localScale.x = 1.0f - 0.15f * i;
        button->color = i % 2 ? Color::hex(0xff8800) : Color::white();
        (void)backend_.frame(engine_, 1.0f / 60);
    }
    // Read before shoot(), which draws the whole scene again through the same backend; afterwards
    // the window might no longer hold the picture put together from parts.
    const std::vector<Uint32> window = windowPixels();
    ASSERT_FALSE(window.empty()) << SDL_GetError();
    shoot();
    EXPECT_EQ(differFromShot(window), 0) << "every changed part was drawn again";
}

TEST_F(RendererTest, ATextTooLongForItsBoxShrinksToFitIt) {
    load([](Scene& s) {
        GameObject& c = canvas(s);
        for (int i = 0; i < 2; ++i) {
            auto& o = s.create(i ? "Wrapped" : "OneLine", &c);
            // Score-card sized boxes: a name like "COMPUTER 1" at 40 units does not fit.
            o.addComponent<RectTransform>().place({0, 0}, {150, 50}, {300.0f + i * 400.0f, 300});
            auto& t = o.addComponent<Text>();
            t.text = i ? "Tutorial wiederholen" : "COMPUTER 1";
            t.fontSize = 40;
            t.wrap = i == 1;
            t.color = Color::white();
        }
    });
    shoot();
    for (int i = 0; i < 2; ++i) {
        // Boxes 150 wide centred on x 300 and 700. The 100 pixels searched on either side end at
        // 475 and start again at 525, so spill from one text is not charged to the other.
        const int left = 225 + i * 400, right = 375 + i * 400;  // the box's columns
        int inside = 0, outside = 0;
        for (int y = 200; y < 400; ++y)
            for (int x = left - 100; x < right + 100; ++x) {
                // Ink is any pixel more than 40 off the background in some channel, which leaves
                // out the faintest edges of the letters.
                const bool ink = !near(at(x, y), blue, 40);
                (x >= left && x < right && y >= 275 && y < 325 ? inside : outside) += ink;
            }
        EXPECT_GT(inside, 200) << "text " << i << " is drawn";
        EXPECT_EQ(outside, 0) << "text " << i << " stays inside its box";
    }
}

TEST_F(RendererTest, ACapitalWithAnAccentLeavesTheRestOfItsLineWhole) {
    // "À plus !" once came out lower than its line, the descender of its p cut off.
    load([](Scene& s) {
        GameObject& c = canvas(s);
        for (int i = 0; i < 2; ++i) {
            auto& o = s.create(i ? "Accent" : "Plain", &c);
            o.addComponent<RectTransform>().place({0, 0}, {200, 120}, {300.0f + i * 400.0f, 300});
            auto& t = o.addComponent<Text>();
            // The spaces set the p well apart from the capital, so that its rows can be measured
            // alone in the right part of the box.
            t.text = i ? "\u00C0   p" : "A   p";
            t.fontSize = 40;
            t.color = Color::white();
        }
    });
    shoot();
    // Rows with ink: the whole text, and the p alone (the right end of the line).
    auto rows = [&](int x0, int x1, int& top, int& bottom) {
        // Without ink, bottom stays at -1 and top at 720, which is what the ASSERT on pBottom[0]
        // catches.
        top = 720, bottom = -1;
        for (int y = 200; y < 400; ++y)
            for (int x = x0; x < x1; ++x)
                if (!near(at(x, y), blue, 40)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
    };
    int top[2], bottom[2], pTop[2], pBottom[2];
    for (int i = 0; i < 2; ++i) {
        const int centre = 300 + i * 400;
        rows(centre - 100, centre + 100, top[i], bottom[i]);
        rows(centre + 12, centre + 100, pTop[i], pBottom[i]);
    }
    ASSERT_GE(pBottom[0], 0);
    // The plain line gives the p's true height; losing its descender would cost the accented line
    // more than the one pixel allowed.
    EXPECT_NEAR(pBottom[1] - pTop[1], pBottom[0] - pTop[0], 1) << "the p is drawn whole";
    // Compares how far each line rises above its own p. If the plain A starts 10 pixels above the
    // p, the accented one must start more than 12 above, so a line that is merely shifted does not
    // pass.
    EXPECT_LT(top[1], pTop[1] - (pTop[0] - top[0]) - 2) << "the accent is drawn above the A";
}

TEST_F(RendererTest, EventsBecomeTouchesKeysAndText) {
    InputField* field = nullptr;
    load([&](Scene& s) {
        GameObject& c = canvas(s);
        Image& f = panel(s, &c, "Name", {100, 100, 300, 60}, 0xffffff);
        field = &f.gameObject().addComponent<InputField>();
    });
    // SDL copies the event into its queue, so one SDL_Event can be changed and pushed again.
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 200;
    e.button.y = 130;
    push(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 205;
    e.motion.y = 131;
    push(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 210;
    e.motion.y = 132;
    push(e);
    ASSERT_TRUE(backend_.pollEvents(engine_));
    auto& touches = engine_.pendingInput().touches;
    ASSERT_EQ(touches.size(), 1u) << "moves in the frame a touch began fold into it";
    EXPECT_EQ(touches[0].phase, TouchPhase::began);
    // The touch still counts as just begun but carries the position of the last move, not that of
    // the press at (200, 130).
    EXPECT_EQ(touches[0].position, (Vec2{210, 132}));
    engine_.step(1.0f / 60);

    // Held still: the next frame sees it stationary.
    ASSERT_TRUE(backend_.pollEvents(engine_));
    // SDL sends no event for a pointer at rest, so the touch expected here has to come from what
    // the backend remembers of the press.
    backend_.prepareInput(engine_);
    ASSERT_EQ(engine_.pendingInput().touches.size(), 1u);
    EXPECT_EQ(engine_.pendingInput().touches[0].phase, TouchPhase::stationary);
    engine_.step(1.0f / 60);

    // SDL_Event is a union: the moves wrote only x and y, so the left button set for the press is
    // still in place.
    e.type = SDL_MOUSEBUTTONUP;
    e.button.x = 210;
    e.button.y = 132;
    push(e);
    ASSERT_TRUE(backend_.pollEvents(engine_));
    ASSERT_EQ(engine_.pendingInput().touches.size(), 1u);
    EXPECT_EQ(engine_.pendingInput().touches[0].phase, TouchPhase::ended);
    engine_.step(1.0f / 60);
    ASSERT_TRUE(field->isFocused()) << "the click focused the field";

    // Typing, backspace, paste, Enter, Escape and the wheel.
    ASSERT_TRUE(backend_.pollEvents(engine_));  // starts text input for the focused field
    e = SDL_Event{};
    e.type = SDL_TEXTINPUT;
    // Three letters in four bytes, the last being an e with an acute accent in UTF-8.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "ab\xC3\xA9");
    push(e);
    auto key = [&](SDL_Keycode k, Uint16 mod = 0) {
        SDL_Event ke{};
        ke.type = SDL_KEYDOWN;
        ke.key.keysym.sym = k;
        ke.key.keysym.mod = mod;
        push(ke);
    };
    key(SDLK_BACKSPACE);
    // A clipboard may not be available under the dummy driver, so the text expected below depends
    // on whether this worked. The second line is there to show that a paste stops at the line
    // break.
    const bool clipboard = SDL_SetClipboardText("xy\nignored") == 0 && SDL_HasClipboardText();
    key(SDLK_v, KMOD_LCTRL);
    key(SDLK_RETURN);
    key(SDLK_ESCAPE);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 2;
    // Set along with the whole step, so the result is 2 whichever of the two values is read.
    e.wheel.preciseY = 2;
    push(e);
    ASSERT_TRUE(backend_.pollEvents(engine_));
    const InputFrame& in = engine_.pendingInput();
    // The typed text is whole although Backspace came after it: deletions are handed over as a
    // count beside the text, not applied to it.
    EXPECT_EQ(in.text, clipboard ? "ab\xC3\xA9xy" : "ab\xC3\xA9");
    EXPECT_EQ(in.backspaces, 1);
    EXPECT_TRUE(in.submit);
    EXPECT_TRUE(in.backKey);
    EXPECT_FLOAT_EQ(in.wheel, 2);

    engine_.step(1.0f / 60);

    // Two fingers on a touch screen are touches 1 and 2, in screen pixels.
    e = SDL_Event{};
    e.type = SDL_FINGERDOWN;
    // SDL's finger ids can be any number; 77 and 78 must come out as the small ids 1 and 2 in
    // order of arrival.
    e.tfinger.fingerId = 77;
    // SDL gives touch positions as shares of the window: 0.5 of 1280 is 640 and 0.25 of 720 is
    // 180.
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    push(e);
    e.tfinger.fingerId = 78;
    push(e);
    e.type = SDL_FINGERUP;
    e.tfinger.fingerId = 77;
    push(e);
    ASSERT_TRUE(backend_.pollEvents(engine_));
    const auto& t = engine_.pendingInput().touches;
    // Unlike a move, a release in the same frame does not fold into the press. Finger 1 appears
    // twice, begun and ended, so a quick tap is not lost.
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].fingerId, 1);
    EXPECT_EQ(t[0].position, (Vec2{640, 180}));
    EXPECT_EQ(t[1].fingerId, 2);
    EXPECT_EQ(t[2].fingerId, 1);
    EXPECT_EQ(t[2].phase, TouchPhase::ended);

    e = SDL_Event{};
    e.type = SDL_QUIT;
    push(e);
    EXPECT_FALSE(backend_.pollEvents(engine_)) << "closing the window ends the loop";
}

TEST_F(RendererTest, NavigationKeysAndAGameControllerBecomeKeys) {
    load([](Scene&) {});
    auto key = [](SDL_Keycode k, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    };
    key(SDLK_TAB);
    key(SDLK_TAB, KMOD_LSHIFT);
    key(SDLK_SPACE);
    key(SDLK_LEFT);
    key(SDLK_KP_ENTER);
    ASSERT_TRUE(backend_.pollEvents(engine_));
    // Keys arrive in the order pressed. Shift turns Tab into backTab, and the keypad's Enter
    // counts as the normal one and also sets submit.
    EXPECT_EQ(engine_.pendingInput().keys,
              (std::vector<Key>{Key::tab, Key::backTab, Key::space, Key::left, Key::enter}));
    EXPECT_TRUE(engine_.pendingInput().submit);
    engine_.step(1.0f / 60);

    // A controller, attached as a virtual one: the pad, the stick pushed once, A and B.
    ASSERT_NO_FATAL_FAILURE(attachPad());
    ASSERT_TRUE(backend_.pollEvents(engine_));  // the controller comes and is opened
    engine_.step(1.0f / 60);
    // Runs one frame and returns its keys. SDL_JoystickUpdate turns the virtual pad's new state
    // into events before the poll, and the keys are copied because the step uses up the pending
    // input.
    auto frame = [&] {
        SDL_JoystickUpdate();
        EXPECT_TRUE(backend_.pollEvents(engine_));
        std::vector<Key> keys = engine_.pendingInput().keys;
        const bool back = engine_.pendingInput().backKey;
        engine_.step(1.0f / 60);
        if (back) keys.push_back(Key::digit0);  // marks the back key in the list
        return keys;
    };
    // Returns what the press gave; the release gets a frame of its own, whose keys are dropped, so
    // the next button starts from a pad at rest.
    auto button = [&](SDL_GameControllerButton b) {
        SDL_JoystickSetVirtualButton(pad_, b, 1);
        auto keys = frame();
        SDL_JoystickSetVirtualButton(pad_, b, 0);
        frame();
        return keys;
    };
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), (std::vector<Key>{Key::down}));
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_A), (std::vector<Key>{Key::enter}));
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), (std::vector<Key>{Key::tab}));
    // B arrives as the back key and as nothing else: the list holds just the marker that frame()
    // adds.
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_B), (std::vector<Key>{Key::digit0}));
    // The stick steps once per push, not once per movement.
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, 20000);
    EXPECT_EQ(frame(), (std::vector<Key>{Key::right}));
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, 30000);
    EXPECT_TRUE(frame().empty());
    // Coming back to the middle gives no key itself but arms the stick again, so the same 20000
    // counts as a new push below.
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_TRUE(frame().empty());
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, 20000);
    EXPECT_EQ(frame(), (std::vector<Key>{Key::right}));
    detachPad();
    frame();  // the controller goes
    // Balances the SDL_InitSubSystem in attachPad, after a frame in which the backend could see
    // the controller leave.
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST_F(RendererTest, AHeldArrowRepeatsOnTheGamesBeat) {
    load([](Scene&) {});
    auto key = [](Uint32 type, SDL_Keycode k, bool systemRepeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.repeat = systemRepeat ? 1 : 0;
        SDL_PushEvent(&e);
    };
    // The rights that `frames` frames of a sixtieth each saw.
    auto hold = [&](int frames) {
        // Reads engine_.input(), the input of the frame just run, since backend_.step polls and
        // steps in one go and leaves no moment to look at the pending input.
        int rights = 0;
        for (int i = 0; i < frames; ++i) {
            EXPECT_TRUE(backend_.step(engine_, 1.0f / 60));
            for (Key k : engine_.input().keys) rights += k == Key::right;
        }
        return rights;
    };
    key(SDL_KEYDOWN, SDLK_RIGHT);
    // Twenty frames are a third of a second, short of the 0.4 seconds before the first repeat.
    EXPECT_EQ(hold(20), 1) << "the press, no repeat yet";
    key(SDL_KEYDOWN, SDLK_RIGHT, true);  // the system's own repeat is left out
    // The hold now lasts 40 frames, about 0.67 seconds. A fourth key here would mean that the
    // system's repeat got through.
    EXPECT_EQ(hold(20), 3) << "at 0.4, 0.5 and 0.6 seconds";
    key(SDL_KEYUP, SDLK_RIGHT);
    // Half a second is longer than the wait before a first repeat, so a key still taken as held
    // would show up.
    EXPECT_EQ(hold(30), 0);

    // A stick held to the right repeats the same way, until it comes back to the middle.
    ASSERT_NO_FATAL_FAILURE(attachPad());
    (void)hold(6);  // the controller comes and is opened
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, 30000);
    SDL_JoystickUpdate();
    // The same 40 frames as for the key, counted in one go: one push and three repeats.
    EXPECT_EQ(hold(40), 4) << "the push, then at 0.4, 0.5 and 0.6 seconds";
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_JoystickUpdate();
    EXPECT_EQ(hold(30), 0);
    detachPad();
    (void)hold(6);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
}  // namespace gw
