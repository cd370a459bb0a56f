/*
 * Reshapes an element by moving its horizontal anchors by its height-to-width ratio in pixels,
 * then lines up a follower against the new right edge if the site is left. squared_ limits the
 * automatic run to the first enable.
 */
#include "engine/visual/ui_squared_rect.h"

#include "engine/game_object.h"
#include "engine/ui.h"

namespace gw {

void UISquaredRect::onEnable() {
    if (squared_) return;
    squared_ = true;
    Square();
}

void UISquaredRect::Square() {
    auto* rt = getComponent<RectTransform>();
    if (!rt) return;
    const Rect px = rt->screenRect();
    if (px.w <= 0 || px.h <= 0) return;
    const float ratio = px.h / px.w;
    if (site == left) {
        rt->anchorMax.x = rt->anchorMax.x * ratio;
    } else {
        // With anchors 0.8 to 1.0 and 200 by 100 pixels, the ratio is 0.5 and the left anchor
        // moves to 0.9.
        rt->anchorMin.x = rt->anchorMax.x - ratio * (rt->anchorMax.x - rt->anchorMin.x);
    }
    // Zero offsets make the rectangle match its anchors exactly.
    rt->offsetMin = {0, 0};
    rt->offsetMax = {0, 0};
    if (site != left) return;
    const float edge = rt->anchorMax.x;
    if (afterSquaredObj) {
        if (auto* next = afterSquaredObj->getComponent<RectTransform>()) {
            // Measured before the follower's anchors change, since the ratio needs its old shape.
            const Rect npx = next->screenRect();
            const float nratio = npx.w > 0 ? npx.h / npx.w : 1.0f;
            const float span = next->anchorMax.x - next->anchorMin.x;
            next->anchorMin.x = edge;
            next->anchorMax.x = edge + span * nratio;
            next->offsetMin = {0, 0};
            next->offsetMax = {0, 0};
        }
    } else if (afterNormalObj) {
        if (auto* next = afterNormalObj->getComponent<RectTransform>()) {
            // Only the left anchor moves, so the follower's width takes up the difference.
            next->anchorMin.x = edge;
            next->offsetMin = {0, 0};
            next->offsetMax = {0, 0};
        }
    }
}

void UISquaredRect::describe(FieldWriter& out) const {
    out.field("site", site == left ? "left" : "right");
}

}  // namespace gw
