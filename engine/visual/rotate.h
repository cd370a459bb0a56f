// Turns its object at a constant speed (loading spinners, shining rays).
#pragma once

#include "engine/component.h"

namespace gw {

class Rotate : public ComponentOf<Rotate> {
  public:
    std::string_view typeName() const override { return "Rotate"; }
    float rotateSpeed = 360;  ///< degrees per second, counter-clockwise
    float _rotate = 0;        ///< the turn per second, set on creation

    void awake() override { _rotate = rotateSpeed; }
    void update(float dt) override;
    void describe(FieldWriter& out) const override { out.field("rotateSpeed", rotateSpeed); }
};

}  // namespace gw
