// Component: a behaviour placed on a GameObject; the engine calls its hooks.
//
// Order within a frame: fixedUpdate (each physics step, then the physics and
// its trigger and collision hooks), update, lateUpdate, onGUI (overlay drawing).
// start() runs once, before the first fixedUpdate or update after the component
// became active and enabled. Hooks run only while the component is enabled and
// its object is active in the hierarchy.
//
// Which of the per-frame hooks a class overrides is worked out when it is added
// (addComponent<T>), from T's own declarations, so the engine calls only those
// and no class can lose a hook by forgetting to list it. Overrides of hooks must
// be public; a private or protected one fails to compile with a message.
#pragma once

#include <functional>
#include <string>
#include <type_traits>

#include "platform/core/LifeSlot.h"

class GameObject;
class Scene;
class Collider;
struct Collision;
class Task;

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& gameObject() const { return *owner_; }
    Scene& scene() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;  // enabled and the object active in the hierarchy
    // destroy() was called on it or its object; it is gone at the end of the frame.
    bool isDestroyed() const;

    // Shortcuts to the owner's components.
    template <class T> T* getComponent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;

    // Calls fn after `seconds` of game time, on the main thread, unless this
    // component is destroyed or its scene is left first.
    void invoke(float seconds, std::function<void()> fn);
    void cancelInvokes();
    // Runs a per-frame task owned by this component: it is dropped, unfinished,
    // when the component is destroyed or its scene is left.
    void startTask(Task task);

    // Hooks.
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onGUI() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider& other) {}
    virtual void onTriggerStay(Collider& other) {}
    virtual void onTriggerExit(Collider& other) {}
    virtual void onCollisionEnter(const Collision& collision) {}
    virtual void onCollisionStay(const Collision& collision) {}  // every step while touching
    virtual void onCollisionExit(const Collision& collision) {}

    // True for a component that moves its object or switches the colliders on
    // it or below it (platforms, switching tiles, doors): the physics keeps
    // such pieces out of the merged static mesh from the start.
    virtual bool movesObject() const { return false; }

protected:
    // Engine-side counterparts of onEnable/onDisable for components that keep
    // state in an engine service (physics bodies, renderers); run before the hooks.
    virtual void engineEnable() {}
    virtual void engineDisable() {}

public:
    // The hooks a class overrides, as a mask of these bits.
    enum Uses : unsigned {
        kUsesFixedUpdate = 1, kUsesUpdate = 2, kUsesLateUpdate = 4, kUsesGUI = 8,
        kUsesTriggers = 16, kUsesCollisions = 32, kUsesAll = 63,
    };
    unsigned uses() const { return uses_; }
    template <class T>
    static constexpr unsigned usesOf();

private:
    friend class GameObject;
    friend class Scene;
    template <class>
    friend class ObjectRef;
    detail::LifeSlot lifeSlot_;
    unsigned uses_ = kUsesAll;  // set by addComponent from the class's overrides
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool live_ = false;       // last reported active-and-enabled state
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;
};

// Every hook named from outside the class, so a hidden override is caught
// instead of being taken for "not overridden".
template <class T>
concept ComponentHooksVisible = requires {
    &T::fixedUpdate;
    &T::update;
    &T::lateUpdate;
    &T::onGUI;
    &T::onTriggerEnter;
    &T::onTriggerStay;
    &T::onTriggerExit;
    &T::onCollisionEnter;
    &T::onCollisionStay;
    &T::onCollisionExit;
};

template <class T>
constexpr unsigned Component::usesOf() {
    static_assert(std::is_base_of_v<Component, T>, "usesOf needs a Component type");
    static_assert(ComponentHooksVisible<T>,
                  "a component's hook overrides (fixedUpdate, update, lateUpdate, onGUI, onTrigger*, "
                  "onCollision*) must be public and unambiguous, so the engine can see them");
    // A hook nobody overrode still has Component's member type.
    unsigned u = 0;
    if (!std::is_same_v<decltype(&T::fixedUpdate), decltype(&Component::fixedUpdate)>) u |= kUsesFixedUpdate;
    if (!std::is_same_v<decltype(&T::update), decltype(&Component::update)>) u |= kUsesUpdate;
    if (!std::is_same_v<decltype(&T::lateUpdate), decltype(&Component::lateUpdate)>) u |= kUsesLateUpdate;
    if (!std::is_same_v<decltype(&T::onGUI), decltype(&Component::onGUI)>) u |= kUsesGUI;
    if (!std::is_same_v<decltype(&T::onTriggerEnter), decltype(&Component::onTriggerEnter)> ||
        !std::is_same_v<decltype(&T::onTriggerStay), decltype(&Component::onTriggerStay)> ||
        !std::is_same_v<decltype(&T::onTriggerExit), decltype(&Component::onTriggerExit)>)
        u |= kUsesTriggers;
    if (!std::is_same_v<decltype(&T::onCollisionEnter), decltype(&Component::onCollisionEnter)> ||
        !std::is_same_v<decltype(&T::onCollisionStay), decltype(&Component::onCollisionStay)> ||
        !std::is_same_v<decltype(&T::onCollisionExit), decltype(&Component::onCollisionExit)>)
        u |= kUsesCollisions;
    return u;
}
