/*
 * Maps points between screen pixels and world units, and finds the colliders under a world point.
 * Screen y grows downward and world y upward, so both camera conversions flip y around the screen
 * centre. Hit tests bring the point into the collider's own frame through toLocal, and
 * physics2d::overlapPoint picks one of the hits by sprite order.
 */
#include "engine/world.h"

#include <cmath>
#include <numbers>

#include "engine/engine.h"

namespace gw {

Camera* Camera::main(Scene& scene) { return scene.findComponent<Camera>(); }

float Camera::unitsPerPixel() const {
    const Vec2 screen = engine().screenSize();
    // With orthographicSize 5 and a height of 1000 pixels, a pixel is 0.01 units; a screen without
    // height yields 1 instead of dividing by zero.
    return screen.y > 0 ? 2.0f * orthographicSize / screen.y : 1.0f;
}

int Camera::pixelWidth() const { return static_cast<int>(engine().screenSize().x); }

Vec2 Camera::screenToWorld(Vec2 s) const {
    const Vec2 screen = engine().screenSize();
    const float u = unitsPerPixel();
    const Vec2 c = gameObject().worldPosition();
    return {c.x + (s.x - screen.x * 0.5f) * u, c.y - (s.y - screen.y * 0.5f) * u};
}

Vec2 Camera::worldToScreen(Vec2 w) const {
    const Vec2 screen = engine().screenSize();
    const float u = unitsPerPixel();
    const Vec2 c = gameObject().worldPosition();
    return {screen.x * 0.5f + (w.x - c.x) / u, screen.y * 0.5f - (w.y - c.y) / u};
}

namespace {

// The point in the collider's own unrotated, unscaled frame.
Vec2 toLocal(const GameObject& o, Vec2 world) {
    // Undoes the object's transform step by step: position, then rotation, then scale.
    Vec2 d = world - o.worldPosition();
    const float r = -o.worldRotation() * std::numbers::pi_v<float> / 180.0f;
    if (r != 0) {
        const float c = std::cos(r), s = std::sin(r);
        d = {d.x * c - d.y * s, d.x * s + d.y * c};
    }
    const Vec2 sc = o.lossyScale();
    // A zero scale has no inverse, so the huge value puts the point outside colliders of ordinary
    // size.
    return {sc.x != 0 ? d.x / sc.x : 1e9f, sc.y != 0 ? d.y / sc.y : 1e9f};
}
}  // namespace

void SpriteRenderer::describe(FieldWriter& out) const {
    out.field("sprite", sprite);
    out.field("color", toHexString(color));
    out.field("sortingOrder", sortingOrder);
}

bool BoxCollider2D::overlapPoint(Vec2 world) const {
    // Subtracted in the local frame, offset turns and scales with the object.
    const Vec2 p = toLocal(gameObject(), world) - offset;
    return std::fabs(p.x) <= size.x * 0.5f && std::fabs(p.y) <= size.y * 0.5f;
}

bool CircleCollider2D::overlapPoint(Vec2 world) const {
    const Vec2 p = toLocal(gameObject(), world) - offset;
    return p.length() <= radius;
}

namespace physics2d {

std::vector<Collider2D*> overlapPointAll(Scene& scene, Vec2 world) {
    std::vector<Collider2D*> out;
    for (Collider2D* c : scene.findComponents<Collider2D>()) {
        if (c->isActiveAndEnabled() && c->overlapPoint(world)) out.push_back(c);
    }
    return out;
}

Collider2D* overlapPoint(Scene& scene, Vec2 world) {
    Collider2D* best = nullptr;
    int bestOrder = 0;
    for (Collider2D* c : overlapPointAll(scene, world)) {
        auto* sr = c->getComponent<SpriteRenderer>();
        const int order = sr ? sr->sortingOrder : 0;
        // The >= lets a later collider win a tie, and !best admits the first even if its order is
        // negative.
        if (!best || order >= bestOrder) {
            best = c;
            bestOrder = order;
        }
    }
    return best;
}

}  // namespace physics2d

}  // namespace gw
