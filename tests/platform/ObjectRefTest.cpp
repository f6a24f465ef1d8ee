/*
 * Checks ObjectRef, a handle to a game object or component that reads as null once its target is
 * destroyed. Each test opens a scene through the EngineTest fixture, takes references from raw
 * pointers, then destroys the target or leaves the scene and reads the references again.
 * Destruction has two stages: Scene::destroy cuts the references at once, and the memory goes when
 * the frame ends, so the first two tests check on both sides of runFrames. Equality, hashing,
 * conversion to a base and the difference between unset and expired are covered as well.
 */
#include "EngineFixture.h"

#include "platform/core/ObjectRef.h"

#include <unordered_set>

namespace {

struct Marker : Component {
    int value = 0;
};
struct SubMarker : Marker {};

}  // namespace

TEST_F(EngineTest, ObjectRefSeesDestroyFromTheCallAndAfterTheObjectIsFreed) {
    Scene& s = open("T", [](Scene&) {});
    GameObject* o = s.createObject("Door");
    Marker* m = o->addComponent<Marker>();
    ObjectRef<GameObject> objRef = o;
    ObjectRef<Marker> compRef = m;
    ASSERT_EQ(objRef.get(), o);
    ASSERT_EQ(compRef.get(), m);
    EXPECT_TRUE(compRef);
    EXPECT_FALSE(compRef.expired());

    s.destroy(o);
    // Still in memory until the frame ends, but already gone for a reference.
    EXPECT_EQ(objRef.get(), nullptr);
    EXPECT_EQ(compRef.get(), nullptr);
    EXPECT_TRUE(objRef.expired());
    Engine::runFrames(1);
    EXPECT_EQ(objRef.get(), nullptr);
    EXPECT_EQ(compRef.get(), nullptr);

    // New objects reuse the freed slots (and perhaps the addresses): the old
    // references must not wake up pointing at them.
    std::vector<ObjectRef<GameObject>> fresh;
    // Each object also gets a Marker, so freed slots of both kinds have a chance to be taken
    // again.
    for (int i = 0; i < 50; ++i) {
        GameObject* n = s.createObject("New" + std::to_string(i));
        n->addComponent<Marker>();
        fresh.emplace_back(n);
    }
    EXPECT_EQ(objRef.get(), nullptr);
    EXPECT_EQ(compRef.get(), nullptr);
    for (const auto& r : fresh) {
        EXPECT_NE(r.get(), nullptr);
        // A stale reference must also differ from one whose target may now sit in the same slot.
        EXPECT_FALSE(r == objRef);
    }
}

TEST_F(EngineTest, ObjectRefToAComponentNoticesItsOwnDestroyAndItsAncestors) {
    Scene& s = open("T", [](Scene&) {});
    struct Case {
        const char* what;
        int destroy;  // 0 the component, 1 its object, 2 the object's parent, 3 the root
    };
    const Case cases[] = {{"component", 0}, {"object", 1}, {"parent", 2}, {"root", 3}};
    for (const Case& c : cases) {
        GameObject* root = s.createObject("Root");
        GameObject* parent = root->addChild("Parent");
        GameObject* obj = parent->addChild("Obj");
        Marker* m = obj->addComponent<Marker>();
        // A second Marker on the same object: after case 0, getComponent<Marker>() must pass over
        // m and return this one.
        Marker* sibling = obj->addComponent<Marker>();
        ObjectRef<Marker> ref = m;
        ObjectRef<GameObject> objRef = obj;
        switch (c.destroy) {
            case 0: s.destroy(m); break;
            case 1: s.destroy(obj); break;
            case 2: s.destroy(parent); break;
            default: s.destroy(root); break;
        }
        EXPECT_EQ(ref.get(), nullptr) << c.what;
        // Both sides are booleans: case 0 expects false, since only the component went, and cases
        // 1 to 3 expect true, because the object itself or an ancestor was destroyed.
        EXPECT_EQ(objRef.get() == nullptr, c.destroy > 0) << c.what;
        Engine::runFrames(1);
        EXPECT_EQ(ref.get(), nullptr) << c.what;
        EXPECT_EQ(objRef.get() == nullptr, c.destroy > 0) << c.what;
        if (c.destroy == 0) {
            // The object and its other component live on.
            EXPECT_EQ(obj->getComponent<Marker>(), sibling);
            s.destroy(root);
            Engine::runFrames(1);
        }
    }
}

TEST_F(EngineTest, ObjectRefsCompareByTargetAndWorkAsKeys) {
    Scene& s = open("T", [](Scene&) {});
    GameObject* a = s.createObject("A");
    GameObject* b = s.createObject("B");
    SubMarker* sub = a->addComponent<SubMarker>();

    ObjectRef<GameObject> ra = a, ra2 = ra, rb = b, none;
    EXPECT_TRUE(ra == ra2);
    EXPECT_FALSE(ra == rb);
    EXPECT_TRUE(ra == a);
    EXPECT_TRUE(none == nullptr);
    EXPECT_FALSE(none.expired());  // never set is not the same as destroyed
    EXPECT_FALSE(ra == nullptr);

    // A reference to a derived component converts to one to its base.
    ObjectRef<SubMarker> rs = sub;
    ObjectRef<Marker> rm = rs;
    ObjectRef<Component> rc = rs;
    EXPECT_EQ(rm.get(), sub);
    EXPECT_EQ(rc.get(), sub);
    rm->value = 7;
    EXPECT_EQ(sub->value, 7);

    std::unordered_set<ObjectRef<GameObject>> set{ra, rb, ra2};
    EXPECT_EQ(set.size(), 2u);
    // The raw pointer becomes a temporary reference, so this also needs equal references to hash
    // alike.
    EXPECT_TRUE(set.count(a));

    s.destroy(a);
    EXPECT_TRUE(ra == nullptr);
    EXPECT_TRUE(ra == ra2);  // both name the same destroyed object
    EXPECT_EQ(rc.get(), nullptr);
    // Reset returns ra to the never-set state, so it stops counting as expired.
    ra.reset();
    EXPECT_FALSE(ra.expired());
}

TEST_F(EngineTest, ObjectRefsIntoALeftSceneReadAsGone) {
    ObjectRef<GameObject> held;
    ObjectRef<Marker> heldComp;
    open("First", [&](Scene& s) {
        GameObject* o = s.createObject("Keeper");
        held = o;
        heldComp = o->addComponent<Marker>();
    });
    ASSERT_NE(held.get(), nullptr);
    open("Second", [](Scene& s) {
        // Ten fillers with the same component type give the new scene a chance to take over slots
        // that held the old pair.
        for (int i = 0; i < 10; ++i) s.createObject("Filler")->addComponent<Marker>();
    });
    EXPECT_EQ(held.get(), nullptr);
    EXPECT_EQ(heldComp.get(), nullptr);
}
