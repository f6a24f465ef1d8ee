// Trigger and collision hooks: every event goes to both colliders' objects
// (and to the object of the body a child's collider belongs to).
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

namespace {

// The collider's object, and its body's object when that is another one.
struct Receivers {
    // The first entry is set by receivers(); the second stays null unless the body sits on another
    // object. begin and end let a range loop visit just the one or two that are set.
    GameObject* objects[2] = {nullptr, nullptr};
    GameObject* const* begin() const { return objects; }
    GameObject* const* end() const { return objects + (objects[1] ? 2 : 1); }
};

Receivers receivers(const Collider& self) {
    Receivers out;
    out.objects[0] = &self.gameObject();
    RigidBody* rb = PhysicsWorld::Impl::liveBodyFor(self.gameObject());
    // The comparison keeps an object that has both the collider and the body from hearing each
    // event twice.
    if (rb && &rb->gameObject() != &self.gameObject()) out.objects[1] = &rb->gameObject();
    return out;
}

// Whether any live component of the receivers has collision hooks of its own.
bool hearsCollisions(Receivers r) {
    // A cheap test on the uses() flags that spares sendCollision copying contacts nobody would
    // read.
    for (GameObject* g : r)
        for (const auto& c : g->components())
            if ((c->uses() & Component::kUsesCollisions) && c->isActiveAndEnabled() && !c->isDestroyed())
                return true;
    return false;
}

template <class F>
void forLiveComponents(GameObject& g, F&& f) {
    // Index loop: a hook may add components. What is being destroyed (a scene
    // being left, an object removed) hears nothing more.
    const auto& comps = g.components();
    // The size is read anew each round, so a component added by a hook is reached in the same pass
    // if it is live.
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i]->isActiveAndEnabled() && !comps[i]->isDestroyed()) f(*comps[i]);
}

}  // namespace

void PhysicsWorld::Impl::sendTrigger(Event::Kind kind, Collider& trigger, Collider& other) {
    // Each side's receivers are told of the other side's collider. The partner goes into the
    // lambda through an init capture, because C++17 doesn't let a lambda capture a structured
    // binding directly.
    for (auto [self, them] : {std::pair{&trigger, &other}, std::pair{&other, &trigger}})
        for (GameObject* g : receivers(*self))
            forLiveComponents(*g, [&, them = them](Component& c) {
                if (kind == Event::TriggerEnter)
                    c.onTriggerEnter(*them);
                else if (kind == Event::TriggerStay)
                    c.onTriggerStay(*them);
                else
                    c.onTriggerExit(*them);
            });
}

// The pair should be the caller's own copy, as both callers here pass it: a hook may change the
// pair maps while this runs.
void PhysicsWorld::Impl::sendCollision(Event::Kind kind, const CollisionPair& p) {
    for (int side = 0; side < 2; ++side) {
        Collider& self = side == 0 ? *p.a : *p.b;
        Collider& other = side == 0 ? *p.b : *p.a;
        const Receivers to = receivers(self);
        if (!hearsCollisions(to)) continue;  // nobody there overrides a collision hook
        Collision col;
        col.collider = &other;
        // Null when no live body is found on the other collider's object or above it.
        col.rigidbody = other.attachedRigidbody();
        col.gameObject = &other.gameObject();
        // An exit carries no contacts and leaves the relative velocity at its default.
        if (kind != Event::CollisionExit) {
            // An enter reports the speed of the impact, taken before the solver changed it; a stay
            // reports what is left after the step.
            const Vec3 rv = kind == Event::CollisionEnter ? p.relativeVelocity : p.velocityAfter;
            // The stored velocity is a's minus b's. If a moves at 3 along x into a resting b, a's
            // side gets 3 and b's side gets -3.
            col.relativeVelocity = side == 0 ? rv : -rv;
            for (ContactPoint cp : p.contactsOnA) {
                // The stored normals point toward a; on b's side they are turned to point toward
                // b. The loop works on copies, so the pair stays as it was.
                if (side == 1) cp.normal = -cp.normal;
                col.contacts.push_back(cp);
            }
        }
        for (GameObject* g : to)
            forLiveComponents(*g, [&](Component& c) {
                if (kind == Event::CollisionEnter)
                    c.onCollisionEnter(col);
                else if (kind == Event::CollisionStay)
                    c.onCollisionStay(col);
                else
                    c.onCollisionExit(col);
            });
    }
}

// Works in two stages: first the collider's pairs are moved out of the maps, then the exits are
// sent. Hooks can so change the maps without upsetting a loop over them. The collider must still
// be alive, as the hooks receive it.
void PhysicsWorld::Impl::endPairsOf(Collider& c) {
    std::vector<TriggerPair> triggerExits;
    std::vector<CollisionPair> collisionExits;
    auto involves = [&](const auto& a, const auto& b) { return a == &c || b == &c; };
    // Covers pairs still touching and pairs whose exit is queued but not yet sent. Erasing both
    // makes dispatchEvents skip their remaining events.
    for (auto* pairs : {&triggersPrev, &exitedTriggers})
        for (auto it = pairs->begin(); it != pairs->end();) {
            if (involves(it->second.trigger, it->second.other)) {
                triggerExits.push_back(it->second);
                it = pairs->erase(it);
            } else {
                ++it;
            }
        }
    // Pairs gathered for the current step are dropped without an exit of their own, so that no
    // pointer to the collider stays behind.
    for (auto it = triggersNow.begin(); it != triggersNow.end();)
        it = involves(it->second.trigger, it->second.other) ? triggersNow.erase(it) : std::next(it);
    for (auto* pairs : {&collisionsPrev, &exitedCollisions})
        for (auto it = pairs->begin(); it != pairs->end();) {
            if (involves(it->second.a, it->second.b)) {
                collisionExits.push_back(it->second);
                it = pairs->erase(it);
            } else {
                ++it;
            }
        }
    for (auto it = collisionsNow.begin(); it != collisionsNow.end();)
        it = involves(it->second.a, it->second.b) ? collisionsNow.erase(it) : std::next(it);
    for (const auto& p : triggerExits) sendTrigger(Event::TriggerExit, *p.trigger, *p.other);
    for (const auto& p : collisionExits) sendCollision(Event::CollisionExit, p);
}

void PhysicsWorld::dispatchEvents() {
    Impl& im = *impl_;
    // The list is taken out first, so a hook that touches im.events doesn't disturb this loop. The
    // clear follows because a moved-from vector isn't guaranteed to be empty.
    std::vector<Impl::Event> events = std::move(im.events);
    im.events.clear();
    for (const auto& e : events) {
        switch (e.kind) {
            case Impl::Event::TriggerEnter:
            case Impl::Event::TriggerStay:
            case Impl::Event::TriggerExit: {
                // A hook earlier in this loop may have ended the pair; its exit went out then.
                const auto& source = e.kind == Impl::Event::TriggerExit ? im.exitedTriggers : im.triggersPrev;
                auto it = source.find(e.key);
                if (it == source.end()) continue;
                // Copied, because a hook may end this pair and erase the map entry while it is
                // being sent.
                const Impl::TriggerPair p = it->second;
                // Erased before sending: if a hook removes one of the colliders, endPairsOf no
                // longer finds the pair and doesn't send its exit a second time.
                if (e.kind == Impl::Event::TriggerExit) im.exitedTriggers.erase(e.key);
                im.sendTrigger(e.kind, *p.trigger, *p.other);
                break;
            }
            // Collisions follow the same steps as triggers: look up by key, skip if gone, copy,
            // erase an exit, then send.
            default: {
                const auto& source =
                    e.kind == Impl::Event::CollisionExit ? im.exitedCollisions : im.collisionsPrev;
                auto it = source.find(e.key);
                if (it == source.end()) continue;
                const Impl::CollisionPair p = it->second;
                if (e.kind == Impl::Event::CollisionExit) im.exitedCollisions.erase(e.key);
                im.sendCollision(e.kind, p);
                break;
            }
        }
    }
}
