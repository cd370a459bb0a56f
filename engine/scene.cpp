/*
 * Keeps the objects of a scene and drives their components through awake, onEnable, start, update,
 * onDisable and onDestroy. New components arrive in registerComponent, which wakes and enables
 * them at once, or leaves that to endWiring or instantiate while wiring_ is set. Enabling queues a
 * component in toStart_, startPending starts it, and updateAll reaches only started ones.
 * Destroying has two steps: destroy marks a subtree, which hides it from lookups, and
 * flushDestroyed later runs the callbacks and frees the memory. Raw pointers in the other
 * containers therefore stay valid until that flush.
 */
#include "engine/scene.h"

#include <algorithm>
#include <functional>

#include "engine/check.h"
#include "engine/engine.h"

namespace gw {

Scene::Scene(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

// Runs the callbacks while the scheduler and the containers still exist, since members are
// destroyed only after this body.
Scene::~Scene() { clear(); }

GameObject& Scene::create(std::string name, GameObject* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& obj = *objects_.back();
    byId_[obj.id()] = &obj;
    if (parent) {
        obj.parent_ = parent;
        parent->children_.push_back(&obj);
    }
    return obj;
}

// Copies depth first and appends each copy to made, so a parent comes before its children there.
// Components and children already marked as destroyed are left out.
GameObject& Scene::cloneTree(const GameObject& src, GameObject* parent,
                             std::vector<GameObject*>& made) {
    GameObject& copy = create(src.name(), parent);
    copy.tag_ = src.tag_;
    copy.active_ = src.active_;
    copy.transform = src.transform;
    made.push_back(&copy);
    // The previous value is restored rather than false, because a clone can be made during the
    // scene's own wiring.
    const bool wasWiring = wiring_;
    wiring_ = true;  // lifecycle runs once the whole copy exists
    for (const auto& c : src.components_) {
        if (!c->destroyed_) copy.attach(c->clone());
    }
    wiring_ = wasWiring;
    for (const GameObject* ch : src.children_) {
        if (!ch->destroyed_) cloneTree(*ch, &copy, made);
    }
    return copy;
}

GameObject& Scene::instantiate(const GameObject& original, Vec2 position, GameObject* parent) {
    std::vector<GameObject*> made;
    GameObject& copy = cloneTree(original, parent ? parent : original.parent_, made);
    // Only the top copy is renamed; its children keep the names of their templates. Name and
    // position are set before any awake runs, so callbacks see the final values.
    copy.name_ = original.name_ + "(Clone)";
    copy.transform.position = position;
    // During wiring the copies are left for endWiring. Otherwise all awakes of the copy run before
    // its first onEnable, so an onEnable can rely on its siblings and children being awake.
    if (!wiring_) {
        for (GameObject* o : made) {
            if (!o->activeInHierarchy()) continue;
            // Goes by index because an awake may add components to the same object, which can move
            // the array.
            for (std::size_t i = 0; i < o->components_.size(); ++i) wake(*o->components_[i]);
        }
        for (GameObject* o : made) {
            if (!o->activeInHierarchy()) continue;
            for (std::size_t i = 0; i < o->components_.size(); ++i) enable(*o->components_[i]);
        }
    }
    return copy;
}

GameObject& Scene::instantiate(const GameObject& original) {
    return instantiate(original, original.transform.position);
}

void Scene::collectSubtree(GameObject& obj, std::vector<GameObject*>& out) {
    out.push_back(&obj);
    for (GameObject* ch : obj.children_) collectSubtree(*ch, out);
}

void Scene::destroy(GameObject* obj) {
    if (!obj || obj->destroyed_) return;
    if (&obj->scene() != this) {
        programmerError(
            "an object of another scene was destroyed: destroy it through its own "
            "scene (obj->scene().destroy)");
        return;
    }
    // The whole subtree is flagged at once, so lookups skip it and its delayed calls stop before
    // the flush. Only the top object is queued, as the flush collects the subtree again.
    std::vector<GameObject*> subtree;
    collectSubtree(*obj, subtree);
    for (GameObject* o : subtree) {
        o->destroyed_ = true;
        for (auto& c : o->components_) scheduler_.cancelAll(c->id_);
    }
    toDestroy_.push_back(obj);
}

void Scene::destroy(GameObject* obj, float delay) {
    if (!obj) return;
    // Owned by a hidden helper so the call survives anything the object does meanwhile.
    struct DelayedDestroy : ComponentOf<DelayedDestroy> {
        std::string_view typeName() const override { return "DelayedDestroy"; }
    };
    GameObject* helper = find("__scene_timers", true);
    if (!helper) {
        helper = &create("__scene_timers");
        helper->addComponent<DelayedDestroy>();
    }
    // The id is kept instead of the pointer: if the object is gone when the delay ends, object(id)
    // gives nullptr and destroy ignores it.
    const std::uint64_t id = obj->id();
    helper->components_.front()->invoke("destroy", delay, [this, id] { destroy(object(id)); });
}

GameObject* Scene::object(std::uint64_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() || it->second->destroyed_ ? nullptr : it->second;
}

GameObject* Scene::find(std::string_view nameOrPath, bool includeInactive) const {
    if (nameOrPath.find('/') != std::string_view::npos)
        return findPath(nameOrPath, includeInactive);
    for (const auto& o : objects_) {
        if (o->destroyed_ || o->name_ != nameOrPath) continue;
        if (includeInactive || o->activeInHierarchy()) return o.get();
    }
    return nullptr;
}

// Splits the path at slashes and skips empty parts, so "/a//b" gives "a" and "b", and "/" alone
// finds nothing. The activity test applies to the last object of the path, through its whole
// hierarchy.
GameObject* Scene::findPath(std::string_view path, bool includeInactive) const {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > pos) parts.push_back(path.substr(pos, slash - pos));
        pos = slash + 1;
    }
    if (parts.empty()) return nullptr;
    // Try every object named like the first part; the first full match wins.
    for (const auto& o : objects_) {
        if (o->destroyed_ || o->name_ != parts[0]) continue;
        GameObject* cur = o.get();
        for (std::size_t i = 1; cur && i < parts.size(); ++i) cur = cur->findDescendant(parts[i]);
        if (cur && (includeInactive || cur->activeInHierarchy())) return cur;
    }
    return nullptr;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
    for (const auto& o : objects_) {
        if (!o->destroyed_ && o->tag_ == tag && o->activeInHierarchy()) return o.get();
    }
    return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_) {
        if (!o->destroyed_ && o->tag_ == tag && o->activeInHierarchy()) out.push_back(o.get());
    }
    return out;
}

std::vector<GameObject*> Scene::roots() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_) {
        if (!o->parent_ && !o->destroyed_) out.push_back(o.get());
    }
    return out;
}

void Scene::registerComponent(Component& c) {
    components_.push_back(&c);
    if (wiring_ || !c.owner_->activeInHierarchy()) return;
    wake(c);
    enable(c);
}

void Scene::wake(Component& c) {
    // The flag is set before the call, so an awake that leads back here does not run a second
    // time.
    if (c.awoken_ || c.destroyed_) return;
    c.awoken_ = true;
    c.awake();
}

void Scene::enable(Component& c) {
    // Keeps onEnable behind awake and at one call per enabled period; disable clears the flag so
    // that the next period gets its own call.
    if (c.enabledCalled_ || !c.enabled_ || c.destroyed_ || !c.awoken_) return;
    c.enabledCalled_ = true;
    c.onEnable();
    if (!c.started_) toStart_.push_back(&c);
}

void Scene::disable(Component& c) {
    // Without a matching onEnable there is no onDisable, so an object that was never active is
    // destroyed without one.
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    c.onDisable();
}

void Scene::endWiring() {
    // Cleared first, so that components added by an awake below are woken at once by
    // registerComponent. They lie beyond n, and the loop can leave them out.
    wiring_ = false;
    const std::size_t n = components_.size();
    std::vector<Component*> woken;
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && !c->destroyed_ && c->owner_->activeInHierarchy()) {
            wake(*c);
            woken.push_back(c);
        }
    }
    for (Component* c : woken) enable(*c);
}

void Scene::startPending() {
    if (toStart_.empty()) return;
    std::vector<Component*> batch;
    // The queue is emptied before any start runs, so a component enabled by a start waits for the
    // next call. One that was disabled and enabled again may be queued twice; started_ keeps its
    // start to a single run.
    batch.swap(toStart_);
    for (Component* c : batch) {
        if (!c->started_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            c->start();
        } else if (!c->started_ && !c->destroyed_) {
            // Disabled before its first frame: start when it is enabled again.
        }
    }
}

void Scene::updateAll(float dt) {
    // The count is fixed up front and access goes by index, because an update may add components
    // and grow the array. The new ones wait for a later pass.
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->isActiveAndEnabled()) c->update(dt);
    }
}

void Scene::applicationPauseAll(bool paused) {
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->isActiveAndEnabled()) c->onApplicationPause(paused);
    }
}

void Scene::applicationQuitAll() {
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->isActiveAndEnabled()) c->onApplicationQuit();
    }
}

void Scene::flushDestroyed() {
    if (toDestroy_.empty()) return;
    // Callbacks may destroy further objects. These land in the emptied toDestroy_ and are handled
    // by another round of the same flush.
    while (!toDestroy_.empty()) {
        std::vector<GameObject*> batch;
        batch.swap(toDestroy_);
        std::vector<GameObject*> dead;
        // When a child was destroyed before its parent, both are queued and the child appears
        // twice in dead. The flags tested below keep its callbacks to one run.
        for (GameObject* root : batch) collectSubtree(*root, dead);
        // Every component is disabled before any is destroyed: what a disable sends (an input
        // field ending its edit) still reaches its listeners on the other objects.
        for (GameObject* o : dead) {
            for (auto& c : o->components_) {
                if (!c->destroyed_) disable(*c);
            }
        }
        for (GameObject* o : dead) {
            for (auto& c : o->components_) {
                if (c->destroyed_) continue;
                c->onDestroy();
                c->destroyed_ = true;
                c->life_.reset();
                // Cancels again, since an onDisable or onDestroy may have scheduled a call after
                // destroy cancelled the earlier ones.
                scheduler_.cancelAll(c->id_);
            }
        }
        for (GameObject* root : batch) {
            // Only a surviving parent needs its child list corrected; a destroyed one goes away
            // together with the list.
            if (root->parent_ && !root->parent_->destroyed_) {
                auto& sib = root->parent_->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), root), sib.end());
            }
        }
        for (GameObject* o : dead) byId_.erase(o->id());
    }
    // These two lists point at components that belong to the objects, so they are purged first,
    // while destroyed_ can still be read.
    std::erase_if(components_, [](Component* c) { return c->destroyed_; });
    std::erase_if(toStart_, [](Component* c) { return c->destroyed_; });
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
}

void Scene::clear() {
    for (const auto& o : objects_) {
        // Marking changes neither objects_ nor its order, so the loop can run over it directly.
        // Children are marked through their root.
        if (!o->parent_ && !o->destroyed_) destroy(o.get());
    }
    flushDestroyed();
}

}  // namespace gw
