// The marble rolling over what levels are made of: grids of tiles that are not
// quite flush, ramps, a half-pipe and a curved wall. It must never be stopped
// and never be lifted off the surface.
#include "EngineFixture.h"

#include <cmath>
#include <map>
#include <random>
#include <sstream>

namespace {

constexpr float kRadius = 0.5f;

// The marble of the game: radius 0.5, mass 1, continuous collision, the
// material of a middling marble type.
GameObject* makeMarble(Scene& s, Vec3 pos, float bounciness = 0.5f, float friction = 0.3f) {
    GameObject* ball = makeBall(s, "Marble", pos, kRadius);
    auto m = ball->getComponent<SphereCollider>()->material();
    m->bounciness = bounciness;
    m->staticFriction = m->dynamicFriction = friction;
    return ball;
}

void roll(RigidBody* rb, Vec3 v) {
    rb->setVelocity(v);
    rb->setAngularVelocity(glm::cross(Vec3(0, 1, 0), v) / kRadius);
}

enum class Grid { Flush, Heights, Gaps, SoloTiles };

const char* name(Grid g) {
    switch (g) {
        case Grid::Flush: return "flush";
        case Grid::Heights: return "heights +-0.5 mm";
        case Grid::Gaps: return "1 mm gaps";
        case Grid::SoloTiles: return "every 7th tile solo";
    }
    return "";
}

// A 20 x 20 grid of 4 x 0.25 x 4 tiles with their tops at y = 0 (give or take
// the offsets), its corner at the origin.
void buildGrid(Scene& s, Grid kind) {
    std::mt19937 rng(7);
    const float pitch = kind == Grid::Gaps ? 4.001f : 4.0f;
    for (int i = 0; i < 400; ++i) {
        const int row = i / 20, col = i % 20;
        float dy = 0;
        if (kind == Grid::Heights) dy = (rng() & 1) ? 0.0005f : -0.0005f;
        GameObject* t = makeBox(s, "Tile (" + std::to_string(i) + ")",
                                Vec3(2 + float(col) * pitch, -0.125f + dy, 2 + float(row) * pitch), Vec3(4, 0.25f, 4));
        if (kind == Grid::SoloTiles && i % 7 == 3) t->getComponent<BoxCollider>()->setMergeable(false);
    }
}

}  // namespace

TEST_F(EngineTest, MarbleCrossesGridsOfTilesWithoutStoppingOrLifting) {
    // The marble loses some speed to its angular drag on any grid; an uneven
    // grid must not take more than the flush one does.
    std::map<std::pair<float, float>, float> flushSlowest;
    for (Grid grid : {Grid::Flush, Grid::Heights, Grid::Gaps, Grid::SoloTiles}) {
        for (float degrees : {30.0f, 45.0f}) {
            for (float speed : {5.0f, 20.0f, 60.0f, 150.0f}) {
                std::ostringstream what;
                what << name(grid) << ", " << degrees << " degrees, " << speed << " units per second";
                GameObject* ball = nullptr;
                open(what.str(), [&](Scene& s) {
                    buildGrid(s, grid);
                    // The bounciest marble type: a hop shows most on it.
                    ball = makeMarble(s, Vec3(1, kRadius, 1), 0.8f, 0.1f);
                });
                auto* rb = ball->getComponent<RigidBody>();
                Engine::runStepFrames(5);  // settle
                const float a = glm::radians(degrees);
                roll(rb, Vec3(std::sin(a), 0, std::cos(a)) * speed);
                float lift = 0, slowest = speed;
                int steps = 0;
                while (ball->position().x < 76 && ball->position().z < 76 && steps < 2000) {
                    Engine::runStepFrames(1);
                    ++steps;
                    lift = std::max(lift, ball->position().y - kRadius - 0.0005f);
                    const Vec3 v = rb->velocity();
                    slowest = std::min(slowest, std::sqrt(v.x * v.x + v.z * v.z));
                }
                EXPECT_TRUE(ball->position().x >= 76 || ball->position().z >= 76) << what.str();
                EXPECT_LT(lift, 0.05f) << what.str();
                EXPECT_GT(slowest, speed * 0.5f) << what.str();
                const std::pair<float, float> key{degrees, speed};
                if (grid == Grid::Flush) flushSlowest[key] = slowest;
                else EXPECT_GT(slowest, flushSlowest[key] * 0.98f) << what.str();
            }
        }
    }
}
