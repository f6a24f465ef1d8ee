/*
 * Owns the objects of a scene and drives their components through the start, fixed, update, late
 * and GUI phases. Each phase walks its own list, rebuilt from objects_ only when marked dirty.
 * Destruction has two steps: destroy() marks and queues, then flushDestroys() runs the hooks,
 * unlinks and frees. Because it frees components the phase lists point at, flushDestroys() must
 * run between phases, not from a hook inside one.
 */
#include "platform/core/Scene.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/core/ObjectTemplates.h"
#include "platform/core/Scheduler.h"

namespace {
// Shared by all scenes, so ids do not repeat from one scene to the next; counting starts at 1.
std::atomic<uint64_t> nextObjectId{1};
}

Scene::Scene(std::string name) : name_(std::move(name)), scheduler_(std::make_unique<Scheduler>()) {}

Scene::~Scene() {
    unloadAll();
    systems_.clear();  // after the objects, whose components still talk to them while leaving
}

void Scene::notifyHierarchyChanged(GameObject& o) {
    for (const auto& s : systems_) s->hierarchyChanged(o);
}

void Scene::runSystemsStep(double dt) {
    // Index loops: a hook may add a system.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(dt);
    // Events go out after the systems have stepped, so a handler sees the result of the whole
    // step.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->dispatchEvents();
}

GameObject* Scene::createObject(std::string name, GameObject* parent) {
    if (parent && &parent->scene() != this) {
        Log::error("createObject: parent " + parent->name() + " belongs to another scene");
        // Falls back to a root, since a link across scenes would put the object under a parent
        // with another owner and lifetime.
        parent = nullptr;
    }
    // Plain new because the constructor is private: Scene is a friend, std::make_unique is not.
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), nextObjectId++)));
    GameObject* o = objects_.back().get();
    ++structure_;
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o);
    } else {
        roots_.push_back(o);
    }
    return o;
}

GameObject* Scene::instantiate(std::string_view templateName, GameObject* parent) {
    const ObjectTemplates::Builder* builder = ObjectTemplates::find(templateName);
    if (!builder) {
        Log::error("Template not found: " + std::string(templateName));
        return nullptr;
    }
    // Linked before the builder runs, so the builder can already use the object's parent and
    // scene.
    GameObject* o = createObject(std::string(templateName) + "(Clone)", parent);
    (*builder)(*o);
    return o;
}

GameObject* Scene::instantiate(std::string_view templateName, Vec3 position, Quat rotation, GameObject* parent) {
    GameObject* o = instantiate(templateName, parent);
    // Set after the builder has run, so this world pose replaces any position or rotation the
    // builder gave the root; its scale stays.
    if (o) o->setPose(position, rotation);
    return o;
}

void Scene::destroy(GameObject* object) {
    if (!object || object->destroyed_ || &object->scene() != this) return;
    // Only the object itself is marked here; its descendants get their flag in flushDestroys().
    object->destroyed_ = true;
    ++structure_;
    destroyObjects_.push_back(object);
}

void Scene::destroy(Component* component) {
    if (!component || component->destroyed_ || &component->gameObject().scene() != this) return;
    destroyComponents_.push_back(component);
    component->destroyed_ = true;
    ++structure_;
}

GameObject* Scene::find(std::string_view name) const {
    // Roots win over deeper objects: with roots A and B, where A also has a child named B, the
    // root B is returned.
    for (GameObject* root : roots_) {
        if (!root->active_ || root->destroyed_) continue;
        if (root->name_ == name) return root;
    }
    // Then depth-first under each active root, active objects only.
    struct Walk {
        static GameObject* under(GameObject* o, std::string_view n) {
            for (GameObject* c : o->children()) {
                if (!c->activeSelf() || c->isDestroyed()) continue;
                if (c->name() == n) return c;
                if (GameObject* f = under(c, n)) return f;
            }
            return nullptr;
        }
    };
    for (GameObject* root : roots_) {
        if (!root->active_ || root->destroyed_) continue;
        if (GameObject* f = Walk::under(root, name)) return f;
    }
    return nullptr;
}

GameObject* Scene::findRoot(std::string_view name, bool includeInactive) const {
    for (GameObject* root : roots_)
        if (root->name_ == name && !root->destroyed_ && (includeInactive || root->active_)) return root;
    return nullptr;
}

std::vector<GameObject*> Scene::allObjects(bool includeInactive) const {
    std::vector<GameObject*> out;
    struct Walk {
        static void add(GameObject* o, bool inactive, std::vector<GameObject*>& out) {
            // Cuts off the whole subtree, so a child of an inactive parent is left out even if its
            // own flag is on.
            if (o->isDestroyed() || (!inactive && !o->activeSelf())) return;
            out.push_back(o);
            for (GameObject* c : o->children()) add(c, inactive, out);
        }
    };
    for (GameObject* root : roots_) Walk::add(root, includeInactive, out);
    return out;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
    // Collects the full list first, so the call costs a walk over the active objects even when the
    // first one matches.
    for (GameObject* o : allObjects(false))
        if (o->tag_ == tag) return o;
    return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (GameObject* o : allObjects(false))
        if (o->tag_ == tag) out.push_back(o);
    return out;
}

void Scene::detachRoot(GameObject* o) {
    auto it = std::find(roots_.begin(), roots_.end(), o);
    // Erased in place to keep the order of the other roots, which find() and allObjects() follow.
    if (it != roots_.end()) roots_.erase(it);
}

void Scene::addRoot(GameObject* o) { roots_.push_back(o); }

// ---- frame phases ----------------------------------------------------------

void Scene::queueStart(Component* c) {
    c->startQueued_ = true;
    pendingStart_.push_back(c);
}

void Scene::runStarts() {
    // Loops because a start() may cause more components to be queued; the swap lets pendingStart_
    // grow while the batch is walked.
    while (!pendingStart_.empty()) {
        std::vector<Component*> batch;
        batch.swap(pendingStart_);
        for (Component* c : batch) {
            c->startQueued_ = false;
            if (c->started_ || c->destroyed_) continue;
            if (!c->live_) continue;  // queued again when it becomes live
            // Set before the call, so the component already counts as started if its own start()
            // leads to more queueing.
            c->started_ = true;
            c->start();
        }
    }
}

void Scene::rebuildLists() {
    if (!listDirty_) return;
    listDirty_ = false;
    fixedList_.clear();
    updateList_.clear();
    lateList_.clear();
    guiList_.clear();
    // Hooks run in this order: objects as they were created, then each object's components as
    // stored. A component may land in several lists.
    for (const auto& o : objects_) {
        for (const auto& c : o->components_) {
            const unsigned u = c->uses();
            if (u & Component::kUsesFixedUpdate) fixedList_.push_back(c.get());
            if (u & Component::kUsesUpdate) updateList_.push_back(c.get());
            if (u & Component::kUsesLateUpdate) lateList_.push_back(c.get());
            if (u & Component::kUsesGUI) guiList_.push_back(c.get());
        }
    }
}

template <class F> void Scene::forEachLive(const std::vector<Component*>& list, F&& f) {
    // Components added during the loop wait for the next phase; destroyed ones
    // stay allocated until flushDestroys, so the pointers remain valid.
    const size_t n = list.size();
    // The fixed n keeps entries appended during the loop out of it; the second test stops the loop
    // if the list shrinks.
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        Component* c = list[i];
        // Tested at the call because an earlier hook in the same loop may have switched a
        // component off or destroyed its object. The lists therefore hold components that are not
        // live too.
        if (c->live_ && c->started_ && !c->owner_->destroyed_) f(*c);
    }
}

void Scene::runFixedUpdate() {
    runStarts();
    rebuildLists();
    forEachLive(fixedList_, [](Component& c) { c.fixedUpdate(); });
}

void Scene::runUpdate() {
    runStarts();
    rebuildLists();
    forEachLive(updateList_, [](Component& c) { c.update(); });
}

void Scene::runLateUpdate() {
    // Starts are not run here, so a component added during update() gets no lateUpdate() until a
    // later runFixedUpdate() or runUpdate() has started it.
    rebuildLists();
    forEachLive(lateList_, [](Component& c) { c.lateUpdate(); });
}

void Scene::runGUI() {
    rebuildLists();
    forEachLive(guiList_, [](Component& c) { c.onGUI(); });
}

void Scene::flushDestroys() {
    // Hooks may destroy more while this runs. That lands in the queues just swapped empty, and the
    // loop repeats until both stay empty.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        std::vector<GameObject*> objs;
        objs.swap(destroyObjects_);
        std::vector<Component*> comps;
        comps.swap(destroyComponents_);

        std::unordered_set<const GameObject*> doomed;
        struct Walk {
            static void collect(GameObject* o, std::unordered_set<const GameObject*>& s,
                                std::vector<GameObject*>& order) {
                // An object is met twice when both it and an ancestor were destroyed; the set
                // keeps it to one entry in order.
                if (!s.insert(o).second) return;
                order.push_back(o);
                for (GameObject* c : o->children()) collect(c, s, order);
            }
        };
        std::vector<GameObject*> order;
        for (GameObject* o : objs) Walk::collect(o, doomed, order);

        // Lone components first (their objects live on).
        std::unordered_set<const Component*> doomedComps;
        for (Component* c : comps) {
            // Handled below with its object; otherwise its onDestroy() would run twice.
            if (doomed.count(c->owner_)) continue;
            GameObject* o = c->owner_;
            c->destroyed_ = true;
            o->refreshLiveComponent(*c, o->activeInHierarchy() && !o->destroyed_);
            c->onDestroy();
            scheduler_->dropOwner(c);
            doomedComps.insert(c);
        }
        // Flags go on for the whole set before refreshLive() and the objects' own onDestroy()
        // calls, so those hooks see every doomed object as destroyed.
        for (GameObject* o : order) o->destroyed_ = true;
        for (GameObject* o : objs) o->refreshLive();
        for (GameObject* o : order)
            for (auto& c : o->components_) {
                c->destroyed_ = true;
                c->onDestroy();
                scheduler_->dropOwner(c.get());
            }
        // Unlink the top-level doomed objects from what survives.
        for (GameObject* o : objs) {
            // Under a doomed parent no unlinking is needed, as that parent's child list is freed
            // with it.
            if (o->parent_ && !doomed.count(o->parent_)) {
                auto& sib = o->parent_->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
            } else if (!o->parent_) {
                detachRoot(o);
            }
        }
        // Lone components are freed only here, after the onDestroy() calls of this pass.
        for (const auto& o : objects_)
            if (!doomed.count(o.get()) && !doomedComps.empty()) {
                auto& cs = o->components_;
                cs.erase(std::remove_if(cs.begin(), cs.end(),
                                        [&](const std::unique_ptr<Component>& c) { return doomedComps.count(c.get()) > 0; }),
                         cs.end());
            }
        pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                           [&](Component* c) {
                                               return doomed.count(c->owner_) || doomedComps.count(c);
                                           }),
                            pendingStart_.end());
        // Objects go last because the steps above read their links and components. The survivors
        // keep their order, and with it their hook order.
        objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                      [&](const std::unique_ptr<GameObject>& o) { return doomed.count(o.get()) > 0; }),
                       objects_.end());
        // Until the next rebuildLists() the phase lists still hold pointers to what was freed.
        listDirty_ = true;
    }
}

void Scene::unloadAll() {
    if (objects_.empty() && roots_.empty()) {
        scheduler_->clear();
        return;
    }
    for (GameObject* root : std::vector<GameObject*>(roots_)) destroy(root);
    flushDestroys();
    scheduler_->clear();
    // Whatever hooks created during the flush is still here and goes now, without a pass through
    // flushDestroys().
    objects_.clear();
    roots_.clear();
    pendingStart_.clear();
}
