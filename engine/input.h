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

/// Keys the game reacts to besides typing (typed text goes to the focused field).
enum class Key {
    digit1,
    digit2,
    digit3,
    digit4,
    digit5,
    digit6,
    digit7,
    digit8,
    digit9,
    digit0,
    left,
    right,
    up,
    down
};

/// Key for a driver or config name ("1".."9", "0", "left", "right", "up", "down"); false if none.
[[nodiscard]] bool keyFromName(const std::string& name, Key& out);

/// What the backend saw since the last frame; cleared by Engine after each frame.
struct InputFrame {
    std::vector<Touch> touches;
    bool backKey = false;
    std::string text;     ///< typed text for the focused input field (UTF-8)
    int backspaces = 0;   ///< backspace presses for the focused input field
    bool submit = false;  ///< Enter pressed
    float wheel = 0.0f;   ///< scroll wheel, positive = up
    Vec2 wheelAt;
    std::vector<Key> keys;  ///< pressed this frame, in order
    bool pressed(Key k) const {
        for (Key x : keys) {
            if (x == k) return true;
        }
        return false;
    }
};

}  // namespace gw
