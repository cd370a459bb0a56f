/*
 * Turns the game's paint calls into a flat byte stream that the page reads as drawing commands.
 * beginFrame empties the stream, the shape, picture and text calls append an op number with its
 * arguments, and endFrame hands the whole over, so drawing belongs between the two. Pictures also
 * take a second way: the first use of a name asks the page whether it has it, and pixels painted
 * here cross at once, ahead of the stream that names them. Texts go through one layout for
 * measuring and for drawing, so both break lines alike.
 */
#include "app/web/canvas_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/paint/painted_pictures.h"
#include "engine/utf8.h"
#include "platform/page_imports.h"

namespace gw {

namespace {

// The numbers are part of the stream's format and the page's reader goes by them, so a change here
// needs the same change there.
enum Op : std::uint32_t {
    kBegin = 1,
    kEnd = 2,
    kClip = 3,
    kFill = 4,
    kRect = 5,
    kStroke = 6,
    kShadow = 7,
    kPicture = 8,
    kBox = 9,
    kText = 10,
};

// Clamping comes first because a value outside 0 to 1 would not fit the byte; rounding is to the
// nearest, so 0.5 gives 127.5 and then 128.
std::uint8_t byte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Card tiles lie on the table with the card shadow under them, as in the window.
bool isCardTile(const std::string& sprite) {
    return sprite == "@card/face" || sprite.rfind("@back/", 0) == 0;
}

// Painted pictures drawn to their rectangle as they are, whatever their proportions.
bool fillsItsRect(const std::string& sprite) {
    return isCardTile(sprite) || sprite.rfind("@background/", 0) == 0 || sprite == "@card/focus" ||
           sprite.rfind("@shadow/", 0) == 0;
}

}  // namespace

// ---- The stream ----

void CanvasPainter::u32(std::uint32_t v) {
    const std::size_t at = out_.size();
    out_.resize(at + 4);
    std::memcpy(out_.data() + at, &v, 4);  // wasm32 is little-endian, as the stream
}

void CanvasPainter::f32(float v) {
    const std::size_t at = out_.size();
    out_.resize(at + 4);
    std::memcpy(out_.data() + at, &v, 4);
}

void CanvasPainter::rect(const Rect& r) {
    f32(r.x);
    f32(r.y);
    f32(r.w);
    f32(r.h);
}

void CanvasPainter::color(Color c) {
    out_.push_back(byte(c.r));
    out_.push_back(byte(c.g));
    out_.push_back(byte(c.b));
    out_.push_back(byte(c.a));
}

// The length written is that of the text without its padding. Zeros then fill up to a multiple of
// four, so the next command starts aligned: 5 bytes of text take 4 + 5 + 3 = 12.
void CanvasPainter::str(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
    while (out_.size() % 4 != 0) out_.push_back(0);
}

// ---- The frame ----

void CanvasPainter::beginFrame(Vec2 screen, const Rect* region) {
    out_.clear();
    op(kBegin);
    f32(screen.x);
    f32(screen.y);
    u32(region ? 1 : 0);
    // The rectangle is written even without a region, so the command has the same size either way
    // and the flag before it tells the two cases apart.
    rect(region ? *region : Rect{0, 0, screen.x, screen.y});
}

void CanvasPainter::endFrame() {
    op(kEnd);
    lastBytes_ = out_.size();
    // The page gets a pointer into out_, whose bytes last only until the next beginFrame clears
    // them.
    gw_page_draw(out_.data(), static_cast<int>(out_.size()));
}

void CanvasPainter::setClip(const Rect* r) {
    op(kClip);
    u32(r ? 1 : 0);
    rect(r ? *r : Rect{});
}

void CanvasPainter::world(Color background, const std::vector<WorldSprite>& sprites,
                          const std::vector<std::size_t>&) {
    op(kFill);
    color(background.withAlpha(1));
    for (const WorldSprite& it : sprites) {
        const unsigned flip = (it.flipX ? 1u : 0u) | (it.flipY ? 2u : 0u);
        if (!it.sprite || it.sprite->empty()) {
            op(kBox);
            rect(it.dst);
            f32(it.angle);
            color(it.color);
        } else if (isCardTile(*it.sprite)) {
            // The shadow picture reaches past the card by 16/256 of its size on each side: a card
            // 128 wide gets a margin of 8 and a shadow 144 wide. Both share one centre, so the
            // same angle keeps them together.
            const float mx = it.dst.w * 16.0f / 256.0f, my = it.dst.h * 16.0f / 256.0f;
            drawPicture("@shadow/card",
                        {it.dst.x - mx, it.dst.y - my, it.dst.w + 2 * mx, it.dst.h + 2 * my},
                        it.color, it.angle, flip);
            // Drawn after the shadow, since later commands paint over earlier ones.
            drawPicture(*it.sprite, it.dst, it.color, it.angle, flip);
        } else {
            const float a = aspectOf(*it.sprite);
            drawPicture(*it.sprite, fillsItsRect(*it.sprite) ? it.dst : fitInside(it.dst, a, 1),
                        it.color, it.angle, flip);
        }
    }
}

// ---- Shapes ----

void CanvasPainter::fillRoundedRect(Rect r, float radius, Color c) {
    op(kRect);
    rect(r);
    f32(radius);
    color(c);
}

// Offset and blur grow with scale, while the radius is taken as already scaled. The alpha
// multiplies the shadow's own: 0.4 at alpha 0.5 is drawn with 0.2.
void CanvasPainter::shadow(Rect r, float radius, const look::Shadow& s, float scale, float alpha) {
    op(kShadow);
    rect(r);
    f32(radius);
    f32(s.offset.x * scale);
    f32(s.offset.y * scale);
    f32(s.blur * scale);
    color(s.color.withAlpha(s.color.a * alpha));
}

void CanvasPainter::strokeRoundedRect(Rect r, float radius, float width, Color c) {
    op(kStroke);
    rect(r);
    f32(radius);
    f32(width);
    color(c);
}

// ---- Pictures ----

bool CanvasPainter::ensurePicture(const std::string& name) {
    // The answer is kept for both outcomes, so a name that cannot be drawn is not asked for or
    // painted again each frame.
    if (const auto it = pictures_.find(name); it != pictures_.end()) return it->second;
    bool drawable = gw_page_has_picture(name.data(), static_cast<int>(name.size())) != 0;
    if (!drawable && name[0] == '@') {
        if (const std::optional<PaintCanvas> canvas = painted::paint(name)) {
            std::vector<std::uint8_t> rgba(canvas->pixels().size() * 4);
            std::size_t i = 0;
            for (const std::uint32_t p : canvas->pixels()) {
                // The canvas packs a pixel as alpha, red, green, blue from the highest byte down;
                // the page gets the bytes in the order red, green, blue, alpha.
                rgba[i++] = static_cast<std::uint8_t>(p >> 16);
                rgba[i++] = static_cast<std::uint8_t>(p >> 8);
                rgba[i++] = static_cast<std::uint8_t>(p);
                rgba[i++] = static_cast<std::uint8_t>(p >> 24);
            }
            gw_page_picture_pixels(name.data(), static_cast<int>(name.size()), canvas->width(),
                                   canvas->height(), rgba.data());
            drawable = true;
        }
    }
    // An emoji the atlases lack is still sent: the page may draw it with its own font.
    if (name[0] != '@') drawable = true;
    pictures_[name] = drawable;
    return drawable;
}

float CanvasPainter::aspectOf(const std::string& name) {
    // The emoji font's pictures are a little wider than high (136 x 128 for most), as the
    // atlases keep them; the window fits them by the same proportions.
    constexpr float kEmoji = 136.0f / 128.0f;
    if (name.empty()) return 1;
    if (name[0] != '@') return kEmoji;
    return fillsItsRect(name) ? 1 : painted::aspect(name);
}

void CanvasPainter::drawPicture(const std::string& name, Rect r, Color c, float angle,
                                unsigned flip) {
    // The check comes before the op is written: a picture nobody can draw leaves no half command
    // in the stream.
    if (name.empty() || !ensurePicture(name)) return;
    op(kPicture);
    rect(r);
    color(c);
    f32(angle);
    u32(flip);
    str(name);
}

void CanvasPainter::picture(const std::string& sprite, Rect r, Color c, bool preserveAspect,
                            float angle) {
    if (sprite.empty()) return;
    // Painted pictures that fill their rectangle do so even when the caller asks to keep
    // proportions.
    const bool fit = preserveAspect && !(sprite[0] == '@' && fillsItsRect(sprite));
    drawPicture(sprite, fit ? fitInside(r, aspectOf(sprite), 1) : r, c, angle, 0);
}

// ---- Texts ----

float CanvasPainter::width(const std::string& utf8, int px, bool bold) {
    if (utf8.empty()) return 0;
    // Size and weight are part of the key because the same text differs in width between them;
    // "Hi" in bold at 24 is kept as "24|b|Hi".
    std::string key = std::to_string(px) + (bold ? "|b|" : "|r|") + utf8;
    if (const auto it = widths_.find(key); it != widths_.end()) return it->second;
    const float w = gw_page_text_width(utf8.data(), static_cast<int>(utf8.size()),
                                       static_cast<float>(px), bold ? 1 : 0);
    // Texts that change every frame (a clock) would grow the cache without end.
    if (widths_.size() > 4096) widths_.clear();
    widths_.emplace(std::move(key), w);
    return w;
}

// Lines break at line breaks, and before a word that would pass `wrap` pixels (0: never),
// as the window's layout breaks them; emoji are pictures 6/5 of the text size wide.
std::vector<CanvasPainter::Line> CanvasPainter::layout(const std::string& utf8In, int px, bool bold,
                                                       int wrap) {
    std::u32string all = utf8::decode(utf8In);
    std::erase(all, U'\u200B');
    const int emojiSize = px * 6 / 5;
    std::vector<Line> lines;
    std::size_t start = 0;
    // The comparison includes the end itself, so an empty text still gives one line and "a\n"
    // gives two, the second empty.
    while (start <= all.size()) {
        std::size_t end = all.find(U'\n', start);
        if (end == std::u32string::npos) end = all.size();
        Line line;
        for (TextAtom& a : atomize(all.substr(start, end - start))) {
            const float w = a.emoji ? static_cast<float>(emojiSize) : width(a.utf8, px, bold);
            // A line's first atom is never moved down, so a word wider than wrap stands alone on
            // its line instead of looping or leaving an empty one. With wrap 100, a word of 50
            // after one of 60 makes 110 and starts a new line.
            if (wrap > 0 && !line.atoms.empty() && line.width + w > static_cast<float>(wrap)) {
                lines.push_back(std::move(line));
                // Moving the line takes its atoms but leaves its width behind; without this reset
                // the next line would start with the old width.
                line = Line{};
            }
            a.width = static_cast<int>(std::lround(w));
            line.width += w;
            line.atoms.push_back(std::move(a));
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Rounded up to whole pixels: size 24 gives 30, size 21 gives 26.25 and so 27.
float CanvasPainter::lineHeight(int px, bool) {
    return std::ceil(static_cast<float>(px) * kLineSpacing);
}

Vec2 CanvasPainter::measureText(const std::string& utf8, int px, bool bold, int wrap) {
    const std::vector<Line> lines = layout(utf8, px, bold, wrap);
    float w = 0;
    for (const Line& l : lines) w = std::max(w, l.width);
    return {std::ceil(w), lineHeight(px, bold) * static_cast<float>(lines.size())};
}

Vec2 CanvasPainter::textSize(const TextRun& run) {
    if (run.utf8.empty() || run.px <= 0) return {};
    return measureText(run.utf8, run.px, run.bold, run.wrap);
}

void CanvasPainter::text(const TextRun& run, Rect dst, float alpha) {
    if (run.utf8.empty() || run.px <= 0) return;
    const std::vector<Line> lines = layout(run.utf8, run.px, run.bold, run.wrap);
    const Vec2 size = textSize(run);
    // Also guards the divisions below against a text that measures zero.
    if (size.x <= 0 || size.y <= 0) return;
    // The text is laid out at its own size and then stretched to dst: measured 100 wide and drawn
    // into 200, every x doubles. Positions up to here stay unscaled, and sx and sy are applied
    // only when a command is written.
    const float sx = dst.w / size.x, sy = dst.h / size.y;
    const float lh = lineHeight(run.px, run.bold);
    const float px = static_cast<float>(run.px);
    const Color c = run.color.withAlpha(run.color.a * alpha);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const float free = size.x - l.width;
        // Lines align within the widest line, not within wrap. In a block 100 wide, a line of 60
        // leaves 40 free and starts at 20 when centred, at 40 when set to the right.
        float x = run.align == 1 ? free * 0.5f : run.align == 2 ? free : 0.0f;
        const float top = static_cast<float>(i) * lh;
        // Neighbouring words go out as one run, so the page's font keeps its kerning.
        std::string words;
        float wordsWidth = 0;
        auto flush = [&] {
            if (words.empty()) return;
            op(kText);
            f32(dst.x + x * sx);
            // For size 20 the second line has its top at 25 and its baseline 18 below, at 43
            // before scaling.
            f32(dst.y + (top + kBaseline * px) * sy);
            f32(px * sy);
            u32(run.bold ? 1 : 0);
            f32(std::max(1.0f, wordsWidth * sx));
            color(c);
            str(words);
            // Moves the pen past the words just written, so whatever follows starts where they
            // end.
            x += wordsWidth;
            words.clear();
            wordsWidth = 0;
        };
        for (const TextAtom& a : l.atoms) {
            if (!a.emoji) {
                words += a.utf8;
                wordsWidth += width(a.utf8, run.px, run.bold);
                continue;
            }
            // The words before an emoji must go out first, as x only counts what was flushed.
            flush();
            const float side = std::min(px * 6 / 5, lh);
            const float aw = static_cast<float>(a.width);
            // Emoji keep their own colours and take only the text's alpha.
            drawPicture(a.utf8,
                        {dst.x + (x + (aw - side) * 0.5f) * sx,
                         dst.y + (top + (lh - side) * 0.5f) * sy, side * sx, side * sy},
                        Color::white().withAlpha(c.a), 0, 0);
            x += aw;
        }
        // Writes the words left after the line's last emoji, or the whole line if it has none.
        flush();
    }
}

}  // namespace gw
