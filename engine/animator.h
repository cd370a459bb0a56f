// Animator: a state machine of named states, each playing a clip. Triggers move between
// states; a clip's end can move on by itself; clip events call named operations on the
// object (GameObject::sendMessage). Clip data is part of the scene wiring.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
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

    // ---- Building ----
    AnimatorController& clip(AnimationClip c);
    AnimatorController& state(std::string name, std::string clip, float speed = 1.0f);
    AnimatorController& onTrigger(std::string from, std::string trigger, std::string to);
    AnimatorController& onEnd(std::string from, std::string to);

    const State* findState(const std::string& name) const;
    const AnimationClip* findClip(const std::string& name) const;
};

class Animator : public ComponentOf<Animator> {
  public:
    std::string_view typeName() const override { return "Animator"; }
    std::shared_ptr<const AnimatorController> controller;
    /// Runs on real time (menus that move while the game is paused).
    bool unscaledTime = false;
    float speed = 1.0f;

    void setTrigger(const std::string& name) { triggers_.insert(name); }
    void resetTrigger(const std::string& name) { triggers_.erase(name); }
    bool isTriggerSet(const std::string& name) const { return triggers_.count(name) != 0; }
    /// Jumps to a state from its start.
    void play(const std::string& state);
    const std::string& currentStateName() const { return state_; }
    std::string currentClipName() const;
    float stateTime() const { return time_; }
    /// Time in the state divided by the clip's length (grows past 1 on loops).
    float normalizedTime() const;
    /// Advances by dt seconds (called by update; public for tools).
    void advance(float dt);

    void onEnable() override;
    void update(float dt) override;
    void describe(FieldWriter& out) const override;

  private:
    void enter(const std::string& state);
    void fireEvents(const AnimationClip& clip, float from, float to);

    std::string state_;
    float time_ = 0;
    bool freshEntry_ = false;
    std::unordered_set<std::string> triggers_;
};

}  // namespace gw
