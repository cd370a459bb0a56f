// Draws a scene with an SDL renderer: the world through the main camera (sprites with
// position, scale, rotation and tint, sorted by sorting order), then the UI canvases in
// draw order (rounded panels with shadows and frames, pictures, texts, input fields,
// buttons, sliders, toggles; scroll views clip their content).
#pragma once

#include <SDL2/SDL.h>

#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/look.h"
#include "engine/sdl/glyph_cache.h"
#include "engine/ui.h"

namespace gw {

class SceneRenderer {
  public:
    explicit SceneRenderer(GlyphCache& glyphs) : glyphs_(glyphs) {}
    /// Draws the current scene of engine into the renderer's target of size screen (pixels);
    /// with a region, only that part (the rest of the target keeps what it holds).
    void draw(Engine& engine, SDL_Renderer* renderer, Vec2 screen, const Rect* region = nullptr);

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
    /// True when the last draw painted a text past its part's bounds (too long even at its
    /// smallest size): a region would leave some of it behind, so the next frame is whole.
    [[nodiscard]] bool spilled() const { return spilled_; }
    /// The part of the last draw where a shape was not painted yet and a stand-in (or
    /// nothing) was drawn: the shape is ready next frame, so that part must be drawn again
    /// then even when nothing changed. Empty when every shape was ready.
    [[nodiscard]] Rect unfinished() const { return unfinished_; }

    // ---- Building blocks, also used by painted panels ----
    void fillRoundedRect(SDL_FRect r, float radius, Color c);
    void shadow(SDL_FRect r, float radius, const look::Shadow& s, float scale, float alpha);
    /// A rounded frame of `width` pixels whose outer edge is r.
    void strokeRoundedRect(SDL_FRect r, float radius, float width, Color c);

  private:
    struct WorldItem {
        std::uint64_t key;  ///< the sprite renderer's id
        const std::string* sprite;
        SDL_FRect dst;
        Color color;
        float angle;
        int flip;
    };
    /// The world's sprites as drawn, back to front, each with a hash of how it looks.
    std::vector<WorldItem> worldItems(Engine& engine, std::vector<std::size_t>& sigs);
    static bool caretShown(double time) { return std::fmod(time, 1.0) < 0.55; }
    void ensureShapes();
    void drawWorld(Engine& engine, Vec2 screen);
    void drawUi(Engine& engine, Vec2 screen);
    /// How one UI object is drawn: where (a pressed button sinks), inside which clip, at
    /// which canvas scale, how faded (a disabled button) and whether it is pressed itself.
    struct ObjectLook {
        SDL_FRect r;
        std::optional<SDL_FRect> clip;
        float scale;
        float alpha;
        bool pressedSelf;
        bool hasText;  ///< the object carries a Text (an input field shows that instead)
    };
    void drawObject(const UiItem& item, Vec2 screen, double time);
    void drawImage(const Image& img, const ObjectLook& o);
    void drawText(const Text& text, const RectTransform& rt, const ObjectLook& o, const Rect& box,
                  Vec2 screen);
    void drawInputField(const InputField& field, const ObjectLook& o, const Rect& box, Vec2 screen,
                        double time);
    void drawSlider(const Slider& slider, const ObjectLook& o);
    /// A toggle wired with pictures of its own (an Image on its object) draws nothing here.
    void drawToggle(const Toggle& toggle, const ObjectLook& o);
    /// The key focus frame around the focused control: outer rectangle and corner radius.
    struct FocusRing {
        SDL_FRect rect;
        float radius, width;
        float band;  ///< the white band between the frame and the control
        Color color;
    };
    static std::optional<FocusRing> focusRing(Engine& engine, Vec2 screen);
    /// The pixel size at which a text fits its box (pixels, unscaled), remembered per text.
    int fittedTextSize(const Text& text, int px, int wrap, Vec2 box);
    void noteDrawn(const SDL_FRect& r, const Rect& box, Vec2 screen);
    void noteUnfinished(const SDL_FRect& r);
    /// How far (canvas units) shadows and a pressed button reach past an object's rectangle.
    static constexpr float partMargin = 40;
    void drawPicture(const std::string& sprite, SDL_FRect r, Color c, bool preserveAspect,
                     float angle, SDL_RendererFlip flip);
    void nineSlice(SDL_Texture* tex, int texSize, SDL_FRect r, float corner, Color c);
    void setClip(const SDL_FRect* r);

    GlyphCache& glyphs_;
    SDL_Renderer* r_ = nullptr;
    SDL_Renderer* shapesFor_ = nullptr;
    TexturePtr disc_, softDisc_, white_;
    // The layer of world sprites that stayed the same (see drawWorld).
    TexturePtr layer_;
    int layerW_ = 0, layerH_ = 0;
    Color layerBg_;
    std::size_t layerCount_ = 0;
    std::vector<std::size_t> lastSigs_;
    bool clipping_ = false;
    std::optional<SDL_FRect> frameClip_;  // drawing only this part of the frame
    std::unordered_map<std::string, int> fitted_;
    bool spilled_ = false;
    Rect unfinished_;
};

}  // namespace gw
