/*
 * Registers itself as the engine's backend and turns requested seconds into whole frames of one
 * fixed step.
 */
#include "engine/headless/headless_backend.h"

#include <cmath>

namespace gw {

HeadlessBackend::HeadlessBackend(Engine& engine, Vec2 screen, float frameStep)
    : engine_(engine), screen_(screen), step_(frameStep) {
    engine_.setBackend(this);
}

HeadlessBackend::~HeadlessBackend() {
    // Another backend may have been set since, and that one must stay.
    if (engine_.backend() == this) engine_.setBackend(nullptr);
}

void HeadlessBackend::stepFrame() {
    clock_ += step_;
    engine_.step(step_);
}

void HeadlessBackend::advance(double seconds) {
    if (seconds <= 0) return;
    carry_ += seconds;
    // The margin keeps 1/60 steps adding up to whole seconds.
    const auto frames = static_cast<long long>(std::floor(carry_ / step_ + 1e-3));
    carry_ -= static_cast<double>(frames) * step_;
    // The margin can round up to a frame not quite paid for, leaving a tiny negative carry.
    if (carry_ < 0) carry_ = 0;
    for (long long i = 0; i < frames && !engine_.quitRequested(); ++i) stepFrame();
}

}  // namespace gw
