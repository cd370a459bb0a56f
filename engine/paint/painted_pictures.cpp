/*
 * Paints the game's pictures on request, chosen by a name that starts with "@". paint() matches
 * the name, reads a one-digit index where the name has one, and calls a painter that builds a new
 * canvas from layered shapes, back to front. Scattered details come from a fixed hash, so the same
 * name gives the same picture again. aspect() tells the proportions without painting, and
 * allNames() lists what can be asked for; names and sizes are written out separately in these
 * functions and must be changed together.
 */
#include "engine/paint/painted_pictures.h"

#include <cmath>
#include <cstdlib>

#include "engine/look.h"

namespace gw::painted {

namespace {

constexpr float pi = 3.14159265f;

// The clamp lets callers pass shares that run past 1, as the table's felt does in its corners.
Color mixc(Color a, Color b, float t) { return lerp(a, b, std::clamp(t, 0.0f, 1.0f)); }

// Outer and inner corners alternate, pi / points apart: 5 points make 10 corners, 36 degrees from
// one to the next. With y down, the default turn of -pi / 2 puts the first tip straight up.
std::vector<Vec2> starPoints(Vec2 c, float outer, float inner, int points = 5,
                             float turn = -pi / 2) {
    std::vector<Vec2> p;
    for (int i = 0; i < points * 2; ++i) {
        const float r = i % 2 ? inner : outer;
        const float a = turn + i * pi / points;
        p.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    return p;
}

// Cheap repeatable noise in 0..1 for wood grain, specks and scattered stars.
float hash(float x, float y) {
    // The casts drop the fraction, so positions within one pixel share a value. Unsigned
    // arithmetic wraps on overflow by definition, which the mixing relies on.
    std::uint32_t h = static_cast<std::uint32_t>(static_cast<int>(x)) * 374761393u +
                      static_cast<std::uint32_t>(static_cast<int>(y)) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly, so the result stays below 1.
    return (h & 0xffffff) / static_cast<float>(0x1000000);
}

// ---- Card backs ----------------------------------------------------------------------

// Every back shares the tile: a rounded body with a light inner frame; the pattern and
// emblem make each one easy to tell apart at card size.
PaintCanvas cardBack(int index) {
    const int n = 256;
    PaintCanvas cv(n, n);
    const Rect body{4, 4, 248, 248};
    const float radius = 248 * look::cardCornerFraction;
    struct Scheme {
        Color a, b, ink, frame;
    };
    // The order must match the cases of both switches below. index is not checked here; paint()
    // lets only values below cardBackCount through.
    const Scheme schemes[cardBackCount] = {
        {Color::hex(0xff8a50), Color::hex(0xe2553a), Color::hex(0xffd7b8),
         Color::hex(0xfff3e6)},  // orange lattice
        {Color::hex(0x5aaef0), Color::hex(0x2d6fc0), Color::hex(0xcfe7ff),
         Color::hex(0xeef7ff)},  // blue dots
        {Color::hex(0x58c98a), Color::hex(0x238a5a), Color::hex(0xc9f2da),
         Color::hex(0xeefbf3)},  // green stripes
        {Color::hex(0xa070e0), Color::hex(0x5a2f9e), Color::hex(0xf5c84a),
         Color::hex(0xf5c84a)},  // violet stars
        {Color::hex(0x2a2a3a), Color::hex(0x101018), Color::hex(0xf0c24a),
         Color::hex(0xf0c24a)},  // night and gold
    };
    const Scheme& s = schemes[index];
    auto inBody = [&](float x, float y) { return PaintCanvas::sdRoundedRect(x, y, body, radius); };
    cv.fillShape(inBody, [&](float x, float y) {
        const float t = (x + y) / (2.0f * n);
        Color base = mixc(s.a, s.b, t);
        float ink = 0;
        switch (index) {
            case 0: {  // diamond lattice
                // u and v repeat every 32 pixels along the two diagonals, and a line is drawn
                // within 2 pixels of the middle of a period. fmod keeps the sign of its argument
                // and x - y can be negative, so 512 is added; as a multiple of 32 it does not
                // shift the pattern.
                const float u = std::fmod(x + y, 32.0f), v = std::fmod(x - y + 512.0f, 32.0f);
                ink = (std::abs(u - 16) < 2.0f || std::abs(v - 16) < 2.0f) ? 0.55f : 0.0f;
                break;
            }
            case 1: {  // staggered polka dots
                // Odd rows move by 14, half a cell, which staggers the dots. In its cell a dot is
                // solid up to 5.5 pixels from the centre and gone at 6.5.
                const float row = std::floor(y / 28.0f);
                const float cx = std::fmod(x + (static_cast<int>(row) % 2) * 14.0f, 28.0f) - 14,
                            cy = std::fmod(y, 28.0f) - 14;
                ink = std::clamp(6.5f - std::sqrt(cx * cx + cy * cy), 0.0f, 1.0f) * 0.6f;
                break;
            }
            case 2: {  // diagonal stripes
                const float u = std::fmod(x - y + 512.0f, 36.0f);
                ink = u < 14 ? 0.30f : 0.0f;
                break;
            }
            case 3: {  // soft radial glow
                // The glow falls from 0.35 in the middle to nothing at 0.35 * 400 = 140 pixels.
                const float dx = x - 128, dy = y - 128;
                ink = std::clamp(0.35f - std::sqrt(dx * dx + dy * dy) / 400.0f, 0.0f, 1.0f);
                break;
            }
            default: {  // sunburst rays
                // Adding pi moves the angle from -pi..pi to 0..2 pi. A period of pi / 8 gives 16
                // rays, each as wide as the gap beside it.
                const float a = std::atan2(y - 128, x - 128);
                ink = std::fmod(a + pi, pi / 8) < pi / 16 ? 0.12f : 0.0f;
                break;
            }
        }
        return mixc(base, s.ink, ink);
    });
    // Inner frame.
    cv.strokeRoundedRect({20, 20, 216, 216}, radius - 12, 4, s.frame.withAlpha(0.9f));
    // Emblem in the middle.
    const Vec2 c{128, 128};
    // The emblems are stacked from large to small, since a later shape hides what lies under it:
    // circles of 46, 30 and 12 leave two rings and a dot.
    switch (index) {
        case 0:
            cv.fillCircle(c, 46, s.frame);
            cv.fillPolygon({{128, 96}, {160, 128}, {128, 160}, {96, 128}}, s.b);
            break;
        case 1:
            cv.fillCircle(c, 46, s.frame);
            cv.fillCircle(c, 30, s.b);
            cv.fillCircle(c, 12, s.frame);
            break;
        case 2:
            cv.fillCircle(c, 46, s.frame);
            cv.fillEllipse({118, 124}, {16, 26}, s.b);  // a leaf pair
            cv.fillEllipse({140, 132}, {16, 26}, mixc(s.a, s.b, 0.4f));
            break;
        case 3:
            for (Vec2 p : {Vec2{60, 60}, Vec2{196, 60}, Vec2{60, 196}, Vec2{196, 196}})
                cv.fillPolygon(starPoints(p, 14, 6), s.ink);
            cv.fillPolygon(starPoints(c, 52, 22), s.ink);
            cv.fillPolygon(starPoints(c, 34, 14), Color::hex(0xfff1b8));
            break;
        default:
            cv.strokeCircle(c, 52, 5, s.ink);
            cv.strokeCircle(c, 38, 2, s.ink.withAlpha(0.7f));
            cv.fillPolygon({{128, 86}, {146, 128}, {128, 170}, {110, 128}}, s.ink);
            cv.fillPolygon({{86, 128}, {128, 112}, {170, 128}, {128, 144}}, s.ink.withAlpha(0.8f));
            break;
    }
    // A touch of gloss at the top.
    cv.fillShape([&](float x, float y) { return std::max(inBody(x, y), y - 90.0f); },
                 [&](float, float y) { return Color::white().withAlpha(0.10f * (1 - y / 90.0f)); },
                 1.0f, {0, 0, 256, 92});
    return cv;
}

PaintCanvas cardFace() {
    PaintCanvas cv(256, 256);
    const Rect body{4, 4, 248, 248};
    const float radius = 248 * look::cardCornerFraction;
    cv.fillRoundedRectGradient(body, radius, Color::white(), Color::hex(0xfbf6ef));
    // One pixel further in with a radius one smaller, the frame keeps the body's corner centres.
    // It spans 3.5 to 6.5 pixels from the tile's edge and so covers the body's soft edge at 4.
    cv.strokeRoundedRect({5, 5, 246, 246}, radius - 1, 3, look::cardFrame);
    return cv;
}

// The key focus frame: drawn under a card at cardFocusScale of its size, so only the ring
// outside the card's edge shows. White, tinted with the player's colour.
PaintCanvas cardFocus() {
    const int n = 256;
    PaintCanvas cv(n, n);
    const float card = n / look::cardFocusScale;  // the card tile inside the frame
    // Finds the card's body inside the frame picture: the tile is 256 / 1.16, about 220.7 wide,
    // which leaves 17.7 on either side, and the tile's own margin of 4 shrinks to 3.4. The inset
    // is therefore about 21.1.
    const float inset = (n - card) * 0.5f + 4 * card / 256;
    const Rect body{inset, inset, n - 2 * inset, n - 2 * inset};
    const float radius = body.w * look::cardCornerFraction;
    const Rect outer{2, 2, n - 4.0f, n - 4.0f};
    // Adding the ring's width to the corner radius keeps its outer and inner curves parallel.
    const float grow = inset - 2;
    // The ring reaches a little under the card, so no seam opens at its edge.
    const Rect inner{body.x + 6, body.y + 6, body.w - 12, body.h - 12};
    cv.fillShape(
        [&](float x, float y) {
            // The larger of one distance and the negated other cuts the inner shape out of the
            // outer one, leaving the ring.
            return std::max(PaintCanvas::sdRoundedRect(x, y, outer, radius + grow),
                            -PaintCanvas::sdRoundedRect(x, y, inner, std::max(0.0f, radius - 6)));
        },
        [](float, float) { return Color::white(); });
    return cv;
}

// ---- Backgrounds, tables and table objects ---------------------------------------------

PaintCanvas background(int index) {
    // Indices other than 0 and 1 paint the garden.
    const int w = 960, h = 540;
    PaintCanvas cv(w, h);
    if (index == 0) {  // warm sunset with floating light
        cv.fillVerticalGradient(look::backgroundTop, look::backgroundBottom);
        for (int i = 0; i < 18; ++i) {
            // The second argument of hash picks a separate series, so place, size and strength do
            // not follow each other. Changing one of these numbers rearranges the picture.
            const float x = hash(i, 1) * w, y = hash(i, 2) * h * 0.8f, r = 20 + hash(i, 3) * 60;
            cv.fillCircle({x, y}, r, Color::white().withAlpha(0.07f + hash(i, 4) * 0.08f), 6);
        }
        // The centre lies below the lower edge, so only the top of the ellipse shows, as a hill.
        cv.fillEllipse({w * 0.5f, h * 1.05f}, {w * 0.8f, h * 0.35f},
                       Color::hex(0xe0704a).withAlpha(0.5f), 30);
    } else if (index == 1) {  // night sky with stars and a moon
        cv.fillVerticalGradient(Color::hex(0x1d2b5a), Color::hex(0x5a3f7a));
        for (int i = 0; i < 120; ++i) {
            const float x = hash(i, 11) * w, y = hash(i, 12) * h * 0.75f;
            cv.fillCircle({x, y}, 1 + hash(i, 13) * 2.2f,
                          Color::hex(0xfff6d8).withAlpha(0.5f + hash(i, 14) * 0.5f));
        }
        // The halo goes first, then the moon, then a dark disc 19 pixels to the right and 11 up,
        // which leaves a crescent at the lower left.
        cv.fillCircle({w * 0.82f, h * 0.2f}, 46, Color::hex(0xfff2c0).withAlpha(0.25f), 30);
        cv.fillCircle({w * 0.82f, h * 0.2f}, 40, Color::hex(0xfff2c0));
        cv.fillCircle({w * 0.84f, h * 0.18f}, 36, Color::hex(0x2a3566));  // the crescent's shadow
        cv.fillEllipse({w * 0.25f, h * 1.0f}, {w * 0.5f, h * 0.25f}, Color::hex(0x2a1f46));
        cv.fillEllipse({w * 0.8f, h * 1.05f}, {w * 0.5f, h * 0.3f}, Color::hex(0x231a3c));
    } else {  // spring garden: mint sky, rolling hills, flowers
        cv.fillVerticalGradient(Color::hex(0xd8f3ec), Color::hex(0xaee0c8));
        cv.fillCircle({w * 0.15f, h * 0.18f}, 50, Color::hex(0xfff0a8), 4);
        for (int i = 0; i < 5; ++i)
            cv.fillEllipse({w * (0.1f + i * 0.22f), h * 0.22f + 12 * (i % 2)}, {60, 18},
                           Color::white().withAlpha(0.8f), 3);
        cv.fillEllipse({w * 0.2f, h * 1.0f}, {w * 0.55f, h * 0.38f}, Color::hex(0x7ccf9a));
        cv.fillEllipse({w * 0.85f, h * 1.05f}, {w * 0.55f, h * 0.42f}, Color::hex(0x5fb985));
        for (int i = 0; i < 40; ++i) {
            // The flowers stay in the lowest fifth of the picture and must come after the hills,
            // which would hide them.
            const float x = hash(i, 21) * w, y = h * 0.8f + hash(i, 22) * h * 0.2f;
            const Color petal = i % 3 == 0
                                    ? Color::hex(0xff9bb3)
                                    : (i % 3 == 1 ? Color::hex(0xffffff) : Color::hex(0xffd45a));
            cv.fillCircle({x, y}, 4.5f, petal);
            cv.fillCircle({x, y}, 1.8f, Color::hex(0xf5a623));
        }
    }
    return cv;
}

PaintCanvas table(int index, bool upright) {
    const int w = upright ? 576 : 1024, h = upright ? 1024 : 576;
    PaintCanvas cv(w, h);
    struct Scheme {
        Color feltA, feltB, rimA, rimB;
    };
    const Scheme schemes[backgroundCount] = {
        {Color::hex(0x3a9a84), look::table, Color::hex(0xa86c40), look::tableEdge},
        {Color::hex(0x3d4f8e), Color::hex(0x26325e), Color::hex(0xc9ccd8), Color::hex(0x8a8fa6)},
        {Color::hex(0xd65a5a), Color::hex(0x9c3440), Color::hex(0xe8c48f), Color::hex(0xb98a56)},
    };
    const Scheme& s = schemes[index];
    // The margin is 16 pixels on three sides and 24 at the bottom, where the lowered shadow needs
    // more room.
    const Rect rim{16, 16, w - 32.0f, h - 40.0f};
    cv.shadowRoundedRect({rim.x, rim.y + 14, rim.w, rim.h}, 60, 22,
                         Color(0.15f, 0.08f, 0.03f, 0.45f));
    cv.fillShape([&](float x, float y) { return PaintCanvas::sdRoundedRect(x, y, rim, 60); },
                 [&](float x, float y) {
                     // Soft wood grain: wavy bands with a little noise.
                     const float grain =
                         0.5f +
                         0.5f * std::sin(y * 0.16f + 2.5f * std::sin(x * 0.011f + y * 0.004f));
                     // The share of the darker wood runs from 0.25 to about 0.61: a fixed part, up
                     // to 0.3 from the grain and up to 0.06 from noise.
                     return mixc(s.rimA, s.rimB, grain * 0.3f + 0.25f + hash(x, y) * 0.06f);
                 });
    const Rect felt{rim.x + 26, rim.y + 26, rim.w - 52, rim.h - 52};
    const Vec2 fc = felt.center();
    cv.fillShape([&](float x, float y) { return PaintCanvas::sdRoundedRect(x, y, felt, 40); },
                 [&](float x, float y) {
                     // Dividing by the felt's own size makes the darkening follow its shape,
                     // upright or not. The middle of a side has v = 0.5 * 1.6 = 0.8; a corner
                     // reaches 1.13, which mixc cuts to the full dark colour.
                     const float dx = (x - fc.x) / felt.w, dy = (y - fc.y) / felt.h;
                     const float v = std::sqrt(dx * dx + dy * dy) * 1.6f;
                     // Halving the coordinates gives blocks of 2 by 2 pixels the same speck.
                     const float speck = hash(std::floor(x / 2), std::floor(y / 2)) * 0.05f;
                     return mixc(s.feltA, s.feltB, v + speck);
                 });
    cv.strokeRoundedRect({felt.x + 14, felt.y + 14, felt.w - 28, felt.h - 28}, 30, 2,
                         Color::white().withAlpha(0.18f));
    return cv;
}

PaintCanvas tableObjects(int index) {
    // The canvas has the size of the landscape table and stays transparent around the objects, so
    // its coordinates match that table's.
    const int w = 1024, h = 576;
    PaintCanvas cv(w, h);
    const Color shadow(0.1f, 0.05f, 0.02f, 0.35f);
    if (index == 0) {
        // A coffee cup on a saucer, top left, and a pencil, bottom right.
        const Vec2 c{92, 96};
        // The shadows under the round objects fall to the right and down and are painted before
        // them; keep that direction for new ones.
        cv.fillEllipse({c.x + 6, c.y + 10}, {58, 50}, shadow, 10);
        cv.fillCircle(c, 56, Color::hex(0xf4efe8));
        cv.strokeCircle(c, 56, 2, Color::hex(0xd9cfc2));
        cv.fillCircle(c, 38, Color::white());
        cv.fillCircle(c, 30, Color::hex(0x6b3e22));
        cv.fillEllipse({c.x - 8, c.y - 8}, {10, 6}, Color::hex(0xc89a6a).withAlpha(0.8f));
        // The handle starts 36.5 pixels from the centre, under the rim's 38, so no gap opens. With
        // half its width of 5 taken off, it still stays clear of the coffee at 30.
        cv.line({c.x + 36, c.y + 6}, {c.x + 52, c.y + 12}, 10, Color::white());
        cv.line({930, 470}, {1000, 530}, 16, Color::hex(0xf5b82e));
        cv.line({1000, 530}, {1010, 539}, 10, Color::hex(0x3b2a20));
        cv.line({925, 466}, {930, 470}, 16, Color::hex(0xff9bb3));
    } else if (index == 1) {
        // A candle in a holder, top right, and a small crescent lamp, bottom left.
        const Vec2 c{930, 96};
        // With soft 40 the light fades between 50 and 90 pixels from the candle.
        cv.fillCircle(c, 70, Color::hex(0xffd27a).withAlpha(0.18f), 40);
        cv.fillEllipse({c.x + 5, c.y + 12}, {46, 40}, shadow, 10);
        cv.fillCircle(c, 44, Color::hex(0xc9ccd8));
        cv.fillCircle(c, 26, Color::hex(0xfff6e6));
        cv.fillEllipse({c.x, c.y - 4}, {8, 14}, Color::hex(0xffb23e));
        cv.fillEllipse({c.x, c.y - 2}, {4, 8}, Color::hex(0xfff3b0));
        const Vec2 m{96, 480};
        cv.fillEllipse({m.x + 5, m.y + 10}, {46, 40}, shadow, 10);
        cv.fillCircle(m, 40, Color::hex(0xfff2c0));
        // Blending can add paint but never cut a hole, so the crescent is made by a disc in the
        // dark felt colour of table 1.
        cv.fillCircle({m.x + 16, m.y - 10}, 34, Color::hex(0x26325e));
    } else {
        // A potted plant, top left, and a teacup, bottom right.
        const Vec2 p{96, 100};
        cv.fillEllipse({p.x + 6, p.y + 12}, {62, 56}, shadow, 12);
        for (int i = 0; i < 7; ++i) {
            const float a = i * 2 * pi / 7;
            cv.fillEllipse({p.x + std::cos(a) * 34, p.y + std::sin(a) * 34}, {26, 26},
                           Color::hex(i % 2 ? 0x4faa6c : 0x3d8d58));
        }
        // The pot covers the inner ends of the leaves, which reach to 8 pixels from the centre.
        cv.fillCircle(p, 28, Color::hex(0xc8643c));
        cv.fillCircle(p, 20, Color::hex(0x6b4126));
        const Vec2 t{930, 480};
        cv.fillEllipse({t.x + 6, t.y + 10}, {54, 46}, shadow, 10);
        cv.fillCircle(t, 52, Color::white());
        cv.strokeCircle(t, 52, 3, Color::hex(0xff9bb3));
        cv.fillCircle(t, 32, Color::hex(0xd9a441));
        cv.line({t.x - 34, t.y - 6}, {t.x - 52, t.y - 14}, 10, Color::white());
    }
    return cv;
}

// ---- Small pictures -------------------------------------------------------------------

PaintCanvas coin() {
    PaintCanvas cv(128, 128);
    const Vec2 c{64, 64};
    cv.fillCircle({64, 68}, 58, Color(0.45f, 0.25f, 0.0f, 0.35f), 4);
    cv.fillCircle(c, 58, Color::hex(0xd99a1e));
    // The face is 8 pixels smaller than the disc below, which stays visible as a rim.
    cv.fillShape(
        [&](float x, float y) {
            return (Vec2{x, y} - c).length() - 50;
        },
        [&](float, float y) {
            return mixc(Color::hex(0xffe27a), Color::hex(0xf0a91e), y / 128.0f);
        });
    cv.strokeCircle(c, 42, 3, Color::hex(0xd99a1e).withAlpha(0.8f));
    cv.fillPolygon(starPoints(c, 28, 12), Color::hex(0xfff3c4));
    cv.fillEllipse({44, 38}, {14, 8}, Color::white().withAlpha(0.5f), 3);
    return cv;
}

PaintCanvas star() {
    PaintCanvas cv(128, 128);
    cv.fillPolygon(starPoints({64, 68}, 58, 26), Color(0.45f, 0.25f, 0.0f, 0.3f));
    cv.fillPolygon(starPoints({64, 64}, 58, 26), look::gold);
    cv.fillPolygon(starPoints({64, 64}, 36, 16), Color::hex(0xffe27a));
    return cv;
}

// A flame that sways from frame to frame; the frames loop at 20 per second.
PaintCanvas fire(int frame) {
    PaintCanvas cv(128, 160);
    // One turn spread over the frames. The sines below use t once, twice or three times, whole
    // multiples, so the last frame leads smoothly back to the first.
    const float t = frame * 2 * pi / fireFrameCount;
    auto flame = [&](float scale, float sway, Color col) {
        std::vector<Vec2> pts;
        for (int i = 0; i < 24; ++i) {
            const float a = i * 2 * pi / 24;
            const float y = -std::cos(a);  // -1 top, 1 bottom
            const float width =
                std::sqrt(std::max(0.0f, 1 - y)) * 0.72f * (1 + 0.05f * std::sin(t * 2 + a * 3));
            // The squared term is 4 at the tip and 0 at the bottom, so the tip swings while the
            // base stands still. At scale and sway 1 the tip moves up to 4 * 0.12 * 50 = 24
            // pixels.
            const float bend = (1 - y) * (1 - y) * 0.12f * std::sin(t + 1.3f) * sway;
            pts.push_back({64 + (std::sin(a) * width + bend) * 50 * scale,
                           110 + y * 46 * scale * (1.15f + 0.08f * std::sin(t * 3))});
        }
        cv.fillPolygon(pts, col);
    };
    // The layers shrink around the same point at (64, 110), and the smaller ones get more sway.
    // The largest must come first or it would hide the others.
    flame(1.0f, 1.0f, Color::hex(0xe8452c));
    flame(0.75f, 1.4f, Color::hex(0xff9a2e));
    flame(0.45f, 1.8f, Color::hex(0xffe27a));
    return cv;
}

// The soft shadow under a card tile: the tile is the middle 256 of 288, the shadow falls
// a little down. A narrow margin keeps the pixels to blend per card few.
PaintCanvas cardShadow() {
    PaintCanvas cv(288, 288);
    const Color c = look::shadowSoft.color;
    // The tile starts at 16 and its body 4 further in, at 20; the shadow is that body moved down
    // by 6. Its blur ends at 26 + 248 + 12 = 286, just inside the 288 pixels, so a larger blur or
    // drop needs a larger canvas.
    cv.shadowRoundedRect({20, 26, 248, 248}, 248 * look::cardCornerFraction, 12,
                         c.withAlpha(std::min(1.0f, c.a * 1.6f)));
    return cv;
}

// The tail of a speech bubble, pointing down: cream like the panels, framed on its two
// slanted sides only, so its open top merges with the bubble it overlaps.
PaintCanvas bubbleTail() {
    PaintCanvas cv(72, 72);
    cv.fillPolygon({{0, 0}, {72, 0}, {36, 72}}, look::panelOutline);
    // Both triangles have sides of the same slope, 72 / 36 and 62 / 31, so the frame is 5 pixels
    // wide along a row from top to tip.
    cv.fillPolygon({{5, 0}, {67, 0}, {36, 62}}, look::panel);
    return cv;
}

// Accepts the prefix followed by exactly one digit below count: "@back/3" gives 3, while "@back/"
// and "@back/12" fail. More than ten variants would need a longer number here. out may be set even
// when the result is false, so use it only after true.
bool parseIndex(std::string_view name, std::string_view prefix, int count, int& out) {
    if (name.substr(0, prefix.size()) != prefix) return false;
    const std::string_view rest = name.substr(prefix.size());
    if (rest.size() != 1 || rest[0] < '0' || rest[0] > '9') return false;
    out = rest[0] - '0';
    return out < count;
}

}  // namespace

std::optional<PaintCanvas> paint(std::string_view name) {
    int i = 0;
    // The slash belongs to the prefix and keeps "@table/" apart from "@tableUpright/" and
    // "@tableObjects/", so the order of these tests does not matter.
    if (parseIndex(name, "@back/", cardBackCount, i)) return cardBack(i);
    if (name == "@card/face") return cardFace();
    if (name == "@card/focus") return cardFocus();
    if (parseIndex(name, "@background/", backgroundCount, i)) return background(i);
    if (parseIndex(name, "@table/", backgroundCount, i)) return table(i, false);
    if (parseIndex(name, "@tableUpright/", backgroundCount, i)) return table(i, true);
    if (parseIndex(name, "@tableObjects/", backgroundCount, i)) return tableObjects(i);
    if (name == "@coin") return coin();
    if (name == "@star") return star();
    if (name == "@shadow/card") return cardShadow();
    if (name == "@bubble/tail") return bubbleTail();
    if (parseIndex(name, "@fire/", fireFrameCount, i)) return fire(i);
    return std::nullopt;
}

// Width divided by height, which must agree with the canvas sizes in the painters above. Square
// pictures and unknown names both give 1, so the result does not tell whether a name exists.
float aspect(std::string_view name) {
    int i = 0;
    if (parseIndex(name, "@background/", backgroundCount, i)) return 960.0f / 540.0f;
    if (parseIndex(name, "@table/", backgroundCount, i) ||
        parseIndex(name, "@tableObjects/", backgroundCount, i))
        return 1024.0f / 576.0f;
    if (parseIndex(name, "@tableUpright/", backgroundCount, i)) return 576.0f / 1024.0f;
    if (parseIndex(name, "@fire/", fireFrameCount, i)) return 128.0f / 160.0f;
    return 1.0f;
}

// The list is kept by hand: a picture added to paint() needs an entry here too. Indexed names
// follow the same counts that paint() checks.
std::vector<std::string> allNames() {
    std::vector<std::string> out;
    for (int i = 0; i < cardBackCount; ++i) out.push_back("@back/" + std::to_string(i));
    out.push_back("@card/face");
    out.push_back("@card/focus");
    for (int i = 0; i < backgroundCount; ++i) out.push_back("@background/" + std::to_string(i));
    for (int i = 0; i < backgroundCount; ++i) out.push_back("@table/" + std::to_string(i));
    for (int i = 0; i < backgroundCount; ++i) out.push_back("@tableUpright/" + std::to_string(i));
    for (int i = 0; i < backgroundCount; ++i) out.push_back("@tableObjects/" + std::to_string(i));
    out.push_back("@coin");
    out.push_back("@star");
    out.push_back("@shadow/card");
    out.push_back("@bubble/tail");
    for (int i = 0; i < fireFrameCount; ++i) out.push_back("@fire/" + std::to_string(i));
    return out;
}

}  // namespace gw::painted
