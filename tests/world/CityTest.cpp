// The real city: the committed "GameScene_1" with its baked navigation mesh, loaded the way the
// game loads it. Nearest points, walls, paths and agents on the streets; civilians' routes;
// trigger contacts and the see-through ray among its buildings.
#include "tests/world/WorldTestKit.h"

#include "platform/assets/Json.h"
#include "platform/assets/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/world/Collider.h"
#include "platform/world/NavMesh.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/Physics.h"
#include "platform/world/Renderer.h"
#include "platform/world/WorldComponents.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using dv::NavMeshHit;
using dv::Vector3;

constexpr float kGroundY = -3.4f;
constexpr int kStreetsAndSquares = 9; // areas 0 and 3, the mask the match samples with

// A building's footprint as the scene places it.
struct Footprint {
    dv::GameObject* object;
    float x0, z0, x1, z1, top;
    float Width() const { return std::min(x1 - x0, z1 - z0); }
    float CenterX() const { return 0.5f * (x0 + x1); }
    float CenterZ() const { return 0.5f * (z0 + z1); }
    bool Contains(const Vector3& p, float inset) const {
        return p.x > x0 + inset && p.x < x1 - inset && p.z > z0 + inset && p.z < z1 - inset;
    }
};

// Does the segment a-b cross the rectangle (in x and z)? Liang-Barsky clipping.
bool SegmentCrosses(const Vector3& a, const Vector3& b, const Footprint& f, float inset) {
    float t0 = 0.0f, t1 = 1.0f;
    const float d[2] = {b.x - a.x, b.z - a.z};
    const float p0[2] = {a.x, a.z};
    const float lo[2] = {f.x0 + inset, f.z0 + inset};
    const float hi[2] = {f.x1 - inset, f.z1 - inset};
    for (int axis = 0; axis < 2; ++axis) {
        if (std::fabs(d[axis]) < 1e-6f) {
            if (p0[axis] <= lo[axis] || p0[axis] >= hi[axis]) {
                return false;
            }
            continue;
        }
        float ta = (lo[axis] - p0[axis]) / d[axis];
        float tb = (hi[axis] - p0[axis]) / d[axis];
        if (ta > tb) {
            std::swap(ta, tb);
        }
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 >= t1) {
            return false;
        }
    }
    return true;
}

class CityTest : public ::testing::Test {
protected:
    void SetUp() override {
        dv::RegisterWorldComponents();
        ASSERT_TRUE(dv::SceneManager::LoadScene("GameScene_1")) << world.log().Dump();
        ASSERT_TRUE(dv::NavMesh::IsLoaded()) << "the scene names its baked mesh";
        dv::GameObject* city = dv::GameObject::Find("City");
        ASSERT_NE(city, nullptr);
        CollectBuildings(city->transform());
        ASSERT_GT(buildings.size(), 20u);
    }
    void TearDown() override { dv::NavMesh::Unload(); }

    void CollectBuildings(dv::Transform& node) {
        for (dv::Transform* child : node.Children()) {
            dv::GameObject& go = child->gameObject();
            if (go.Name().rfind("Building", 0) == 0) {
                // Collider and renderer on the building's own object, as the see-through ray needs.
                EXPECT_NE(go.GetComponent<dv::BoxCollider>(), nullptr) << go.Name();
                EXPECT_NE(go.GetComponent<dv::MeshRenderer>(), nullptr) << go.Name();
                const Vector3 p = child->Position();
                const Vector3 s = child->LossyScale();
                buildings.push_back(
                    {&go, p.x - s.x / 2, p.z - s.z / 2, p.x + s.x / 2, p.z + s.z / 2, p.y + s.y / 2});
            }
            CollectBuildings(*child);
        }
    }

    // Buildings whose every side is wider than `width`.
    std::vector<Footprint> WiderThan(float width) const {
        std::vector<Footprint> out;
        for (const Footprint& f : buildings) {
            if (f.Width() > width) {
                out.push_back(f);
            }
        }
        return out;
    }

    // Of those, the ones with streets on all four sides (alone in their block).
    std::vector<Footprint> StandingAlone(float width) const {
        std::vector<Footprint> out;
        for (const Footprint& f : WiderThan(width)) {
            const bool touches = std::any_of(buildings.begin(), buildings.end(), [&](const Footprint& o) {
                return o.object != f.object && o.x0 < f.x1 + 1 && o.x1 > f.x0 - 1 && o.z0 < f.z1 + 1 &&
                       o.z1 > f.z0 - 1;
            });
            if (!touches) {
                out.push_back(f);
            }
        }
        return out;
    }

    bool InsideAnyBuilding(const Vector3& p) const {
        return std::any_of(buildings.begin(), buildings.end(),
                           [&](const Footprint& f) { return f.Contains(p, 0.0f); });
    }

    dv::NavMeshAgent* MakeAgent(const Vector3& at) {
        dv::GameObject* go = dv::GameObject::Create("Walker");
        go->transform().SetPosition(at);
        auto* agent = go->AddComponent<dv::NavMeshAgent>();
        agent->obstacleAvoidanceType = dv::ObstacleAvoidanceType::LowQuality;
        return agent;
    }

    dvtest::TestWorld world;
    std::vector<Footprint> buildings;
};

TEST_F(CityTest, NearestPointIsFoundAboveTheStreetsAndNotFromTheMiddleOfAWideBuilding) {
    dv::GameObject* start = dv::GameObject::Find("StartPos_Player");
    ASSERT_NE(start, nullptr);
    const Vector3 s = start->transform().Position();
    NavMeshHit hit;
    ASSERT_TRUE(dv::NavMesh::SamplePosition({s.x, -3.0f, s.z}, hit, 10.0f, kStreetsAndSquares));
    EXPECT_NEAR(hit.position.x, s.x, 0.05f);
    EXPECT_NEAR(hit.position.z, s.z, 0.05f);
    EXPECT_NEAR(hit.position.y, kGroundY, 0.15f);
    EXPECT_EQ(hit.mask, 1 << dv::NavArea::kStreet) << "the start lies on the asphalt";

    const std::vector<Footprint> wide = WiderThan(24.0f);
    ASSERT_GE(wide.size(), 3u) << "the city has big buildings";
    for (const Footprint& f : wide) {
        EXPECT_FALSE(
            dv::NavMesh::SamplePosition({f.CenterX(), -3.0f, f.CenterZ()}, hit, 10.0f, kStreetsAndSquares))
            << f.object->Name() << " has walkable ground at " << hit.position.x << ", " << hit.position.z;
    }
}

TEST_F(CityTest, TheMatchFindsSpawnPointsAllOverItsSamplingArea) {
    // The match draws x in [-190, 90) and z in [-66, 160) at y = -3 and keeps what lies within 10
    // units on the streets and squares; it needs 50 of them quickly. Sample the area on a grid.
    int tried = 0, found = 0;
    int quadrants[2][2] = {};
    for (int x = -190; x < 90; x += 5) {
        for (int z = -66; z < 160; z += 5) {
            ++tried;
            NavMeshHit hit;
            if (dv::NavMesh::SamplePosition({static_cast<float>(x), -3.0f, static_cast<float>(z)}, hit, 10.0f,
                                            kStreetsAndSquares)) {
                ++found;
                EXPECT_TRUE(hit.mask == 1 || hit.mask == 8) << hit.mask;
                EXPECT_FALSE(InsideAnyBuilding(hit.position));
                ++quadrants[x < -50 ? 0 : 1][z < 47 ? 0 : 1];
            }
        }
    }
    EXPECT_GT(found, tried * 6 / 10) << found << " of " << tried;
    for (auto& row : quadrants) {
        for (int count : row) {
            EXPECT_GT(count, tried / 8) << "every quarter of the city has streets";
        }
    }
}

TEST_F(CityTest, ClosestEdgeBesideAWallPointsFromTheWallIntoTheStreet) {
    const std::vector<Footprint> wide = StandingAlone(24.0f);
    ASSERT_FALSE(wide.empty());
    for (const Footprint& f : wide) {
        SCOPED_TRACE(f.object->Name());
        struct Side {
            Vector3 at;     // 1.5 units out from the middle of the face
            Vector3 normal; // out of the building
        };
        const Side sides[] = {
            {{f.x0 - 1.5f, kGroundY, f.CenterZ()}, {-1, 0, 0}},
            {{f.x1 + 1.5f, kGroundY, f.CenterZ()}, {1, 0, 0}},
            {{f.CenterX(), kGroundY, f.z0 - 1.5f}, {0, 0, -1}},
            {{f.CenterX(), kGroundY, f.z1 + 1.5f}, {0, 0, 1}},
        };
        for (const Side& side : sides) {
            NavMeshHit hit;
            ASSERT_TRUE(dv::NavMesh::FindClosestEdge(side.at, hit, kStreetsAndSquares));
            EXPECT_GT(Vector3::Dot(hit.normal, side.normal), 0.95f)
                << "normal " << hit.normal.x << ", " << hit.normal.z;
            // The edge is the wall kept half a unit (the agents' radius) off the face.
            EXPECT_NEAR(hit.distance, 1.0f, 0.3f);
        }
    }
}

TEST_F(CityTest, APathAcrossABlockLeadsAroundIt) {
    const std::vector<Footprint> wide = StandingAlone(24.0f);
    ASSERT_FALSE(wide.empty());
    for (const Footprint& f : wide) {
        SCOPED_TRACE(f.object->Name());
        const Vector3 from(f.x0 - 2.0f, kGroundY, f.CenterZ());
        const Vector3 to(f.x1 + 2.0f, kGroundY, f.CenterZ());
        dv::NavPath path;
        ASSERT_TRUE(dv::NavMesh::CalculatePath(from, to, kStreetsAndSquares, path));
        EXPECT_EQ(path.status, dv::NavPathStatus::Complete);
        ASSERT_GE(path.corners.size(), 4u) << "round two corners of the block at least";
        float length = 0.0f;
        for (size_t i = 1; i < path.corners.size(); ++i) {
            const Vector3& a = path.corners[i - 1];
            const Vector3& b = path.corners[i];
            length += Vector3::Distance(a, b);
            for (const Footprint& other : buildings) {
                EXPECT_FALSE(SegmentCrosses(a, b, other, 0.1f))
                    << "leg " << i << " cuts " << other.object->Name();
            }
        }
        // Out to a corner and back in again: at least the building's depth on top of the width.
        const float around = (f.z1 - f.z0) + Vector3::Distance(from, to);
        EXPECT_GT(length, 0.9f * around) << "the walk goes round the building, not through it";
        EXPECT_NEAR(path.corners.back().x, to.x, 0.1f);
        EXPECT_NEAR(path.corners.back().z, to.z, 0.1f);
    }
}

TEST_F(CityTest, AnAgentDrivenAtAWallSlidesAlongItAndNeverEndsInsideABuilding) {
    const Footprint f = StandingAlone(24.0f).front();
    // Start in the street off the west face, below its middle; drive east-north-east into it.
    dv::NavMeshAgent* agent = MakeAgent({f.x0 - 3.0f, kGroundY, f.z0 + 4.0f});
    ASSERT_TRUE(agent->IsOnNavMesh());
    const Vector3 velocity(4.0f, 0.0f, 1.5f);
    for (int frame = 0; frame < 120; ++frame) {
        agent->SetVelocity(velocity);
        world.Step();
        const Vector3 p = agent->transform().Position();
        ASSERT_FALSE(InsideAnyBuilding(p)) << "frame " << frame << " at " << p.x << ", " << p.z;
        ASSERT_LT(p.x, f.x0) << "frame " << frame;
    }
    const Vector3 end = agent->transform().Position();
    EXPECT_NEAR(end.x, f.x0 - 0.5f, 0.15f) << "pressed against the wall, half a unit off";
    // Two seconds of 1.5 units a second along the wall, and the push into it turned into no
    // movement rather than a stop.
    EXPECT_NEAR(end.z - (f.z0 + 4.0f), 3.0f, 0.3f);
    EXPECT_NEAR(end.y, kGroundY, 0.15f);
}

TEST_F(CityTest, DisablingMovingAndEnablingAnAgentJumpsAcrossABuilding) {
    const Footprint f = StandingAlone(24.0f).front();
    dv::NavMeshAgent* agent = MakeAgent({f.x0 - 3.0f, kGroundY, f.CenterZ()});
    ASSERT_TRUE(agent->IsOnNavMesh());
    world.Step();

    const Vector3 across(f.x1 + 3.0f, kGroundY, f.CenterZ());
    agent->SetEnabled(false);
    agent->transform().SetPosition(across);
    agent->SetEnabled(true);
    world.Step();
    const Vector3 p = agent->transform().Position();
    EXPECT_NEAR(p.x, across.x, 0.05f);
    EXPECT_NEAR(p.z, across.z, 0.05f);
    EXPECT_TRUE(agent->IsOnNavMesh());

    // The same move with the agent enabled is a walk, stopped by the building's west wall.
    agent->transform().SetPosition({f.x0 - 3.0f, kGroundY, f.CenterZ()});
    world.Step();
    EXPECT_GT(agent->transform().Position().x, f.x1) << "a written position slides from where it stood";
}

TEST_F(CityTest, AVelocityNoLongerRewrittenBrakesToRest) {
    dv::GameObject* start = dv::GameObject::Find("StartPos_Player");
    ASSERT_NE(start, nullptr);
    dv::NavMeshAgent* agent = MakeAgent(start->transform().Position());
    for (int i = 0; i < 30; ++i) {
        agent->SetVelocity({0, 0, 4});
        world.Step();
    }
    // Acceleration 8: from 4 units a second to rest in half a second, having covered about 1 unit.
    const Vector3 released = agent->transform().Position();
    world.StepSeconds(0.25);
    EXPECT_NEAR(agent->Velocity().Magnitude(), 2.0f, 0.2f);
    world.StepSeconds(0.35);
    EXPECT_LT(agent->Velocity().Magnitude(), 1e-3f);
    const Vector3 rest = agent->transform().Position();
    EXPECT_NEAR(rest.z - released.z, 1.0f, 0.15f);
    world.StepSeconds(0.5);
    EXPECT_NEAR(Vector3::Distance(agent->transform().Position(), rest), 0.0f, 1e-4f);
}

TEST_F(CityTest, EveryCivilianRouteWalksOnTheStreets) {
    dv::GameObject* group = dv::GameObject::Find("EnemySpawners");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->transform().ChildCount(), 24);
    const float lanes[] = {-6, -4, -2, 0, 2, 4}; // the sideways offsets civilians keep to
    for (dv::Transform* spawner : group->transform().Children()) {
        SCOPED_TRACE(spawner->Name());
        const auto& roads = spawner->Children();
        ASSERT_GE(roads.size(), 2u);
        for (const dv::Transform* road : roads) {
            EXPECT_NEAR(road->Position().y, kGroundY, 0.01f) << "road points lie at ground height";
        }
        // Walks 0 -> 1 -> ... -> last -> 1, each leg straight toward the next point's lane.
        for (size_t i = 0; i < roads.size(); ++i) {
            const dv::Transform* a = roads[i];
            const dv::Transform* b = roads[i + 1 < roads.size() ? i + 1 : 1];
            for (float lane : lanes) {
                const Vector3 from = a->Position() + a->Right() * lane;
                const Vector3 to = b->Position() + b->Right() * lane;
                const int steps = static_cast<int>(Vector3::Distance(from, to)) + 1;
                for (int k = 0; k <= steps; ++k) {
                    const Vector3 p =
                        Vector3::Lerp(from, to, static_cast<float>(k) / static_cast<float>(steps));
                    NavMeshHit hit;
                    ASSERT_TRUE(dv::NavMesh::SamplePosition(p, hit, 0.3f, kStreetsAndSquares))
                        << "leg " << i << " lane " << lane << " leaves the street at " << p.x << ", " << p.z;
                }
            }
        }
    }

    // What the match reads from the scene file: 24 spawners of capacity 20 (14 once scaled).
    std::ifstream in(std::string(DV_DEFAULT_RESOURCES_DIR) + "/Scenes/GameScene_1.scene");
    const dv::Json scene = dv::Json::parse(in);
    int spawners = 0;
    uint32_t civilians = 0;
    for (const dv::Json& node : scene["objects"]) {
        for (const dv::Json& child : node.value("children", dv::Json::array())) {
            for (const dv::Json& component : child.value("components", dv::Json::array())) {
                if (component["type"] == "EnemySpawner") {
                    ++spawners;
                    civilians += static_cast<uint32_t>(component["CreateEnemyCount"].get<uint32_t>() * 0.7);
                }
            }
        }
    }
    EXPECT_EQ(spawners, 24);
    EXPECT_EQ(civilians, 336u);
}

// Trigger contacts in a street of the city: the buildings' static colliders sit on layer 0, which
// touches nothing, so only the moving triggers meet.
TEST_F(CityTest, ATriggerContactBeginsOnceAndBothSidesHearIt) {
    const Vector3 s = dv::GameObject::Find("StartPos_Player")->transform().Position();
    dv::GameObject* member = worldtest::MakeSphere("Member", s, 20);
    dv::GameObject* civilian = worldtest::MakeSphere("Civilian", s + Vector3(3, 0, 0), 30);
    world.Step();
    EXPECT_TRUE(worldtest::LogOf(member).Take().empty());

    civilian->transform().SetPosition(s + Vector3(0.6f, 0, 0));
    world.Step(3);
    EXPECT_EQ(worldtest::LogOf(member).Take(),
              (worldtest::Notices{"Enter Civilian", "Stay Civilian", "Stay Civilian"}));
    EXPECT_EQ(worldtest::LogOf(civilian).Take(),
              (worldtest::Notices{"Enter Member", "Stay Member", "Stay Member"}));

    civilian->transform().SetPosition(s + Vector3(3, 0, 0));
    world.Step(2);
    EXPECT_EQ(worldtest::LogOf(member).Take(), (worldtest::Notices{"Exit Civilian"}));
    EXPECT_EQ(worldtest::LogOf(civilian).Take(), (worldtest::Notices{"Exit Member"}));
}

TEST_F(CityTest, TriggerContactsFollowTheLayerMatrix) {
    struct Case {
        int a, b;
        bool touch;
    };
    const Case cases[] = {
        {20, 21, true},  {20, 27, true},  {27, 30, true},  {23, 30, true}, // teams and civilians
        {20, 20, false}, {30, 30, false},                                  // a crowd never meets itself
        {0, 20, false},  {0, 30, false},  {28, 20, false},                 // parked models, other layers
    };
    const Vector3 s = dv::GameObject::Find("StartPos_Player")->transform().Position();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " with " + std::to_string(c.b));
        dv::GameObject* x = worldtest::MakeSphere("X", s, c.a);
        dv::GameObject* y = worldtest::MakeSphere("Y", s + Vector3(0.5f, 0, 0), c.b);
        world.Step();
        EXPECT_EQ(worldtest::LogOf(x).Take(), c.touch ? worldtest::Notices{"Enter Y"} : worldtest::Notices{});
        EXPECT_EQ(worldtest::LogOf(y).Take(), c.touch ? worldtest::Notices{"Enter X"} : worldtest::Notices{});
        dv::DestroyImmediate(x);
        dv::DestroyImmediate(y);
    }
}

TEST_F(CityTest, ADisabledColliderIsSilent) {
    const Vector3 s = dv::GameObject::Find("StartPos_Player")->transform().Position();
    dv::GameObject* member = worldtest::MakeSphere("Member", s, 21);
    dv::GameObject* civilian = worldtest::MakeSphere("Civilian", s + Vector3(3, 0, 0), 30);
    civilian->GetComponent<dv::SphereCollider>()->SetEnabled(false);
    civilian->transform().SetPosition(s);
    world.Step(3);
    EXPECT_TRUE(worldtest::LogOf(member).Take().empty());
    EXPECT_TRUE(worldtest::LogOf(civilian).Take().empty());

    civilian->GetComponent<dv::SphereCollider>()->SetEnabled(true);
    world.Step();
    EXPECT_EQ(worldtest::LogOf(member).Take(), (worldtest::Notices{"Enter Civilian"}));
    // Switched off while touching: the contact ends without a word to either side.
    civilian->GetComponent<dv::SphereCollider>()->SetEnabled(false);
    world.Step(2);
    EXPECT_TRUE(worldtest::LogOf(member).Take().empty());
    EXPECT_EQ(worldtest::LogOf(civilian).Take(), (worldtest::Notices{"Enter Member"}));
}

TEST_F(CityTest, ARayThroughSeveralBuildingsReportsEveryOneNearestFirst) {
    // Find a row of at least three buildings: a ray along +x at the height of a low floor,
    // through the middle of a row of blocks.
    for (const Footprint& row : WiderThan(24.0f)) {
        const float z = row.CenterZ();
        const float y = kGroundY + 2.0f;
        std::set<const dv::GameObject*> expected;
        for (const Footprint& f : buildings) {
            if (z > f.z0 && z < f.z1 && y < f.top) {
                expected.insert(f.object);
            }
        }
        if (expected.size() < 3) {
            continue;
        }
        SCOPED_TRACE("row through " + row.object->Name());
        const std::vector<dv::RaycastHit> hits = dv::Physics::RaycastAll({-260.0f, y, z}, {1, 0, 0});
        std::set<const dv::GameObject*> got;
        float last = -1.0f;
        for (const dv::RaycastHit& hit : hits) {
            EXPECT_GE(hit.distance, last);
            last = hit.distance;
            if (expected.count(&hit.gameObject()) != 0) {
                got.insert(&hit.gameObject());
            }
        }
        EXPECT_EQ(got, expected);
        return;
    }
    FAIL() << "no row of three buildings in the city";
}

} // namespace
