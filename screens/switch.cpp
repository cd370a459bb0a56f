/*
 * Flips isOn on a click and lets update() move the slider to the matching end over several frames.
 * sliding_ blocks further clicks until the handle's picture has been changed.
 */
#include "screens/switch.h"

#include "engine/engine.h"
#include "engine/ui.h"

namespace gw {

void Switch::awake() {
    _button = getComponent<Button>();
    if (_button) _button->onClick.addListener(*this, [this] { OnClickSwitchButton(); });
    if (!gameObject().children().empty())
        _slider = gameObject().children().front()->getComponent<Slider>();
}

void Switch::describe(FieldWriter& out) const {
    out.field("isOn", isOn);
    out.field("isSliding", sliding_);
}

void Switch::OnClickSwitchButton() {
    if (sliding_) return;
    isOn = !isOn;
    if (_button) _button->interactable = false;
    sliding_ = true;
}

void Switch::update(float /*dt*/) {
    // The button wakes one update after the slide ends, not in the same one.
    if (enableNextFrame_) {
        enableNextFrame_ = false;
        if (_button) _button->interactable = true;
    }
    if (!sliding_) return;
    const float target = isOn ? 1.0f : 0.0f;
    if (_slider && _slider->value() != target) {
        // Ten units per second: a 0.02 s frame moves the slider by 0.2.
        const float step = 10.0f * engine().deltaTime();
        _slider->setValue(isOn ? _slider->value() + step : _slider->value() - step);
        if (_slider->value() != target) return;
    }
    // Reached at once when there is no slider or it already stands at the target.
    if (auto* img = switchHandle ? switchHandle->getComponent<Image>() : nullptr)
        img->sprite = isOn ? switchOn : switchOff;
    sliding_ = false;
    enableNextFrame_ = true;
}

}  // namespace gw
