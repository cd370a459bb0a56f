#include "engine/component.h"

#include "engine/engine.h"
#include "engine/scene.h"

namespace gw {

GameObject& Component::gameObject() const {
    if (owner_) return *owner_;
    programmerError(
        "a component was used before it was attached: add it with GameObject::addComponent "
        "first");
    // Calls on the stand-in reach a scene that never runs.
    static Engine detached;
    // Static, so the returned reference stays valid and the object is created only once.
    static GameObject& standIn = detached.scene().create("(detached component)");
    return standIn;
}

Scene& Component::scene() const { return gameObject().scene(); }
Engine& Component::engine() const { return gameObject().scene().engine(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // While the object is inactive or its scene is being wired, only the flag changes and no
    // lifecycle call is made from here.
    if (!owner_ || !owner_->activeInHierarchy() || owner_->scene().wiring_) return;
    if (on) {
        owner_->scene().wake(*this);
        owner_->scene().enable(*this);
    } else {
        owner_->scene().disable(*this);
    }
}

void Component::invoke(std::string_view name, float delay, std::function<void()> fn) {
    if (destroyed_) return;
    if (!owner_) {
        (void)gameObject();  // reports the mistake
        return;
    }
    scene().scheduler().schedule(id_, name, engine().time(), delay, std::move(fn));
}

void Component::invokeRepeating(std::string_view name, float first, float interval,
                                std::function<void()> fn) {
    if (destroyed_) return;
    if (!owner_) {
        (void)gameObject();
        return;
    }
    scene().scheduler().scheduleRepeating(id_, name, engine().time(), first, interval,
                                          std::move(fn));
}

// Calls are keyed by component id, so equal names on other components are left alone.
void Component::cancelInvoke(std::string_view name) { scene().scheduler().cancel(id_, name); }
void Component::cancelInvoke() { scene().scheduler().cancelAll(id_); }
bool Component::isInvoking(std::string_view name) const {
    return scene().scheduler().isPending(id_, name);
}

}  // namespace gw
