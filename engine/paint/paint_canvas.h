// A small software canvas for the pictures the game paints in code: antialiased shapes
// from signed distances, gradients, soft shadows and patterns, blended in straight alpha.
// Pixels are 0xAARRGGBB, row by row, ready to become an SDL surface.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math.h"

namespace gw {

class PaintCanvas {
  public:
    PaintCanvas(int width, int height, Color fill = Color::clear());

    int width() const { return w_; }
    int height() const { return h_; }
    const std::vector<std::uint32_t>& pixels() const { return px_; }

    // ---- Shapes (coordinates in pixels, y down) ----
    /// Every pixel covered by a shape gets paint(x, y) blended over it; `distance` is the
    /// signed distance to the shape's edge (negative inside), `soft` widens the edge.
    /// Only pixels inside `bounds` are visited (default: the whole canvas).
    void fillShape(const std::function<float(float, float)>& distance,
                   const std::function<Color(float, float)>& paint, float soft = 1.0f,
                   Rect bounds = {});
    void fillRoundedRect(Rect r, float radius, Color c, float soft = 1.0f);
    void fillRoundedRectGradient(Rect r, float radius, Color top, Color bottom);
    void fillCircle(Vec2 c, float radius, Color col, float soft = 1.0f);
    void fillEllipse(Vec2 c, Vec2 radii, Color col, float soft = 1.0f);
    void strokeRoundedRect(Rect r, float radius, float width, Color c);
    void strokeCircle(Vec2 c, float radius, float width, Color col);
    void fillVerticalGradient(Color top, Color bottom);
    /// A soft drop shadow of a rounded rectangle.
    void shadowRoundedRect(Rect r, float radius, float blur, Color c);
    /// A thick line with round ends.
    void line(Vec2 a, Vec2 b, float width, Color c);
    /// A filled polygon (convex or not, even-odd), edges antialiased.
    void fillPolygon(const std::vector<Vec2>& points, Color c);

    // ---- Distances, public so pictures can combine them ----
    static float sdRoundedRect(float x, float y, Rect r, float radius);
    static float sdSegment(Vec2 p, Vec2 a, Vec2 b);

  private:
    void blend(int x, int y, Color c, float coverage);

    int w_, h_;
    std::vector<std::uint32_t> px_;
};

}  // namespace gw
