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
    down,
    enter,   ///< presses the focused control or turns the focused card
    space,   ///< the same as enter, unless someone is typing
    tab,     ///< the next control of the screen
    backTab  ///< Shift+Tab: the previous control
};

/// Key for a driver or config name ("1".."9", "0", "left", "right", "up", "down", "enter",
/// "space", "tab", "shift+tab"); false if none.
[[nodiscard]] bool keyFromName(const std::string& name, Key& out);

/// True for the four arrow keys.
[[nodiscard]] constexpr bool isArrow(Key k) {
    return k == Key::left || k == Key::right || k == Key::up || k == Key::down;
}

/// The buttons of a game controller that the game uses: the pad (and the left stick) move
/// the focus, A presses, B is the back key, the shoulders step through a screen's controls.
enum class PadButton { a, b, up, down, left, right, leftShoulder, rightShoulder };

/// Pad button for a driver name ("a", "b", "up", "down", "left", "right", "lb", "rb").
[[nodiscard]] bool padButtonFromName(const std::string& name, PadButton& out);

/// A held arrow (a key, the pad's cross, a pushed stick) repeats: first after kDelay
/// seconds, then every kInterval, on the time the backend steps by. Backends send the press
/// themselves and ignore the system's own key repeat, so every device repeats alike.
class KeyRepeat {
  public:
    static constexpr float kDelay = 0.4f, kInterval = 0.1f;
    /// An arrow went down: it is the one held from now.
    void hold(Key k) {
        if (!isArrow(k)) return;
        held_ = k;
        holding_ = true;
        next_ = kDelay;
    }
    /// An arrow came up; a different one held goes on.
    void release(Key k) {
        if (holding_ && held_ == k) holding_ = false;
    }
    void releaseAll() { holding_ = false; }
    [[nodiscard]] bool holding() const { return holding_; }
    /// dt seconds went by: the repeats due in them are added to keys (a slow frame gives a
    /// few, never a burst).
    void advance(float dt, std::vector<Key>& keys) {
        if (!holding_) return;
        next_ -= dt;
        for (int n = 0; next_ <= 0 && n < 3; ++n) {
            keys.push_back(held_);
            next_ += kInterval;
        }
        if (next_ <= 0) next_ = kInterval;
    }

  private:
    Key held_ = Key::left;
    bool holding_ = false;
    float next_ = 0;
};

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
    /// Enter as the keyboard gives it: ends typing in a field, else presses or turns.
    void pressEnter() {
        submit = true;
        keys.push_back(Key::enter);
    }
    /// What a controller's button does: the same as the key it stands for.
    void pressPad(PadButton b);
};

}  // namespace gw
