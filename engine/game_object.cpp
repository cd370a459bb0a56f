/*
 * Keeps the object tree, passes changes of activity on to components and works out world
 * transforms from local ones. setActive and setParent both note the effective activity, make their
 * change and leave it to propagateActivity to compare the two. Transforms are not cached: each
 * query climbs the parent chain.
 */
#include "engine/game_object.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene.h"

namespace gw {

namespace {
std::uint64_t nextObjectId() {
    static std::uint64_t next = 1;
    return next++;
}

// Counter-clockwise with y up: (1, 0) by 90 degrees gives (0, 1), up to rounding. Zero returns v
// exactly.
Vec2 rotate(Vec2 v, float degrees) {
    if (degrees == 0.0f) return v;
    const float r = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), id_(nextObjectId()) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (!o->active_) return false;
    }
    return true;
}

void GameObject::setActive(bool on) {
    if (active_ == on) return;
    const bool was = activeInHierarchy();
    active_ = on;
    propagateActivity(was);
}

// wasActive must be read before the change. Under an inactive parent nothing changes in effect, so
// no callback runs; none runs during wiring or on a destroyed object either.
void GameObject::propagateActivity(bool wasActive) {
    const bool now = activeInHierarchy();
    if (wasActive == now || scene_->wiring_ || destroyed_) return;
    // Every descendant reached through active-self objects changes with this one.
    std::vector<GameObject*> affected;
    // The list is complete before any callback runs, so callbacks that change the tree do not
    // disturb the walk.
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        affected.push_back(&o);
        for (GameObject* ch : o.children_) {
            if (ch->active_) walk(*ch);
        }
    };
    walk(*this);
    if (now) {
        // The whole subtree is woken before any of it is enabled. The loops go by index because a
        // callback may add components, which would invalidate iterators.
        for (GameObject* o : affected) {
            for (std::size_t i = 0; i < o->components_.size(); ++i)
                scene_->wake(*o->components_[i]);
        }
        for (GameObject* o : affected) {
            for (std::size_t i = 0; i < o->components_.size(); ++i)
                scene_->enable(*o->components_[i]);
        }
    } else {
        for (GameObject* o : affected) {
            for (std::size_t i = 0; i < o->components_.size(); ++i)
                scene_->disable(*o->components_[i]);
        }
    }
}

// The local transform is kept, so the object's world position can change with its parent.
void GameObject::setParent(GameObject* parent) {
    if (parent == parent_) {
        setAsLastSibling();
        return;
    }
    for (GameObject* p = parent; p; p = p->parent_) {
        if (p == this) return;  // would make a cycle
    }
    const bool was = activeInHierarchy();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    propagateActivity(was);
}

GameObject* GameObject::child(std::string_view name) const {
    for (GameObject* c : children_) {
        if (c->name_ == name && !c->destroyed_) return c;
    }
    return nullptr;
}

// Depth first: a match below an earlier child wins over a later direct child. A destroyed child
// hides its whole subtree.
GameObject* GameObject::findDescendant(std::string_view name) const {
    for (GameObject* c : children_) {
        if (c->destroyed_) continue;
        if (c->name_ == name) return c;
        if (GameObject* d = c->findDescendant(name)) return d;
    }
    return nullptr;
}

void GameObject::setAsLastSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    sib.push_back(this);
}

void GameObject::setAsFirstSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    sib.insert(sib.begin(), this);
}

// The offset is scaled, then rotated, then added. With a parent at (10, 0), scale 2 and rotation
// 90, a child at (3, 0) becomes (6, 0), then (0, 6), and ends at (10, 6).
Vec2 GameObject::worldPosition() const {
    if (!parent_) return transform.position;
    return parent_->worldPosition() +
           rotate(transform.position.mul(parent_->lossyScale()), parent_->worldRotation());
}

Vec2 GameObject::lossyScale() const {
    return parent_ ? transform.localScale.mul(parent_->lossyScale()) : transform.localScale;
}

float GameObject::worldRotation() const {
    return parent_ ? transform.rotation + parent_->worldRotation() : transform.rotation;
}

// Owner and id are set before the scene learns of the component. ref stays valid when components_
// grows, since only the pointers move.
Component& GameObject::attach(std::unique_ptr<Component> c) {
    static std::uint64_t nextComponentId = 1;
    c->owner_ = this;
    c->id_ = nextComponentId++;
    Component& ref = *c;
    components_.push_back(std::move(c));
    scene_->registerComponent(ref);
    return ref;
}

void GameObject::addMessageHandler(std::string name, Component& owner, std::function<void()> fn) {
    handlers_.push_back({std::move(name), owner.lifeToken(), std::move(fn)});
}

bool GameObject::sendMessage(std::string_view name) {
    bool any = false;
    // Copy: a handler may register more handlers.
    std::vector<Handler> snapshot = handlers_;
    for (const Handler& h : snapshot) {
        // Tested just before each call, so a handler whose owner an earlier one removed is
        // skipped.
        if (h.name == name && !h.owner.expired()) {
            any = true;
            h.fn();
        }
    }
    return any;
}

}  // namespace gw
