/*
 * Moves the card a limited step each frame, lands it exactly on the target, then releases it for
 * choosing and switches itself off.
 */
#include "match/memory_card_movement.h"

#include "match/game_controller.h"
#include "match/memory_card.h"
#include "match/settings.h"

namespace gw {

void MemoryCardMovement::StartMoving(Vec2 target) {
    pos = target;
    isMoving = true;
    setEnabled(true);
}

void MemoryCardMovement::update(float dt) {
    if (Settings::isAnimationOnStartingGame) return;
    if (Settings::isPause) {
        const GameController* gc = GameController::of(scene());
        if (!gc || !gc->isOnlineGame) return;
    }
    if (!isMoving) return;
    Vec2& p = gameObject().transform.position;
    const Vec2 d = pos - p;
    const float dist = d.length();
    const float step = kSpeed * dt;
    // Example: a frame of 0.02 seconds allows 1 unit. From 3 units away the card covers a third of
    // the way; within 1 unit it is set on the target, so it cannot overshoot.
    if (dist > step && dist > 0) {
        p += d * (step / dist);
        return;
    }
    p = pos;
    isMoving = false;
    if (auto* card = getComponent<MemoryCard>()) card->isMoving = false;
    setEnabled(false);
}

void MemoryCardMovement::describe(FieldWriter& out) const {
    out.field("posX", pos.x);
    out.field("posY", pos.y);
    out.field("isMoving", isMoving);
}

}  // namespace gw
