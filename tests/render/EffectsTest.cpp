/*
 * Tests particles, dissolves, trails, camera mapping and per-renderer materials by their state,
 * with a null renderer standing in for real drawing. The usual path is to build a scene through
 * open(), start the effect, run frames of a fixed length and read its counters or amounts. Frame
 * counts are chosen to fall just before or just after a limit, so changing a step length means
 * working the counts out again.
 */
#include "RenderFixture.h"
#include "platform/render/Camera.h"
#include "platform/render/Dissolve.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/assets/Primitives.h"
#include "platform/render/TrailRenderer.h"

namespace {
class EffectsTest : public SceneTest {
protected:
    void SetUp() override {
        // The base must run first: it starts the engine to which the renderer is then added.
        SceneTest::SetUp();
        Engine::addSubsystem(std::make_shared<NullRenderer>());
    }
};
}  // namespace

TEST_F(EffectsTest, ParticleBurstPlaysUntilItsLastParticleDies) {
    ParticleSystem* ps = nullptr;
    open("Fx", [&](Scene& s) {
        ParticleSystem::Settings st;
        st.duration = 0.2f;
        st.bursts = {{0, 30}};
        // Equal lower and upper bounds give all particles the same life, so they die together and
        // the counts below are exact.
        st.lifetime = {0.5f, 0.5f};
        ps = s.createObject("Explosion")->addComponent<ParticleSystem>(st);
    });
    EXPECT_FALSE(ps->isPlaying());
    ps->play();
    Engine::runFrames(1, 0.02);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 30);
    Engine::runFrames(20, 0.02);  // 0.42 s: emission over, particles alive
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    // 31 frames make 0.62 s, past the 0.5 s life of particles born at the start.
    Engine::runFrames(10, 0.02);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);

    Quality::setLevel(0);  // "Very low" emits a quarter
    ps->play();
    Engine::runFrames(1, 0.02);
    // A quarter of 30 is 7.5, and the count is rounded to 8, not cut to 7.
    EXPECT_EQ(ps->particleCount(), 8);
    // With these arguments the particles already alive go at once, without another frame.
    ps->stop(true, true);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(EffectsTest, LocalParticlesFollowTheirObject) {
    ParticleSystem* ps = nullptr;
    open("Fx", [&](Scene& s) {
        ParticleSystem::Settings st;
        st.bursts = {{0, 1}};
        // No speed and no radius keep the particle on its object's origin, so its world position
        // is simply that of the object.
        st.speed = {0, 0};
        st.radius = 0;
        st.space = ParticleSystem::Space::Local;
        ps = s.createObject("Wave")->addComponent<ParticleSystem>(st);
    });
    ps->play();
    Engine::runFrames(1, 0.02);
    ps->gameObject().setPosition(Vec3(5, 0, 0));
    // No frame runs after the move, so the position must be worked out from where the object
    // stands now.
    EXPECT_NEAR(ps->worldPosition(ps->particles().at(0)).x, 5, 1e-4f);
}

TEST_F(EffectsTest, DissolvePlaysOnceByGameTime) {
    Dissolve* fx = nullptr;
    MeshRenderer* mr = nullptr;
    open("Fx", [&](Scene& s) {
        GameObject* o = s.createObject("DissolveMesh");
        mr = o->addComponent<MeshRenderer>(Primitives::box(), nullptr);
        fx = o->addComponent<Dissolve>(Dissolve::Mode::Dissolve, 1.0f);
    });
    fx->play();
    Engine::runFrames(25, 0.02);
    EXPECT_TRUE(fx->isPlaying());
    // 25 frames are 0.5 s of a 1 s effect; the tolerance leaves room for one frame of 0.02 more or
    // less.
    EXPECT_NEAR(mr->dissolveAmount(), 0.5f, 0.03f);
    Engine::runFrames(30, 0.02);
    EXPECT_FALSE(fx->isPlaying());
    // Compared exactly: after 1.1 s the amount must be clamped to 1, not run past it.
    EXPECT_EQ(mr->dissolveAmount(), 1.0f);
    fx->setMode(Dissolve::Mode::Materialise);
    fx->play();
    // Materialise runs from 1 down to 0, so directly after play() the mesh is still fully
    // dissolved.
    EXPECT_EQ(mr->dissolveAmount(), 1.0f);
    Engine::runFrames(60, 0.02);
    EXPECT_EQ(mr->dissolveAmount(), 0.0f);
}

TEST_F(EffectsTest, TrailDropsPointsOlderThanItsTime) {
    TrailRenderer* tr = nullptr;
    open("Fx", [&](Scene& s) {
        tr = s.createObject("Ghost")->addComponent<TrailRenderer>();
        tr->setTime(0.5f);
    });
    // One point every 0.05 s for a whole second. A trail of 0.5 s keeps about 10 of the 20, and
    // the bounds below allow one more or less for the point on the limit.
    for (int i = 0; i < 20; ++i) {
        tr->gameObject().setPosition(Vec3(i * 0.5f, 0, 0));
        Engine::runFrames(1, 0.05);
    }
    EXPECT_LE(tr->positionCount(), 11);
    EXPECT_GE(tr->positionCount(), 9);
    tr->clear();
    EXPECT_EQ(tr->positionCount(), 0);
}

TEST_F(EffectsTest, CameraMapsTheLeftHandedWorldToTheScreen) {
    Camera* cam = nullptr;
    open("Cam", [&](Scene& s) {
        GameObject* o = s.createObject("Main Camera");
        o->setTag("MainCamera");
        cam = o->addComponent<Camera>();
    });
    EXPECT_EQ(Camera::main(), cam);
    // Looking along +z, +x is on the right and +y up; pixels from the bottom-left.
    const Vec3 centre = cam->worldToScreenPoint(Vec3(0, 0, 10));
    // The centre follows from the 1280 by 720 screen that SceneTest sets.
    EXPECT_NEAR(centre.x, 640, 0.01f);
    EXPECT_NEAR(centre.y, 360, 0.01f);
    // z is the distance along the view in world units, which is why a point behind the camera has
    // a negative one below.
    EXPECT_NEAR(centre.z, 10, 1e-4f);
    EXPECT_GT(cam->worldToScreenPoint(Vec3(1, 0, 10)).x, 640);
    EXPECT_GT(cam->worldToScreenPoint(Vec3(0, 1, 10)).y, 360);
    EXPECT_LT(cam->worldToScreenPoint(Vec3(0, 0, -10)).z, 0);
    const Ray r = cam->screenPointToRay(Vec2(640, 360));
    EXPECT_NEAR(r.direction.z, 1, 1e-4f);
    // An off-centre pixel at depth 7 goes to the world and back, so the two mappings must be exact
    // inverses.
    const Vec3 p = cam->screenToWorldPoint(Vec3(900, 100, 7));
    const Vec3 back = cam->worldToScreenPoint(p);
    EXPECT_NEAR(back.x, 900, 0.05f);
    EXPECT_NEAR(back.y, 100, 0.05f);
    EXPECT_NEAR(back.z, 7, 1e-3f);
    // Turned 90 degrees about y, the camera looks along +x.
    cam->gameObject().setEulerAngles(Vec3(0, 90, 0));
    EXPECT_NEAR(cam->worldToScreenPoint(Vec3(10, 0, 0)).x, 640, 0.01f);
    EXPECT_LT(cam->worldToScreenPoint(Vec3(10, 0, 1)).x, 640);  // +z is now on the left
}

TEST_F(EffectsTest, RendererOwnMaterialCopyLeavesTheSharedOneAlone) {
    open("Mat", [&](Scene& s) {
        auto shared = Material::create("Tile", Color::white());
        auto* a = s.createObject("A")->addComponent<MeshRenderer>(Primitives::box(), shared);
        auto* b = s.createObject("B")->addComponent<MeshRenderer>(Primitives::box(), shared);
        // The first call makes the copy and puts it in the renderer. Later calls must return that
        // same copy, or the red set here would be lost.
        a->ownMaterial()->setColor(Color::red());
        EXPECT_EQ(b->sharedMaterial()->color(), Color::white());
        EXPECT_EQ(a->ownMaterial()->color(), Color::red());
        EXPECT_NE(a->sharedMaterial(), shared);
    });
}
