/*
 * Draws one frame of a scene through SDL: the background and world sprites first, then the visible
 * UI items and the frame round the focused control. draw() sets the renderer, shared textures,
 * blend mode and clip that the drawing helpers below rely on, so it has to run before them.
 * Panels, shadows and outlines come from the glyph cache; places where the cache has no texture
 * yet are gathered in unfinished_. Separately, shape() describes a frame as parts with a signature
 * and bounds, and changedRegion() turns two such descriptions into a rectangle that suits draw()'s
 * region. worldItems() serves both drawing and describing, so the two agree on which sprites count
 * and in what order.
 */
#include "engine/sdl/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/paint/paint_canvas.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace gw {

namespace {

constexpr int shapeSize = 128;  // the disc textures that the nine-slice shapes cut up

Uint8 byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// The surface borrows the canvas pixels without copying or freeing them, so cv must live until
// SDL_CreateTextureFromSurface has made its own copy. SDL wants a non-const pointer, but the
// pixels are just read here. The pitch is in bytes, four per pixel. Returns nullptr when the
// surface or the texture cannot be made.
TexturePtr textureFrom(SDL_Renderer* r, const PaintCanvas& cv) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(cv.pixels().data()),
                                                    cv.width(), cv.height(), 32, cv.width() * 4,
                                                    SDL_PIXELFORMAT_ARGB8888));
    if (!s) return nullptr;
    TexturePtr t(SDL_CreateTextureFromSurface(r, s.get()));
    if (t) {
        SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeLinear);
    }
    return t;
}

// SDL keeps these factors on the texture until they are set again, and the textures are shared by
// many draws, so a tint belongs right before the copy it is meant for.
void tint(SDL_Texture* t, Color c) {
    SDL_SetTextureColorMod(t, byte(c.r), byte(c.g), byte(c.b));
    SDL_SetTextureAlphaMod(t, byte(c.a));
}

/// The common part of a and b; a rectangle of width and height 0 when they do not meet.
SDL_FRect intersect(const SDL_FRect& a, const SDL_FRect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Rectangles that merely touch count as apart: x from 0 to 10 and x from 10 to 20 give x0 = x1
    // = 10.
    if (x1 <= x0 || y1 <= y0) return SDL_FRect{x0, y0, 0, 0};
    return SDL_FRect{x0, y0, x1 - x0, y1 - y0};
}

// The largest rectangle with the proportions tw : th inside r, centred. A 50 x 50 picture in a 200
// x 100 box takes the smaller factor, 2, becomes 100 x 100 and starts 50 pixels in from the left.
SDL_FRect fit(SDL_FRect r, int tw, int th) {
    // Keeps the divisions below away from zero; r comes back as it was.
    if (tw <= 0 || th <= 0 || r.w <= 0 || r.h <= 0) return r;
    const float s = std::min(r.w / tw, r.h / th);
    const float w = tw * s, h = th * s;
    return {r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
}

// rfind with position 0 can match just at the start, so it serves as a prefix test. drawPicture()
// stretches these names to the whole rectangle, and drawWorld() gives them a shadow.
bool isCardTile(const std::string& sprite) {
    return sprite == "@card/face" || sprite.rfind("@back/", 0) == 0 ||
           sprite.rfind("@shadowed:", 0) == 0;
}

}  // namespace

void SceneRenderer::ensureShapes() {
    // Textures belong to the renderer that made them, so another renderer means building all three
    // again. Testing disc_ as well makes a failed attempt repeat on the next frame.
    if (shapesFor_ == r_ && disc_) return;
    shapesFor_ = r_;
    PaintCanvas disc(shapeSize, shapeSize);
    disc.fillCircle({shapeSize * 0.5f, shapeSize * 0.5f}, shapeSize * 0.5f, Color::white());
    disc_ = textureFrom(r_, disc);
    // A soft blob: opaque core, then a smooth falloff to the edge.
    PaintCanvas soft(shapeSize, shapeSize);
    soft.fillShape(
        [](float x, float y) {
            // Distance to the rim: negative inside the circle, zero on it, positive outside.
            return (Vec2{x, y} - Vec2{shapeSize * 0.5f, shapeSize * 0.5f}).length() -
                   shapeSize * 0.5f;
        },
        [](float x, float y) {
            // Distance from the centre as a share of the radius: 0 in the middle, 1 at the rim.
            const float d = (Vec2{x, y} - Vec2{shapeSize * 0.5f, shapeSize * 0.5f}).length() /
                            (shapeSize * 0.5f);
            // Fully opaque up to a quarter of the radius (16 of 64 pixels), then an S-shaped fade
            // that starts and ends flat, so no ring shows. At d = 0.625, t is 0.5 and the alpha
            // 0.5; at d = 1 the alpha is 0.
            const float t = std::clamp((d - 0.25f) / 0.75f, 0.0f, 1.0f);
            return Color::white().withAlpha(1 - t * t * (3 - 2 * t));
        });
    softDisc_ = textureFrom(r_, soft);
    // Tinted and turned by drawWorld() for sprites without a picture, as SDL's plain rectangle
    // fill cannot be rotated.
    PaintCanvas white(4, 4, Color::white());
    white_ = textureFrom(r_, white);
}

// Sets the clip for the draws that follow; nullptr lifts the caller's own clip. All clip changes
// have to go through here, or clipping_ and the limit to the frame's region no longer hold.
void SceneRenderer::setClip(const SDL_FRect* r) {
    // Drawing a part of the frame: every clip stays inside that part.
    SDL_FRect inFrame;
    if (frameClip_) {
        // While a region is being drawn, nullptr means the region itself, so lifting a clip cannot
        // let a draw touch pixels outside it. inFrame is declared outside this block because r
        // points to it until the end.
        inFrame = r ? intersect(*r, *frameClip_) : *frameClip_;
        r = &inFrame;
    }
    if (!r) {
        // SDL is called just when a clip is known to be set; draw() relies on this by setting
        // clipping_ first.
        if (clipping_) SDL_RenderSetClipRect(r_, nullptr);
        clipping_ = false;
        return;
    }
    // Rounded outwards, so pixels covered in part stay drawable: x = 10.4 with width 5.2 ends at
    // 15.6 and becomes 10 to 16, a width of 6.
    const SDL_Rect ir{static_cast<int>(std::floor(r->x)), static_cast<int>(std::floor(r->y)),
                      std::max(0, static_cast<int>(std::ceil(r->x + r->w) - std::floor(r->x))),
                      std::max(0, static_cast<int>(std::ceil(r->y + r->h) - std::floor(r->y)))};
    SDL_RenderSetClipRect(r_, &ir);
    clipping_ = true;
}

// Draws a rounded panel of any size from one round texture: its quadrants become the corners, and
// thin strips through its centre are stretched into the edges and the middle. Needs an even
// texSize, as the texture is split at its half.
void SceneRenderer::nineSlice(SDL_Texture* tex, int texSize, SDL_FRect r, float corner, Color c) {
    if (!tex || r.w <= 0 || r.h <= 0) return;
    // At most half the shorter side, so the left corners cannot reach past the right ones, nor the
    // upper past the lower.
    corner = std::clamp(corner, 0.0f, std::min(r.w, r.h) * 0.5f);
    tint(tex, c);
    const int h = texSize / 2;
    // The pieces meet on whole pixels: rounded on their own, neighbours would leave a
    // line of background between them.
    auto px = [](float v) { return static_cast<int>(std::lround(v)); };
    // Neighbouring pieces use the same rounded number for their common edge. With r.x = 10.4,
    // width 100 and corner 12.3 the cuts fall at 10, 23, 98 and 110.
    const int x0 = px(r.x), x1 = px(r.x + corner), x2 = px(r.x + r.w - corner), x3 = px(r.x + r.w);
    const int y0 = px(r.y), y1 = px(r.y + corner), y2 = px(r.y + r.h - corner), y3 = px(r.y + r.h);
    auto put = [&](SDL_Rect src, int left, int top, int right, int bottom) {
        const SDL_Rect dst{left, top, right - left, bottom - top};
        // Some pieces can be empty: a panel 24 wide at x = 0 with corner 12 has x1 = x2 = 12, so
        // its middle column is left out.
        if (dst.w > 0 && dst.h > 0) SDL_RenderCopy(r_, tex, &src, &dst);
    };
    put({0, 0, h, h}, x0, y0, x1, y1);
    put({h, 0, h, h}, x2, y0, x3, y1);
    put({0, h, h, h}, x0, y2, x1, y3);
    put({h, h, h, h}, x2, y2, x3, y3);
    // The two pixel columns beside the centre run from the rim inwards, so a stretched edge gets
    // the same outline and falloff as the corners it joins.
    put({h - 1, 0, 2, h}, x1, y0, x2, y1);
    put({h - 1, h, 2, h}, x1, y2, x2, y3);
    put({0, h - 1, h, 2}, x0, y1, x1, y2);
    put({h, h - 1, h, 2}, x2, y1, x3, y2);
    put({h - 1, h - 1, 2, 2}, x1, y1, x2, y2);
}

namespace {
// Packs a colour into one number for the shape keys. Colours that round to the same bytes share a
// key, and so a texture.
std::uint32_t rgba(Color c) {
    // Red is made unsigned before the shift, because a byte of 128 or more moved up 24 bits does
    // not fit a signed int.
    return (static_cast<std::uint32_t>(byte(c.r)) << 24) | (byte(c.g) << 16) | (byte(c.b) << 8) |
           byte(c.a);
}
}  // namespace

// Fills a panel in one of three ways: a plain rectangle when the radius is tiny, a cached texture
// of the exact size, or the stretched disc while that texture is missing.
void SceneRenderer::fillRoundedRect(SDL_FRect r, float radius, Color c) {
    if (c.a <= 0 || r.w <= 0 || r.h <= 0) return;
    if (radius < 0.75f) {
        // A plain fill, not a tiny texture stretched: the software renderer clips a stretched
        // copy by cutting its source in whole pixels, and a few source pixels over the
        // screen leave none for a small part of the frame.
        SDL_SetRenderDrawColor(r_, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
        // The alpha counts here because draw() sets the renderer to blend and drawWorld() restores
        // that after its background fill.
        SDL_RenderFillRectF(r_, &r);
        return;
    }
    // A panel that keeps its size is painted once at that size, colour included: one plain
    // copy per frame instead of nine scaled and tinted pieces.
    const int x = static_cast<int>(std::lround(r.x)), y = static_cast<int>(std::lround(r.y));
    // The size comes from the rounded edges, not from rounding the width, so panels that share an
    // edge also meet on screen. With x = 10.4 and width 10.2 the edges are 10 and 21, giving 11
    // pixels.
    const int w = static_cast<int>(std::lround(r.x + r.w)) - x,
              h = static_cast<int>(std::lround(r.y + r.h)) - y;
    char key[64];
    // The first letter keeps fills apart from shadows (h) and outlines (s) of the same size. The
    // key must name everything the painting depends on; radii that agree to one decimal share a
    // texture.
    std::snprintf(key, sizeof key, "r:%dx%d:%.1f:%08x", w, h, radius, rgba(c));
    const auto t = glyphs_.shape(key, w, h, [&](PaintCanvas& cv) {
        cv.fillRoundedRect({0, 0, static_cast<float>(w), static_cast<float>(h)}, radius, c);
    });
    if (t.texture) {
        const SDL_Rect dst{x, y, w, h};
        // Colour and alpha are already painted in, so the texture is copied with neutral factors.
        SDL_SetTextureColorMod(t.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(t.texture, 255);
        // An opaque texture can replace what lies below, which saves the blending.
        SDL_SetTextureBlendMode(t.texture, t.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderCopy(r_, t.texture, nullptr, &dst);
        return;
    }
    // The stretched disc stands in for now. Noting the place lets it be drawn again once the exact
    // texture can be had.
    if (t.waiting) noteUnfinished(r);
    nineSlice(disc_.get(), shapeSize, r, radius, c);
}

// Draws a panel's soft shadow, as an exact cached texture or with the stretched soft disc. r is in
// screen pixels already; the blur and offset of s still need scale.
void SceneRenderer::shadow(SDL_FRect r, float radius, const look::Shadow& s, float scale,
                           float alpha) {
    const float blur = s.blur * scale;
    const SDL_FRect d{r.x + s.offset.x * scale - blur * 0.5f,
                      r.y + s.offset.y * scale - blur * 0.5f, r.w + blur, r.h + blur};
    const Color c = s.color.withAlpha(s.color.a * alpha);
    // The texture reaches 1.5 blurs past the panel on each side. For a panel 100 wide and blur 10,
    // d is 110 wide and the texture 130; painting starts 15 pixels in and is 130 - 30 = 100 wide,
    // the panel's own size again.
    const int x = static_cast<int>(std::lround(d.x - blur)),
              y = static_cast<int>(std::lround(d.y - blur));
    const int w = static_cast<int>(std::lround(d.w + 2 * blur)),
              h = static_cast<int>(std::lround(d.h + 2 * blur));
    char key[80];
    // The alpha is part of the colour in the key. A shadow that fades gets new keys as it goes, so
    // it is mostly drawn by the soft disc below.
    std::snprintf(key, sizeof key, "h:%dx%d:%.1f:%.1f:%08x", w, h, radius, blur, rgba(c));
    const auto t = glyphs_.shape(key, w, h, [&](PaintCanvas& cv) {
        const float b = blur;
        cv.shadowRoundedRect({b * 1.5f, b * 1.5f, w - 3 * b, h - 3 * b}, radius + b * 0.5f, b, c);
    });
    if (t.texture) {
        const SDL_Rect dst{x, y, w, h};
        SDL_SetTextureColorMod(t.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(t.texture, 255);
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        SDL_RenderCopy(r_, t.texture, nullptr, &dst);
        return;
    }
    // The whole extent of the later texture, which is larger than the area the soft disc fills
    // now.
    if (t.waiting) noteUnfinished({d.x - blur, d.y - blur, d.w + 2 * blur, d.h + 2 * blur});
    nineSlice(softDisc_.get(), shapeSize, d, radius + blur, c);
}

void SceneRenderer::strokeRoundedRect(SDL_FRect r, float radius, float width, Color c) {
    const int x = static_cast<int>(std::lround(r.x)), y = static_cast<int>(std::lround(r.y));
    const int w = static_cast<int>(std::lround(r.x + r.w)) - x,
              h = static_cast<int>(std::lround(r.y + r.h)) - y;
    if (c.a <= 0 || w <= 0 || h <= 0 || width <= 0) return;
    // Limited before the key is made, so oversized radii on the same panel share one texture.
    radius = std::clamp(radius, 0.0f, std::min(w, h) * 0.5f);
    char key[80];
    std::snprintf(key, sizeof key, "s:%dx%d:%.1f:%.1f:%08x", w, h, radius, width, rgba(c));
    const auto t = glyphs_.shape(key, w, h, [&](PaintCanvas& cv) {
        const float hw = width * 0.5f;
        // The path runs half a line width inside the edge, so a line centred on it stays in the
        // texture: with w = 100 and width 4 the path goes from 2 to 98 and the line covers 0 to 4.
        // The radius shrinks by the same half.
        cv.strokeRoundedRect({hw, hw, w - width, h - width}, std::max(0.0f, radius - hw), width, c);
    });
    if (!t.texture) {
        if (t.waiting) noteUnfinished(r);
        return;
    }
    const SDL_Rect dst{x, y, w, h};
    SDL_SetTextureColorMod(t.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(t.texture, 255);
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(r_, t.texture, nullptr, &dst);
}

// Draws a named picture into r, from a copy of the exact size if it stands upright and from the
// full-size texture otherwise.
void SceneRenderer::drawPicture(const std::string& sprite, SDL_FRect r, Color c,
                                bool preserveAspect, float angle, SDL_RendererFlip flip) {
    // Asked for even when the scaled copy will be drawn, since fit() needs the picture's own
    // proportions.
    const GlyphCache::TextTexture t = glyphs_.picture(sprite);
    if (!t.texture) return;
    const bool painted = sprite[0] == '@';
    // Emoji follow preserveAspect alone. Painted pictures follow it too, except cards,
    // backgrounds, the card focus and shadows, which are meant to fill their rectangle and are
    // stretched to it.
    const bool fitIt = painted ? preserveAspect && !isCardTile(sprite) &&
                                     sprite.rfind("@background/", 0) != 0 &&
                                     sprite != "@card/focus" && sprite.rfind("@shadow/", 0) != 0
                               : preserveAspect;
    const SDL_FRect dst = fitIt ? fit(r, t.w, t.h) : r;
    // The limit of 4096 keeps one huge rectangle from filling the cache with an equally huge copy.
    // Turned, mirrored and larger pictures are scaled while drawing, further down.
    if (std::abs(angle) < 0.01f && flip == SDL_FLIP_NONE && dst.w <= 4096 && dst.h <= 4096) {
        // Upright pictures are drawn from a copy at their exact size: sharper when
        // shrunk a lot, and much cheaper for the software renderer.
        const int w = static_cast<int>(std::lround(dst.w)),
                  h = static_cast<int>(std::lround(dst.h));
        const GlyphCache::TextTexture exact = glyphs_.scaledPicture(sprite, w, h);
        if (exact.texture) {
            tint(exact.texture, c);
            // Blending can be left out just when both the picture and the tint are fully opaque;
            // an opaque picture that is fading still needs it.
            SDL_SetTextureBlendMode(
                exact.texture, exact.opaque && c.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            const SDL_Rect ir{static_cast<int>(std::lround(dst.x)),
                              static_cast<int>(std::lround(dst.y)), w, h};
            SDL_RenderCopy(r_, exact.texture, nullptr, &ir);
            return;
        }
    }
    tint(t.texture, c);
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    // With no centre given, SDL turns the picture about the middle of dst; the angle is in
    // degrees.
    SDL_RenderCopyExF(r_, t.texture, nullptr, &dst, angle, nullptr, flip);
}

// Sets spilled_ when something drawn reaches past its box by more than the margin that shape()
// adds to the bounds of UI items. Such a draw lies outside the part it was counted under. The flag
// stays set until the next draw().
void SceneRenderer::noteDrawn(const SDL_FRect& r, const Rect& box, Vec2 screen) {
    // The margin grows with the window: at a height of 1440 it is twice partMargin. shape() has to
    // use the same formula.
    const float m = partMargin * screen.y / 720.0f;
    if (r.x < box.x - m || r.y < box.y - m || r.x + r.w > box.x + box.w + m ||
        r.y + r.h > box.y + box.h + m)
        spilled_ = true;
}

// Widens unfinished_ to take in r. The result is one rectangle round all such places, which may
// cover finished ones between them.
void SceneRenderer::noteUnfinished(const SDL_FRect& r) {
    unfinished_ = unfinished_.united({r.x, r.y, r.w, r.h});
}

// Draws the whole frame, or just the part inside region; what lies outside that part is left as it
// is in the target.
void SceneRenderer::draw(Engine& engine, SDL_Renderer* renderer, Vec2 screen, const Rect* region) {
    r_ = renderer;
    spilled_ = false;
    unfinished_ = {};
    ensureShapes();
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    frameClip_.reset();
    if (region) frameClip_ = SDL_FRect{region->x, region->y, region->w, region->h};
    // Claims that a clip is set, so the setClip() below reaches SDL even when this object has none
    // on record. That clears a clip left on the renderer by others, or sets the region.
    clipping_ = true;
    setClip(nullptr);
    drawWorld(engine, screen);
    drawUi(engine, screen);
    // The region goes first; otherwise setClip(nullptr) would set it again instead of lifting the
    // clip.
    frameClip_.reset();
    setClip(nullptr);
    // Ends the cache's frame after all drawing. Its count of frames decides when a shape is
    // painted and when unused entries go.
    glyphs_.endFrame();
}

namespace {
// Folds v into the running hash h. The multiplication after each step makes the order count, so
// values that swap places give another hash.
std::size_t mix(std::size_t h, std::size_t v) { return (h ^ v) * 1099511628211ull; }
std::size_t mixf(std::size_t h, float f) { return mix(h, std::hash<float>{}(f)); }
std::size_t mixRect(std::size_t h, const Rect& r) {
    return mixf(mixf(mixf(mixf(h, r.x), r.y), r.w), r.h);
}
std::size_t mixColor(std::size_t h, Color c) {
    return mixf(mixf(mixf(mixf(h, c.r), c.g), c.b), c.a);
}
}  // namespace

// Lists the visible sprites in drawing order, with sigs[i] describing items[i]. Without a camera
// both lists are empty. The items point to the sprite names inside the components, so they must be
// used before the scene changes.
std::vector<SceneRenderer::WorldItem> SceneRenderer::worldItems(Engine& engine,
                                                                std::vector<std::size_t>& sigs) {
    std::vector<WorldItem> items;
    sigs.clear();
    Scene& scene = engine.scene();
    Camera* cam = Camera::main(scene);
    if (!cam) return items;
    std::vector<SpriteRenderer*> sprites;
    for (SpriteRenderer* s : scene.findComponents<SpriteRenderer>())
        if (s->isActiveAndEnabled()) sprites.push_back(s);
    // Stable, so sprites of equal order keep the order they were found in. Any other sort could
    // swap them between frames, which would look like a change.
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](const SpriteRenderer* a, const SpriteRenderer* b) {
                         return a->sortingOrder < b->sortingOrder;
                     });
    // World units per screen pixel. A size of 2 at scale 1.5 with u = 0.01 gives 300 pixels; a
    // negative scale gives the same size and sets a mirror flag instead.
    const float u = cam->unitsPerPixel();
    for (SpriteRenderer* s : sprites) {
        const GameObject& obj = s->gameObject();
        const Vec2 p = cam->worldToScreen(obj.worldPosition());
        const Vec2 sc = obj.lossyScale();
        const float w = s->size.x * std::abs(sc.x) / u, h = s->size.y * std::abs(sc.y) / u;
        // What is under half a pixel or fully transparent is not listed at all. A sprite that
        // fades out thus shortens the list, and changedRegion() then asks for the whole frame.
        if (w < 0.5f || h < 0.5f || s->color.a <= 0) continue;
        WorldItem it{s->id(),
                     &s->sprite,
                     {p.x - w * 0.5f, p.y - h * 0.5f, w, h},
                     s->color,
                     -obj.worldRotation(),
                     (sc.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (sc.y < 0 ? SDL_FLIP_VERTICAL : 0)};
        // Covers all that drawItem() reads: name, rectangle, colour, angle and mirroring. Anything
        // new that affects how a sprite looks must be added, or a changed sprite would be copied
        // from the old layer.
        std::size_t sig = std::hash<std::string>{}(s->sprite);
        for (float f : {it.dst.x, it.dst.y, it.dst.w, it.dst.h, it.color.r, it.color.g, it.color.b,
                        it.color.a, it.angle, static_cast<float>(it.flip)})
            sig = sig * 1000003u ^ std::hash<float>{}(f);
        items.push_back(it);
        sigs.push_back(sig);
    }
    return items;
}

// Describes what draw() would show, without drawing. Parts are listed in drawing order, each with
// a key for what it is, a signature for how it looks and the bounds it may touch.
SceneRenderer::Shape SceneRenderer::shape(Engine& engine, Vec2 screen) {
    Shape out;
    std::size_t g = mixf(mixf(1469598103934665603ull, screen.x), screen.y);
    Camera* cam = Camera::main(engine.scene());
    // What affects the whole picture: window size, background colour and whether there is a
    // camera. A change here cannot be limited to a region.
    out.globals = mix(mixColor(g, cam ? cam->background : look::backgroundBottom), cam != nullptr);

    auto grow = [](Rect r, float m) { return Rect{r.x - m, r.y - m, r.w + 2 * m, r.h + 2 * m}; };
    // A turned picture reaches as far as its diagonal.
    auto turned = [](Rect r) {
        // A 30 x 40 picture has a diagonal of 50, so its bounds become a 50 x 50 square about the
        // same centre, whatever the angle.
        const float d = std::sqrt(r.w * r.w + r.h * r.h);
        return Rect{r.x + (r.w - d) * 0.5f, r.y + (r.h - d) * 0.5f, d, d};
    };
    std::vector<std::size_t> sigs;
    const std::vector<WorldItem> world = worldItems(engine, sigs);
    for (std::size_t i = 0; i < world.size(); ++i) {
        const WorldItem& it = world[i];
        Rect b{it.dst.x, it.dst.y, it.dst.w, it.dst.h};
        // drawWorld() lets a card's shadow reach a sixteenth of each side further out. For a 100 x
        // 160 card that is 6.25 and 10 pixels, well within the 16 added here.
        b = grow(b, std::max(b.w, b.h) * 0.1f);  // the card's shadow
        if (std::abs(it.angle) > 0.01f) b = turned(b);
        out.parts.push_back({it.key, sigs[i], b});
    }

    const double time = engine.unscaledTime();
    const float margin = partMargin * screen.y / 720.0f;
    for (const UiItem& item : engine.ui().visibleItems(engine.scene())) {
        // Hashes what the draw functions below read from the object. When one of them starts to
        // use another property, it has to be mixed in here too, or a change of it leaves the old
        // picture standing.
        std::size_t h = mixRect(1469598103934665603ull, item.rect);
        if (item.clipped) h = mixRect(h, item.clip);
        // Shadows and a pressed button's offset reach past the rectangle.
        Rect b = grow(item.rect, margin);
        for (const auto& comp : item.object->components()) {
            if (!comp->enabled()) continue;
            // The type name goes in for each enabled component, so switching one on or off is
            // noticed even when it has no branch below.
            h = mix(h, std::hash<std::string_view>{}(comp->typeName()));
            if (auto* img = dynamic_cast<Image*>(comp.get())) {
                h = mix(h, std::hash<std::string>{}(img->sprite));
                h = mixColor(mixColor(h, img->color), img->outline);
                h = mixf(mixf(h, img->cornerRadius), img->fillAmount);
                h = mix(mix(h, img->shadow), img->preserveAspect);
                const float angle = item.object->worldRotation();
                h = mixf(h, angle);
                // Starts again from item.rect, so the margin is added once, after the turn.
                if (std::abs(angle) > 0.01f) b = grow(turned(item.rect), margin);
            } else if (auto* text = dynamic_cast<Text*>(comp.get())) {
                h = mix(h, std::hash<std::string>{}(text->text));
                h = mixColor(mixf(h, text->fontSize), text->color);
                h = mix(mix(mix(h, static_cast<std::size_t>(text->align)), text->bold), text->wrap);
            } else if (auto* field = dynamic_cast<InputField*>(comp.get())) {
                h = mix(h, std::hash<std::string>{}(field->text()));
                h = mix(h, std::hash<std::string>{}(field->placeholder));
                // The caret's blinking counts just for a focused field; the others do not cause a
                // redraw each time it goes on or off.
                h = mix(mix(h, field->isFocused()), field->isFocused() && caretShown(time));
            } else if (auto* slider = dynamic_cast<Slider*>(comp.get())) {
                h = mixf(h, slider->normalizedValue());
            } else if (auto* toggle = dynamic_cast<Toggle*>(comp.get())) {
                h = mix(h, toggle->isOn());
            } else if (auto* button = dynamic_cast<Button*>(comp.get())) {
                h = mix(mix(h, button->pressed()), button->interactable);
            }
        }
        // Objects and components are told apart from sprites by the top bit.
        out.parts.push_back({item.object->id() | (1ull << 63), h, b});
    }
    if (const auto ring = focusRing(engine, screen)) {
        const Rect r{ring->rect.x, ring->rect.y, ring->rect.w, ring->rect.h};
        // Both top bits are set, which keeps this key apart from sprites and objects. It comes
        // last, as the frame is drawn last. When focus appears or goes, the number of parts
        // changes and all is drawn anew.
        out.parts.push_back({3ull << 62, mixColor(mixRect(7, r), ring->color), grow(r, 2)});
    }
    return out;
}

// Works out the frame round the control with key focus, in screen pixels; nullopt when there is no
// control to frame.
std::optional<SceneRenderer::FocusRing> SceneRenderer::focusRing(Engine& engine, Vec2 screen) {
    const KeyFocus& focus = engine.ui().keyFocus();
    const std::optional<Rect> at = focus.controlFrame(engine.scene());
    if (!at) return std::nullopt;
    GameObject* o = focus.control(engine.scene());
    const auto* rt = o ? o->getComponent<RectTransform>() : nullptr;
    const Canvas* canvas = rt ? rt->canvas() : nullptr;
    const float scale = canvas ? canvas->scaleFactor(screen) : 1.0f;
    // Clear of the control, so nothing of it is covered: a gap, then the frame.
    const float gap = 3 * scale, width = std::max(2.0f, 4 * scale);
    float radius = 0;
    if (const auto* img = o->getComponent<Image>())
        radius = std::min(img->cornerRadius * scale, std::min(at->w, at->h) * 0.5f);
    const float m = gap + width;
    return FocusRing{{at->x - m, at->y - m, at->w + 2 * m, at->h + 2 * m},
                     radius + m,
                     width,
                     gap,
                     focus.color()};
}

// Compares two descriptions. nullopt means the whole frame must be drawn, an empty rectangle that
// nothing changed, and any other the one area that holds all changes.
std::optional<Rect> SceneRenderer::changedRegion(const Shape& before, const Shape& now) {
    if (before.globals != now.globals || before.parts.size() != now.parts.size())
        return std::nullopt;
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](const Rect& r) {
        // The first rectangle replaces the zeros; merging with them would stretch the area to the
        // window's corner.
        if (!any) {
            x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
            any = true;
            return;
        }
        x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.w), y1 = std::max(y1, r.y + r.h);
    };
    for (std::size_t i = 0; i < now.parts.size(); ++i) {
        const Part& a = before.parts[i];
        const Part& b = now.parts[i];
        // Something came, went or changed places in the drawing order: all of it anew.
        if (a.key != b.key) return std::nullopt;
        if (a.sig == b.sig && a.bounds == b.bounds) continue;
        // Both places count: the old one has to be uncovered and the new one drawn. A sprite
        // moving from x 10 to 20 over to x 50 to 60 gives 10 to 60.
        add(a.bounds);
        add(b.bounds);
    }
    if (!any) return Rect{};
    // Whole pixels, rounded outwards: 10.3 to 20.2 becomes 10 to 21, a width of 11.
    return Rect{std::floor(x0), std::floor(y0), std::ceil(x1) - std::floor(x0),
                std::ceil(y1) - std::floor(y0)};
}

// Draws the background and the sprites. The lowest sprites that stayed the same since the last
// draw come from layer_, the rest are drawn one by one on top.
void SceneRenderer::drawWorld(Engine& engine, Vec2 screen) {
    Scene& scene = engine.scene();
    Camera* cam = Camera::main(scene);
    const Color bg = cam ? cam->background : look::backgroundBottom;
    SDL_SetRenderDrawColor(r_, byte(bg.r), byte(bg.g), byte(bg.b), 255);
    if (frameClip_) {
        // Filled without blending, so the background replaces the old pixels of the region;
        // clearing instead would also wipe the part of the frame that is to stay.
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRectF(r_, &*frameClip_);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    } else {
        SDL_RenderClear(r_);  // ignores the clip: the whole frame
    }
    if (!cam) {
        // Marks the layer's contents as not to be reused.
        layerCount_ = 0;
        return;
    }
    std::vector<std::size_t> sigs;
    const std::vector<WorldItem> items = worldItems(engine, sigs);
    using Item = WorldItem;

    auto drawItem = [&](const Item& it) {
        const auto flip = static_cast<SDL_RendererFlip>(it.flip);
        // Without a picture the sprite is a plain rectangle: upright ones are filled directly,
        // turned ones are drawn from the white texture in the sprite's colour.
        if (it.sprite->empty() && std::abs(it.angle) < 0.01f) {
            fillRoundedRect(it.dst, 0, it.color);
        } else if (it.sprite->empty()) {
            tint(white_.get(), it.color);
            SDL_RenderCopyExF(r_, white_.get(), nullptr, &it.dst, it.angle, nullptr, flip);
        } else if (isCardTile(*it.sprite)) {
            // Cards lie on the table with a soft shadow that squeezes with the turn.
            const float mx = it.dst.w * 16.0f / 256.0f, my = it.dst.h * 16.0f / 256.0f;
            // The rectangle grows by a sixteenth of the card on each side to make room for the
            // shadow: a 128 x 192 card is drawn at 144 x 216.
            drawPicture("@shadowed:" + *it.sprite,
                        {it.dst.x - mx, it.dst.y - my, it.dst.w + 2 * mx, it.dst.h + 2 * my},
                        it.color, false, it.angle, flip);
        } else {
            drawPicture(*it.sprite, it.dst, it.color, true, it.angle, flip);
        }
    };

    // What lies at the bottom and did not change since the last frame (backgrounds, the
    // table, cards at rest) is kept in a layer of its own and copied in one go.
    std::size_t stable = 0;
    // Counts how many signatures agree from the bottom up and stops at the first difference. A
    // sprite above a changed one cannot join the layer even if it rests, because the changed one
    // must be drawn beneath it.
    while (stable < sigs.size() && stable < lastSigs_.size() && sigs[stable] == lastSigs_[stable])
        ++stable;
    const int sw = static_cast<int>(screen.x), sh = static_cast<int>(screen.y);
    const bool layerFits = layer_ && layerW_ == sw && layerH_ == sh && layerBg_ == bg;
    std::size_t from = 0;
    // A layer with fewer sprites than are now at rest is still good: with 5 in the layer and 8 at
    // rest, it is copied and drawing goes on from the sixth. With 3 at rest it holds changed
    // sprites and is painted anew.
    if (layerFits && layerCount_ > 0 && layerCount_ <= stable) {
        from = layerCount_;
    } else if (stable >= 2) {
        // Reached with at least two sprites at rest. A texture of the right size and background is
        // painted over rather than created again.
        if (!layerFits) {
            layer_.reset(
                SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, sw, sh));
            layerW_ = sw;
            layerH_ = sh;
            layerBg_ = bg;
        }
        // Remembered because the frame itself may be going into a texture rather than the window.
        SDL_Texture* previous = SDL_GetRenderTarget(r_);
        if (layer_ && SDL_SetRenderTarget(r_, layer_.get()) == 0) {
            SDL_SetRenderDrawColor(r_, byte(bg.r), byte(bg.g), byte(bg.b), 255);
            SDL_RenderClear(r_);
            // All of them are drawn, even if just a region of the frame is wanted, since later
            // frames copy other parts of this layer.
            for (std::size_t i = 0; i < stable; ++i) drawItem(items[i]);
            SDL_SetRenderTarget(r_, previous);
            setClip(nullptr);  // the frame's own clip again
            layerCount_ = stable;
            from = stable;
        } else {
            // No layer could be made or drawn to. from is still 0, so the sprites are all drawn
            // directly below.
            layer_.reset();
            layerCount_ = 0;
        }
    } else {
        layerCount_ = 0;
    }
    if (from > 0) {
        // The layer has its own background and is opaque, so it replaces what is there. The
        // region's clip still limits the copy.
        SDL_SetTextureBlendMode(layer_.get(), SDL_BLENDMODE_NONE);
        SDL_RenderCopy(r_, layer_.get(), nullptr, nullptr);
    }
    for (std::size_t i = from; i < items.size(); ++i) drawItem(items[i]);
    // Kept for the comparison in the next draw; moved last, as sigs is no longer needed here.
    lastSigs_ = std::move(sigs);
}

// Finds the font size, from px down to the text's smallest, at which it fits the box. The search
// lays the text out repeatedly, so results are remembered.
int SceneRenderer::fittedTextSize(const Text& text, int px, int wrap, Vec2 box) {
    char head[80];
    // Holds each input of the search, with the text last so that nothing in it can be mistaken for
    // a number. Box sizes are rounded to whole pixels, so tiny differences share an entry.
    std::snprintf(head, sizeof head, "%d:%d:%d:%.0fx%.0f:%.3f:", px, text.bold ? 1 : 0, wrap, box.x,
                  box.y, text.minFontScale);
    std::string key = head + text.text;
    if (auto it = fitted_.find(key); it != fitted_.end()) return it->second;
    // The lower end of the search: px = 20 with minFontScale 0.7 gives 14.
    const int smallest = static_cast<int>(std::lround(px * text.minFontScale));
    const int size = fitTextSize(px, smallest, [&](int p) {
        // Wrapped texts wrap at the box; the line count follows the size.
        const Vec2 laid = glyphs_.measureText(text.text, p, text.bold, wrap);
        return textFitsBox(laid, box, glyphs_.lineHeight(p, text.bold));
    });
    // Emptying it costs nothing but measuring again.
    if (fitted_.size() > 4096) fitted_.clear();  // texts that come and go (clocks, counters)
    fitted_.emplace(std::move(key), size);
    return size;
}

void SceneRenderer::drawUi(Engine& engine, Vec2 screen) {
    const double time = engine.unscaledTime();
    for (const UiItem& item : engine.ui().visibleItems(engine.scene()))
        drawObject(item, screen, time);
    if (const auto ring = focusRing(engine, screen)) {
        // The last item may have left a scroll view's clip behind, which would cut the frame off.
        setClip(nullptr);
        // The player's colour outside, a white band inside: it shows on a bar of the same
        // colour too.
        strokeRoundedRect(ring->rect, ring->radius, ring->width, ring->color);
        const float w = ring->width, band = ring->band;
        // The white band starts where the coloured line ends and fills the gap up to the control.
        // With a line of 4, a gap of 3 and radius 17, it is inset by 4, has radius 13 and is 3
        // wide.
        strokeRoundedRect(
            {ring->rect.x + w, ring->rect.y + w, ring->rect.w - 2 * w, ring->rect.h - 2 * w},
            std::max(0.0f, ring->radius - w), band, Color::white());
    }
}

// Gathers what an item's components share (rectangle, clip, scale, alpha, button state) and then
// draws each enabled one with it.
void SceneRenderer::drawObject(const UiItem& item, Vec2 screen, double time) {
    GameObject& obj = *item.object;
    auto* rt = obj.getComponent<RectTransform>();
    if (!rt) return;
    const Canvas* canvas = rt->canvas();
    ObjectLook o{{item.rect.x, item.rect.y, item.rect.w, item.rect.h},
                 std::nullopt,
                 canvas ? canvas->scaleFactor(screen) : 1.0f,
                 1,
                 false,
                 obj.getComponent<Text>() != nullptr};

    // Scroll views clip what they hold; the nearest button lends its state.
    if (item.clipped) o.clip = SDL_FRect{item.clip.x, item.clip.y, item.clip.w, item.clip.h};
    // Starts at the object itself and goes up to the first enabled button, where it stops; buttons
    // further out have no effect. A label thus fades and moves down with its button, while
    // pressedSelf, which darkens, is set for the button's own object alone.
    for (GameObject* g = &obj; g; g = g->parent()) {
        auto* b = g->getComponent<Button>();
        if (!b || !b->enabled()) continue;
        if (!b->interactable) o.alpha *= look::disabledAlpha;
        if (b->pressed()) {
            o.r.y += look::buttonPressOffset * o.scale;
            o.pressedSelf = g == &obj;
        }
        break;
    }
    // Scrolled fully out of view.
    if (o.clip && (o.clip->w <= 0 || o.clip->h <= 0)) return;
    setClip(o.clip ? &*o.clip : nullptr);

    // Drawn in the order the object lists them, so an image listed before a text lies beneath it.
    for (const auto& comp : obj.components()) {
        if (!comp->enabled()) continue;
        if (auto* img = dynamic_cast<Image*>(comp.get()))
            drawImage(*img, o);
        else if (auto* text = dynamic_cast<Text*>(comp.get()))
            drawText(*text, *rt, o, item.rect, screen);
        else if (auto* field = dynamic_cast<InputField*>(comp.get()))
            drawInputField(*field, o, item.rect, screen, time);
        else if (auto* slider = dynamic_cast<Slider*>(comp.get()))
            drawSlider(*slider, o);
        else if (auto* toggle = dynamic_cast<Toggle*>(comp.get()))
            drawToggle(*toggle, o);
    }
}

void SceneRenderer::drawImage(const Image& img, const ObjectLook& o) {
    Color c = img.color;
    c.a *= o.alpha;
    if (o.pressedSelf) c = look::darker(c, look::pressedDarken);
    if (c.a <= 0) return;
    const SDL_FRect& r = o.r;
    const float radius = img.cornerRadius * o.scale;
    // Drawn before the fill's clip is set, so a bar that is partly filled still has the shadow of
    // its whole length. Passing the image's alpha makes the shadow fade along with it.
    if (img.shadow) {
        const look::Shadow& s = o.pressedSelf                           ? look::shadowPressed
                                : img.cornerRadius >= look::radiusLarge ? look::shadowRaised
                                                                        : look::shadowSoft;
        shadow(r, radius, s, o.scale, c.a);
    }
    const bool partial = img.fillAmount < 0.999f;
    // Cut by a clip instead of drawn narrower, so the picture and the rounded left end keep their
    // form: 200 pixels at 0.25 show the first 50. An item's own clip still applies through the
    // intersection.
    if (partial) {
        const SDL_FRect f{r.x, r.y, r.w * std::clamp(img.fillAmount, 0.0f, 1.0f), r.h};
        const SDL_FRect fc = o.clip ? intersect(*o.clip, f) : f;
        if (fc.w <= 0) return;
        setClip(&fc);
    }
    if (!img.sprite.empty()) {
        drawPicture(img.sprite, r, c, img.preserveAspect, -img.gameObject().worldRotation(),
                    SDL_FLIP_NONE);
    } else if (img.outline.a > 0) {
        // The outline is a full panel in its own colour with the face laid on top, smaller by the
        // line width on each side. The radius shrinks equally, so a radius of 12 with a line of 2
        // leaves 10 for the face.
        const float ow = look::outlineWidth * o.scale;
        fillRoundedRect(r, radius, img.outline.withAlpha(img.outline.a * o.alpha));
        fillRoundedRect({r.x + ow, r.y + ow, r.w - 2 * ow, r.h - 2 * ow},
                        std::max(0.0f, radius - ow), c);
    } else {
        fillRoundedRect(r, radius, c);
    }
    // Back to the item's clip, since components after this one draw under it.
    if (partial) setClip(o.clip ? &*o.clip : nullptr);
}

void SceneRenderer::drawText(const Text& text, const RectTransform& rt, const ObjectLook& o,
                             const Rect& box, Vec2 screen) {
    if (text.text.empty()) return;
    // Laid out at the unscaled size; a panel scaling in scales its text as a picture
    // instead of laying it out anew every frame.
    const Vec2 ls = rt.layout().scale;
    // Scaled to nothing (a pop-up closing): gone, like an image of no size.
    if (std::abs(ls.x) <= 1e-4f || std::abs(ls.y) <= 1e-4f) return;
    const SDL_FRect& r = o.r;
    // The height factor scales the finished texture both ways, so letters keep their proportions
    // even when the two scales differ.
    const float k = std::abs(ls.y);
    const int align = text.align == TextAlign::left ? 0 : text.align == TextAlign::center ? 1 : 2;
    // The box as it would be without the scale: 150 pixels at scale 0.5 are laid out as 300. The
    // size and line breaks therefore stay the same while a panel grows.
    const Vec2 laid{r.w / std::max(1e-4f, std::abs(ls.x)), r.h / k};
    const int wrap = text.wrap ? static_cast<int>(std::lround(laid.x)) : 0;
    const int px =
        fittedTextSize(text, static_cast<int>(std::lround(text.fontSize * o.scale)), wrap, laid);
    const auto t = glyphs_.text(text.text, px, text.bold, wrap, align, text.color);
    if (!t.texture) return;
    const float tw = t.w * k, th = t.h * k;
    float x = r.x + (r.w - tw) * 0.5f;
    if (align == 0) x = r.x;
    if (align == 2) x = r.x + r.w - tw;
    const float y = r.y + (r.h - th) * 0.5f;
    SDL_SetTextureColorMod(t.texture, 255, 255, 255);
    // The cached text carries its colour without alpha, so a text that fades reuses one texture.
    SDL_SetTextureAlphaMod(t.texture, byte(text.color.a * o.alpha));
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    // Texts can be larger than their box even at the smallest size, so they are checked here.
    noteDrawn({x, y, tw, th}, box, screen);
    // At full size the texture is copied pixel for pixel onto whole positions, which keeps letters
    // sharp. While scaling, fractions make the motion smooth.
    if (std::abs(k - 1) < 1e-3f) {
        const SDL_Rect dst{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), t.w,
                           t.h};
        SDL_RenderCopy(r_, t.texture, nullptr, &dst);
    } else {
        const SDL_FRect dst{x, y, tw, th};
        SDL_RenderCopyF(r_, t.texture, nullptr, &dst);
    }
}

void SceneRenderer::drawInputField(const InputField& field, const ObjectLook& o, const Rect& box,
                                   Vec2 screen, double time) {
    const SDL_FRect& r = o.r;
    const float scale = o.scale, alpha = o.alpha;
    const float pad = look::spacing * scale * 0.75f;
    // At most half the field's height, so text stays inside a low field.
    const int px = static_cast<int>(std::lround(std::min(look::textBody * scale, r.h * 0.5f)));
    if (field.isFocused()) {
        fillRoundedRect({r.x + pad, r.y + r.h - 3 * scale - pad * 0.25f, r.w - 2 * pad, 3 * scale},
                        1.5f * scale, look::focusRing.withAlpha(alpha));
    }
    // A field whose object has a Text shows that text; otherwise its own, or the placeholder.
    float caretX = r.x + pad;
    const bool empty = field.text().empty();
    const std::string& shown = empty ? field.placeholder : field.text();
    // Skipped when a Text on the same object does the showing. The placeholder also goes as soon
    // as the field has focus.
    if (!o.hasText && !shown.empty() && !(empty && field.isFocused())) {
        const auto t = glyphs_.text(shown, px, false, 0, 0, empty ? look::inkMuted : look::ink);
        if (t.texture) {
            SDL_SetTextureColorMod(t.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(t.texture, byte(alpha));
            const SDL_FRect dst{r.x + pad, r.y + (r.h - t.h) * 0.5f, static_cast<float>(t.w),
                                static_cast<float>(t.h)};
            noteDrawn(dst, box, screen);
            SDL_RenderCopyF(r_, t.texture, nullptr, &dst);
            // The caret follows typed text; a placeholder does not move it.
            if (!empty) caretX += t.w;
        }
    }
    // The same caretShown() goes into the signature in shape(), so a blink is seen there as a
    // change.
    if (field.isFocused() && caretShown(time)) {
        fillRoundedRect({caretX + 1, r.y + r.h * 0.22f, std::max(2.0f, 2 * scale), r.h * 0.56f}, 0,
                        look::ink.withAlpha(alpha));
    }
}

void SceneRenderer::drawSlider(const Slider& slider, const ObjectLook& o) {
    const SDL_FRect& r = o.r;
    const float alpha = o.alpha;
    const float th = std::max(4.0f, r.h * 0.28f);
    const SDL_FRect track{r.x, r.y + (r.h - th) * 0.5f, r.w, th};
    // Keeps the fill and the knob on the track when the slider reports a value outside 0 to 1.
    const float v = std::clamp(slider.normalizedValue(), 0.0f, 1.0f);
    fillRoundedRect(track, th * 0.5f, Color::hex(0xeadccb).withAlpha(alpha));
    fillRoundedRect({track.x, track.y, track.w * v, th}, th * 0.5f, look::accent.withAlpha(alpha));
    const float knob = std::max(10.0f, r.h * 0.8f);
    // Centred on the value, so at either end half the knob lies outside r: a slider 40 high has a
    // knob of 32, which sticks out by 16. The margin in shape() has to allow for this.
    const SDL_FRect k{r.x + r.w * v - knob * 0.5f, r.y + (r.h - knob) * 0.5f, knob, knob};
    shadow(k, knob * 0.5f, look::shadowSoft, o.scale, alpha);
    fillRoundedRect(k, knob * 0.5f, Color::white().withAlpha(alpha));
    // The dot takes 0.4 of the knob with 0.3 left on each side, which centres it.
    fillRoundedRect({k.x + knob * 0.3f, k.y + knob * 0.3f, knob * 0.4f, knob * 0.4f}, knob * 0.2f,
                    look::accent.withAlpha(alpha));
}

void SceneRenderer::drawToggle(const Toggle& toggle, const ObjectLook& o) {
    // A toggle with an Image of its own is drawn by that image, so no box is added.
    if (toggle.getComponent<Image>()) return;
    const SDL_FRect& r = o.r;
    const float box = std::min(r.w, r.h) * 0.8f;
    const SDL_FRect b{r.x + (r.h - box) * 0.5f, r.y + (r.h - box) * 0.5f, box, box};
    fillRoundedRect(b, look::radiusSmall * o.scale,
                    (toggle.isOn() ? look::success : Color::hex(0xeadccb)).withAlpha(o.alpha));
    if (!toggle.isOn()) return;
    // The tick is a white text, so its colour needs no tint; fit() then enlarges or shrinks it to
    // the box without distorting it.
    const auto t = glyphs_.text("\u2714", static_cast<int>(box * 0.7f), true, 0, 1, Color::white());
    if (!t.texture) return;
    const SDL_FRect dst = fit(b, t.w, t.h);
    SDL_SetTextureAlphaMod(t.texture, byte(o.alpha));
    SDL_RenderCopyF(r_, t.texture, nullptr, &dst);
}

}  // namespace gw
