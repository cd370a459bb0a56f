/*
 * Steps the local scale toward the target each frame and idles until StartScaling has been called.
 */
#include "match/memory_card_scale.h"

namespace gw {

void MemoryCardScale::StartScaling(Vec2 scale) {
    rightChosenScale = scale;
    isRight = true;
    setEnabled(true);
}

void MemoryCardScale::update(float dt) {
    if (!isRight) return;
    Vec2& s = gameObject().transform.localScale;
    const Vec2 d = rightChosenScale - s;
    const float dist = d.length();
    const float step = kRate * dt;
    // Example: from 1.0 to 0.65 on both axes the distance is about 0.495, which takes about 1.24
    // seconds at 0.4 per second.
    if (dist > step && dist > 0) {
        s += d * (step / dist);
        return;
    }
    s = rightChosenScale;
    setEnabled(false);
}

void MemoryCardScale::describe(FieldWriter& out) const {
    out.field("rightChosenScaleX", rightChosenScale.x);
    out.field("rightChosenScaleY", rightChosenScale.y);
    out.field("isRight", isRight);
}

}  // namespace gw
