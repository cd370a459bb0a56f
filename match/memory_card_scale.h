// MemoryCardScale: shrinks a card of a found triple toward its target scale at a fixed
// rate, then switches itself off.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace gw {

class MemoryCardScale : public ComponentOf<MemoryCardScale> {
  public:
    std::string_view typeName() const override { return "MemoryCardScale"; }

    static constexpr float kRate = 0.4f;  ///< scale units per second

    Vec2 rightChosenScale{0, 0};  ///< target local scale
    bool isRight = false;         ///< the shrinking is active

    /// Sets the target and starts the shrinking (enables the component).
    void StartScaling(Vec2 scale);

    void update(float dt) override;
    void describe(FieldWriter& out) const override;
};

}  // namespace gw
