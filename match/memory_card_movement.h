// MemoryCardMovement: a card's flight from its entry point to its place on the grid, in a
// straight line at a fixed speed. Stands still while the match-start animation plays and
// while an offline match is paused.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace gw {

class MemoryCardMovement : public ComponentOf<MemoryCardMovement> {
  public:
    std::string_view typeName() const override { return "MemoryCardMovement"; }

    static constexpr float kSpeed = 50;  ///< world units per second

    Vec2 pos;               ///< target position (world)
    bool isMoving = false;  ///< the flight is active

    /// Sets the target and starts the flight (enables the component).
    void StartMoving(Vec2 target);

    void update(float dt) override;
    void describe(FieldWriter& out) const override;
};

}  // namespace gw
