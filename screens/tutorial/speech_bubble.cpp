#include "screens/tutorial/speech_bubble.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/look.h"
#include "engine/ui.h"

namespace gw {

namespace {

constexpr float kOverlap = 2;  // the tail reaches into the bubble over its frame
constexpr float kShortestTail = 12;
constexpr float kSteepest = 60 * std::numbers::pi_v<float> / 180;  // from the edge's normal

float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

Vec2 turned(Vec2 v, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

/// The smaller of [lo, hi] when the range is empty, so a too small screen keeps the top left.
float within(float v, float lo, float hi) { return std::clamp(v, lo, std::max(lo, hi)); }

}  // namespace

void SpeechBubble::Layout() {
    auto* rt = getComponent<RectTransform>();
    GameObject* parent = gameObject().parent();
    auto* area = parent ? parent->getComponent<RectTransform>() : nullptr;
    auto* owlRt = tutor ? tutor->getComponent<RectTransform>() : nullptr;
    if (!rt || !area || !owlRt) return;
    const Rect screen = area->canvasRect();
    const Rect owl = owlRt->canvasRect();
    // The canvas is 720 units high in a 16:9 window and taller in a narrower one.
    const float k = std::clamp(std::sqrt(screen.h / 720.0f), 1.0f, std::max(1.0f, maxGrowth));
    const Vec2 box = size * k;
    const float tailW = tailWidth * k, tailL = tailLength * k;
    const float reach = tailL + gap;

    // Above the tutor and centred on it when the screen has the room, else to its left. On an
    // upright screen the board reaches down to the tutor: above, the bubble would cover the
    // practice board's lower cards and take their touches.
    Vec2 at{owl.center().x - box.x / 2, owl.y - reach - box.y};
    above_ = at.y >= screen.y + margin && !rt->inPortrait();
    if (!above_) at = {owl.x - reach - box.x, owl.center().y - box.y / 2};
    at.x = within(at.x, screen.x + margin, screen.x + screen.w - margin - box.x);
    at.y = within(at.y, screen.y + margin, screen.y + screen.h - margin - box.y);
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->offsetMin = at - Vec2{screen.x, screen.y};
    rt->offsetMax = rt->offsetMin + box;
    rect_ = {at.x, at.y, box.x, box.y};
    if (auto* t = text ? text->getComponent<Text>() : nullptr) {
        t->fontSize = fontSize * k;
        text->getComponent<RectTransform>()->place({0.5f, 0.5f}, box - textInset);
    }

    // The tail leaves the edge facing the tutor, clear of the rounded corners, towards the
    // tutor's nearest side.
    const float inset = look::radiusMedium + tailW / 2;
    Vec2 target, normal;
    if (above_) {
        base_ = {within(owl.center().x, at.x + inset, at.x + box.x - inset), at.y + box.y};
        target = {owl.center().x, owl.y};
        normal = {0, 1};
    } else {
        base_ = {at.x + box.x, within(owl.center().y, at.y + inset, at.y + box.y - inset)};
        target = {owl.x, owl.center().y};
        normal = {1, 0};
    }
    const Vec2 toward = target - base_;
    const float distance = toward.length();
    float angle = distance > 1e-3f ? std::atan2(cross(normal, toward), dot(normal, toward)) : 0;
    angle = std::clamp(angle, -kSteepest, kSteepest);
    const Vec2 d = turned(normal, angle);
    const float length = std::clamp(distance - gap, std::min(kShortestTail, tailL), tailL);
    tip_ = base_ + d * length;

    if (!tail) return;
    auto* trt = tail->getComponent<RectTransform>();
    if (!trt) return;
    // The picture points down; it turns about its centre, so the centre sits halfway along.
    const float h = length + kOverlap;
    const Vec2 centre = base_ + d * ((length - kOverlap) / 2) - at;
    trt->anchorMin = trt->anchorMax = {0, 0};
    trt->offsetMin = centre - Vec2{tailW / 2, h / 2};
    trt->offsetMax = centre + Vec2{tailW / 2, h / 2};
    // Turned counter-clockwise on the screen by this many degrees (y points down).
    tail->transform.rotation = std::atan2(d.x, d.y) * 180 / std::numbers::pi_v<float>;
}

void SpeechBubble::describe(FieldWriter& out) const {
    out.field("aboveTutor", above_);
    out.field("tailTipX", tip_.x);
    out.field("tailTipY", tip_.y);
}

}  // namespace gw
