#include "engine/animator.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/engine.h"

namespace gw {

AnimatorController& AnimatorController::clip(AnimationClip c) {
    clips.push_back(std::move(c));
    return *this;
}
AnimatorController& AnimatorController::state(std::string name, std::string clipName, float spd) {
    states.push_back({std::move(name), std::move(clipName), spd});
    return *this;
}
AnimatorController& AnimatorController::onTrigger(std::string from, std::string trigger,
                                                  std::string to) {
    transitions.push_back({std::move(from), std::move(to), std::move(trigger)});
    return *this;
}
AnimatorController& AnimatorController::onEnd(std::string from, std::string to) {
    transitions.push_back({std::move(from), std::move(to), ""});
    return *this;
}

const AnimatorController::State* AnimatorController::findState(const std::string& name) const {
    for (const auto& s : states) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

const AnimationClip* AnimatorController::findClip(const std::string& name) const {
    for (const auto& c : clips) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

std::string Animator::currentClipName() const {
    if (!controller) return {};
    const auto* s = controller->findState(state_);
    return s ? s->clip : std::string();
}

float Animator::normalizedTime() const {
    const auto* s = controller ? controller->findState(state_) : nullptr;
    const auto* c = s ? controller->findClip(s->clip) : nullptr;
    return c && c->length > 0 ? time_ / c->length : 0.0f;
}

void Animator::enter(const std::string& state) {
    state_ = state;
    time_ = 0;
    freshEntry_ = true;
}

void Animator::play(const std::string& state) {
    if (!controller || !controller->findState(state)) {
        spdlog::warn("animator on '{}' has no state '{}'", gameObject().name(), state);
        return;
    }
    enter(state);
}

void Animator::onEnable() {
    if (!controller || controller->states.empty()) return;
    enter(controller->defaultState.empty() ? controller->states.front().name
                                           : controller->defaultState);
    triggers_.clear();
}

void Animator::update(float dt) { advance(unscaledTime ? engine().unscaledDeltaTime() : dt); }

void Animator::fireEvents(const AnimationClip& clip, float from, float to) {
    for (const auto& ev : clip.events) {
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
    if (!controller || state_.empty()) return;
    dt *= speed;
    // A trigger moves at most once per frame, like a person pressing a button once.
    for (const auto& tr : controller->transitions) {
        if (tr.trigger.empty() || !(tr.from.empty() || tr.from == state_)) continue;
        if (!triggers_.count(tr.trigger)) continue;
        triggers_.erase(tr.trigger);
        enter(tr.to);
        break;
    }
    for (int guard = 0; guard < 16; ++guard) {
        const auto* st = controller->findState(state_);
        const auto* clip = st ? controller->findClip(st->clip) : nullptr;
        if (!clip) return;
        const float step = dt * st->speed;
        const float from = time_;
        float to = time_ + step;
        if (clip->loop && clip->length > 0) {
            // Fire events across each wrap of the loop.
            while (to >= clip->length) {
                fireEvents(*clip, from, clip->length);
                freshEntry_ = true;
                to -= clip->length;
                time_ = 0;
                if (to < clip->length) {
                    fireEvents(*clip, 0, to);
                    freshEntry_ = false;
                    time_ = to;
                    if (clip->apply) clip->apply(gameObject(), time_);
                    return;
                }
            }
            fireEvents(*clip, from, to);
            freshEntry_ = false;
            time_ = to;
            if (clip->apply) clip->apply(gameObject(), time_);
            return;
        }
        const float end = std::min(to, clip->length);
        fireEvents(*clip, from, end);
        freshEntry_ = false;
        time_ = end;
        if (clip->apply) clip->apply(gameObject(), time_);
        if (to < clip->length || state_ != st->name) return;  // an event may have moved on
        const AnimatorController::Transition* exit = nullptr;
        for (const auto& tr : controller->transitions) {
            if (tr.trigger.empty() && tr.from == state_) {
                exit = &tr;
                break;
            }
        }
        if (!exit) return;
        dt = st->speed > 0 ? (to - clip->length) / st->speed : 0;
        enter(exit->to);
    }
}

void Animator::describe(FieldWriter& out) const {
    out.field("state", state_);
    out.field("clip", currentClipName());
    out.field("time", time_);
}

}  // namespace gw
