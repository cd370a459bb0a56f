// Scene: owns its objects, their components and delayed calls. Created by Engine when a
// scene is loaded by name; loading again destroys every object and runs the wiring anew.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/game_object.h"
#include "engine/scheduler.h"

namespace gw {

class Engine;

class Scene {
  public:
    Scene(Engine& engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Engine& engine() const { return *engine_; }

    // ---- Objects ----
    /// Creates an active object under parent (nullptr: root).
    GameObject& create(std::string name, GameObject* parent = nullptr);
    /// Copies a template object with its components and children. The copy's name is the
    /// template's name followed by "(Clone)"; it goes under parent (default: the template's).
    GameObject& instantiate(const GameObject& original, Vec2 position,
                            GameObject* parent = nullptr);
    GameObject& instantiate(const GameObject& original);
    /// Marks the object and its children; they go at the end of the frame.
    void destroy(GameObject* obj);
    /// Destroys after delay seconds of game time.
    void destroy(GameObject* obj, float delay);

    // ---- Finding (skips objects marked for destruction) ----
    /// First active object with this name, or with a path of names "a/b/c" (each a descendant of
    /// the previous).
    [[nodiscard]] GameObject* find(std::string_view nameOrPath, bool includeInactive = false) const;
    [[nodiscard]] GameObject* findWithTag(std::string_view tag) const;
    [[nodiscard]] std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    /// Every object, in creation order; roots first when walking roots().
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    [[nodiscard]] std::vector<GameObject*> roots() const;
    /// Object by id, or nullptr once destroyed.
    [[nodiscard]] GameObject* object(std::uint64_t id) const;
    template <class T>
    [[nodiscard]] T* findComponent() const;
    template <class T>
    [[nodiscard]] std::vector<T*> findComponents() const;

    Scheduler& scheduler() { return scheduler_; }
    const Scheduler& scheduler() const { return scheduler_; }

    // ---- Driven by Engine ----
    void beginWiring() { wiring_ = true; }
    void endWiring();
    void startPending();
    void updateAll(float dt);
    /// onApplicationPause on every active, started component, in creation order.
    void applicationPauseAll(bool paused);
    /// onApplicationQuit on every active, started component, in creation order.
    void applicationQuitAll();
    void runDelayedCalls(double now) { scheduler_.runDue(now); }
    /// Applies the frame's destroys.
    void flushDestroyed();
    /// Destroys everything (scene unload).
    void clear();

  private:
    friend class GameObject;
    friend class Component;
    void registerComponent(Component& c);
    void wake(Component& c);
    void enable(Component& c);
    void disable(Component& c);
    void collectSubtree(GameObject& obj, std::vector<GameObject*>& out);
    GameObject& cloneTree(const GameObject& src, GameObject* parent,
                          std::vector<GameObject*>& made);
    GameObject* findPath(std::string_view path, bool includeInactive) const;

    Engine* engine_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::unordered_map<std::uint64_t, GameObject*> byId_;
    std::vector<Component*> components_;  // creation order; nulls compacted after a frame
    std::vector<Component*> toStart_;
    std::vector<GameObject*> toDestroy_;
    Scheduler scheduler_;
    bool wiring_ = false;
    bool destroying_ = false;
};

template <class T>
T* Scene::findComponent() const {
    for (Component* c : components_) {
        if (auto* t = dynamic_cast<T*>(c); t && c->isActiveAndEnabled()) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Scene::findComponents() const {
    std::vector<T*> out;
    for (Component* c : components_) {
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    return out;
}

}  // namespace gw
