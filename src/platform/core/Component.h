// Component: a behaviour placed on a GameObject; the engine calls its hooks.
//
// Order within a frame: fixedUpdate (each physics step, then the physics and
// its trigger and collision hooks), update, lateUpdate, onGUI (overlay drawing).
// start() runs once, before the first fixedUpdate or update after the component
// became active and enabled. Hooks run only while the component is enabled and
// its object is active in the hierarchy.
#pragma once

#include <functional>
#include <string>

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

protected:
    // Engine-side counterparts of onEnable/onDisable for components that keep
    // state in an engine service (physics bodies, renderers); run before the hooks.
    virtual void engineEnable() {}
    virtual void engineDisable() {}
    // Which hooks a component uses, so the engine skips the rest cheaply.
    enum Uses : unsigned {
        kUsesFixedUpdate = 1, kUsesUpdate = 2, kUsesLateUpdate = 4, kUsesGUI = 8,
        kUsesTriggers = 16, kUsesCollisions = 32, kUsesAll = 63,
    };
    virtual unsigned uses() const { return kUsesAll; }

private:
    friend class GameObject;
    friend class Scene;
    friend class PhysicsWorld;
    template <class>
    friend class ObjectRef;
    detail::LifeSlot lifeSlot_;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool live_ = false;       // last reported active-and-enabled state
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;
};
