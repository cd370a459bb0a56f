// Input: the touches of the current frame with their phases, the back key and typed text.
// The mouse is touch 0 on desktop; Escape and the Android back key are the back key.
#pragma once

#include <string>
#include <vector>

#include "engine/math.h"

namespace gw {

enum class TouchPhase { began, moved, stationary, ended, canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;  ///< screen pixels, origin top-left
    TouchPhase phase = TouchPhase::began;
};

/// What the backend saw since the last frame; cleared by Engine after each frame.
struct InputFrame {
    std::vector<Touch> touches;
    bool backKey = false;
    std::string text;       ///< typed text for the focused input field (UTF-8)
    int backspaces = 0;     ///< backspace presses for the focused input field
    bool submit = false;    ///< Enter pressed
    float wheel = 0.0f;     ///< scroll wheel, positive = up
    Vec2 wheelAt;
};

}  // namespace gw
