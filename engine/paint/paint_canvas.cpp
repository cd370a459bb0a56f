/*
 * Paints shapes into one pixel buffer by walking a box of pixels, turning the signed distance at a
 * pixel's centre into a coverage from 0 to 1, and handing colour and coverage to blend(). The box
 * is cut to the canvas first, because blend() itself checks no bounds. fillVerticalGradient needs
 * no distance and covers the whole canvas. A later shape lies over the earlier ones, so the order
 * of calls is the order of layers.
 */
#include "engine/paint/paint_canvas.h"

#include <algorithm>
#include <cmath>

namespace gw {

namespace {
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float smoothstep(float a, float b, float x) {
    const float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}
}  // namespace

PaintCanvas::PaintCanvas(int width, int height, Color fill) : w_(width), h_(height) {
    px_.assign(static_cast<std::size_t>(w_) * h_, 0);
    if (fill.a > 0) fillVerticalGradient(fill, fill);
}

// x and y must lie inside the canvas. The new alpha is a + da * (1 - a), and the mixed colour is
// divided by it to stay straight. Half-clear paint over an opaque pixel gives 0.5 + 1 * 0.5 = 1,
// with both colours counting half.
void PaintCanvas::blend(int x, int y, Color c, float coverage) {
    const float a = clamp01(c.a * coverage);
    if (a <= 0) return;
    auto byte = [](float v) {
        return static_cast<std::uint32_t>(std::lround(clamp01(v) * 255.0f));
    };
    std::uint32_t& p = px_[static_cast<std::size_t>(y) * w_ + x];
    const std::uint32_t dstA = p >> 24;
    if (a >= 0.999f || dstA == 0) {  // covers fully, or nothing under it
        p = (byte(a) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
        return;
    }
    const float da = dstA / 255.0f;
    const float dr = ((p >> 16) & 0xff) / 255.0f, dg = ((p >> 8) & 0xff) / 255.0f,
                db = (p & 0xff) / 255.0f;
    const float oa = a + da * (1 - a);
    const float k = da * (1 - a);
    const float inv = 1.0f / oa;
    p = (byte(oa) << 24) | (byte((c.r * a + dr * k) * inv) << 16) |
        (byte((c.g * a + dg * k) * inv) << 8) | byte((c.b * a + db * k) * inv);
}

// The radius is cut to half the shorter side, so an oversized one gives round ends. qx and qy
// measure from a box shrunk by the radius; taking the radius off at the end moves the zero line
// out to the real edge. In a 100 by 50 rectangle with radius 10, the centre has qx = -40 and qy =
// -15, so the result is -15 - 10 = -25.
float PaintCanvas::sdRoundedRect(float x, float y, Rect r, float radius) {
    radius = std::min({radius, r.w * 0.5f, r.h * 0.5f});
    const float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f;
    const float qx = std::abs(x - cx) - (r.w * 0.5f - radius);
    const float qy = std::abs(y - cy) - (r.h * 0.5f - radius);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float PaintCanvas::sdSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 pa = p - a, ba = b - a;
    const float len2 = ba.x * ba.x + ba.y * ba.y;
    // h is where p falls along the segment, held to 0..1 so that points past an end measure to
    // that end. A segment without length measures to a.
    const float h = len2 > 0 ? clamp01((pa.x * ba.x + pa.y * ba.y) / len2) : 0.0f;
    return (pa - ba * h).length();
}

void PaintCanvas::fillShape(const std::function<float(float, float)>& distance,
                            const std::function<Color(float, float)>& paint, float soft,
                            Rect bounds) {
    // Bounds without width or height mean the whole canvas. The margin leaves room for a 1 pixel
    // edge but does not grow with soft, so a wide soft edge needs wider bounds from the caller.
    int x0 = 0, y0 = 0, x1 = w_, y1 = h_;
    if (bounds.w > 0 && bounds.h > 0) {
        x0 = std::max(0, static_cast<int>(bounds.x) - 2);
        y0 = std::max(0, static_cast<int>(bounds.y) - 2);
        x1 = std::min(w_, static_cast<int>(bounds.x + bounds.w) + 3);
        y1 = std::min(h_, static_cast<int>(bounds.y + bounds.h) + 3);
    }
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float d = distance(fx, fy);
            // Coverage fades over a band as wide as soft: with soft 1, d = -0.5 gives 1, 0 gives
            // 0.5 and 0.5 gives 0. soft must be above 0.
            const float cov = clamp01(0.5f - d / soft);
            if (cov > 0) blend(x, y, paint(fx, fy), cov);
        }
    }
}

void PaintCanvas::fillRoundedRect(Rect r, float radius, Color c, float soft) {
    const int x0 = std::max(0, static_cast<int>(r.x - soft - 1)),
              x1 = std::min(w_, static_cast<int>(r.x + r.w + soft + 2));
    const int y0 = std::max(0, static_cast<int>(r.y - soft - 1)),
              y1 = std::min(h_, static_cast<int>(r.y + r.h + soft + 2));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float cov = clamp01(0.5f - sdRoundedRect(x + 0.5f, y + 0.5f, r, radius) / soft);
            if (cov > 0) blend(x, y, c, cov);
        }
}

void PaintCanvas::fillRoundedRectGradient(Rect r, float radius, Color top, Color bottom) {
    fillShape(
        [&](float x, float y) { return sdRoundedRect(x, y, r, radius); },
        [&](float, float y) { return lerp(top, bottom, clamp01((y - r.y) / std::max(1.0f, r.h))); },
        1.0f, r);
}

void PaintCanvas::fillCircle(Vec2 c, float radius, Color col, float soft) {
    fillEllipse(c, {radius, radius}, col, soft);
}

void PaintCanvas::fillEllipse(Vec2 c, Vec2 radii, Color col, float soft) {
    const int x0 = std::max(0, static_cast<int>(c.x - radii.x - soft - 1)),
              x1 = std::min(w_, static_cast<int>(c.x + radii.x + soft + 2));
    const int y0 = std::max(0, static_cast<int>(c.y - radii.y - soft - 1)),
              y1 = std::min(h_, static_cast<int>(c.y + radii.y + soft + 2));
    const float rmin = std::min(radii.x, radii.y);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float dx = (x + 0.5f - c.x) / radii.x, dy = (y + 0.5f - c.y) / radii.y;
            // This is the true distance for a circle and an estimate for an ellipse, whose soft
            // edge grows wider towards the ends of its long axis. Both radii must be above 0.
            const float d = (std::sqrt(dx * dx + dy * dy) - 1) * rmin;
            const float cov = clamp01(0.5f - d / soft);
            if (cov > 0) blend(x, y, col, cov);
        }
}

void PaintCanvas::strokeRoundedRect(Rect r, float radius, float width, Color c) {
    // The absolute distance turns the edge into a band centred on it: a width of 4 covers 2 pixels
    // to either side.
    fillShape(
        [&](float x, float y) { return std::abs(sdRoundedRect(x, y, r, radius)) - width * 0.5f; },
        [&](float, float) { return c; }, 1.0f,
        {r.x - width, r.y - width, r.w + 2 * width, r.h + 2 * width});
}

void PaintCanvas::strokeCircle(Vec2 c, float radius, float width, Color col) {
    const float e = radius + width;
    fillShape(
        [&](float x, float y) {
            return std::abs((Vec2{x, y} - c).length() - radius) - width * 0.5f;
        },
        [&](float, float) { return col; }, 1.0f, {c.x - e, c.y - e, 2 * e, 2 * e});
}

void PaintCanvas::fillVerticalGradient(Color top, Color bottom) {
    for (int y = 0; y < h_; ++y) {
        // Dividing by h_ - 1 gives the last row exactly the bottom colour; a single row takes the
        // top colour.
        const Color c = lerp(top, bottom, h_ > 1 ? static_cast<float>(y) / (h_ - 1) : 0.0f);
        for (int x = 0; x < w_; ++x) blend(x, y, c, 1);
    }
}

void PaintCanvas::shadowRoundedRect(Rect r, float radius, float blur, Color c) {
    // A blur of 0 would leave smoothstep no range to divide by.
    blur = std::max(blur, 1.0f);
    const int x0 = std::max(0, static_cast<int>(r.x - blur) - 1),
              x1 = std::min(w_, static_cast<int>(r.x + r.w + blur) + 2);
    const int y0 = std::max(0, static_cast<int>(r.y - blur) - 1),
              y1 = std::min(h_, static_cast<int>(r.y + r.h + blur) + 2);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float d = sdRoundedRect(x + 0.5f, y + 0.5f, r, radius);
            // The shadow is full from half a blur inside the edge and gone one blur outside. On
            // the edge itself t is 1/3, which leaves about 0.74 of the colour.
            const float cov = 1 - smoothstep(-blur * 0.5f, blur, d);
            if (cov > 0) blend(x, y, c, cov);
        }
}

void PaintCanvas::line(Vec2 a, Vec2 b, float width, Color c) {
    const int x0 = std::max(0, static_cast<int>(std::min(a.x, b.x) - width - 2));
    const int x1 = std::min(w_, static_cast<int>(std::max(a.x, b.x) + width + 2));
    const int y0 = std::max(0, static_cast<int>(std::min(a.y, b.y) - width - 2));
    const int y1 = std::min(h_, static_cast<int>(std::max(a.y, b.y) + width + 2));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float d = sdSegment({x + 0.5f, y + 0.5f}, a, b) - width * 0.5f;
            const float cov = clamp01(0.5f - d);
            if (cov > 0) blend(x, y, c, cov);
        }
}

void PaintCanvas::fillPolygon(const std::vector<Vec2>& pts, Color c) {
    if (pts.size() < 3) return;
    float minx = pts[0].x, maxx = minx, miny = pts[0].y, maxy = miny;
    for (const Vec2& p : pts) {
        minx = std::min(minx, p.x);
        maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y);
        maxy = std::max(maxy, p.y);
    }
    const int x0 = std::max(0, static_cast<int>(minx) - 1),
              x1 = std::min(w_, static_cast<int>(maxx) + 2);
    const int y0 = std::max(0, static_cast<int>(miny) - 1),
              y1 = std::min(h_, static_cast<int>(maxy) + 2);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Vec2 p{x + 0.5f, y + 0.5f};
            bool inside = false;
            float d = 1e9f;
            // j trails i and starts at the last point, so the outline closes without repeating the
            // first one.
            for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                const Vec2 a = pts[i], b = pts[j];
                d = std::min(d, sdSegment(p, a, b));
                // The same strict comparison on both ends counts a shared corner once and skips
                // level edges, so b.y - a.y is never 0 in the division.
                if (((a.y > p.y) != (b.y > p.y)) &&
                    (p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x))
                    inside = !inside;
            }
            const float sd = inside ? -d : d;
            const float cov = clamp01(0.5f - sd);
            if (cov > 0) blend(x, y, c, cov);
        }
}

}  // namespace gw
