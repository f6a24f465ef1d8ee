// Scene: the objects of one loaded scene, its timers and its systems (such as
// the physics world, SceneSystem.h).
//
// Root objects are kept in creation order (a detached child joins the end).
// destroy() takes effect at the end of the frame; until then the object reads
// as isDestroyed() and is skipped by the finders.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/SceneSystem.h"

class Scheduler;

class Scene {
public:
    explicit Scene(std::string name);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& name() const { return name_; }

    // A new active object at the origin, a root unless a parent is given.
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // A new object from a registered template (ObjectTemplates.h), named after the
    // template followed by "(Clone)". Logs and returns nullptr when the template
    // does not exist.
    GameObject* instantiate(std::string_view templateName, GameObject* parent = nullptr);
    GameObject* instantiate(std::string_view templateName, Vec3 position, Quat rotation,
                            GameObject* parent = nullptr);

    void destroy(GameObject* object);     // with its children, at the end of the frame
    void destroy(Component* component);   // at the end of the frame

    const std::vector<GameObject*>& rootObjects() const { return roots_; }
    // First active object with that exact name, roots first, then depth-first.
    GameObject* find(std::string_view name) const;
    // First root object with that exact name; inactive ones only when asked.
    GameObject* findRoot(std::string_view name, bool includeInactive = false) const;
    GameObject* findWithTag(std::string_view tag) const;  // active objects only
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    // Every object, depth-first from each root in order; inactive ones only when asked.
    std::vector<GameObject*> allObjects(bool includeInactive = false) const;
    template <class T> T* findObjectOfType(bool includeInactive = false) const;
    template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const;

    Scheduler& scheduler() { return *scheduler_; }

    // The scene's system of type T, if one was added.
    template <class T>
    T* findSystem() const;
    // Adds a system; it lives until the scene is left, after its objects.
    template <class T>
    T& addSystem(std::unique_ptr<T> system);
    void notifyHierarchyChanged(GameObject& o);

    // Frame phases, driven by the Engine.
    void runStarts();
    void runFixedUpdate();
    void runSystemsStep(double dt);  // every system's fixedStep, then its events
    void runUpdate();
    void runLateUpdate();
    void runGUI();
    void flushDestroys();
    void unloadAll();  // disables and destroys everything (scene left)

    size_t objectCount() const { return objects_.size(); }

    // Moves on whenever an object or component comes, goes, turns on or off, or
    // changes parent; caches over the hierarchy (the pointer's hit test) compare it.
    uint64_t structureVersion() const { return structure_; }
    void structureChanged() { ++structure_; }

private:
    friend class GameObject;
    void queueStart(Component* c);
    void componentsChanged() {
        listDirty_ = true;
        ++structure_;
    }
    void rebuildLists();
    void detachRoot(GameObject* o);
    void addRoot(GameObject* o);
    template <class F> void forEachLive(const std::vector<Component*>& list, F&& f);

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;  // ownership, creation order
    std::vector<GameObject*> roots_;
    std::vector<Component*> pendingStart_;
    std::vector<GameObject*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    std::unique_ptr<Scheduler> scheduler_;
    std::vector<std::unique_ptr<SceneSystem>> systems_;

    // Components by hook, rebuilt when components come or go.
    bool listDirty_ = true;
    uint64_t structure_ = 1;
    std::vector<Component*> fixedList_, updateList_, lateList_, guiList_;
};

template <class T>
T* Scene::findSystem() const {
    for (const auto& s : systems_)
        if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
}

template <class T>
T& Scene::addSystem(std::unique_ptr<T> system) {
    T& out = *system;
    systems_.push_back(std::move(system));
    return out;
}

template <class T> T* Scene::findObjectOfType(bool includeInactive) const {
    for (GameObject* root : roots_)
        if (T* t = root->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T> std::vector<T*> Scene::findObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (GameObject* root : roots_)
        for (T* t : root->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}
