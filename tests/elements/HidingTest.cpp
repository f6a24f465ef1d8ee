// Occlusion hiding: pieces between the camera and the marble fade and come
// back ten ticks after the last ray crossed them; frosted pieces get the icy
// material; the start piece never fades.
#include "ElementFixture.h"
#include "elements/ObjectHiding.h"
#include "platform/assets/Material.h"
#include "platform/render/MeshRenderer.h"

using namespace elementtest;

class Hiding : public ElementTest {
protected:
    // The level must be opened first, since the main camera and its hiding script are looked up in
    // the running scene.
    void SetUp() override {
        ElementTest::SetUp();
        openText(track(3, ""));
        hider = Camera::main()->gameObject().getComponent<ObjectHidingScript>();
        ASSERT_TRUE(hider);
        cc()->setControlEnabled(false, false);
    }
    // A tagged box with a renderer, `name`d, halfway between the camera and the marble.
    GameObject* blocker(const std::string& name, const char* tag = "HideObject") {
        GameObject* o = scene().createObject(name);
        o->setTag(tag);
        o->setPosition(between());
        // Rays hit colliders, not meshes, so the box gets both, in the same size.
        o->addComponent<BoxCollider>()->setSize(Vec3(1.5f));
        o->addComponent<MeshRenderer>(Primitives::box(Vec3(1.5f)), own);
        return o;
    }
    Vec3 between() {
        // The midpoint between the camera and a point one unit above the marble. With the camera
        // at (0,5,-8) and the marble at (0,1,0) it is (0,3.5,-4).
        return (Camera::main()->gameObject().position() + marble()->position() + Vec3(0, 1, 0)) * 0.5f;
    }
    std::shared_ptr<Material> shown(GameObject* o) {
        return o->getComponent<MeshRenderer>()->sharedMaterial();
    }
    ObjectHidingScript* hider = nullptr;
    // Every blocker wears this one material, and the tests compare pointers, so a piece counts as
    // restored only when it has this very object back.
    std::shared_ptr<Material> own = Material::create("Own", Color::white());
};

TEST_F(Hiding, APieceInTheWayFadesWhileItHidesAndComesBackAboutASecondAfter) {
    GameObject* b = blocker("Tile0W");
    steps(2);
    EXPECT_EQ(shown(b), hider->Fade);
    steps(150);  // three seconds in the way
    EXPECT_EQ(shown(b), hider->Fade);
    // Thirty units up takes the box out of every ray to the marble.
    b->setPosition(b->position() + Vec3(0, 30, 0));
    const double moved = now();
    stepsUntil([&] { return shown(b) == own; }, 100);
    // The lower bound is less than a second because the last ray to cross the box may have done so
    // a little before the move. The wait allows 2 s, so a piece that never came back fails the
    // upper bound.
    EXPECT_GE(now() - moved, 0.85);
    EXPECT_LE(now() - moved, 1.05);
    // A restored piece must also leave the list, or it would go on being tracked.
    EXPECT_TRUE(hider->Hidden.empty());
}

TEST_F(Hiding, FrostedPiecesGetTheIcyMaterialOrThePlainOneWithoutIt) {
    // Only the name differs from the plain blocker; tag and material are the same, so the name
    // decides which material it gets.
    GameObject* ice = blocker("FrostedTile0W");
    steps(2);
    EXPECT_EQ(shown(ice), hider->IcyFade);
    ice->setPosition(ice->position() + Vec3(0, 30, 0));
    // 60 steps are 1.2 s, longer than the second or so a piece takes to come back.
    steps(60);
    EXPECT_EQ(shown(ice), own);
    hider->IcyFade = nullptr;
    ice->setPosition(between());
    steps(2);
    EXPECT_EQ(shown(ice), hider->Fade);
}

TEST_F(Hiding, TheStartPieceNeverFadesAndSwitchedOffNothingNewFades) {
    GameObject* start = blocker("Start", "Start");
    steps(10);
    // Two steps are enough for other pieces to fade, so ten leave no doubt.
    EXPECT_EQ(shown(start), own);
    // The next blocker is put at the same midpoint, so the start piece has to be out of the way.
    scene().destroy(start);
    GameObject* b = blocker("Tile0W");
    steps(2);
    ASSERT_EQ(shown(b), hider->Fade);
    hider->hidingEnabled = false;
    // The box is not moved this time: with hiding off it gets its material back although it still
    // blocks the view, and the further 60 steps show that it does not fade again.
    stepsUntil([&] { return shown(b) == own; }, 60);
    EXPECT_EQ(shown(b), own);
    steps(60);
    EXPECT_EQ(shown(b), own);
}

TEST_F(Hiding, TheClipPointsAreTheNearPlaneCornersAndOneBehindTheCamera) {
    Camera* cam = Camera::main();
    GameObject& o = cam->gameObject();
    // Called directly with the camera's present pose, so the points belong to the same pose that
    // the expected values are taken from.
    hider->UpdateClipPoints(o.rotation(), o.position());
    // The angle is the field of view over 2.24, a little less than half of it: 60 degrees gives
    // about 26.8, not 30. The sideways reach comes from this angle, and the height is that reach
    // divided by the aspect ratio.
    const float a = cam->nearClipPlane() * std::tan(cam->fieldOfView() / 2.24f);
    // In camera space the expected corner does not depend on where the camera stands or looks;
    // point 1 lies on the positive x and y side.
    const Vec3 local = o.inverseTransformPoint(hider->ClipPoints[1]);
    EXPECT_NEAR(local.x, a, 1e-3);
    EXPECT_NEAR(local.y, a / cam->aspect(), 1e-3);
    EXPECT_NEAR(local.z, cam->nearClipPlane(), 1e-3);
    EXPECT_NEAR(glm::distance(hider->ClipPoints[4], o.position() - o.forward()), 0, 1e-4);
    // `ds` runs from the point behind the camera to one unit above the marble, the same target
    // that `between` uses.
    EXPECT_NEAR(hider->ds, glm::distance(hider->ClipPoints[4], marble()->position() + Vec3(0, 1, 0)), 1e-3);
}
