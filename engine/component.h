// Component: the unit of behaviour attached to a GameObject, with its lifecycle calls and
// delayed calls by name. Game components derive from ComponentOf<T>, which gives them the
// copy used by Scene::instantiate.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/check.h"

namespace gw {

class Engine;
class GameObject;
class Scene;

/// Writes a component's public fields for the automation driver's `inspect`.
class FieldWriter {
  public:
    virtual ~FieldWriter() = default;
    virtual void field(std::string_view name, long long value) = 0;
    virtual void field(std::string_view name, double value) = 0;
    virtual void field(std::string_view name, bool value) = 0;
    virtual void field(std::string_view name, std::string_view value) = 0;
    void field(std::string_view name, int value) { field(name, static_cast<long long>(value)); }
    void field(std::string_view name, float value) { field(name, static_cast<double>(value)); }
    void field(std::string_view name, const char* value) { field(name, std::string_view(value)); }
    void field(std::string_view name, const std::string& value) {
        field(name, std::string_view(value));
    }
};

class Component {
  public:
    Component() = default;
    virtual ~Component() = default;

    // ---- Lifecycle (called by the scene; override what you need) ----
    virtual void awake() {}               ///< once, when the object is first active
    virtual void onEnable() {}            ///< each time it becomes active in the hierarchy
    virtual void start() {}               ///< once, before its first update
    virtual void update(float /*dt*/) {}  ///< every frame while active; dt is game time
    virtual void onDisable() {}
    virtual void onDestroy() {}
    /// The application went to the background (true) or came back (false); active
    /// components only, between frames.
    virtual void onApplicationPause(bool /*paused*/) {}
    /// The application is quitting (Engine::endApplication); active components only, once,
    /// while the scene still stands. Blocking briefly here is fine: no frame follows.
    virtual void onApplicationQuit() {}

    /// The copy used by instantiate; ComponentOf<T> implements it.
    virtual std::unique_ptr<Component> clone() const = 0;
    /// Component name shown by the driver.
    virtual std::string_view typeName() const = 0;
    /// Public fields for the driver's `inspect`.
    virtual void describe(FieldWriter& /*out*/) const {}

    // ---- Owner ----
    /// The object it is attached to. Before it is attached: a programmer error, and a
    /// stand-in object that belongs to no scene of the game.
    GameObject& gameObject() const;
    Scene& scene() const;
    Engine& engine() const;
    /// True while the component is enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    /// Stable id for checked handles; never reused within a process.
    std::uint64_t id() const { return id_; }
    /// Expires when the component is destroyed; callbacks hold it to check their target.
    std::weak_ptr<void> lifeToken() const { return life_; }

    // ---- Delayed calls on game time (see Scheduler) ----
    void invoke(std::string_view name, float delay, std::function<void()> fn);
    void invokeRepeating(std::string_view name, float first, float interval,
                         std::function<void()> fn);
    void cancelInvoke(std::string_view name);
    void cancelInvoke();
    bool isInvoking(std::string_view name) const;

    // ---- Siblings ----
    template <class T>
    T* getComponent() const;

  protected:
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;

  private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;
    std::uint64_t id_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable ran and onDisable has not
    bool destroyed_ = false;
};

/// Base for concrete components: gives clone() through the copy constructor.
template <class T>
// A template base shared by several components may stand between ComponentOf<T> and T and
// construct it, so T alone cannot be its friend; such bases keep their constructors private.
// NOLINTNEXTLINE(bugprone-crtp-constructor-accessibility)
class ComponentOf : public Component {
  public:
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

/// A handle to a component that turns null when the component is destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* c) : ptr_(c), token_(c ? c->lifeToken() : std::weak_ptr<void>()) {}  // NOLINT
    T* get() const { return token_.expired() ? nullptr : ptr_; }
    /// Following an empty or stale Ref is a programmer error (test it first); gives nullptr.
    T* operator->() const {
        T* p = get();
        if (!p)
            programmerError(ptr_ ? "a Ref to a destroyed component was followed: test the Ref "
                                   "before using it"
                                 : "an empty Ref was followed: set it before using it");
        return p;
    }
    explicit operator bool() const { return get() != nullptr; }

  private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> token_;
};

}  // namespace gw

#include "engine/game_object.h"

namespace gw {
template <class T>
T* Component::getComponent() const {
    return gameObject().getComponent<T>();
}
}  // namespace gw
