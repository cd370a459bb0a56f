// The window's painter: SDL's renderer draws the scene's shapes, pictures and texts.
// Rounded panels, shadows and frames are painted once at their exact size and copied after
// (stand-ins cut from a disc the first frame, drawn again the next); upright pictures come
// from copies at their exact size; world sprites that stay the same are kept in a layer.
#pragma once

#include <SDL2/SDL.h>

#include <optional>
#include <vector>

#include "engine/painter.h"
#include "engine/sdl/glyph_cache.h"

namespace gw {

class SdlPainter : public Painter {
  public:
    explicit SdlPainter(GlyphCache& glyphs) : glyphs_(glyphs) {}
    /// What the next frames draw with (its current target).
    void setRenderer(SDL_Renderer* renderer) { r_ = renderer; }
    /// The part of the last frame where a shape was not painted yet and a stand-in (or
    /// nothing) was drawn: the shape is ready next frame, so that part must be drawn again
    /// then even when nothing changed. Empty when every shape was ready.
    [[nodiscard]] Rect unfinished() const { return unfinished_; }

    // ---- Painter ----
    void beginFrame(Vec2 screen, const Rect* region) override;
    void endFrame() override;
    void world(Color background, const std::vector<WorldSprite>& sprites,
               const std::vector<std::size_t>& sigs) override;
    void setClip(const Rect* r) override;
    void fillRoundedRect(Rect r, float radius, Color c) override;
    void shadow(Rect r, float radius, const look::Shadow& s, float scale, float alpha) override;
    void strokeRoundedRect(Rect r, float radius, float width, Color c) override;
    void picture(const std::string& sprite, Rect r, Color c, bool preserveAspect,
                 float angle) override;
    Vec2 measureText(const std::string& utf8, int px, bool bold, int wrap) override;
    float lineHeight(int px, bool bold) override;
    Vec2 textSize(const TextRun& run) override;
    void text(const TextRun& run, Rect dst, float alpha) override;

  private:
    void ensureShapes();
    void fill(SDL_FRect r, float radius, Color c);
    void softShadow(SDL_FRect r, float radius, const look::Shadow& s, float scale, float alpha);
    void stroke(SDL_FRect r, float radius, float width, Color c);
    void drawPicture(const std::string& sprite, SDL_FRect r, Color c, bool preserveAspect,
                     float angle, SDL_RendererFlip flip);
    void nineSlice(SDL_Texture* tex, int texSize, SDL_FRect r, float corner, Color c);
    void clip(const SDL_FRect* r);
    void noteUnfinished(const SDL_FRect& r);

    GlyphCache& glyphs_;
    SDL_Renderer* r_ = nullptr;
    SDL_Renderer* shapesFor_ = nullptr;
    TexturePtr disc_, softDisc_, white_;
    Vec2 screen_;
    // The layer of world sprites that stayed the same (see world).
    TexturePtr layer_;
    int layerW_ = 0, layerH_ = 0;
    Color layerBg_;
    std::size_t layerCount_ = 0;
    std::vector<std::size_t> lastSigs_;
    bool clipping_ = false;
    std::optional<SDL_FRect> frameClip_;  // drawing only this part of the frame
    Rect unfinished_;
};

}  // namespace gw
