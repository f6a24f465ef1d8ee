// GameObject: a named node of a scene with a transform, children and components.
//
// Transforms follow the world's conventions (MathTypes.h). Moving an object
// moves its children and the physics bodies on them; every change bumps
// transformVersion(), which the physics uses to know what to write back.
// Objects are owned by their Scene; destroy() removes them at the end of the frame.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class Scene;

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    Scene& scene() const { return *scene_; }
    uint64_t id() const { return id_; }  // unique within the run, never reused

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int layer);  // 0 to 31; the physics filters collisions and queries by it

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool active);
    bool isDestroyed() const { return destroyed_; }  // destroy() was called; gone at frame end

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    // Makes this a child of `parent` (nullptr: a root). With worldPositionStays
    // the world pose is kept and the local one recomputed.
    void setParent(GameObject* parent, bool worldPositionStays = true);
    GameObject* root();
    bool isDescendantOf(const GameObject* other) const;  // true for other == this too
    // First direct child with that exact name.
    GameObject* findChild(std::string_view name) const;
    // First object with that exact name among this and all descendants,
    // depth-first, parent first; inactive ones included.
    GameObject* findInHierarchy(std::string_view name) const;
    GameObject* addChild(std::string name);  // new active child at the local origin

    // Transform, local to the parent.
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p);
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q);
    Vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
    void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(quatFromEuler(degrees)); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);
    void setLocalPose(Vec3 position, Quat rotation);

    // Transform in the world.
    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setEulerAngles(Vec3 degrees) { setRotation(quatFromEuler(degrees)); }
    void setPose(Vec3 position, Quat rotation);  // world position and rotation at once
    Vec3 lossyScale() const;                     // world scale, ignoring shear
    const Mat4& localToWorld() const;
    // An object whose pose is simulated in the world (a dynamic rigid body) keeps
    // its shape under a non-uniformly scaled parent: its matrix is its world
    // position, rotation and lossyScale, without the shear the parent would add.
    bool keepsShape() const { return keepsShape_; }
    void setKeepsShape(bool on);
    Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    Vec3 transformPoint(Vec3 local) const { return Vec3(localToWorld() * Vec4(local, 1)); }
    Vec3 inverseTransformPoint(Vec3 world) const { return Vec3(worldToLocal() * Vec4(world, 1)); }
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
    void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }
    void lookAt(Vec3 worldTarget, Vec3 worldUp = Vec3(0, 1, 0));

    // Turning in place, in degrees. About the object's own axes: its right, up
    // and forward as they are now (a wheel spinning on its axle, a piece tilting
    // on itself); about the world's axes: fixed x, y and z whatever the object's
    // rotation (a turntable). Euler angles apply z, then x, then y.
    void rotateAboutOwnAxis(Vec3 ownAxis, float degrees);
    void rotateAboutOwnAxes(Vec3 eulerDegrees);
    void rotateAboutWorldAxis(Vec3 worldAxis, float degrees);
    void rotateAboutWorldAxes(Vec3 eulerDegrees);
    // Orbits a world point about a world axis, turning the object with it.
    void rotateAround(Vec3 worldPoint, Vec3 worldAxis, float degrees);

    uint64_t transformVersion() const { return version_; }
    // Bumped only when this object's own local transform is set (not when a
    // parent moves it); the physics tells a carried body from a teleported one.
    uint64_t localTransformVersion() const { return localVersion_; }

    // Components.
    template <class T, class... Args> T* addComponent(Args&&... args);
    template <class T> T* getComponent() const;
    template <class T> std::vector<T*> getComponents() const;
    // The first component of type T that `accept` takes, without a list.
    template <class T, class F>
    T* findComponent(F&& accept) const;
    // Depth-first, this object first; inactive objects only with includeInactive.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* getComponentInParent() const;  // this object, then its ancestors
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class Component;
    template <class>
    friend class ObjectRef;
    GameObject(Scene& scene, std::string name, uint64_t id);

    Component* attach(std::unique_ptr<Component> c);
    void markWorldDirty();
    void updateWorld() const;
    void refreshLive();  // fire enable/disable hooks after an activation change
    void refreshLiveComponent(Component& c, bool objectLive);

    detail::LifeSlot lifeSlot_;
    Scene* scene_;
    uint64_t id_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_ = true;
    bool keepsShape_ = false;
    bool destroyed_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;

    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};
    uint64_t version_ = 1;
    uint64_t localVersion_ = 1;

    mutable bool worldDirty_ = true;
    mutable Mat4 world_{1};
    mutable Vec3 worldPosition_{0};
    mutable Quat worldRotation_{1, 0, 0, 0};
};

// ---- templates -------------------------------------------------------------

template <class T, class... Args> T* GameObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "addComponent needs a Component type");
    constexpr unsigned uses = Component::usesOf<T>();
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    static_cast<Component*>(raw)->uses_ = uses;
    attach(std::move(c));
    return raw;
}

template <class T> T* GameObject::getComponent() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
}

template <class T, class F>
T* GameObject::findComponent(F&& accept) const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_ && accept(*t)) return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    return out;
}

template <class T> T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (GameObject* child : children_) {
        if (!includeInactive && !child->active_) continue;
        if (T* t = child->getComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T> std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (T* t : getComponents<T>()) out.push_back(t);
    for (GameObject* child : children_) {
        if (!includeInactive && !child->active_) continue;
        for (T* t : child->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    }
    return out;
}

template <class T> T* GameObject::getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (T* t = o->getComponent<T>()) return t;
    return nullptr;
}

template <class T> T* Component::getComponent() const { return owner_->getComponent<T>(); }
template <class T> T* Component::getComponentInChildren(bool includeInactive) const {
    return owner_->getComponentInChildren<T>(includeInactive);
}
