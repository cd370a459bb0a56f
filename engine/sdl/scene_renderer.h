// Draws a scene with an SDL renderer: the world through the main camera (sprites with
// position, scale, rotation and tint, sorted by sorting order), then the UI canvases in
// draw order (rounded panels with shadows and frames, pictures, texts, input fields,
// buttons, sliders, toggles; scroll views clip their content).
#pragma once

#include <SDL2/SDL.h>

#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "engine/look.h"
#include "engine/sdl/glyph_cache.h"
#include "engine/ui.h"

namespace gw {

class SceneRenderer {
  public:
    explicit SceneRenderer(GlyphCache& glyphs) : glyphs_(glyphs) {}
    /// Draws the current scene of engine into the renderer's target of size screen (pixels).
    void draw(Engine& engine, SDL_Renderer* renderer, Vec2 screen);
    /// A hash of everything that draw() would show (sprites, UI rectangles, colours, texts,
    /// the caret's blink): equal signatures draw the same picture, so the frame need not be
    /// drawn again.
    [[nodiscard]] std::size_t signature(Engine& engine, Vec2 screen);

    // ---- Building blocks, also used by painted panels ----
    void fillRoundedRect(SDL_FRect r, float radius, Color c);
    void shadow(SDL_FRect r, float radius, const look::Shadow& s, float scale, float alpha);

  private:
    struct WorldItem {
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
    void drawObject(const UiItem& item, Vec2 screen, double time);
    void drawPicture(const std::string& sprite, SDL_FRect r, Color c, bool preserveAspect,
                     float angle, SDL_RendererFlip flip);
    void nineSlice(SDL_Texture* tex, int texSize, SDL_FRect r, float corner, Color c);
    void setClip(const SDL_FRect* r);

    GlyphCache& glyphs_;
    SDL_Renderer* r_ = nullptr;
    SDL_Renderer* shapesFor_ = nullptr;
    TexturePtr disc_, softDisc_, white_;
    SDL_FRect clip_{};
    // The layer of world sprites that stayed the same (see drawWorld).
    TexturePtr layer_;
    int layerW_ = 0, layerH_ = 0;
    Color layerBg_;
    std::size_t layerCount_ = 0;
    std::vector<std::size_t> lastSigs_;
    bool clipping_ = false;
};

}  // namespace gw
