// Key focus: what the arrow keys, Tab, Enter and Space act on, and whether its frame shows.
// The screen's controls (buttons, toggles, input fields, sliders) that are visible and on
// top take Tab and Shift+Tab in reading order and the arrows by place; a panel that opens
// over them takes the focus; a world focus (the board) may claim the arrows, Enter and Space
// each frame. A touch hides the frame and
// forgets the control; the next key shows it again. Not a text cursor: typing stays with
// the input field that has the UI focus.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/component.h"
#include "engine/input.h"
#include "engine/look.h"
#include "engine/math.h"

namespace gw {

class Engine;
class GameObject;
class Scene;
class UiSystem;

// ---- Moves by place, shared by the screen's controls and the board ----

/// The rectangle (screen pixels, y down) reached from rects[from] with an arrow: the nearest
/// one ahead in the same row (or column); when none lies there, the nearest ahead by
/// distance, sideways counting double. -1 when nothing lies that way.
[[nodiscard]] int focusStep(const std::vector<Rect>& rects, int from, Key arrow);
/// Indices of rects in reading order: rows from the top, each from the left.
[[nodiscard]] std::vector<int> readingOrder(const std::vector<Rect>& rects);

/// On an object whose controls Tab visits together, as one block in the reading order of
/// the blocks (a player's slot on the setup screen: its avatar, name and buttons in turn).
class FocusGroup : public ComponentOf<FocusGroup> {
  public:
    std::string_view typeName() const override { return "FocusGroup"; }
};

class KeyFocus {
  public:
    // ---- What has the focus ----
    /// True once a key moved or pressed; false again after a touch.
    [[nodiscard]] bool shown() const { return shown_; }
    /// The focused control's object, or nullptr (none, or the world has the focus).
    [[nodiscard]] GameObject* control(Scene& scene) const;
    /// Where the frame around the focused control goes (screen pixels), when it shows.
    [[nodiscard]] std::optional<Rect> controlFrame(Scene& scene) const;
    /// The frame's colour: the current player's in a match, set by the match each frame.
    [[nodiscard]] Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }

    // ---- Controls ----
    /// The controls that keys can reach now, in reading order: active, interactable, and
    /// the topmost raycast target at the middle of what shows of them.
    [[nodiscard]] std::vector<GameObject*> focusable(Scene& scene, const UiSystem& ui) const;
    /// Off: keys pass untouched and no frame shows (store screenshots).
    void setEnabled(bool on);
    [[nodiscard]] bool enabled() const { return enabled_; }

    // ---- The world's share ----
    /// Called every frame by the owner of a world focus while it can take keys: the
    /// arrows then go to it, and so do Enter and Space while no control has the focus.
    /// `focused` is the object its frame marks (reported by the driver).
    void claim(const Component& owner, const GameObject* focused);
    [[nodiscard]] bool claimed() const;
    /// The object the world's focus marks while claimed and no control has the focus.
    [[nodiscard]] GameObject* worldObject(Scene& scene) const;
    /// This frame's keys that the controls left to the world, in order. While the frame
    /// was hidden, the key that shows it is not among them.
    [[nodiscard]] const std::vector<Key>& worldKeys() const { return worldKeys_; }

    // ---- Frame ----
    /// Routes this frame's keys; called by UiSystem after the touches, before typing.
    void dispatch(Engine& engine, UiSystem& ui, const InputFrame& input);
    /// A new scene: forgets the control and the claim, keeps whether the frame shows.
    void reset();

  private:
    void moveTab(Scene& scene, const UiSystem& ui, int direction);
    void moveArrow(Scene& scene, const UiSystem& ui, Key arrow);
    void press(GameObject& control);
    /// A panel that opened over the focused control takes the focus, unless `stay`.
    void followOpenedPanel(Scene& scene, const UiSystem& ui, bool stay);

    bool enabled_ = true;
    bool shown_ = false;
    std::uint64_t controlId_ = 0;
    Color color_ = look::focusRing;
    std::weak_ptr<void> owner_;
    std::uint64_t claimFrame_ = 0, frame_ = 0;
    std::uint64_t worldId_ = 0;
    std::vector<Key> worldKeys_;
    std::vector<std::uint64_t> reachable_;  // the controls keys could reach at the last look
};

}  // namespace gw
