/*
 * Advances the angle by _rotate * dt, with fmod keeping it within ±360 degrees.
 */
#include "engine/visual/rotate.h"

#include <cmath>

#include "engine/game_object.h"

namespace gw {

void Rotate::update(float dt) {
    float& r = gameObject().transform.rotation;
    r = std::fmod(r + _rotate * dt, 360.0f);
}

}  // namespace gw
