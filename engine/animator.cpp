/*
 * Runs animation state machines from a shared controller. The builder calls fill its lists by
 * name, and resolved() turns the names into indices once and keeps the result. Each Animator
 * reaches those indices through tables(), which also resets its state and triggers when the
 * controller changes. Each step takes at most one triggered transition, then plays the current
 * clip, firing events before posing the object and carrying leftover time into the next state.
 * Event handlers may call play() in the middle of a step, so the step compares entry counts to
 * notice it.
 */
#include "engine/animator.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/engine.h"

namespace gw {

// ---- Controller ------------------------------------------------------------------------

AnimatorController& AnimatorController::clip(AnimationClip c) {
    clips.push_back(std::move(c));
    return *this;
}
AnimatorController& AnimatorController::state(std::string_view name, std::string_view clipName,
                                              float spd) {
    states.push_back({std::string(name), std::string(clipName), spd});
    return *this;
}
AnimatorController& AnimatorController::onTrigger(std::string_view from, std::string_view trigger,
                                                  std::string_view to) {
    transitions.push_back({std::string(from), std::string(to), std::string(trigger)});
    return *this;
}
AnimatorController& AnimatorController::onEnd(std::string_view from, std::string_view to) {
    transitions.push_back({std::string(from), std::string(to), ""});
    return *this;
}

// The pointer goes into clips, so adding a clip later can leave it dangling.
const AnimationClip* AnimatorController::findClip(std::string_view name) const {
    for (const auto& c : clips) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

int AnimatorController::Resolved::stateIndex(const AnimatorController& c,
                                             std::string_view name) const {
    for (std::size_t i = 0; i < c.states.size(); ++i) {
        if (c.states[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int AnimatorController::Resolved::triggerIndex(std::string_view name) const {
    for (std::size_t i = 0; i < triggers.size(); ++i) {
        if (triggers[i] == name) return static_cast<int>(i);
    }
    return -1;
}

const AnimatorController::Resolved& AnimatorController::resolved() const {
    if (resolved_) return *resolved_;
    Resolved r;
    for (const State& s : states) {
        int clipIndex = -1;
        for (std::size_t i = 0; i < clips.size(); ++i) {
            if (clips[i].name == s.clip) clipIndex = static_cast<int>(i);
        }
        if (clipIndex < 0) spdlog::warn("animator state '{}' has no clip '{}'", s.name, s.clip);
        // Pushed even when it is -1, so that clipOf stays parallel to states.
        r.clipOf.push_back(clipIndex);
    }
    for (const Transition& t : transitions) {
        Resolved::Edge e{-1, r.stateIndex(*this, t.to), -1};
        if (!t.from.empty()) e.from = r.stateIndex(*this, t.from);
        // In from, -1 means both any state and not found, so the empty name has to be tested
        // separately.
        if (e.to < 0 || (!t.from.empty() && e.from < 0)) {
            spdlog::warn("animator transition '{}' -> '{}' names a state that does not exist",
                         t.from, t.to);
            continue;
        }
        if (!t.trigger.empty()) {
            e.trigger = r.triggerIndex(t.trigger);
            // Transitions that share a trigger name share one index, and so one flag in each
            // Animator.
            if (e.trigger < 0) {
                e.trigger = static_cast<int>(r.triggers.size());
                r.triggers.push_back(t.trigger);
            }
        }
        r.edges.push_back(e);
    }
    // An unknown default name gives -1, which max turns into the first state.
    if (!defaultState.empty()) r.defaultState = std::max(0, r.stateIndex(*this, defaultState));
    resolved_ = std::move(r);
    return *resolved_;
}

// ---- Animator --------------------------------------------------------------------------

const AnimatorController::Resolved* Animator::tables() {
    if (!controller || controller->states.empty()) return nullptr;
    const AnimatorController::Resolved& r = controller->resolved();
    if (tablesFor_ != controller.get()) {
        // A new controller: its own triggers, and its default state once enabled.
        tablesFor_ = controller.get();
        triggers_.assign(r.triggers.size(), false);
        // With no state, advance() does nothing until onEnable() or play() enters one.
        state_ = -1;
    }
    return &r;
}

const AnimationClip* Animator::clipOfState() const {
    // After a controller swap, state_ still indexes the old controller's states until tables()
    // runs, so it must not be used here.
    if (!controller || state_ < 0 || tablesFor_ != controller.get()) return nullptr;
    const int c = controller->resolved().clipOf[static_cast<std::size_t>(state_)];
    return c < 0 ? nullptr : &controller->clips[static_cast<std::size_t>(c)];
}

const std::string& Animator::currentStateName() const {
    static const std::string none;
    if (!controller || state_ < 0 || tablesFor_ != controller.get()) return none;
    return controller->states[static_cast<std::size_t>(state_)].name;
}

std::string Animator::currentClipName() const {
    const AnimationClip* c = clipOfState();
    return c ? c->name : std::string();
}

void Animator::setTrigger(std::string_view name) {
    const auto* r = tables();
    const int i = r ? r->triggerIndex(name) : -1;
    if (i < 0) {
        spdlog::debug("animator on '{}' has no transition on trigger '{}'", gameObject().name(),
                      name);
        return;
    }
    // The flag stays set until a transition uses it, resetTrigger() clears it, the animator is
    // enabled again or the controller changes.
    triggers_[static_cast<std::size_t>(i)] = true;
}

void Animator::resetTrigger(std::string_view name) {
    const auto* r = tables();
    const int i = r ? r->triggerIndex(name) : -1;
    if (i >= 0) triggers_[static_cast<std::size_t>(i)] = false;
}

// Entering the current state again also restarts it and counts as a new entry.
void Animator::enter(int state) {
    state_ = state;
    time_ = 0;
    freshEntry_ = true;
    ++entries_;
}

void Animator::play(std::string_view state) {
    const auto* r = tables();
    const int i = r ? r->stateIndex(*controller, state) : -1;
    if (i < 0) {
        spdlog::warn("animator on '{}' has no state '{}'", gameObject().name(), state);
        return;
    }
    enter(i);
}

void Animator::onEnable() {
    const auto* r = tables();
    if (!r) return;
    enter(r->defaultState);
    // Triggers set before enabling are dropped, so the default state starts with none waiting.
    triggers_.assign(triggers_.size(), false);
}

void Animator::update(float dt) { advance(unscaledTime ? engine().unscaledDeltaTime() : dt); }

void Animator::fireEvents(const AnimationClip& clip, float from, float to) {
    for (const auto& ev : clip.events) {
        // The start counts only on a fresh entry. Otherwise an event at 0.5 would fire twice when
        // one step ends at 0.5 and the next begins there.
        const bool inside =
            freshEntry_ ? (ev.time >= from && ev.time <= to) : (ev.time > from && ev.time <= to);
        if (!inside) continue;
        if (!gameObject().sendMessage(ev.function)) {
            spdlog::warn("animation event '{}' of clip '{}' has no receiver on '{}'", ev.function,
                         clip.name, gameObject().name());
        }
    }
}

void Animator::advance(float dt) {
    const auto* r = tables();
    if (!r || state_ < 0) return;
    dt *= speed;
    // A trigger moves at most once per frame, like a person pressing a button once.
    for (const auto& e : r->edges) {
        // Skips clip-end edges and edges that leave another state; of the rest, the first listed
        // whose trigger is set wins.
        if (e.trigger < 0 || !(e.from < 0 || e.from == state_)) continue;
        if (!triggers_[static_cast<std::size_t>(e.trigger)]) continue;
        triggers_[static_cast<std::size_t>(e.trigger)] = false;
        enter(e.to);
        break;
    }
    // Bounds the states played in one step, so zero-length clips that lead to each other cannot
    // hang the frame.
    for (int guard = 0; guard < 16; ++guard) {
        const AnimationClip* clip = clipOfState();
        // Without a clip there is no end to reach, so only a trigger or play() leaves this state.
        if (!clip) return;
        const AnimatorController::State& st = controller->states[static_cast<std::size_t>(state_)];
        const unsigned entry = entries_;
        // An event that played another state ends this clip's step; the new state starts
        // from its beginning in the same frame (its time-0 events fire), with no time of its own.
        auto movedOn = [&] {
            // Comparing state_ instead would miss an event that replays the same state.
            if (entries_ == entry) return false;
            dt = 0;
            return true;
        };
        float remaining = dt * st.speed;
        // A looping clip of zero length takes the one-shot path, since its rounds would never use
        // up the step.
        if (clip->loop && clip->length > 0) {
            // Each round that the step crosses fires its own due events.
            for (int rounds = 0;; ++rounds) {
                const float end = time_ + remaining;
                if (end < clip->length) {
                    fireEvents(*clip, time_, end);
                    if (movedOn()) break;
                    freshEntry_ = false;
                    time_ = end;
                    if (clip->apply) clip->apply(gameObject(), time_);
                    return;
                }
                // With length 1, time 0.8 and 0.5 remaining, this fires events after 0.8 up to 1;
                // the next round fires those from 0 to 0.3 and stops there.
                fireEvents(*clip, time_, clip->length);
                if (movedOn()) break;
                remaining = end - clip->length;
                // After a huge step the remaining whole rounds are dropped along with their
                // events, which bounds the work in one frame.
                if (rounds >= 64) remaining = std::fmod(remaining, clip->length);
                time_ = 0;
                freshEntry_ = true;
            }
            continue;
        }
        const float to = time_ + remaining;
        // A one-shot clip stops at its length and holds that pose; later steps fire no event again
        // because the range is then empty.
        const float end = std::min(to, clip->length);
        fireEvents(*clip, time_, end);
        if (movedOn()) continue;
        freshEntry_ = false;
        time_ = end;
        if (clip->apply) clip->apply(gameObject(), time_);
        if (to < clip->length) return;
        const AnimatorController::Resolved::Edge* exit = nullptr;
        for (const auto& e : r->edges) {
            if (e.trigger < 0 && e.from == state_) {
                exit = &e;
                break;
            }
        }
        if (!exit) return;
        // Leftover clip time is turned back into animator time, because the next state applies its
        // own speed. With length 1, speed 2, time 0.9 and dt 0.1, the clip would reach 1.1, so
        // 0.05 passes on. Speed 0 passes nothing, avoiding a division by zero.
        dt = st.speed > 0 ? (to - clip->length) / st.speed : 0;
        enter(exit->to);
    }
}

void Animator::describe(FieldWriter& out) const {
    out.field("state", currentStateName());
    out.field("clip", currentClipName());
    out.field("time", time_);
}

}  // namespace gw
