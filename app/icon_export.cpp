/*
 * Draws the desktop icon once as a 512-pixel master and saves it as square PNG files of several
 * sizes. exportIcon gets the picture from drawMaster, which turns painted canvases into SDL
 * surfaces and stacks them with a software renderer, so no window is involved. shrink then
 * averages that same master down for each size, so rounding losses do not add up from one size to
 * the next. The first failure ends the export and leaves its reason in the result.
 */
#include "app/icon_export.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/paint/painted_pictures.h"
#include "engine/sdl/fonts.h"
#include "engine/sdl/glyph_cache.h"

namespace gw {

namespace {

constexpr int kMaster = 512;  // drawn once at this size, then averaged down to each size
const char* const kOwl = "\xF0\x9F\xA6\x89";

struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

// Copies row by row because an SDL surface may pad its rows: pitch is the row length in bytes and
// need not equal width * 4. Returns null when SDL cannot create the surface, which place later
// reports as a failed draw.
SurfacePtr surfaceOf(const PaintCanvas& canvas) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, canvas.width(), canvas.height(), 32,
                                                SDL_PIXELFORMAT_ARGB8888));
    if (!s) return nullptr;
    for (int y = 0; y < canvas.height(); ++y) {
        std::copy_n(canvas.pixels().begin() + static_cast<std::ptrdiff_t>(y) * canvas.width(),
                    canvas.width(),
                    reinterpret_cast<std::uint32_t*>(static_cast<char*>(s->pixels) + y * s->pitch));
    }
    return s;
}

/// Draws `picture` centred at (cx, cy), `size` pixels wide, turned by `degrees`.
bool place(SDL_Renderer* r, SDL_Surface* picture, float cx, float cy, float size, double degrees) {
    if (!picture) return false;
    TexturePtr tex(SDL_CreateTextureFromSurface(r, picture));
    if (!tex) return false;
    SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex.get(), SDL_ScaleModeLinear);
    // The width is given and the height follows from the picture's proportions: 200 x 300 placed
    // at size 300 comes out 450 high.
    const float h = size * static_cast<float>(picture->h) / static_cast<float>(picture->w);
    const SDL_FRect to{cx - size / 2, cy - h / 2, size, h};
    // Without a centre point SDL turns the picture about the middle of its rectangle, so (cx, cy)
    // stays put at any angle. Positive degrees turn clockwise.
    return SDL_RenderCopyExF(r, tex.get(), nullptr, &to, degrees, nullptr, SDL_FLIP_NONE) == 0;
}

/// The master picture: the card back tilted behind the face card that shows the owl.
SurfacePtr drawMaster(std::string& error) {
    FontFiles fonts;
    if (!findFonts(fonts, error)) return nullptr;
    GlyphCache glyphs;
    if (!glyphs.open(fonts, error)) return nullptr;
    auto back = painted::paint("@back/0");
    auto face = painted::paint("@card/face");
    auto shadow = painted::paint("@shadow/card");
    SurfacePtr owl = glyphs.renderEmoji(kOwl);
    if (!back || !face || !shadow || !owl) {
        error = "a picture of the icon could not be drawn";
        return nullptr;
    }
    SurfacePtr master(
        SDL_CreateRGBSurfaceWithFormat(0, kMaster, kMaster, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!master) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_FillRect(master.get(), nullptr, 0);
    // Renders into master's pixels without owning them. Declared after master, so an early return
    // destroys the renderer before the surface it draws on.
    std::unique_ptr<SDL_Renderer, RendererDeleter> r(SDL_CreateSoftwareRenderer(master.get()));
    if (!r) {
        error = std::string("no software renderer: ") + SDL_GetError();
        return nullptr;
    }
    const SurfacePtr backS = surfaceOf(*back), faceS = surfaceOf(*face),
                     shadowS = surfaceOf(*shadow);
    // The shadow picture is the card's middle 256 of 288 pixels: scale it with the card.
    const float card = 300;
    const float shadowSize = card * 288.0f / 256.0f;
    // Painted back to front, since later pictures cover earlier ones. Each shadow lies 6 pixels
    // right of and 10 below its card at the same tilt; the owl shares the face's centre and angle
    // and is 258 pixels wide. The chain stops at the first failure.
    const bool drawn = place(r.get(), shadowS.get(), 196, 250, shadowSize, -14) &&
                       place(r.get(), backS.get(), 190, 240, card, -14) &&
                       place(r.get(), shadowS.get(), 322, 282, shadowSize, 9) &&
                       place(r.get(), faceS.get(), 316, 272, card, 9) &&
                       place(r.get(), owl.get(), 316, 272, card * 0.86f, 9);
    if (!drawn) {
        error = std::string("the icon could not be drawn: ") + SDL_GetError();
        return nullptr;
    }
    // Flushes drawing that the renderer may still hold in its queue, so the pixels are complete
    // before shrink reads them.
    SDL_RenderPresent(r.get());
    return master;
}

/// The master averaged down to n x n pixels (area average with premultiplied alpha, so
/// transparent pixels lend no colour to the edges).
SurfacePtr shrink(SDL_Surface* master, int n) {
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!out) return nullptr;
    const int m = master->w;
    auto px = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(master->pixels) +
                                                      y * master->pitch)[x];
    };
    for (int y = 0; y < n; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<char*>(out->pixels) + y * out->pitch);
        // Integer bounds make neighbouring blocks meet without gap or overlap. For n = 24, rows 1
        // and 2 cover master rows 21 to 41 and 42 to 63. The max keeps a block at least one pixel
        // high should n exceed the master's size.
        const int y0 = y * m / n, y1 = std::max(y0 + 1, (y + 1) * m / n);
        for (int x = 0; x < n; ++x) {
            const int x0 = x * m / n, x1 = std::max(x0 + 1, (x + 1) * m / n);
            double a = 0, r = 0, g = 0, b = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint32_t p = px(sx, sy);
                    const double pa = (p >> 24) / 255.0;
                    a += pa;
                    r += pa * ((p >> 16) & 0xff);
                    g += pa * ((p >> 8) & 0xff);
                    b += pa * (p & 0xff);
                }
            }
            const double count = static_cast<double>((y1 - y0) * (x1 - x0));
            // A fully transparent block has no colour to average, and the divisions by a below
            // would divide by zero.
            if (a <= 0) {
                row[x] = 0;
                continue;
            }
            auto channel = [](double v) {
                return static_cast<std::uint32_t>(std::clamp(v + 0.5, 0.0, 255.0));
            };
            // Alpha is averaged over the whole block, colour only by alpha weight. One opaque red
            // pixel among three transparent ones gives a = 1 and count = 4: alpha 64, red still
            // 255.
            row[x] = channel(a / count * 255) << 24 | channel(r / a) << 16 | channel(g / a) << 8 |
                     channel(b / a);
        }
    }
    return out;
}

}  // namespace

IconExportResult exportIcon(const std::string& dir) {
    IconExportResult result;
    SurfacePtr master = drawMaster(result.error);
    if (!master) return result;
    for (const int n : kIconSizes) {
        const std::string size = std::to_string(n) + "x" + std::to_string(n);
        const std::filesystem::path folder = std::filesystem::path(dir) / "hicolor" / size / "apps";
        // With an error code the call reports failure instead of throwing; a folder that already
        // exists is no error.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            result.error = "cannot create " + folder.string() + ": " + ec.message();
            return result;
        }
        const std::string file = (folder / (std::string(kIconName) + ".png")).string();
        SurfacePtr icon = shrink(master.get(), n);
        if (!icon || IMG_SavePNG(icon.get(), file.c_str()) != 0) {
            result.error = "cannot write " + file + ": " + SDL_GetError();
            return result;
        }
        // Recorded only after a successful save, so after a failure the list still names the files
        // that were finished.
        result.written.push_back(file);
    }
    result.ok = true;
    return result;
}

}  // namespace gw
