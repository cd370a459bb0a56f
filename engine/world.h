// The world: an orthographic camera, sprites and 2D colliders with a point hit test.
// World units, y up; the camera shows 2 * orthographicSize units from bottom to top.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace gw {

class Scene;

class Camera : public ComponentOf<Camera> {
  public:
    std::string_view typeName() const override { return "Camera"; }
    float orthographicSize = 5;  ///< half the visible height in world units
    Color background = Color::hex(0x2b2118);

    Vec2 screenToWorld(Vec2 screen) const;
    Vec2 worldToScreen(Vec2 world) const;
    /// World units per screen pixel.
    float unitsPerPixel() const;
    int pixelWidth() const;
    /// The first active camera of the scene, or nullptr.
    [[nodiscard]] static Camera* main(Scene& scene);
};

/// A picture in the world. `sprite` names what the backend draws (an emoji, or a painted
/// picture such as "back/3"); `size` is in world units before the object's scale.
class SpriteRenderer : public ComponentOf<SpriteRenderer> {
  public:
    std::string_view typeName() const override { return "SpriteRenderer"; }
    std::string sprite;
    Color color = Color::white();
    Vec2 size{1, 1};
    int sortingOrder = 0;
    void describe(FieldWriter& out) const override;
};

class Collider2D : public Component {
  public:
    Vec2 offset;
    /// True when the world point lies inside, with the object's position, scale and rotation.
    virtual bool overlapPoint(Vec2 world) const = 0;

  protected:
    Collider2D() = default;
    Collider2D(const Collider2D&) = default;
};

class BoxCollider2D : public Collider2D {
  public:
    std::string_view typeName() const override { return "BoxCollider2D"; }
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<BoxCollider2D>(*this);
    }
    Vec2 size{1, 1};
    bool overlapPoint(Vec2 world) const override;
};

class CircleCollider2D : public Collider2D {
  public:
    std::string_view typeName() const override { return "CircleCollider2D"; }
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<CircleCollider2D>(*this);
    }
    float radius = 0.5f;
    bool overlapPoint(Vec2 world) const override;
};

namespace physics2d {
/// The topmost active collider at a world point (highest sprite sorting order, then the
/// latest created), or nullptr.
[[nodiscard]] Collider2D* overlapPoint(Scene& scene, Vec2 world);
/// Every active collider at the point.
[[nodiscard]] std::vector<Collider2D*> overlapPointAll(Scene& scene, Vec2 world);
}  // namespace physics2d

}  // namespace gw
