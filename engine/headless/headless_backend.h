// Headless backend: no window, a manual clock that steps frames at a fixed step. Tests and
// bots advance time explicitly, so every timing rule runs the same way every time.
#pragma once

#include "engine/engine.h"

namespace gw {

class HeadlessBackend : public Backend {
  public:
    explicit HeadlessBackend(Engine& engine, Vec2 screen = {1280, 720},
                             float frameStep = 1.0f / 60.0f);
    ~HeadlessBackend() override;

    Vec2 screenSize() const override { return screen_; }
    void setScreenSize(Vec2 size) { screen_ = size; }
    float frameStep() const { return step_; }

    /// Runs frames of frameStep until `seconds` more of real time have passed; a remainder
    /// smaller than one step is carried to the next call.
    void advance(double seconds);
    /// Runs exactly one frame.
    void stepFrame();
    /// Real time passed on the manual clock.
    double now() const { return clock_; }

  private:
    Engine& engine_;
    Vec2 screen_;
    float step_;
    double clock_ = 0;
    double carry_ = 0;
};

}  // namespace gw
