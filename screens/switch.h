// Switch: an animated on/off control. Its button flips it; the slider of its first child
// slides to the new end, one step per frame, while the button ignores touches.
#pragma once

#include <string>

#include "engine/component.h"

namespace gw {

class Button;
class Image;
class Slider;

class Switch : public ComponentOf<Switch> {
  public:
    std::string_view typeName() const override { return "Switch"; }

    // ---- Fields ----
    GameObject* switchHandle = nullptr;
    std::string switchOn = "🟢", switchOff = "⚪";
    bool isOn = true;

    void OnClickSwitchButton();
    bool isSliding() const { return sliding_; }

    void awake() override;
    void update(float dt) override;
    void describe(FieldWriter& out) const override;

  private:
    Button* _button = nullptr;
    Slider* _slider = nullptr;
    bool sliding_ = false;
    bool enableNextFrame_ = false;
};

}  // namespace gw
