/*
 * Animates scale and height from a start pose set in onEnable to the resting pose, with progress
 * t_ taken from unscaled time rather than from dt.
 */
#include "engine/visual/pop_in.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/game_object.h"

namespace gw {

float PopIn::easeOutBack(float t) {
    constexpr float c1 = 1.70158f, c3 = c1 + 1;
    const float u = t - 1;
    return 1 + c3 * u * u * u + c1 * u * u;
}

void PopIn::onEnable() {
    t_ = 0;
    startedAt_ = engine().unscaledTime();
    baseY_ = gameObject().transform.position.y;
    gameObject().transform.localScale = {fromScale, fromScale};
    gameObject().transform.position.y = baseY_ + slide;
}

void PopIn::update(float /*dt*/) {
    if (t_ >= 1) return;
    // A duration of zero or less finishes on the first update.
    t_ = seconds > 0
             ? std::clamp(static_cast<float>(engine().unscaledTime() - startedAt_) / seconds, 0.0f,
                          1.0f)
             : 1.0f;
    const float e = easeOutBack(t_);
    // At t_ = 0.5 the ease gives about 1.088, so from 0.85 the scale is already about 1.013.
    const float s = fromScale + (1 - fromScale) * e;
    gameObject().transform.localScale = {s, s};
    gameObject().transform.position.y = baseY_ + slide * (1 - e);
}

}  // namespace gw
