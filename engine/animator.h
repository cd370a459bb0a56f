// Animator: a state machine of named states, each playing a clip. Triggers move between
// states; a clip's end can move on by itself; clip events call named operations on the
// object (GameObject::sendMessage). Clip data is part of the scene wiring; names are
// resolved to indices once, when an animator first uses the controller.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace gw {

struct AnimationClip {
    std::string name;
    float length = 1.0f;  ///< seconds
    bool loop = false;
    struct Event {
        float time;            ///< seconds from the clip's start
        std::string function;  ///< operation called on the object
    };
    std::vector<Event> events;
    /// Sets the object's pose at t seconds (0..length); optional.
    std::function<void(GameObject&, float t)> apply;
};

struct AnimatorController {
    struct State {
        std::string name;
        std::string clip;
        float speed = 1.0f;
    };
    struct Transition {
        std::string from;  ///< empty: from any state
        std::string to;
        std::string trigger;  ///< empty: when the state's clip has ended
    };
    std::vector<AnimationClip> clips;
    std::vector<State> states;
    std::vector<Transition> transitions;
    std::string defaultState;  ///< the first state when empty

    // ---- Building (before the first animator uses the controller) ----
    AnimatorController& clip(AnimationClip c);
    AnimatorController& state(std::string_view name, std::string_view clip, float speed = 1.0f);
    AnimatorController& onTrigger(std::string_view from, std::string_view trigger,
                                  std::string_view to);
    AnimatorController& onEnd(std::string_view from, std::string_view to);

    [[nodiscard]] const AnimationClip* findClip(std::string_view name) const;

    /// The names resolved to indices; built on first use, so the lists above must not change
    /// after an animator has started with the controller (clip contents may).
    struct Resolved {
        struct Edge {
            int from;     ///< -1: any state
            int to;       ///< state index
            int trigger;  ///< index into triggers; -1: the clip's end
        };
        std::vector<int> clipOf;  ///< per state: clip index, -1 when the clip is missing
        std::vector<Edge> edges;
        std::vector<std::string> triggers;
        int defaultState = 0;
        [[nodiscard]] int stateIndex(const AnimatorController& c, std::string_view name) const;
        [[nodiscard]] int triggerIndex(std::string_view name) const;
    };
    const Resolved& resolved() const;

  private:
    mutable std::optional<Resolved> resolved_;
};

class Animator : public ComponentOf<Animator> {
  public:
    std::string_view typeName() const override { return "Animator"; }
    std::shared_ptr<const AnimatorController> controller;
    /// Runs on real time (menus that move while the game is paused).
    bool unscaledTime = false;
    float speed = 1.0f;

    // ---- Triggers and states (names as the controller spells them) ----
    /// Sets a trigger; it waits until a state that it leaves is current.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    /// Jumps to a state from its start; its time-0 events fire.
    void play(std::string_view state);
    /// The current state's name; empty before the first state.
    [[nodiscard]] const std::string& currentStateName() const;
    [[nodiscard]] std::string currentClipName() const;
    [[nodiscard]] float stateTime() const { return time_; }
    /// Advances by dt seconds (called by update; public for tools).
    void advance(float dt);

    void onEnable() override;
    void update(float dt) override;
    void describe(FieldWriter& out) const override;

  private:
    const AnimatorController::Resolved* tables();
    const AnimationClip* clipOfState() const;
    void enter(int state);
    void fireEvents(const AnimationClip& clip, float from, float to);

    const AnimatorController* tablesFor_ = nullptr;
    int state_ = -1;
    float time_ = 0;
    bool freshEntry_ = false;     // the events at the state's start time are still due
    unsigned entries_ = 0;        // counts enter(), so a step notices an event that moved on
    std::vector<bool> triggers_;  // per trigger index
};

}  // namespace gw
