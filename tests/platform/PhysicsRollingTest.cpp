// The marble rolling over what levels are made of: grids of tiles that are not
// quite flush, ramps, a half-pipe and a curved wall. It must never be stopped
// and never be lifted off the surface.
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

#include "EngineFixture.h"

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

enum class Grid { Flush, Heights, Gaps, SoloTiles, Staggered };

const char* name(Grid g) {
    switch (g) {
        case Grid::Flush:
            return "flush";
        case Grid::Heights:
            return "heights +-0.5 mm";
        case Grid::Gaps:
            return "1 mm gaps";
        case Grid::SoloTiles:
            return "every 7th tile solo";
        case Grid::Staggered:
            return "rows staggered by half a tile";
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
        // Staggered rows meet their neighbours' corners halfway along an edge.
        const float dx = kind == Grid::Staggered && row % 2 == 1 ? -2.0f : 0.0f;
        GameObject* t = makeBox(s, "Tile (" + std::to_string(i) + ")",
                                Vec3(2 + float(col) * pitch + dx, -0.125f + dy, 2 + float(row) * pitch),
                                Vec3(4, 0.25f, 4));
        if (kind == Grid::SoloTiles && i % 7 == 3) t->getComponent<BoxCollider>()->setMergeable(false);
    }
}

}  // namespace

TEST_F(EngineTest, BallDroppedOnASeamLandsWithoutBeingPushedAside) {
    // On the seam of two tiles and on the corner of four, with and without a
    // tile of its own among them (a box's ray normal drifts near its edge).
    for (bool solo : {false, true}) {
        for (Vec3 at : {Vec3(17, 2, 30), Vec3(18, 2, 30), Vec3(18.001f, 2, 29.999f)}) {
            GameObject* ball = nullptr;
            open("Drop", [&](Scene& s) {
                for (int i = 0; i < 60; ++i) {
                    GameObject* t =
                        makeBox(s, "Tile" + std::to_string(i),
                                Vec3(float(i % 6) * 4, -0.125f, float(i / 6) * 4), Vec3(4, 0.25f, 4));
                    if (solo && i % 7 == 3)
                        t->getComponent<BoxCollider>()->setMergeable(false);  // the one at (16, 32)
                }
                ball = makeMarble(s, at);
            });
            Engine::runStepFrames(300);
            const Vec3 p = ball->position();
            EXPECT_LT(glm::length(Vec2(p.x - at.x, p.z - at.z)), 1e-3f)
                << (solo ? "solo " : "merged ") << at.x;
            EXPECT_TRUE(ball->getComponent<RigidBody>()->isSleeping());
        }
    }
}

TEST_F(EngineTest, MarbleCrossesGridsOfTilesWithoutStoppingOrLifting) {
    // The marble loses some speed to its angular drag on any grid; an uneven
    // grid must not take more than the flush one does.
    // The two ends of the marble catalogue: the bounciest and slipperiest, and
    // the deadest and roughest.
    struct Material {
        float bounciness, friction;
    };
    std::map<std::tuple<float, float, float>, float> flushSlowest;
    for (Material mat : {Material{0.8f, 0.1f}, Material{0.2f, 0.5f}})
        for (Grid grid : {Grid::Flush, Grid::Heights, Grid::Gaps, Grid::SoloTiles, Grid::Staggered}) {
            for (float degrees : {30.0f, 45.0f}) {
                for (float speed : {5.0f, 20.0f, 60.0f, 150.0f}) {
                    std::ostringstream what;
                    what << name(grid) << ", " << degrees << " degrees, " << speed
                         << " units per second, bounciness " << mat.bounciness;
                    GameObject* ball = nullptr;
                    open(what.str(), [&](Scene& s) {
                        buildGrid(s, grid);
                        ball = makeMarble(s, Vec3(1, kRadius, 1), mat.bounciness, mat.friction);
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
                    const std::tuple<float, float, float> key{mat.bounciness, degrees, speed};
                    if (grid == Grid::Flush)
                        flushSlowest[key] = slowest;
                    else
                        EXPECT_GT(slowest, flushSlowest[key] * 0.98f) << what.str();
                }
            }
        }
}

namespace {

// A closed prism: the profile (in the x = 0 plane, counter-clockwise seen from
// +x, so its outside faces outwards) swept from x = -w/2 to x = w/2.
std::shared_ptr<Mesh> prism(const std::vector<Vec2>& profileZY, float width) {
    auto mesh = std::make_shared<Mesh>("Prism");
    std::vector<Vec3> v;
    std::vector<uint32_t> t;
    const auto n = uint32_t(profileZY.size());
    for (float x : {-width / 2, width / 2})
        for (Vec2 p : profileZY) v.push_back(Vec3(x, p.y, p.x));
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        // Side quad between profile points i and j.
        t.insert(t.end(), {i, j, n + j, i, n + j, n + i});
    }
    for (uint32_t i = 1; i + 1 < n; ++i) {
        t.insert(t.end(), {0, i + 1, i});          // the -x cap
        t.insert(t.end(), {n, n + i, n + i + 1});  // the +x cap
    }
    mesh->setVertices(v);
    mesh->setTriangles(t);
    return mesh;
}

// Picks the winding that faces outwards: the prism helper's caps and sides
// must agree with the mesh convention, whichever way the profile runs.
std::shared_ptr<Mesh> outward(std::shared_ptr<Mesh> m) {
    const auto& v = m->vertices();
    auto t = m->triangles();
    Vec3 centre(0);
    for (Vec3 p : v) centre += p / float(v.size());
    float outwards = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const Vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
        outwards += glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - centre);
    }
    if (outwards < 0)
        for (size_t i = 0; i + 2 < t.size(); i += 3) std::swap(t[i + 1], t[i + 2]);
    m->setTriangles(t);
    return m;
}

// A ramp from the end of a flat run (top at y = 0, ending at z = 0) rising at
// `degrees` over 6 units, then a long flat top. As boxes, or as one mesh
// piece each with shared corners.
enum class Pieces { Boxes, Meshes, MeshRampBetweenBoxes };

void buildRamp(Scene& s, float degrees, Pieces pieces) {
    const float a = glm::radians(degrees), len = 6;
    const Vec3 rampEnd(0, len * std::sin(a), len * std::cos(a));
    auto add = [&](const std::string& name, Vec3 pos, Vec3 euler, std::vector<Vec2> profile, Vec3 boxSize) {
        GameObject* o = s.createObject(name);
        o->setPosition(pos);
        o->setEulerAngles(euler);
        if (!profile.empty())
            o->addComponent<MeshCollider>()->setMesh(outward(prism(profile, 4)));
        else
            o->addComponent<BoxCollider>()->setSize(boxSize);
    };
    const std::vector<Vec2> rampProfile{
        {0, 0}, {0, -0.25f}, {rampEnd.z, rampEnd.y - 0.25f}, {rampEnd.z, rampEnd.y}};
    // Mesh profiles are in world coordinates.
    if (pieces == Pieces::Meshes) {
        add("Low", Vec3(0), Vec3(0), {{-12, 0}, {-12, -0.25f}, {0, -0.25f}, {0, 0}}, Vec3(0));
        add("Ramp", Vec3(0), Vec3(0), rampProfile, Vec3(0));
        add("High", Vec3(0), Vec3(0),
            {{rampEnd.z, rampEnd.y},
             {rampEnd.z, rampEnd.y - 0.25f},
             {rampEnd.z + 40, rampEnd.y - 0.25f},
             {rampEnd.z + 40, rampEnd.y}},
            Vec3(0));
    } else {
        add("Low", Vec3(0, -0.125f, -6), Vec3(0), {}, Vec3(4, 0.25f, 12));
        // The ramp's top face runs from the low run's edge to the high run's.
        const Vec3 mid = rampEnd * 0.5f + Vec3(0, -0.125f * std::cos(a), 0.125f * std::sin(a));
        if (pieces == Pieces::Boxes)
            add("Ramp", mid, Vec3(-degrees, 0, 0), {}, Vec3(4, 0.25f, len));
        else
            add("Ramp", Vec3(0), Vec3(0), rampProfile, Vec3(0));
        add("High", rampEnd + Vec3(0, -0.125f, 20), Vec3(0), {}, Vec3(4, 0.25f, 40));
    }
}

}  // namespace

TEST_F(EngineTest, MarbleRollsUpAndDownRampsAcrossEveryJoint) {
    for (Pieces pieces : {Pieces::Boxes, Pieces::Meshes, Pieces::MeshRampBetweenBoxes}) {
        for (float degrees : {15.0f, 30.0f, 45.0f}) {
            for (bool up : {true, false}) {
                std::ostringstream what;
                what << (up ? "up " : "down ") << degrees << " degrees, "
                     << (pieces == Pieces::Boxes    ? "boxes"
                         : pieces == Pieces::Meshes ? "meshes"
                                                    : "a mesh ramp between boxes");
                const float a = glm::radians(degrees);
                const Vec3 rampEnd(0, 6 * std::sin(a), 6 * std::cos(a));
                GameObject* ball = nullptr;
                open(what.str(), [&](Scene& s) {
                    buildRamp(s, degrees, pieces);
                    ball = makeMarble(s, up ? Vec3(0, kRadius, -8) : rampEnd + Vec3(0, kRadius, 8));
                });
                auto* rb = ball->getComponent<RigidBody>();
                Engine::runStepFrames(5);
                // Up: enough speed to reach the top with some to spare; down: a push.
                const float speed = up ? std::sqrt(2 * 9.81f * rampEnd.y * 1.4f) + 1.5f : 4;
                roll(rb, Vec3(0, 0, up ? speed : -speed));
                bool crossedLow = false, crossedHigh = false;
                float slowest = 1e9f;
                for (int i = 0; i < 400; ++i) {
                    Engine::runStepFrames(1);
                    const Vec3 p = ball->position();
                    if (up) {
                        crossedLow = crossedLow || p.z > 0.5f;
                        crossedHigh = crossedHigh || p.z > rampEnd.z + 0.5f;
                        if (p.z > rampEnd.z + 4) break;
                    } else {
                        crossedHigh = crossedHigh || p.z < rampEnd.z - 0.5f;
                        crossedLow = crossedLow || p.z < -0.5f;
                        if (p.z < -4) break;
                    }
                    slowest = std::min(slowest, glm::length(rb->velocity()));
                }
                EXPECT_TRUE(crossedLow && crossedHigh) << what.str() << " ends at " << ball->position().z;
                EXPECT_GT(slowest, 1.0f) << what.str();
                // Down, it is rolling on the low run at the end; up, it may
                // leave the crest (it goes up there), but lands on the high run.
                if (up) Engine::runStepFrames(100);
                const float surface = up ? rampEnd.y : 0.0f;
                EXPECT_LT(std::abs(ball->position().y - surface - kRadius), 0.05f) << what.str();
            }
        }
    }
}

namespace {

// An open surface from rows of points (row i, column j), wound to face `inside`.
std::shared_ptr<Mesh> sheet(const std::vector<std::vector<Vec3>>& rows, Vec3 insidePoint,
                            bool insideIsAxisY) {
    auto mesh = std::make_shared<Mesh>("Sheet");
    std::vector<Vec3> v;
    std::vector<uint32_t> t;
    const auto cols = uint32_t(rows[0].size());
    for (const auto& r : rows) v.insert(v.end(), r.begin(), r.end());
    for (uint32_t i = 0; i + 1 < rows.size(); ++i)
        for (uint32_t j = 0; j + 1 < cols; ++j) {
            const uint32_t a = i * cols + j, b = a + 1, c = a + cols, d = c + 1;
            for (auto [p, q, r] : {std::tuple{a, b, d}, std::tuple{a, d, c}}) {
                const Vec3 n = glm::cross(v[q] - v[p], v[r] - v[p]);
                Vec3 toward = insidePoint - v[p];
                if (insideIsAxisY) toward.y = 0;
                if (glm::dot(n, toward) >= 0)
                    t.insert(t.end(), {p, q, r});
                else
                    t.insert(t.end(), {p, r, q});
            }
        }
    mesh->setVertices(v);
    mesh->setTriangles(t);
    return mesh;
}

}  // namespace

namespace {

// A ball's energy per unit mass: moving, spinning (a solid sphere) and height.
float energyOf(GameObject* ball) {
    auto* rb = ball->getComponent<RigidBody>();
    const Vec3 v = rb->velocity(), w = rb->angularVelocity();
    return 0.5f * glm::dot(v, v) + 0.2f * kRadius * kRadius * glm::dot(w, w) + 9.81f * ball->position().y;
}

}  // namespace

TEST_F(EngineTest, HalfPipeAndCurvedWallCarryTheMarbleWithoutHops) {
    // A half-pipe of radius 3 along z: the marble thrown along it and a little
    // across rides up a side and back, always against the surface, and never
    // gains energy. The long pipe gives the fast marble many crossings.
    struct PipeCase {
        float speed;
        int rows;  // two units each
    };
    for (PipeCase pc :
         {PipeCase{10, 40}, PipeCase{15, 40}, PipeCase{30, 40}, PipeCase{60, 40}, PipeCase{60, 200}}) {
        const float R = 3, speed = pc.speed, end = float(pc.rows) * 2 - 10;
        std::ostringstream what;
        what << "half-pipe " << pc.rows * 2 << " units long at " << speed << " units per second";
        GameObject* ball = nullptr;
        open(what.str(), [&](Scene& s) {
            std::vector<std::vector<Vec3>> rows;
            for (int i = 0; i <= pc.rows; ++i) {
                std::vector<Vec3> row;
                for (int j = 0; j <= 24; ++j) {
                    const float phi = glm::radians(-90.0f + 7.5f * float(j));
                    row.push_back(Vec3(R * std::sin(phi), R - R * std::cos(phi), float(i) * 2 - 4));
                }
                rows.push_back(row);
            }
            s.createObject("Pipe")->addComponent<MeshCollider>()->setMesh(sheet(rows, Vec3(0, R, 0), false));
            ball = makeMarble(s, Vec3(0, kRadius, 0));
        });
        auto* rb = ball->getComponent<RigidBody>();
        Engine::runStepFrames(5);
        roll(rb, Vec3(6, 0, speed));
        const float e0 = energyOf(ball);
        float off = 0, gained = 0;
        for (int i = 0; i < 600 && ball->position().z < end; ++i) {
            Engine::runStepFrames(1);
            const Vec3 p = ball->position();
            if (p.y < R) off = std::max(off, std::abs(glm::length(Vec2(p.x, p.y - R)) - (R - kRadius)));
            gained = std::max(gained, energyOf(ball) - e0);
        }
        EXPECT_GT(ball->position().z, end) << what.str();
        EXPECT_LT(off, 0.05f) << what.str();
        EXPECT_LT(gained, 0.01f * e0) << what.str() << ": no energy from the surface";
    }
    // A curved wall (a quarter of a circle of radius 6, one unit high, standing
    // on the floor): the marble runs into it along its tangent and is led round
    // it. On a slippery wall it stays on the floor. Against a rough one a real
    // ball climbs: the spin it brought from the floor keeps its axis while the
    // path turns, so the spin's part along the path drives the point touching
    // the wall downwards, and the wall's friction pushes the ball up (a ball
    // rolling round the inside of a cup does the same). Integrated finely, the
    // ball on this wall with this friction goes over its top at 30 u/s (1.4
    // units up by the quarter's end) and at 60 (2 units). What must hold: it
    // never gains energy, the wall's friction gives it at most the spin's share
    // of its speed upwards (2/7, as for a sliding ball coming to roll), and it
    // is never thrown off the face it is being led round.
    for (float speed : {15.0f, 30.0f, 60.0f}) {
        for (bool rough : {false, true}) {
            std::ostringstream what;
            what << (rough ? "rough" : "slippery") << " wall at " << speed << " units per second";
            const float R = 6, top = 1;
            GameObject* ball = nullptr;
            open(what.str(), [&](Scene& s) {
                makeBox(s, "Floor", Vec3(0, -0.125f, 0), Vec3(40, 0.25f, 40));
                std::vector<std::vector<Vec3>> rows;
                for (int i = 0; i <= 2; ++i) {
                    std::vector<Vec3> row;
                    for (int j = 0; j <= 32; ++j) {
                        const float phi = glm::radians(-20.0f + 5.0f * float(j));
                        row.push_back(Vec3(R * std::cos(phi), float(i) * top / 2, R * std::sin(phi)));
                    }
                    rows.push_back(row);
                }
                auto* wall = s.createObject("Wall")->addComponent<MeshCollider>();
                wall->setMesh(sheet(rows, Vec3(0), true));
                if (!rough) {
                    wall->material()->staticFriction = wall->material()->dynamicFriction = 0;
                    wall->material()->frictionCombine = PhysicMaterial::Combine::Minimum;
                }
                const float start = glm::radians(-15.0f);
                ball = makeMarble(s, Vec3(std::cos(start), 0, std::sin(start)) * (R - kRadius - 0.02f) +
                                         Vec3(0, kRadius, 0));
            });
            auto* rb = ball->getComponent<RigidBody>();
            Engine::runStepFrames(2);
            const float start = glm::radians(-15.0f);
            roll(rb, Vec3(-std::sin(start), 0, std::cos(start)) * speed);
            const float e0 = energyOf(ball);
            float lift = 0, upwards = 0, gained = 0, thrownOff = 0, apex = 0;
            int along = 0;
            bool over = false;
            for (int i = 0; i < 300; ++i) {
                Engine::runStepFrames(1);
                const Vec3 p = ball->position();
                const float fromAxis = glm::length(Vec2(p.x, p.z));
                gained = std::max(gained, energyOf(ball) - e0);
                apex = std::max(apex, p.y - kRadius);
                over = over || fromAxis > R;
                if (over) continue;  // over the top: only its energy counts
                lift = std::max(lift, p.y - kRadius);
                upwards = std::max(upwards, rb->velocity().y);
                // Below the wall's top and past where it met the face.
                if (i > 3 && p.x > 0 && p.z > 0 && p.y < top)
                    thrownOff = std::max(thrownOff, (R - kRadius) - fromAxis);
                if (p.z > 0 && p.x > 0) ++along;
                if (p.x < 0) break;  // round the quarter and off its end
            }
            EXPECT_LT(gained, 0.01f * e0) << what.str() << ": no energy from the wall";
            EXPECT_LT(apex, 0.7f * speed * speed / 9.81f) << what.str();
            EXPECT_LT(upwards, speed * 2 / 7) << what.str();
            // The facets meet in valleys 5 degrees apart: crossing one is no hit.
            EXPECT_LT(thrownOff, 0.05f) << what.str();
            if (!rough || speed <= 15) {
                EXPECT_FALSE(over) << what.str();
                EXPECT_LT(lift, rough ? 0.15f : 0.01f) << what.str();
                // Led round: it leaves the quarter's end running along -x.
                const Vec3 v = rb->velocity();
                EXPECT_LT(v.x, -0.9f * glm::length(Vec2(v.x, v.z))) << what.str();
                const float arcSteps = (R - kRadius) * glm::half_pi<float>() / (speed * 0.02f);
                EXPECT_GT(float(along), 0.6f * arcSteps) << what.str();
            }
        }
    }
}

TEST_F(EngineTest, MarbleOverTheEndOfAFinelyMadeFloorTipsOff) {
    // A flat floor of small triangles ending at x = 0; the marble laid with its
    // centre just past the end rests on the end's edge only, so it tips over
    // and falls, however flat the triangles it touches are.
    GameObject* ball = nullptr;
    open("FineFloor", [&](Scene& s) {
        std::vector<std::vector<Vec3>> rows;
        for (int i = 0; i <= 40; ++i) {
            std::vector<Vec3> row;
            for (int j = 0; j <= 40; ++j) row.push_back(Vec3(float(j) * 0.1f - 4, 0, float(i) * 0.1f - 2));
            rows.push_back(row);
        }
        s.createObject("Floor")->addComponent<MeshCollider>()->setMesh(sheet(rows, Vec3(0, 1, 0), false));
        ball = makeMarble(s, Vec3(0.05f, kRadius, 0.03f));
    });
    Engine::runStepFrames(100);
    EXPECT_LT(ball->position().y, -1.0f);
}
