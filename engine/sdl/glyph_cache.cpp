/*
 * Turns text, emoji and painted pictures into SDL textures and keeps them by key, so that a
 * repeated request costs a lookup. Pictures pass through two stores: source keeps the pixels in
 * memory, and upload makes textures from them for the current renderer. The fonts must be opened
 * and a renderer set before textures come out. Worker threads may paint pictures ahead, and source
 * collects their results on the calling thread. endFrame advances the frame count by which unused
 * textures expire and new shapes are held back.
 */
#include "engine/sdl/glyph_cache.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/paint/painted_pictures.h"
#include "engine/text_atoms.h"
#include "engine/utf8.h"

namespace gw {

namespace {

constexpr int emojiStrike = 109;             // the one bitmap size of Noto Color Emoji
constexpr std::uint64_t textLifetime = 180;  // frames a text texture survives unused

// A side below 1 becomes 1, and the pixels start fully transparent.
SurfacePtr argbSurface(int w, int h) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), std::max(h, 1), 32,
                                                SDL_PIXELFORMAT_ARGB8888));
    if (s) SDL_FillRect(s.get(), nullptr, 0);
    return s;
}

// Takes over the surface it is given: it is either handed back inside the pointer or freed after
// the conversion.
SurfacePtr toArgb(SDL_Surface* s) {
    if (!s) return nullptr;
    if (s->format->format == SDL_PIXELFORMAT_ARGB8888) return SurfacePtr(s);
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    return SurfacePtr(c);
}

}  // namespace

GlyphCache::~GlyphCache() {
    // Waits for paintings still under way; destroying a thread that has not been joined would end
    // the program.
    for (std::thread& t : workers_) t.join();
    textures_.clear();
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    if (emoji_) TTF_CloseFont(emoji_);
}

bool GlyphCache::open(const FontFiles& files, std::string& error) {
    files_ = files;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error = std::string("cannot start the font renderer: ") + TTF_GetError();
        return false;
    }
    emoji_ = TTF_OpenFont(files.emoji.c_str(), emojiStrike);
    if (!emoji_) {
        error = "cannot open the picture font " + files.emoji +
                " (package fonts-noto-color-emoji): " + TTF_GetError();
        return false;
    }
    // Opening one size proves that the regular face is usable, and it stays in fonts_ for later.
    // The bold face is first opened when a text asks for it.
    if (!font(28, false)) {
        error = "cannot open the UI font " + files.regular +
                " (package fonts-comfortaa): " + TTF_GetError();
        return false;
    }
    return true;
}

void GlyphCache::setRenderer(SDL_Renderer* renderer) {
    // Textures belong to the renderer that made them. The pixels in sources_ stay, so pictures are
    // uploaded again without being painted again.
    if (renderer != renderer_) textures_.clear();
    renderer_ = renderer;
}

TTF_Font* GlyphCache::font(int pixelSize, bool bold) {
    pixelSize = std::clamp(pixelSize, 4, 512);
    auto key = std::make_pair(pixelSize, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont((bold ? files_.bold : files_.regular).c_str(), pixelSize);
    // Only opened fonts are stored: a failed one is tried again at the next request, and the
    // destructor meets no null.
    if (f) fonts_[key] = f;
    return f;
}

SurfacePtr GlyphCache::renderEmoji(const std::string& sequence) const {
    if (!emoji_ || sequence.empty()) return nullptr;
    return toArgb(TTF_RenderUTF8_Blended(emoji_, sequence.c_str(), SDL_Color{255, 255, 255, 255}));
}

bool GlyphCache::isSinglePicture(const std::string& sequence) const {
    int w = 0, h = 0;
    if (!emoji_ || TTF_SizeUTF8(emoji_, sequence.c_str(), &w, &h) != 0) return false;
    // One shaped picture advances about one em; two pictures side by side twice that.
    return w > 0 && w < TTF_FontHeight(emoji_) * 3 / 2;
}

// Copies the surface into a texture and stores it under key; the surface stays with the caller. It
// must have 32-bit pixels with alpha in the top byte, as the scan for opaque pictures reads them
// that way. A null surface gives an empty result and stores nothing.
GlyphCache::TextTexture GlyphCache::upload(const std::string& key, SDL_Surface* surface,
                                           bool keep) {
    if (!surface || !renderer_) return {};
    TexturePtr tex(SDL_CreateTextureFromSurface(renderer_, surface));
    if (!tex) return {};
    SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex.get(), SDL_ScaleModeLinear);
    bool opaque = true;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const char*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x)
            if ((row[x] >> 24) != 0xff) {
                opaque = false;
                break;
            }
    }
    SDL_UnlockSurface(surface);
    Entry& e = textures_[key];
    e.w = surface->w;
    e.h = surface->h;
    e.texture = std::move(tex);
    e.lastUse = frame_;
    e.keep = keep;
    e.opaque = opaque;
    return {e.texture.get(), e.w, e.h, opaque};
}

// Finds or makes the pixels of a picture: a name starting with '@' is painted, anything else is
// rendered as an emoji sequence. The surface stays owned by sources_, so callers must not free it.
SDL_Surface* GlyphCache::source(const std::string& name) {
    if (name.empty()) return nullptr;
    if (auto it = sources_.find(name); it != sources_.end()) return it->second.get();
    SurfacePtr s;
    static constexpr std::string_view shadowed = "@shadowed:";
    if (name.rfind(shadowed, 0) == 0) {
        // A card tile with its shadow in one picture: one copy per card instead of two.
        SDL_Surface* shadow = source("@shadow/card");
        SDL_Surface* tile = source(name.substr(shadowed.size()));
        if (shadow && tile) {
            s.reset(SDL_ConvertSurfaceFormat(shadow, SDL_PIXELFORMAT_ARGB8888, 0));
            // The shadow picture is laid out on a grid of 288 with the tile at 16, 256 wide. A
            // shadow 144 pixels wide takes the tile at 8, 128 wide.
            SDL_Rect at{shadow->w * 16 / 288, shadow->h * 16 / 288, shadow->w * 256 / 288,
                        shadow->h * 256 / 288};
            // Blended, so the shadow shows through wherever the tile is transparent.
            SDL_SetSurfaceBlendMode(tile, SDL_BLENDMODE_BLEND);
            SDL_BlitScaled(tile, nullptr, s.get(), &at);
        }
    } else if (name[0] == '@') {
        std::optional<PaintCanvas> canvas;
        if (auto it = painting_.find(name); it != painting_.end()) {
            // Waits here if a worker has not finished this picture yet, which is why prepaint
            // starts with the ones needed first.
            canvas = it->second.get();
            painting_.erase(it);
        } else {
            canvas = painted::paint(name);
        }
        if (canvas) {
            s = argbSurface(canvas->width(), canvas->height());
            SDL_LockSurface(s.get());
            // Copied row by row, because a surface row may be longer in memory than its pixels.
            for (int y = 0; y < canvas->height(); ++y)
                std::copy_n(
                    canvas->pixels().data() + static_cast<std::size_t>(y) * canvas->width(),
                    canvas->width(),
                    reinterpret_cast<std::uint32_t*>(static_cast<char*>(s->pixels) + y * s->pitch));
            SDL_UnlockSurface(s.get());
        }
    } else {
        s = renderEmoji(name);
    }
    SDL_Surface* raw = s.get();
    sources_[name] = std::move(s);  // a failed picture is remembered as missing
    return raw;
}

GlyphCache::TextTexture GlyphCache::picture(const std::string& name) {
    if (name.empty()) return {};
    const std::string key = "p:" + name;
    if (auto it = textures_.find(key); it != textures_.end()) {
        it->second.lastUse = frame_;
        return {it->second.texture.get(), it->second.w, it->second.h, it->second.opaque};
    }
    // Kept: full-size pictures do not expire in endFrame and go only when the renderer changes.
    return upload(key, source(name), true);
}

namespace {

// Halves a surface, averaging 2x2 pixels weighted by their alpha (no dark fringes).
SurfacePtr halve(SDL_Surface* src) {
    // An odd last row or column is left out: a width of 5 gives 2, made from columns 0 to 3. The
    // limits on sx and sy matter only for a side of 1.
    const int w = std::max(1, src->w / 2), h = std::max(1, src->h / 2);
    SurfacePtr out = argbSurface(w, h);
    SDL_LockSurface(src);
    for (int y = 0; y < h; ++y) {
        auto* dst = reinterpret_cast<Uint32*>(static_cast<char*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < w; ++x) {
            std::uint32_t a = 0, r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = std::min(src->w - 1, 2 * x + dx),
                              sy = std::min(src->h - 1, 2 * y + dy);
                    const Uint32 p = reinterpret_cast<const Uint32*>(
                        static_cast<const char*>(src->pixels) + sy * src->pitch)[sx];
                    const std::uint32_t pa = p >> 24;
                    a += pa;
                    r += ((p >> 16) & 0xff) * pa;
                    g += ((p >> 8) & 0xff) * pa;
                    b += (p & 0xff) * pa;
                }
            // Colour is divided by the summed alpha, alpha by four. One opaque white pixel among
            // three clear ones gives alpha 63 but stays pure white, where a plain average would
            // turn it dark grey.
            dst[x] = a == 0 ? 0 : ((a / 4) << 24) | ((r / a) << 16) | ((g / a) << 8) | (b / a);
        }
    }
    SDL_UnlockSurface(src);
    return out;
}

}  // namespace

// Gives a picture at an exact pixel size, as one stretch far down would skip source pixels and
// look rough. Each size has its own texture, which expires when unused.
GlyphCache::TextTexture GlyphCache::scaledPicture(const std::string& name, int w, int h) {
    if (name.empty() || w <= 0 || h <= 0) return {};
    char head[32];
    std::snprintf(head, sizeof head, "s:%dx%d:", w, h);
    const std::string key = head + name;
    if (auto it = textures_.find(key); it != textures_.end()) {
        it->second.lastUse = frame_;
        return {it->second.texture.get(), it->second.w, it->second.h, it->second.opaque};
    }
    SDL_Surface* src = source(name);
    if (!src) return {};
    if (src->w == w && src->h == h) return picture(name);
    // Halve while the picture is more than twice the size wanted, then one smooth stretch.
    SurfacePtr step;
    SDL_Surface* from = src;
    // Both sides must be at least double, so halving never goes below the target. From 288 to 100,
    // one halving gives 144 and the stretch does the rest.
    while (from->w >= 2 * w && from->h >= 2 * h) {
        // halve has finished reading the old step before the assignment frees it. The first round
        // reads the shared source, which stays unchanged.
        step = halve(from);
        from = step.get();
    }
    SurfacePtr out = argbSurface(w, h);
    // If the stretch fails, the full-size picture is returned, so callers must not count on the
    // size they asked for.
    if (SDL_SoftStretchLinear(from, nullptr, out.get(), nullptr) != 0) return picture(name);
    return upload(key, out.get(), false);
}

namespace {
struct Line {
    std::vector<TextAtom> atoms;
    int width = 0;
};

// Splits at line breaks, and where a line would pass wrapWidth pixels (0: never).
std::vector<Line> breakLines(TTF_Font* f, const std::string& utf8In, int emojiSize, int wrapWidth) {
    std::u32string all = utf8::decode(utf8In);
    std::erase(all, U'\u200B');
    std::vector<Line> lines;
    std::size_t start = 0;
    // Running up to and including the end gives an empty text one empty line, and a text ending in
    // a line break an empty last line.
    while (start <= all.size()) {
        std::size_t end = all.find(U'\n', start);
        if (end == std::u32string::npos) end = all.size();
        std::vector<TextAtom> atoms = atomize(all.substr(start, end - start));
        Line line;
        for (TextAtom& a : atoms) {
            if (a.emoji) {
                a.width = emojiSize;
            } else {
                int w = 0, h = 0;
                TTF_SizeUTF8(f, a.utf8.c_str(), &w, &h);
                a.width = w;
            }
            // An atom wider than the limit still gets a line of its own, since an empty line is
            // never closed. With a limit of 100, atoms of 60, 50 and 40 make lines of 60 and 90.
            if (wrapWidth > 0 && !line.atoms.empty() && line.width + a.width > wrapWidth) {
                lines.push_back(std::move(line));
                line = Line{};
            }
            line.width += a.width;
            line.atoms.push_back(std::move(a));
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}
}  // namespace

int GlyphCache::lineHeight(int pixelSize, bool bold) {
    TTF_Font* f = font(pixelSize, bold);
    return f ? TTF_FontLineSkip(f) : pixelSize;
}

Vec2 GlyphCache::measureText(const std::string& utf8, int pixelSize, bool bold, int wrapWidth) {
    TTF_Font* f = font(pixelSize, bold);
    if (!f || utf8.empty()) return {};
    // Must break lines with the same emoji size and limit as layoutText, or the measured box would
    // not match the drawn text. The drawn surface can still be taller by the room layoutText adds
    // for accents.
    const std::vector<Line> lines = breakLines(f, utf8, pixelSize * 6 / 5, wrapWidth);
    int maxWidth = 0;
    for (const Line& l : lines) maxWidth = std::max(maxWidth, l.width);
    return {static_cast<float>(maxWidth),
            static_cast<float>(TTF_FontLineSkip(f) * static_cast<int>(lines.size()))};
}

namespace {
// How far the run's glyphs reach above the font's ascent (a capital with an accent). SDL_ttf
// makes such a run's surface taller by as much and moves its baseline down.
int reachAboveAscent(TTF_Font* f, const std::string& run) {
    // A glyph whose top lies at 23 over an ascent of 20 reaches 3 above; glyphs below the ascent
    // count as 0.
    const int ascent = TTF_FontAscent(f);
    int above = 0;
    for (char32_t c : utf8::decode(run)) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(f, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &advance) ==
            0)
            above = std::max(above, maxy - ascent);
    }
    return above;
}
}  // namespace

// Draws the text into one transparent surface, line by line, switching between runs of text and
// scaled emoji. Returns null when no line has any width.
SurfacePtr GlyphCache::layoutText(const std::string& utf8In, int pixelSize, bool bold,
                                  int wrapWidth, int align, Color color) {
    TTF_Font* f = font(pixelSize, bold);
    if (!f) return nullptr;
    const int lineSkip = TTF_FontLineSkip(f);
    const int emojiSize = pixelSize * 6 / 5;
    const std::vector<Line> lines = breakLines(f, utf8In, emojiSize, wrapWidth);
    int maxWidth = 0;
    for (const Line& l : lines) maxWidth = std::max(maxWidth, l.width);
    if (maxWidth == 0) return nullptr;
    // Room above the first line for what reaches above the ascent, so an accent stays whole.
    int top = 0;
    if (!lines.empty()) {
        std::string first;
        for (const TextAtom& a : lines.front().atoms)
            if (!a.emoji) first += a.utf8;
        // The gap between line skip and font height is taken off first: a reach of 5 with a gap of
        // 2 adds 3 pixels on top.
        top = std::max(0, reachAboveAscent(f, first) - (lineSkip - TTF_FontHeight(f)));
    }
    SurfacePtr out = argbSurface(maxWidth, top + lineSkip * static_cast<int>(lines.size()));
    if (!out) return nullptr;
    auto byte = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    const SDL_Color fg{byte(color.r), byte(color.g), byte(color.b), 255};
    int y = top;
    for (const Line& l : lines) {
        // Lines are aligned within the widest line, not within wrapWidth. A line of 60 in a block
        // of 100 starts at 20 when centred and at 40 when set right.
        int x = align == 1 ? (maxWidth - l.width) / 2 : (align == 2 ? maxWidth - l.width : 0);
        // Neighbouring text atoms render as one run, so kerning stays right.
        std::string run;
        int runWidth = 0;
        // Draws the text gathered so far and moves x past it. It must run before each emoji and at
        // the end of the line, or text would come out in the wrong place or be lost.
        auto flush = [&] {
            if (run.empty()) return;
            if (SurfacePtr s = toArgb(TTF_RenderUTF8_Blended(f, run.c_str(), fg))) {
                // Colour and alpha are copied as they are. Blending onto transparent black would
                // multiply the colour by its alpha and darken the glyph edges.
                SDL_SetSurfaceBlendMode(s.get(), SDL_BLENDMODE_NONE);
                // Every run on its line's baseline, however tall its surface came out.
                const int lift =
                    std::clamp(reachAboveAscent(f, run), 0, std::max(0, s->h - TTF_FontHeight(f)));
                // A taller surface has its baseline lower by the same amount, so it is placed
                // higher. The lift never exceeds the extra height: 34 against a font height of 30
                // allows 4, even for a reach of 6.
                SDL_Rect dst{x, y - lift, s->w, s->h};
                SDL_BlitSurface(s.get(), nullptr, out.get(), &dst);
            }
            // Advances by the measured atom widths, not the surface width, so x agrees with the
            // widths used for wrapping and alignment.
            x += runWidth;
            run.clear();
            runWidth = 0;
        };
        for (const TextAtom& a : l.atoms) {
            if (!a.emoji) {
                run += a.utf8;
                runWidth += a.width;
                continue;
            }
            flush();
            auto it = emojiSurfaces_.find(a.utf8);
            if (it == emojiSurfaces_.end())
                it = emojiSurfaces_.emplace(a.utf8, renderEmoji(a.utf8)).first;
            // A sequence that failed to render is remembered as null; it leaves its space blank
            // and is not tried again.
            if (SDL_Surface* src = it->second.get()) {
                // No taller than a line, so it cannot run into the next one. The width follows the
                // picture's proportions: 136 by 128 at a height of 22 becomes 23 wide, centred in
                // the space reserved for it.
                const int h = std::min(emojiSize, lineSkip);
                const int w = src->w * h / std::max(1, src->h);
                SurfacePtr scaled = argbSurface(w, h);
                SDL_Rect dr{0, 0, w, h};
                SDL_SoftStretchLinear(src, nullptr, scaled.get(), &dr);
                SDL_SetSurfaceBlendMode(scaled.get(), SDL_BLENDMODE_NONE);
                SDL_Rect dst{x + (a.width - w) / 2, y + (lineSkip - h) / 2, w, h};
                SDL_BlitSurface(scaled.get(), nullptr, out.get(), &dst);
            }
            x += a.width;
        }
        flush();
        y += lineSkip;
    }
    return out;
}

// The key holds all that shapes the pixels, with the colour to three decimals. Alpha is left out
// because layoutText draws with full alpha, so texts that differ only in fading share one texture.
GlyphCache::TextTexture GlyphCache::text(const std::string& utf8, int pixelSize, bool bold,
                                         int wrapWidth, int align, Color color) {
    if (utf8.empty() || pixelSize <= 0) return {};
    char head[96];
    std::snprintf(head, sizeof head, "t:%d:%d:%d:%d:%.3f,%.3f,%.3f:", pixelSize, bold ? 1 : 0,
                  wrapWidth, align, color.r, color.g, color.b);
    const std::string key = head + utf8;
    if (auto it = textures_.find(key); it != textures_.end()) {
        it->second.lastUse = frame_;
        return {it->second.texture.get(), it->second.w, it->second.h, false};
    }
    SurfacePtr laid = layoutText(utf8, pixelSize, bold, wrapWidth, align, color);
    return upload(key, laid.get(), false);
}

// Keeps a shape painted by the caller's function. Since a stored key returns its texture without
// looking at w, h or paint, the key must cover everything that affects the look.
GlyphCache::TextTexture GlyphCache::shape(const std::string& key, int w, int h,
                                          const std::function<void(PaintCanvas&)>& paint) {
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return {};
    if (auto it = textures_.find(key); it != textures_.end()) {
        it->second.lastUse = frame_;
        return {it->second.texture.get(), it->second.w, it->second.h, it->second.opaque};
    }
    auto [asked, fresh] = shapeAsked_.try_emplace(key, frame_);
    // Painting waits for a second request in the same or the next frame, so a shape asked for
    // once, as while a size is changing, costs nothing. Asked in frame 10, it is painted in 11; if
    // the next request comes in 12, it waits again.
    const bool askedLastFrame = !fresh && asked->second + 1 >= frame_;
    asked->second = frame_;
    if (!askedLastFrame) return {.waiting = true};
    shapeAsked_.erase(asked);
    PaintCanvas cv(w, h);
    paint(cv);
    // The surface borrows the canvas pixels without copying, so the upload has to happen while cv
    // still exists.
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(cv.pixels().data()),
                                                    w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888));
    return upload(key, s.get(), false);
}

void GlyphCache::prepaint() {
    // What the first screens show comes first: the default background with its table, the
    // card face, the first back and the card shadow; then the rest.
    std::vector<std::string> names = painted::allNames();
    const std::vector<std::string> first{"@background/0", "@card/face", "@back/0",
                                         "@shadow/card",  "@table/0",   "@tableObjects/0",
                                         "@coin"};
    // Moves the urgent names to the front; both groups keep the order of allNames, not the order
    // of the list above.
    std::stable_partition(names.begin(), names.end(), [&](const std::string& n) {
        return std::find(first.begin(), first.end(), n) != first.end();
    });
    // Names already queued or made are skipped, so none is painted twice.
    std::erase_if(names,
                  [&](const std::string& n) { return painting_.count(n) || sources_.count(n); });
    // A few workers, so the main thread keeps its core for the first frames.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 3u);
    std::vector<std::vector<std::pair<std::string, std::promise<std::optional<PaintCanvas>>>>> jobs(
        workers);
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::promise<std::optional<PaintCanvas>> p;
        // The futures are stored before any thread starts, and workers touch only their own list,
        // so painting_ needs no lock. Dealing the names out in turn spreads the urgent ones over
        // all workers.
        painting_[names[i]] = p.get_future().share();
        jobs[i % workers].emplace_back(names[i], std::move(p));
    }
    for (auto& list : jobs) {
        workers_.emplace_back([list = std::move(list)]() mutable {
            // painted::paint runs on several threads at once, and source may call it meanwhile, so
            // it must not change shared state without a lock.
            for (auto& [name, promise] : list) promise.set_value(painted::paint(name));
        });
    }
}

// Call once per frame, after drawing: a texture pointer from an earlier request may be gone
// afterwards.
void GlyphCache::endFrame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    // Dropping these loses nothing, as shape treats a request that old like a first one.
    std::erase_if(shapeAsked_, [&](const auto& kv) { return frame_ - kv.second > 2; });
    for (auto it = textures_.begin(); it != textures_.end();) {
        // Checked every 60 frames, so a texture outlives its limit a little: last used in frame
        // 100, it survives the sweep at 240 and goes at 300.
        if (!it->second.keep && frame_ - it->second.lastUse > textLifetime)
            it = textures_.erase(it);
        else
            ++it;
    }
}

}  // namespace gw
