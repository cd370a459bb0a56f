/*
 * Turns the engine's drawing calls into SDL render copies: rectangles, shadows, outlines,
 * pictures, text and the world's sprites. Rounded shapes, pictures and text come as ready textures
 * from glyphs_, and while a filled shape or shadow has none, stretched pieces of a disc texture
 * stand in and the area is noted in unfinished_. A frame starts with beginFrame(), which makes the
 * disc textures and sets the clip to the whole screen or one region, and ends with endFrame(). In
 * between, world() paints the background and the sprites, copying the unchanged bottom ones from a
 * layer it keeps between frames.
 */
#include "engine/sdl/sdl_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/paint/paint_canvas.h"

namespace gw {

namespace {

constexpr int shapeSize = 128;  // the disc textures that the nine-slice shapes cut up

// The clamp comes before the cast because a Uint8 wraps: 1.2 would become 306 and end up as 50.
// Inside the range it rounds to nearest, so 0.5 gives 128.
Uint8 byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// The surface only borrows the canvas's pixels, and creating the texture copies them, so the
// canvas may go away after the return. SDL asks for a mutable pointer, hence the const_cast; the
// pixels are only read. Null when SDL can't make the surface or the texture.
TexturePtr textureFrom(SDL_Renderer* r, const PaintCanvas& cv) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(cv.pixels().data()),
                                                    cv.width(), cv.height(), 32, cv.width() * 4,
                                                    SDL_PIXELFORMAT_ARGB8888));
    if (!s) return nullptr;
    TexturePtr t(SDL_CreateTextureFromSurface(r, s.get()));
    if (t) {
        // The shapes have soft edges and nineSlice() stretches their pieces, so they need alpha
        // blending and smooth scaling.
        SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeLinear);
    }
    return t;
}

// These settings stay on the texture until the next call changes them, so code that draws a shared
// texture has to set them again before copying it.
void tint(SDL_Texture* t, Color c) {
    SDL_SetTextureColorMod(t, byte(c.r), byte(c.g), byte(c.b));
    SDL_SetTextureAlphaMod(t, byte(c.a));
}

/// The common part of a and b; a rectangle of width and height 0 when they do not meet.
SDL_FRect intersect(const SDL_FRect& a, const SDL_FRect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Rectangles that merely touch count as not meeting. Without this return a gap between them
    // would come out as a negative width or height.
    if (x1 <= x0 || y1 <= y0) return SDL_FRect{x0, y0, 0, 0};
    return SDL_FRect{x0, y0, x1 - x0, y1 - y0};
}

// rfind with position 0 tests for a prefix. The "@shadowed:" names that world() builds count as
// well as the bare card names.
bool isCardTile(const std::string& sprite) {
    return sprite == "@card/face" || sprite.rfind("@back/", 0) == 0 ||
           sprite.rfind("@shadowed:", 0) == 0;
}

}  // namespace

// Textures belong to the renderer that made them, so a change of r_ makes new ones. A disc that
// could not be made is tried again at the next frame.
void SdlPainter::ensureShapes() {
    if (shapesFor_ == r_ && disc_) return;
    shapesFor_ = r_;
    PaintCanvas disc(shapeSize, shapeSize);
    disc.fillCircle({shapeSize * 0.5f, shapeSize * 0.5f}, shapeSize * 0.5f, Color::white());
    disc_ = textureFrom(r_, disc);
    // A soft blob: opaque core, then a smooth falloff to the edge.
    PaintCanvas soft(shapeSize, shapeSize);
    // The first function gives the distance to the circle's edge, negative inside; the second
    // gives the colour at a point.
    soft.fillShape(
        [](float x, float y) {
            return (Vec2{x, y} - Vec2{shapeSize * 0.5f, shapeSize * 0.5f}).length() -
                   shapeSize * 0.5f;
        },
        [](float x, float y) {
            const float d = (Vec2{x, y} - Vec2{shapeSize * 0.5f, shapeSize * 0.5f}).length() /
                            (shapeSize * 0.5f);
            // d runs from 0 in the middle to 1 at the edge. Up to 0.25 alpha stays 1, at 0.625 t
            // is 0.5 and alpha 0.5, and at 1 alpha is 0.
            const float t = std::clamp((d - 0.25f) / 0.75f, 0.0f, 1.0f);
            return Color::white().withAlpha(1 - t * t * (3 - 2 * t));
        });
    softDisc_ = textureFrom(r_, soft);
    // For plain rectangles drawn at an angle in world(): SDL's rectangle fill can't turn, a
    // texture copy can.
    PaintCanvas white(4, 4, Color::white());
    white_ = textureFrom(r_, white);
}

// Null means the caller wants no clip of its own; during a partial frame that still leaves the
// frame's region as the clip.
void SdlPainter::clip(const SDL_FRect* r) {
    // Drawing a part of the frame: every clip stays inside that part.
    SDL_FRect inFrame{};
    if (frameClip_) {
        inFrame = r ? intersect(*r, *frameClip_) : *frameClip_;
        // r now points at the local inFrame, which is why that is declared outside this block.
        r = &inFrame;
    }
    if (!r) {
        if (clipping_) SDL_RenderSetClipRect(r_, nullptr);
        clipping_ = false;
        return;
    }
    // Rounded outwards so that partly covered pixels stay visible: x 10.4 with width 5.2 ends at
    // 15.6 and becomes 10 to 16, 6 pixels wide.
    const SDL_Rect ir{static_cast<int>(std::floor(r->x)), static_cast<int>(std::floor(r->y)),
                      std::max(0, static_cast<int>(std::ceil(r->x + r->w) - std::floor(r->x))),
                      std::max(0, static_cast<int>(std::ceil(r->y + r->h) - std::floor(r->y)))};
    SDL_RenderSetClipRect(r_, &ir);
    clipping_ = true;
}

// Keeps the four corners of the disc at the size of corner and stretches its middle lines between
// them, so one texture serves rectangles of many sizes. Draws nothing without a texture or area.
void SdlPainter::nineSlice(SDL_Texture* tex, int texSize, SDL_FRect r, float corner, Color c) {
    if (!tex || r.w <= 0 || r.h <= 0) return;
    // A corner beyond half the shorter side would make opposite pieces overlap, which shows as
    // darker bands with a translucent colour.
    corner = std::clamp(corner, 0.0f, std::min(r.w, r.h) * 0.5f);
    tint(tex, c);
    const int h = texSize / 2;
    // The pieces meet on whole pixels: rounded on their own, neighbours would leave a
    // line of background between them.
    auto px = [](float v) { return static_cast<int>(std::lround(v)); };
    // With r.x 10.3, width 100 and corner 8 the cuts fall at 10, 18, 102 and 110, and neighbouring
    // pieces share the same cut.
    const int x0 = px(r.x), x1 = px(r.x + corner), x2 = px(r.x + r.w - corner), x3 = px(r.x + r.w);
    const int y0 = px(r.y), y1 = px(r.y + corner), y2 = px(r.y + r.h - corner), y3 = px(r.y + r.h);
    auto put = [&](SDL_Rect src, int left, int top, int right, int bottom) {
        const SDL_Rect dst{left, top, right - left, bottom - top};
        if (dst.w > 0 && dst.h > 0) SDL_RenderCopy(r_, tex, &src, &dst);
    };
    put({0, 0, h, h}, x0, y0, x1, y1);
    put({h, 0, h, h}, x2, y0, x3, y1);
    put({0, h, h, h}, x0, y2, x1, y3);
    put({h, h, h, h}, x2, y2, x3, y3);
    // The sides use the two texture lines around the middle, 63 and 64, where the disc reaches its
    // full extent and its edge is practically straight.
    put({h - 1, 0, 2, h}, x1, y0, x2, y1);
    put({h - 1, h, 2, h}, x1, y2, x2, y3);
    put({0, h - 1, h, 2}, x0, y1, x1, y2);
    put({h, h - 1, h, 2}, x2, y1, x3, y2);
    put({h - 1, h - 1, 2, 2}, x1, y1, x2, y2);
}

namespace {
// Packs a colour into one number for the cache keys. Colours that round to the same four bytes
// therefore share a texture. Red is widened first because shifting it by 24 as an int could
// overflow.
std::uint32_t rgba(Color c) {
    return (static_cast<std::uint32_t>(byte(c.r)) << 24) | (byte(c.g) << 16) | (byte(c.b) << 8) |
           byte(c.a);
}
}  // namespace

void SdlPainter::fill(SDL_FRect r, float radius, Color c) {
    if (c.a <= 0 || r.w <= 0 || r.h <= 0) return;
    if (radius < 0.75f) {
        // A plain fill, not a tiny texture stretched: the software renderer clips a stretched
        // copy by cutting its source in whole pixels, and a few source pixels over the
        // screen leave none for a small part of the frame.
        SDL_SetRenderDrawColor(r_, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
        SDL_RenderFillRectF(r_, &r);
        return;
    }
    // A panel that keeps its size is painted once at that size, colour included: one plain
    // copy per frame instead of nine scaled and tinted pieces.
    const int x = static_cast<int>(std::lround(r.x)), y = static_cast<int>(std::lround(r.y));
    const int w = static_cast<int>(std::lround(r.x + r.w)) - x,
              h = static_cast<int>(std::lround(r.y + r.h)) - y;
    char key[64];
    // The key has to name whatever changes the pixels, and leaves out the position so that equal
    // panels share one texture. The first letter keeps fills, shadows and strokes apart.
    std::snprintf(key, sizeof key, "r:%dx%d:%.1f:%08x", w, h, radius, rgba(c));
    const auto t = glyphs_.shape(key, w, h, [&](PaintCanvas& cv) {
        cv.fillRoundedRect({0, 0, static_cast<float>(w), static_cast<float>(h)}, radius, c);
    });
    if (t.texture) {
        const SDL_Rect dst{x, y, w, h};
        // The colour is already in the pixels, so the modulation is set to neutral.
        SDL_SetTextureColorMod(t.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(t.texture, 255);
        SDL_SetTextureBlendMode(t.texture, t.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderCopy(r_, t.texture, nullptr, &dst);
        return;
    }
    if (t.waiting) noteUnfinished(r);
    nineSlice(disc_.get(), shapeSize, r, radius, c);
}

// d is the shifted box grown by half the blur on each side, and the texture reaches a whole blur
// further, leaving room for the falloff.
void SdlPainter::softShadow(SDL_FRect r, float radius, const look::Shadow& s, float scale,
                            float alpha) {
    const float blur = s.blur * scale;
    const SDL_FRect d{r.x + s.offset.x * scale - blur * 0.5f,
                      r.y + s.offset.y * scale - blur * 0.5f, r.w + blur, r.h + blur};
    const Color c = s.color.withAlpha(s.color.a * alpha);
    const int x = static_cast<int>(std::lround(d.x - blur)),
              y = static_cast<int>(std::lround(d.y - blur));
    const int w = static_cast<int>(std::lround(d.w + 2 * blur)),
              h = static_cast<int>(std::lround(d.h + 2 * blur));
    char key[80];
    std::snprintf(key, sizeof key, "h:%dx%d:%.1f:%.1f:%08x", w, h, radius, blur, rgba(c));
    const auto t = glyphs_.shape(key, w, h, [&](PaintCanvas& cv) {
        const float b = blur;
        // Undoes that growth: with a box 100 wide and blur 10, d is 110 and the texture 130, so
        // the shadow's box starts at 15 and is 130 - 30 = 100 wide again.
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
    if (t.waiting) noteUnfinished({d.x - blur, d.y - blur, d.w + 2 * blur, d.h + 2 * blur});
    nineSlice(softDisc_.get(), shapeSize, d, radius + blur, c);
}

void SdlPainter::stroke(SDL_FRect r, float radius, float width, Color c) {
    const int x = static_cast<int>(std::lround(r.x)), y = static_cast<int>(std::lround(r.y));
    const int w = static_cast<int>(std::lround(r.x + r.w)) - x,
              h = static_cast<int>(std::lround(r.y + r.h)) - y;
    if (c.a <= 0 || w <= 0 || h <= 0 || width <= 0) return;
    radius = std::clamp(radius, 0.0f, std::min(w, h) * 0.5f);
    char key[80];
    std::snprintf(key, sizeof key, "s:%dx%d:%.1f:%.1f:%08x", w, h, radius, width, rgba(c));
    const auto t = glyphs_.shape(key, w, h, [&](PaintCanvas& cv) {
        const float hw = width * 0.5f;
        // The path runs half the line's width inside the texture, or the outer half would be cut
        // off. A width of 2 on a box of 100 gives a path from 1 to 99, and a radius of 8 becomes
        // 7.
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

void SdlPainter::drawPicture(const std::string& sprite, SDL_FRect r, Color c, bool preserveAspect,
                             float angle, SDL_RendererFlip flip) {
    const GlyphCache::TextTexture t = glyphs_.picture(sprite);
    if (!t.texture) return;
    const bool painted = sprite[0] == '@';
    // Cards, backgrounds, the card focus and shadows fill their rectangle even when the caller
    // asks to keep the aspect; other pictures follow preserveAspect.
    const bool fitIt = painted ? preserveAspect && !isCardTile(sprite) &&
                                     sprite.rfind("@background/", 0) != 0 &&
                                     sprite != "@card/focus" && sprite.rfind("@shadow/", 0) != 0
                               : preserveAspect;
    SDL_FRect dst = r;
    if (fitIt) {
        const Rect f =
            fitInside({r.x, r.y, r.w, r.h}, static_cast<float>(t.w), static_cast<float>(t.h));
        dst = {f.x, f.y, f.w, f.h};
    }
    if (std::abs(angle) < 0.01f && flip == SDL_FLIP_NONE && dst.w <= 4096 && dst.h <= 4096) {
        // Upright pictures are drawn from a copy at their exact size: sharper when
        // shrunk a lot, and much cheaper for the software renderer.
        const int w = static_cast<int>(std::lround(dst.w)),
                  h = static_cast<int>(std::lround(dst.h));
        // Without an exact copy the code falls through to stretching the full-size picture below.
        const GlyphCache::TextTexture exact = glyphs_.scaledPicture(sprite, w, h);
        if (exact.texture) {
            tint(exact.texture, c);
            // Blending can be skipped only if the picture is opaque and not faded by c.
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
    // With no centre given, SDL turns the picture around the middle of dst, in degrees clockwise.
    SDL_RenderCopyExF(r_, t.texture, nullptr, &dst, angle, nullptr, flip);
}

// One rectangle covers whatever is unfinished, so two shapes in opposite corners mark the space
// between them too.
void SdlPainter::noteUnfinished(const SDL_FRect& r) {
    unfinished_ = unfinished_.united({r.x, r.y, r.w, r.h});
}

void SdlPainter::beginFrame(Vec2 screen, const Rect* region) {
    screen_ = screen;
    unfinished_ = {};
    ensureShapes();
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    frameClip_.reset();
    if (region) frameClip_ = SDL_FRect{region->x, region->y, region->w, region->h};
    // Claims that a clip is set, so that clip() really calls SDL and removes one left on the
    // renderer from before.
    clipping_ = true;
    setClip(nullptr);
}

void SdlPainter::endFrame() {
    // This has to come first, or setClip(nullptr) would set the region's clip again instead of
    // removing it.
    frameClip_.reset();
    setClip(nullptr);
    glyphs_.endFrame();
}

void SdlPainter::setClip(const Rect* r) {
    if (!r) {
        clip(nullptr);
        return;
    }
    const SDL_FRect f{r->x, r->y, r->w, r->h};
    clip(&f);
}

void SdlPainter::fillRoundedRect(Rect r, float radius, Color c) {
    fill({r.x, r.y, r.w, r.h}, radius, c);
}

void SdlPainter::shadow(Rect r, float radius, const look::Shadow& s, float scale, float alpha) {
    softShadow({r.x, r.y, r.w, r.h}, radius, s, scale, alpha);
}

void SdlPainter::strokeRoundedRect(Rect r, float radius, float width, Color c) {
    stroke({r.x, r.y, r.w, r.h}, radius, width, c);
}

void SdlPainter::picture(const std::string& sprite, Rect r, Color c, bool preserveAspect,
                         float angle) {
    drawPicture(sprite, {r.x, r.y, r.w, r.h}, c, preserveAspect, angle, SDL_FLIP_NONE);
}

Vec2 SdlPainter::measureText(const std::string& utf8, int px, bool bold, int wrap) {
    return glyphs_.measureText(utf8, px, bold, wrap);
}

float SdlPainter::lineHeight(int px, bool bold) {
    return static_cast<float>(glyphs_.lineHeight(px, bold));
}

// Asks the cache for the same texture as text(), so a rectangle of this size gets the unscaled
// copy there. Zero when there is no texture.
Vec2 SdlPainter::textSize(const TextRun& run) {
    const auto t = glyphs_.text(run.utf8, run.px, run.bold, run.wrap, run.align, run.color);
    if (!t.texture) return {};
    return {static_cast<float>(t.w), static_cast<float>(t.h)};
}

void SdlPainter::text(const TextRun& run, Rect dst, float alpha) {
    const auto t = glyphs_.text(run.utf8, run.px, run.bold, run.wrap, run.align, run.color);
    if (!t.texture) return;
    SDL_SetTextureColorMod(t.texture, 255, 255, 255);
    // The run's colour was given to the layout, so only the fade is applied here.
    SDL_SetTextureAlphaMod(t.texture, byte(alpha));
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    if (std::abs(dst.w - t.w) < 0.01f && std::abs(dst.h - t.h) < 0.01f) {
        // At its laid-out size: on whole pixels, as sharp as it was laid out.
        const SDL_Rect at{static_cast<int>(std::lround(dst.x)),
                          static_cast<int>(std::lround(dst.y)), t.w, t.h};
        SDL_RenderCopy(r_, t.texture, nullptr, &at);
        return;
    }
    const SDL_FRect at{dst.x, dst.y, dst.w, dst.h};
    SDL_RenderCopyF(r_, t.texture, nullptr, &at);
}

// Has to come before the frame's other drawing, because it paints over the background. sigs[i]
// stands for the look of items[i] and must change whenever that does, or an old picture stays in
// the layer; sigs must not be longer than items.
void SdlPainter::world(Color bg, const std::vector<WorldSprite>& items,
                       const std::vector<std::size_t>& sigs) {
    SDL_SetRenderDrawColor(r_, byte(bg.r), byte(bg.g), byte(bg.b), 255);
    if (frameClip_) {
        // Clearing would wipe the parts outside the region that are to be kept, so only the region
        // is filled, replacing its pixels instead of blending.
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRectF(r_, &*frameClip_);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    } else {
        SDL_RenderClear(r_);  // ignores the clip: the whole frame
    }
    auto drawItem = [&](const WorldSprite& it) {
        const auto flip = static_cast<SDL_RendererFlip>((it.flipX ? SDL_FLIP_HORIZONTAL : 0) |
                                                        (it.flipY ? SDL_FLIP_VERTICAL : 0));
        const SDL_FRect dst{it.dst.x, it.dst.y, it.dst.w, it.dst.h};
        if (it.sprite->empty() && std::abs(it.angle) < 0.01f) {
            fill(dst, 0, it.color);
        } else if (it.sprite->empty()) {
            tint(white_.get(), it.color);
            SDL_RenderCopyExF(r_, white_.get(), nullptr, &dst, it.angle, nullptr, flip);
        } else if (isCardTile(*it.sprite)) {
            // Cards lie on the table with a soft shadow that squeezes with the turn.
            const float mx = dst.w * 16.0f / 256.0f, my = dst.h * 16.0f / 256.0f;
            drawPicture("@shadowed:" + *it.sprite,
                        {dst.x - mx, dst.y - my, dst.w + 2 * mx, dst.h + 2 * my}, it.color, false,
                        it.angle, flip);
        } else {
            drawPicture(*it.sprite, dst, it.color, true, it.angle, flip);
        }
    };

    // What lies at the bottom and did not change since the last frame (backgrounds, the
    // table, cards at rest) is kept in a layer of its own and copied in one go.
    std::size_t stable = 0;
    // Counts only the unchanged run from the bottom. If A B C D becomes A B X D the result is 2: D
    // lies above a change and is drawn again.
    while (stable < sigs.size() && stable < lastSigs_.size() && sigs[stable] == lastSigs_[stable])
        ++stable;
    const int sw = static_cast<int>(screen_.x), sh = static_cast<int>(screen_.y);
    const bool layerFits = layer_ && layerW_ == sw && layerH_ == sh && layerBg_ == bg;
    std::size_t from = 0;
    // The layer holds the first layerCount_ items, and is good while they are all unchanged. A
    // layer of 10 with 14 stable is copied and the other 4 drawn singly; if only 7 are stable it
    // is made anew with 7.
    if (layerFits && layerCount_ > 0 && layerCount_ <= stable) {
        from = layerCount_;
    } else if (stable >= 2) {
        if (!layerFits) {
            layer_.reset(
                SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, sw, sh));
            layerW_ = sw;
            layerH_ = sh;
            layerBg_ = bg;
        }
        // The frame itself may be going into a texture, as screenshots do, so the target is
        // remembered rather than assumed to be the window.
        SDL_Texture* previous = SDL_GetRenderTarget(r_);
        if (layer_ && SDL_SetRenderTarget(r_, layer_.get()) == 0) {
            SDL_SetRenderDrawColor(r_, byte(bg.r), byte(bg.g), byte(bg.b), 255);
            SDL_RenderClear(r_);
            for (std::size_t i = 0; i < stable; ++i) drawItem(items[i]);
            // SDL drops the clip when the target switches to a texture, so it has to be set again
            // after going back.
            SDL_SetRenderTarget(r_, previous);
            clip(nullptr);  // the frame's own clip again
            layerCount_ = stable;
            from = stable;
        } else {
            // The renderer can't draw into a texture here: from stays 0 and the items are drawn
            // directly.
            layer_.reset();
            layerCount_ = 0;
        }
    } else {
        layerCount_ = 0;
    }
    if (from > 0) {
        // The layer was cleared to the opaque background, so it can replace what is there; the
        // clip keeps the copy inside the region of a partial frame.
        SDL_SetTextureBlendMode(layer_.get(), SDL_BLENDMODE_NONE);
        SDL_RenderCopy(r_, layer_.get(), nullptr, nullptr);
    }
    for (std::size_t i = from; i < items.size(); ++i) drawItem(items[i]);
    // Kept for the next call's comparison, which also decides whether the layer still matches.
    lastSigs_ = sigs;
}

}  // namespace gw
