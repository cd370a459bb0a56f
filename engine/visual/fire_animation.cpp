/*
 * Steps through a list of sprite names on a repeating timer, which onEnable starts and
 * StartAnimation, its callback, may cancel. currentAnimCounter carries the position from tick to
 * tick.
 */
#include "engine/visual/fire_animation.h"

#include "engine/game_object.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace gw {

void FireAnimation::onEnable() {
    // Drops a timer left from an earlier enable, so two never advance the counter together.
    cancelInvoke("StartAnimation");
    currentAnimCounter = 0;
    invokeRepeating("StartAnimation", 0.0f, frameSeconds, [this] { StartAnimation(); });
}

void FireAnimation::StartAnimation() {
    if (currentAnimCounter < static_cast<int>(fireAnimation.size())) {
        const std::string& frame = fireAnimation[static_cast<std::size_t>(currentAnimCounter)];
        if (auto* img = getComponent<Image>()) img->sprite = frame;
        if (auto* sr = getComponent<SpriteRenderer>()) sr->sprite = frame;
        ++currentAnimCounter;
        return;
    }
    // Reached one tick after the last frame was set, or on the first tick if the list is empty.
    if (isDestroyAfterFinishAnim) {
        cancelInvoke("StartAnimation");
        gameObject().setActive(false);
    } else {
        currentAnimCounter = 0;
    }
}

void FireAnimation::describe(FieldWriter& out) const {
    out.field("frames", static_cast<int>(fireAnimation.size()));
    out.field("isDestroyAfterFinishAnim", isDestroyAfterFinishAnim);
    out.field("currentAnimCounter", currentAnimCounter);
}

}  // namespace gw
