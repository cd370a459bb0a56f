#include "engine/component.h"

#include "engine/engine.h"
#include "engine/scene.h"

namespace gw {

Scene& Component::scene() const { return owner_->scene(); }
Engine& Component::engine() const { return owner_->scene().engine(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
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
    scene().scheduler().schedule(id_, name, engine().time(), delay, std::move(fn));
}

void Component::invokeRepeating(std::string_view name, float first, float interval,
                                std::function<void()> fn) {
    if (destroyed_) return;
    scene().scheduler().scheduleRepeating(id_, name, engine().time(), first, interval,
                                          std::move(fn));
}

void Component::cancelInvoke(std::string_view name) { scene().scheduler().cancel(id_, name); }
void Component::cancelInvoke() { scene().scheduler().cancelAll(id_); }
bool Component::isInvoking(std::string_view name) const {
    return scene().scheduler().isPending(id_, name);
}

}  // namespace gw
