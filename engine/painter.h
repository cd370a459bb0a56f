// What a backend paints a scene with, in screen pixels: the world's sprites, rounded panels
// with shadows and frames, pictures and texts. The scene's traversal (ScenePicture) decides
// what shows, in which order and which part of the frame is drawn; a painter only paints.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/look.h"
#include "engine/math.h"

namespace gw {

/// One world sprite as the frame shows it.
struct WorldSprite {
    std::uint64_t key;          ///< the sprite renderer's id
    const std::string* sprite;  ///< empty: a plain rectangle of `color`
    Rect dst;                   ///< screen pixels, before turning
    Color color;
    float angle;  ///< degrees, clockwise on the screen
    bool flipX, flipY;
};

/// A text to lay out: pixel size, wrapped at `wrap` pixels (0: one line), aligned 0 left,
/// 1 centre, 2 right, in `color` (its alpha is the painter's to apply).
struct TextRun {
    const std::string& utf8;
    int px;
    bool bold;
    int wrap;
    int align;
    Color color;
};

/// r shrunk to the proportions of a w x h picture, centred in it.
[[nodiscard]] inline Rect fitInside(Rect r, float w, float h) {
    if (w <= 0 || h <= 0 || r.w <= 0 || r.h <= 0) return r;
    const float s = std::min(r.w / w, r.h / h);
    return {r.x + (r.w - w * s) * 0.5f, r.y + (r.h - h * s) * 0.5f, w * s, h * s};
}

class Painter {
  public:
    virtual ~Painter() = default;

    // ---- The frame ----
    /// Starts a frame of `screen` pixels; with a region, only that part is painted and the
    /// rest keeps what it holds.
    virtual void beginFrame(Vec2 screen, const Rect* region) = 0;
    virtual void endFrame() = 0;
    /// The world: the background, then the sprites back to front. `sigs` tell per sprite
    /// how it looks, so a painter may keep what stayed the same since the last frame.
    virtual void world(Color background, const std::vector<WorldSprite>& sprites,
                       const std::vector<std::size_t>& sigs) = 0;
    /// What follows stays inside r too; nullptr: inside the frame's part only.
    virtual void setClip(const Rect* r) = 0;

    // ---- Shapes ----
    virtual void fillRoundedRect(Rect r, float radius, Color c) = 0;
    /// The soft shadow under a rounded rectangle, at the canvas scale, faded by alpha.
    virtual void shadow(Rect r, float radius, const look::Shadow& s, float scale, float alpha) = 0;
    /// A rounded frame of `width` pixels whose outer edge is r.
    virtual void strokeRoundedRect(Rect r, float radius, float width, Color c) = 0;

    // ---- Pictures and texts ----
    /// A sprite (an emoji sequence or a painted "@" picture) in r, tinted by c, turned by
    /// `angle` degrees; fitted to its proportions when preserveAspect.
    virtual void picture(const std::string& sprite, Rect r, Color c, bool preserveAspect,
                         float angle) = 0;
    /// Width and height of a text laid out as text() lays it out.
    virtual Vec2 measureText(const std::string& utf8, int px, bool bold, int wrap) = 0;
    virtual float lineHeight(int px, bool bold) = 0;
    /// The size of the run as text() draws it; zero when it draws nothing.
    virtual Vec2 textSize(const TextRun& run) = 0;
    /// The run drawn into dst (its size, or scaled), faded by alpha.
    virtual void text(const TextRun& run, Rect dst, float alpha) = 0;
};

}  // namespace gw
