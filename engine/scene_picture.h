// What a frame of the scene shows, for any backend: the world through the main camera
// (sprites with position, scale, rotation and tint, sorted by sorting order), then the UI
// canvases in draw order (rounded panels with shadows and frames, pictures, texts, input
// fields, sliders, toggles, the key focus frame; scroll views clip their content), painted
// through a Painter. It also tells which part of the screen changed since the last frame,
// so a still screen costs nothing to draw.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/look.h"
#include "engine/painter.h"
#include "engine/ui.h"

namespace gw {

class ScenePicture {
  public:
    // ---- Drawing ----
    /// Paints the current scene of engine for a screen of `screen` pixels; with a region,
    /// only that part.
    void draw(Engine& engine, Painter& painter, Vec2 screen, const Rect* region = nullptr);
    /// True when the last draw painted a text past its part's bounds (too long even at its
    /// smallest size): a region would leave some of it behind, so the next frame is whole.
    [[nodiscard]] bool spilled() const { return spilled_; }

    // ---- What changed ----
    /// What a frame shows, part by part (sprites, UI objects) in drawing order, each with a
    /// hash of how it looks and the screen rectangle it may paint.
    struct Part {
        std::uint64_t key;
        std::size_t sig;
        Rect bounds;
    };
    struct Shape {
        std::size_t globals = 0;  ///< screen size and background
        std::vector<Part> parts;
    };
    [[nodiscard]] Shape shape(Engine& engine, Vec2 screen);
    /// The part of the screen that differs between two frames: an empty rectangle when they
    /// look the same, nothing when the whole frame must be drawn anew.
    [[nodiscard]] static std::optional<Rect> changedRegion(const Shape& before, const Shape& now);

  private:
    /// How one UI object is drawn: where (a pressed button sinks), inside which clip, at
    /// which canvas scale, how faded (a disabled button) and whether it is pressed itself.
    struct ObjectLook {
        Rect r;
        std::optional<Rect> clip;
        float scale;
        float alpha;
        bool pressedSelf;
        bool hasText;  ///< the object carries a Text (an input field shows that instead)
    };
    /// The key focus frame around the focused control: outer rectangle and corner radius.
    struct FocusRing {
        Rect rect;
        float radius, width;
        float band;  ///< the white band between the frame and the control
        Color color;
    };
    /// How far (canvas units) shadows and a pressed button reach past an object's rectangle.
    static constexpr float partMargin = 40;

    /// The world's sprites as drawn, back to front, each with a hash of how it looks.
    static std::vector<WorldSprite> worldSprites(Engine& engine, std::vector<std::size_t>& sigs);
    static bool caretShown(double time) { return std::fmod(time, 1.0) < 0.55; }
    static std::optional<FocusRing> focusRing(Engine& engine, Vec2 screen);
    void drawUi(Engine& engine, Vec2 screen);
    void drawObject(const UiItem& item, Vec2 screen, double time);
    void drawImage(const Image& img, const ObjectLook& o);
    void drawText(const Text& text, const RectTransform& rt, const ObjectLook& o, const Rect& box,
                  Vec2 screen);
    void drawInputField(const InputField& field, const ObjectLook& o, const Rect& box, Vec2 screen,
                        double time);
    void drawSlider(const Slider& slider, const ObjectLook& o);
    /// A toggle wired with pictures of its own (an Image on its object) draws nothing here.
    void drawToggle(const Toggle& toggle, const ObjectLook& o);
    /// The pixel size at which a text fits its box (pixels, unscaled), remembered per text.
    int fittedTextSize(const Text& text, int px, int wrap, Vec2 box);
    void noteDrawn(const Rect& r, const Rect& box, Vec2 screen);

    Painter* p_ = nullptr;  // while drawing
    std::unordered_map<std::string, int> fitted_;
    bool spilled_ = false;
};

}  // namespace gw
