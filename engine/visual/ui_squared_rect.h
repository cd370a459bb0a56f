// Makes a UI element square once, when it is first activated: a left-anchored element keeps
// its left edge, a right-anchored one its right edge. A following element can be moved
// right after it (and squared too).
#pragma once

#include "engine/component.h"

namespace gw {

class GameObject;

class UISquaredRect : public ComponentOf<UISquaredRect> {
  public:
    enum sites { left = 0, right = 1 };

    std::string_view typeName() const override { return "UISquaredRect"; }
    sites site = left;
    GameObject* afterSquaredObj = nullptr;  ///< placed after this one and squared too (left only)
    GameObject* afterNormalObj = nullptr;   ///< placed after this one (left only)

    void onEnable() override;
    /// Squares the element now (also what the first activation does).
    void Square();
    void describe(FieldWriter& out) const override;

  private:
    bool squared_ = false;
};

}  // namespace gw
