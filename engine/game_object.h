// GameObject: a named, tagged node of a scene with a transform, children and components.
// Objects are created and destroyed only through their Scene; destroy takes effect at the
// end of the frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace gw {

class Component;
class Scene;

struct Transform {
    Vec2 position;  ///< world units for world objects; canvas offset for UI objects
    Vec2 localScale{1, 1};
    float rotation = 0.0f;  ///< degrees, counter-clockwise
};

class GameObject {
  public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // ---- Identity ----
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    std::uint64_t id() const { return id_; }
    Scene& scene() const { return *scene_; }
    bool isDestroyed() const { return destroyed_; }

    // ---- Activity ----
    bool activeSelf() const { return active_; }
    /// Active itself and every parent active.
    [[nodiscard]] bool activeInHierarchy() const;
    /// Runs onEnable/onDisable on the components whose effective activity changes.
    void setActive(bool on);

    // ---- Hierarchy ----
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    /// Moves the object under a new parent (nullptr: scene root), as the last child.
    void setParent(GameObject* parent);
    /// Child with this name (direct children only), or nullptr.
    [[nodiscard]] GameObject* child(std::string_view name) const;
    /// Descendant with this name (depth first), or nullptr.
    [[nodiscard]] GameObject* findDescendant(std::string_view name) const;
    void setAsLastSibling();
    void setAsFirstSibling();

    // ---- Transform ----
    Transform transform;
    /// Position in the world including the parents' positions, scales and rotations.
    [[nodiscard]] Vec2 worldPosition() const;
    Vec2 lossyScale() const;
    float worldRotation() const;

    // ---- Components ----
    template <class T, class... Args>
    T& addComponent(Args&&... args);
    template <class T>
    [[nodiscard]] T* getComponent() const;
    template <class T>
    [[nodiscard]] T* getComponentInParent() const;
    template <class T>
    [[nodiscard]] std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // ---- Messages (animation events and other calls by name) ----
    /// Registers an operation that sendMessage(name) calls; owner expires with the component.
    void addMessageHandler(std::string name, Component& owner, std::function<void()> fn);
    /// Calls every handler registered under name; returns false when there is none.
    bool sendMessage(std::string_view name);

  private:
    friend class Scene;
    Component& attach(std::unique_ptr<Component> c);
    void propagateActivity(bool wasActive);

    struct Handler {
        std::string name;
        std::weak_ptr<void> owner;
        std::function<void()> fn;
    };

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    std::uint64_t id_;
    bool active_ = true;
    bool destroyed_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<Handler> handlers_;
};

}  // namespace gw

#include "engine/component.h"

namespace gw {

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
    return static_cast<T&>(attach(std::make_unique<T>(std::forward<Args>(args)...)));
}

template <class T>
T* GameObject::getComponent() const {
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    }
    return nullptr;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (auto* t = o->getComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (!includeInactive && !o.activeSelf()) return;
        for (const auto& c : o.components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        for (const GameObject* ch : o.children_) walk(*ch);
    };
    walk(*this);
    return out;
}

}  // namespace gw
