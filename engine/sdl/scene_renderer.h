// Draws a scene with an SDL renderer: the scene's picture (what shows, in which order, what
// changed) painted by the SDL painter.
#pragma once

#include <SDL2/SDL.h>

#include <optional>

#include "engine/engine.h"
#include "engine/scene_picture.h"
#include "engine/sdl/glyph_cache.h"
#include "engine/sdl/sdl_painter.h"

namespace gw {

class SceneRenderer {
  public:
    using Shape = ScenePicture::Shape;

    explicit SceneRenderer(GlyphCache& glyphs) : painter_(glyphs) {}
    /// Draws the current scene of engine into the renderer's target of size screen (pixels);
    /// with a region, only that part (the rest of the target keeps what it holds).
    void draw(Engine& engine, SDL_Renderer* renderer, Vec2 screen, const Rect* region = nullptr) {
        painter_.setRenderer(renderer);
        picture_.draw(engine, painter_, screen, region);
    }
    [[nodiscard]] Shape shape(Engine& engine, Vec2 screen) {
        return picture_.shape(engine, screen);
    }
    /// See ScenePicture::changedRegion.
    [[nodiscard]] static std::optional<Rect> changedRegion(const Shape& before, const Shape& now) {
        return ScenePicture::changedRegion(before, now);
    }
    /// See ScenePicture::spilled.
    [[nodiscard]] bool spilled() const { return picture_.spilled(); }
    /// See SdlPainter::unfinished.
    [[nodiscard]] Rect unfinished() const { return painter_.unfinished(); }

  private:
    ScenePicture picture_;
    SdlPainter painter_;
};

}  // namespace gw
