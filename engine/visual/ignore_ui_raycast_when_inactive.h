// A touch filter: the object may catch a touch only while it is active in the hierarchy,
// so hidden panels never take touches meant for what lies under them.
#pragma once

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"

namespace gw {

class IgnoreUiRaycastWhenInactive : public ComponentOf<IgnoreUiRaycastWhenInactive> {
  public:
    std::string_view typeName() const override { return "IgnoreUiRaycastWhenInactive"; }
    /// Whether a touch at the screen point may hit the object.
    bool isRaycastLocationValid(Vec2 /*screenPoint*/) const {
        return gameObject().activeInHierarchy();
    }
};

}  // namespace gw
