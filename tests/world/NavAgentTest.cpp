// Navigation agents: velocity-driven movement on the surface, braking, positions written by code,
// jumps, placement off the mesh, avoidance with priorities, registration.
#include "tests/world/NavTestMesh.h"

#include "platform/world/NavComponents.h"
#include "platform/world/NavMesh.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/NavWorld.h"

#include "platform/assets/ComponentRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

using dv::NavMeshAgent;
using dv::Vector3;

// The navigation mesh is global state, so it is loaded before each test and unloaded after it. The
// world is a member: it exists before SetUp runs and is destroyed only after TearDown.
class NavAgentTest : public ::testing::Test {
protected:
    void SetUp() override { dv::NavMesh::SetData(navtest::Load()); }
    void TearDown() override { dv::NavMesh::Unload(); }

    NavMeshAgent* MakeAgent(const Vector3& at, const std::function<void(NavMeshAgent&)>& configure = {}) {
        dv::GameObject* go = dv::GameObject::Create("Walker");
        // Positioned before the component is added, because an agent is placed on the surface near
        // where it stands as soon as it is enabled.
        go->transform().SetPosition(at);
        auto* agent = go->AddComponent<NavMeshAgent>();
        if (configure) {
            // A new agent is already enabled with its default fields. Switching it off while they
            // change and on again makes it join the simulation with the configured values.
            agent->SetEnabled(false);
            configure(*agent);
            agent->SetEnabled(true);
        }
        return agent;
    }
    static Vector3 PositionOf(const NavMeshAgent& agent) { return agent.transform().Position(); }

    // Runs `seconds` of frames, writing `velocity` before every frame.
    void DriveFor(NavMeshAgent& agent, const Vector3& velocity, double seconds) {
        // The world runs 60 frames per second. lround keeps a product that falls just short of a
        // whole number from losing a frame.
        const int frames = static_cast<int>(std::lround(seconds * 60.0));
        for (int i = 0; i < frames; ++i) {
            // Written again each frame because an agent brakes when its velocity is no longer
            // written.
            agent.SetVelocity(velocity);
            world.Step();
        }
    }

    dvtest::TestWorld world;
};

TEST_F(NavAgentTest, EnabledAgentIsPlacedOnTheSurfaceAndMovesByItsVelocity) {
    NavMeshAgent* agent = MakeAgent({0, 0.8f, -10});
    EXPECT_TRUE(agent->IsOnNavMesh());
    EXPECT_NEAR(PositionOf(*agent).y, 0.0f, 0.25f); // snapped down onto the floor at once
    // Enabling alone registers the agent; no step has run yet.
    EXPECT_EQ(dv::NavWorld::AgentCount(), 1u);

    DriveFor(*agent, {2, 0, 0}, 1.0);
    const Vector3 p = PositionOf(*agent);
    // 2 units per second for 1 second from x = 0.
    EXPECT_NEAR(p.x, 2.0f, 0.05f);
    EXPECT_NEAR(p.z, -10.0f, 0.05f);
    EXPECT_NEAR(p.y, 0.0f, 0.25f);
    EXPECT_NEAR(agent->Velocity().x, 2.0f, 1e-3f);
}

TEST_F(NavAgentTest, VelocityIntoAWallSlidesAlongItAndNeverLeavesTheMesh) {
    struct Case {
        const char* name;
        Vector3 start;
        Vector3 velocity;
        float stopX; // where the agent must end along x
    };
    // Both velocities would carry the agent 8 units, well past the obstacle. The block's face is
    // at x = -2 and the floor's rim at x = 20; the mesh ends an agent radius of 0.5 before each,
    // hence -1.5 and 19.5.
    const Case cases[] = {
        {"into the block", {2, 0, 0}, {-4, 0, 0}, -1.5f},
        {"over the floor's rim", {15, 0, -10}, {4, 0, 0}, 19.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshAgent* agent = MakeAgent(c.start);
        DriveFor(*agent, c.velocity, 2.0);
        EXPECT_NEAR(PositionOf(*agent).x, c.stopX, 0.3f);
        EXPECT_NEAR(PositionOf(*agent).z, c.start.z, 0.05f);
        dv::DestroyImmediate(&agent->gameObject());
    }
    // Sideways into the block's face: it slides along the face instead of stopping dead.
    NavMeshAgent* slider = MakeAgent({-1.0f, 0, -1.0f});
    // Only 0.5 units of the x motion are free before the face. Unhindered, z would go from -1 to
    // 2, so passing 1 shows that most of the motion along the face survives.
    DriveFor(*slider, {-3, 0, 3}, 1.0);
    EXPECT_NEAR(PositionOf(*slider).x, -1.5f, 0.3f);
    EXPECT_GT(PositionOf(*slider).z, 1.0f);
}

TEST_F(NavAgentTest, VelocityNoLongerWrittenBrakesToRestAtTheAgentsAcceleration) {
    struct Case {
        float acceleration;
        float speed;
    };
    // The stopping times are 0.5 s, 2 s and about 1.04 s, and the stopping distances 1, 4 and
    // about 4.3 units. Starting from x = -15 at z = -15, even the longest stays clear of the block
    // and the rim.
    const Case cases[] = {{8.0f, 4.0f}, {2.0f, 4.0f}, {8.0f, 8.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "acceleration " << c.acceleration << ", speed " << c.speed);
        NavMeshAgent* agent =
            MakeAgent({-15, 0, -15}, [&](NavMeshAgent& a) { a.acceleration = c.acceleration; });
        const float startX = PositionOf(*agent).x;
        // Written once and not repeated, which is what starts the braking.
        agent->SetVelocity({c.speed, 0, 0});
        const double stopTime = c.speed / c.acceleration;
        world.StepSeconds(stopTime * 0.5);
        // One frame at acceleration 8 changes the speed by about 0.13, so the tolerance of 0.2
        // absorbs a frame's difference in when braking starts.
        EXPECT_NEAR(agent->Velocity().x, c.speed * 0.5f, 0.2f); // halfway down
        // The extra 0.1 s is six frames, so rounding of the stopping time to whole frames can't
        // leave the agent still moving.
        world.StepSeconds(stopTime * 0.5 + 0.1);
        // An exact comparison: braking has to end at zero, not swing past it or leave a small
        // remainder.
        EXPECT_EQ(agent->Velocity(), Vector3::zero);
        const float travelled = PositionOf(*agent).x - startX;
        // Distance under constant braking is v * v / (2 * a), so 4 at 8 gives 1 unit. Moving in
        // frames shifts this by about half a frame's travel, roughly 0.07 at 8.3.
        EXPECT_NEAR(travelled, c.speed * c.speed / (2.0f * c.acceleration), 0.12f);
        const float restX = PositionOf(*agent).x;
        world.StepSeconds(0.5);
        EXPECT_EQ(PositionOf(*agent).x, restX); // at rest it stays put
        dv::DestroyImmediate(&agent->gameObject());
    }
}

TEST_F(NavAgentTest, DefaultAccelerationIsEightAndVelocityRewrittenNowAndThenKeepsWalking) {
    NavMeshAgent* agent = MakeAgent({-15, 0, 0});
    EXPECT_EQ(agent->acceleration, 8.0f);
    const float startX = PositionOf(*agent).x;
    // Starts above any speed reached here, so the first frame replaces it.
    float slowest = 100.0f;
    for (int i = 0; i < 120; ++i) { // 2 s, velocity written every 0.2 s
        if (i % 12 == 0) {
            agent->SetVelocity({4, 0, 0});
        }
        world.Step();
        slowest = std::min(slowest, agent->Velocity().x);
    }
    // Between writes the agent brakes for at most 0.2 s and loses 8 * 0.2 = 1.6, so the speed
    // stays near 2.4 or above.
    EXPECT_GT(slowest, 2.0f);
    // An average of about 3.2 over 2 s gives some 6.4 units. Even at a full 4 units per second it
    // would reach only x = -7, short of the block's near side at -6.5.
    EXPECT_GT(PositionOf(*agent).x - startX, 6.0f);
}

// Agents that share a step (and a worker's query filter) each walk over their own areas only,
// whichever of them moves first.
TEST_F(NavAgentTest, AgentsWalkingSideBySideKeepToTheirOwnAreas) {
    for (const bool streetOnlyFirst : {true, false}) {
        SCOPED_TRACE(streetOnlyFirst ? "street-only agent first" : "street-only agent last");
        // Both z values used below, 8 and 12, lead straight into the square. Avoidance is off so
        // that the area mask alone can hold an agent back.
        auto make = [&](float z, int areaMask) {
            return MakeAgent({2, 0, z}, [&](NavMeshAgent& a) {
                a.areaMask = areaMask;
                a.obstacleAvoidanceType = dv::ObstacleAvoidanceType::None;
            });
        };
        NavMeshAgent* streetOnly = nullptr;
        NavMeshAgent* anywhere = nullptr;
        if (streetOnlyFirst) {
            // A mask of 1 has only bit 0 set: it admits area 0, the floor, and not the square's
            // area 3.
            streetOnly = make(8, 1);
            anywhere = make(12, dv::NavMesh::AllAreas);
        } else {
            anywhere = make(12, dv::NavMesh::AllAreas);
            streetOnly = make(8, 1);
        }
        for (int i = 0; i < 180; ++i) { // 3 s at 2 units/s toward the square (area 3, from x = 6)
            streetOnly->SetVelocity({2, 0, 0});
            anywhere->SetVelocity({2, 0, 0});
            world.Step();
        }
        EXPECT_LT(PositionOf(*streetOnly).x, 6.5f); // the area's edge, to the mesh's cells
        EXPECT_GT(PositionOf(*streetOnly).x, 5.5f);
        // The full 2 + 2 * 3 = 8, well inside the square, so the other agent's narrower mask did
        // not limit this one.
        EXPECT_NEAR(PositionOf(*anywhere).x, 8.0f, 0.05f);
        dv::DestroyImmediate(&streetOnly->gameObject());
        dv::DestroyImmediate(&anywhere->gameObject());
    }
}

TEST_F(NavAgentTest, PositionWrittenWhileEnabledIsKeptOnTheSurface) {
    struct Case {
        const char* name;
        Vector3 start;
        Vector3 written;
        Vector3 expected;
        float tolerance;
    };
    // A write is resolved along the surface from where the agent stood. Writing the block's centre
    // from x = 0 ends at the near face, -1.5, and not at the far one, -6.5. Height is always
    // brought back to the floor, while a reachable x and z are kept.
    const Case cases[] = {
        {"lifted into the air", {0, 0, -10}, {0.5f, 5, -10}, {0.5f, 0, -10}, 0.25f},
        {"pushed into the block", {0, 0, 0}, {-4, 0, 0}, {-1.5f, 0, 0}, 0.3f},
        {"pushed off the rim", {18, 0, 5}, {25, 0, 5}, {19.5f, 0, 5}, 0.3f},
        {"moved along the street", {0, 0, -10}, {1, 0, -9}, {1, 0, -9}, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshAgent* agent = MakeAgent(c.start);
        world.Step();
        agent->transform().SetPosition(c.written);
        // The written position is taken up by the next step, so the checks need this one.
        world.Step();
        EXPECT_LT(Vector3::Distance(PositionOf(*agent), c.expected), c.tolerance)
            << PositionOf(*agent).x << ", " << PositionOf(*agent).y << ", " << PositionOf(*agent).z;
        EXPECT_TRUE(agent->IsOnNavMesh());
        dv::DestroyImmediate(&agent->gameObject());
    }
}

TEST_F(NavAgentTest, DisableMoveEnableIsAJumpWhileAWriteWhenEnabledStaysOnTheConnectedSurface) {
    // Onto the island, which no walk reaches: a jump lands there, a write stops at the floor's rim.
    NavMeshAgent* jumper = MakeAgent({15, 0, 0});
    // Starts and ends beside the jumper, so the way of moving is the main difference between the
    // two.
    NavMeshAgent* writer = MakeAgent({15, 0, 1});
    world.Step();

    // Disabling takes the agent out of the simulation, so the move isn't treated as a walk from
    // the old place. Enabling then places it afresh on the surface nearest the new one.
    jumper->SetEnabled(false);
    jumper->transform().SetPosition({30, 0, 0});
    jumper->SetEnabled(true);
    writer->transform().SetPosition({30, 0, 1});
    world.Step();

    EXPECT_LT(Vector3::Distance(PositionOf(*jumper), {30, 0, 0}), 0.25f);
    EXPECT_TRUE(jumper->IsOnNavMesh());
    EXPECT_NEAR(PositionOf(*writer).x, 19.5f, 0.3f);

    // Small writes every frame, as a crowd member that follows its leader: the block stops it.
    NavMeshAgent* follower = MakeAgent({-10, 0, 0});
    // 60 writes of 0.25 add up to 15 units, enough to go from -10 through the block to 5. It must
    // stop at -6.5, the near face at -6 less the radius, although each single write is small.
    for (int i = 0; i < 60; ++i) {
        follower->transform().SetPosition(PositionOf(*follower) + Vector3(0.25f, 0, 0));
        world.Step();
    }
    EXPECT_NEAR(PositionOf(*follower).x, -6.5f, 0.3f);
}

TEST_F(NavAgentTest, AgentEnabledOffTheMeshSnapsWithinAFewUnitsOrWaitsWithOneWarning) {
    // 2 units beyond the edge of the walkable surface at 19.5, close enough to be snapped.
    NavMeshAgent* near = MakeAgent({21.5f, 0, 0});
    EXPECT_TRUE(near->IsOnNavMesh());
    EXPECT_NEAR(PositionOf(*near).x, 19.5f, 0.3f);

    // More than 10 units from the floor and more than 16 from the island, so there is nothing in
    // reach to snap to.
    NavMeshAgent* far = MakeAgent({30, 0, 20});
    EXPECT_FALSE(far->IsOnNavMesh());
    world.Step(10);
    // A velocity is written as well, to show that an agent off the mesh ignores it.
    far->SetVelocity({3, 0, 0});
    world.Step(10);
    EXPECT_EQ(PositionOf(*far), Vector3(30, 0, 20)); // not moved, not snapped
    // Twenty steps have run by now, so a count of 1 shows the warning is not repeated each frame.
    EXPECT_EQ(
        world.log().CountContaining(dv::LogLevel::Warning, "NavMeshAgent is not on the navigation mesh"), 1)
        << world.log().Dump();
    dv::NavPath path;
    EXPECT_FALSE(far->CalculatePath({0, 0, 0}, path));

    // Moved near the mesh by code, it is placed on the next step.
    far->transform().SetPosition({0, 0, 20.5f});
    world.Step();
    EXPECT_TRUE(far->IsOnNavMesh());
    EXPECT_NEAR(PositionOf(*far).z, 19.5f, 0.3f);
}

TEST_F(NavAgentTest, AgentsAreWaitingWithNoMeshAndPlacedWhenOneLoads) {
    // SetUp has already loaded a mesh, so it is removed before the agent is created.
    dv::NavMesh::Unload();
    NavMeshAgent* agent = MakeAgent({1, 0.5f, 1});
    agent->SetVelocity({3, 0, 0});
    world.Step(5);
    EXPECT_FALSE(agent->IsOnNavMesh());
    EXPECT_EQ(PositionOf(*agent), Vector3(1, 0.5f, 1));
    // With no mesh at all, waiting is silent; the warning belongs to an agent that a loaded mesh
    // can't hold.
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Warning), 0);

    dv::NavMesh::SetData(navtest::Load());
    // Loading does not have to place agents that are already waiting; the step after it does.
    world.Step();
    EXPECT_TRUE(agent->IsOnNavMesh());
    EXPECT_NEAR(PositionOf(*agent).y, 0.0f, 0.25f);
}

TEST_F(NavAgentTest, AgentsWalkOnANewlyLoadedMeshNotOnWhatTheOldOneHeld) {
    // The test mesh raised by 1.6: its polygons lie as the old ones did, only higher, so anything
    // the step kept of the old mesh's polygons (corners, heights) would still seem to fit.
    std::string error;
    // The boxes' tops lie at y = 1.6, where the floor of the first mesh is at 0. x and z extents
    // are unchanged, so height is what tells the two meshes apart.
    auto input = dv::NavMeshBaker::ParseDescription(R"({
      "settings": { "cellSize": 0.25, "cellHeight": 0.2, "agentRadius": 0.5 },
      "boxes": [
        { "min": [-20, 0.6, -20], "max": [20, 1.6, 20], "area": 0 },
        { "min": [-14, 1.6, 8], "max": [-10, 5.6, 12], "area": 1 },
        { "min": [26, 0.6, -4], "max": [34, 1.6, 4], "area": 0 }
      ],
      "areas": [ { "min": [6, 0.6, 6], "max": [14, 2.6, 14], "area": 3 } ],
      "obstacles": [ { "min": [-6, 0.6, -2], "max": [-2, 4.6, 2] } ]
    })",
                                                    error);
    ASSERT_TRUE(input.has_value()) << error;
    const dv::NavBakeResult raised = dv::NavMeshBaker::Bake(*input);
    ASSERT_TRUE(raised.ok) << raised.error;

    NavMeshAgent* agent = MakeAgent({0, 0, -10});
    // Half a second of walking first, so the step has worked with the old mesh's polygons before
    // they are replaced. It also brings the agent to x = 1.
    DriveFor(*agent, {2, 0, 0}, 0.5);
    ASSERT_NEAR(PositionOf(*agent).y, 0.0f, 0.25f);

    // Swapped while the agent is enabled, without unloading in between or enabling it again.
    dv::NavMesh::SetData(dv::NavMeshData::FromBytes(raised.bytes, error));
    ASSERT_NE(dv::NavMesh::Current(), nullptr) << error;
    for (int i = 0; i < 60; ++i) {
        agent->SetVelocity({2, 0, 0});
        world.Step();
        // Checked from the first frame after the swap, so even one step at the old height fails,
        // and the message names the frame.
        ASSERT_NEAR(PositionOf(*agent).y, 1.6f, 0.25f) << "frame " << i;
    }
    EXPECT_TRUE(agent->IsOnNavMesh());
    // 1 unit on the old mesh plus 2 on the new one: changing the mesh costs no progress.
    EXPECT_NEAR(PositionOf(*agent).x, 3.0f, 0.1f);
}

TEST_F(NavAgentTest, AgentCalculatesPathsFromItsPositionOverItsAreas) {
    NavMeshAgent* agent = MakeAgent({10, 0, 3}, [](NavMeshAgent& a) { a.areaMask = 1; });
    dv::NavPath path;
    ASSERT_TRUE(agent->CalculatePath({10, 0, 17}, path));
    // The straight line from z = 3 to z = 17 at x = 10 crosses the square, and a direct path would
    // have just its two ends. More than two corners means it goes round.
    EXPECT_GT(path.corners.size(), 2u); // around the square, which is not among its areas
    EXPECT_LT(Vector3::Distance(path.corners.front(), {10, 0, 3}), 0.3f);

    agent->SetEnabled(false);
    // The call also empties the path it was given, so the corners of the earlier success don't
    // survive a failure.
    EXPECT_FALSE(agent->CalculatePath({10, 0, 17}, path));
    EXPECT_TRUE(path.corners.empty());
}

// Two agents walk head-on along the same line, each writing its straight-ahead velocity every
// frame. The one with the lower priority number keeps its line; the other steps aside.
TEST_F(NavAgentTest, AvoidanceGivesWayToTheLowerPriorityNumber) {
    struct Case {
        int priorityA;
        int priorityB;
        bool aKeepsLine;
        bool bKeepsLine;
    };
    const Case cases[] = {
        {1, 50, true, false},
        {50, 1, false, true},
        {10, 10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "priorities " << c.priorityA << " and " << c.priorityB);
        auto setup = [](int priority) {
            // The priority is captured by value because the returned function is called after
            // setup has returned.
            return [priority](NavMeshAgent& a) {
                a.radius = 0.5f;
                a.avoidancePriority = priority;
                a.obstacleAvoidanceType = dv::ObstacleAvoidanceType::LowQuality;
            };
        };
        NavMeshAgent* a = MakeAgent({-8, 0, -12}, setup(c.priorityA));
        NavMeshAgent* b = MakeAgent({8, 0, -12}, setup(c.priorityB));
        float driftA = 0.0f;
        float driftB = 0.0f;
        float closest = 100.0f;
        // 240 frames are 4 s, or 12 units at 3 per second: from -8 to 4 when unhindered. The
        // bounds of 2 and -2 below leave 2 units for time lost in stepping aside.
        for (int i = 0; i < 240; ++i) {
            a->SetVelocity({3, 0, 0});
            b->SetVelocity({-3, 0, 0});
            world.Step();
            // The largest distance from the line z = -12 at any moment is kept, since an agent may
            // return to the line once it has passed.
            driftA = std::max(driftA, std::fabs(PositionOf(*a).z + 12.0f));
            driftB = std::max(driftB, std::fabs(PositionOf(*b).z + 12.0f));
            const Vector3 d = PositionOf(*a) - PositionOf(*b);
            closest = std::min(closest, std::sqrt(d.x * d.x + d.z * d.z));
        }
        EXPECT_GT(PositionOf(*a).x, 2.0f); // both got past each other
        EXPECT_LT(PositionOf(*b).x, -2.0f);
        // Two radii of 0.5 touch at a distance of 1, so 0.85 permits a slight overlap but not
        // walking through.
        EXPECT_GT(closest, 0.85f) << "they walked into each other";
        if (c.aKeepsLine) {
            EXPECT_LT(driftA, 0.05f);
        } else {
            // With equal priorities neither has the right of way, so both must leave the line by
            // more than 0.2.
            EXPECT_GT(driftA, 0.2f);
        }
        if (c.bKeepsLine) {
            EXPECT_LT(driftB, 0.05f);
        } else {
            EXPECT_GT(driftB, 0.2f);
        }
        dv::DestroyImmediate(&a->gameObject());
        dv::DestroyImmediate(&b->gameObject());
    }
}

// Same lines and speeds as the avoidance test, so the agents meet head-on at x = 0; any sideways
// movement could come only from avoidance.
TEST_F(NavAgentTest, WithoutAvoidanceAgentsWalkThroughEachOther) {
    auto none = [](NavMeshAgent& a) { a.obstacleAvoidanceType = dv::ObstacleAvoidanceType::None; };
    NavMeshAgent* a = MakeAgent({-8, 0, -12}, none);
    NavMeshAgent* b = MakeAgent({8, 0, -12}, none);
    for (int i = 0; i < 240; ++i) {
        a->SetVelocity({3, 0, 0});
        b->SetVelocity({-3, 0, 0});
        world.Step();
    }
    EXPECT_NEAR(PositionOf(*a).z, -12.0f, 1e-3f);
    EXPECT_NEAR(PositionOf(*b).z, -12.0f, 1e-3f);
}

TEST_F(NavAgentTest, DisabledAndDestroyedAgentsLeaveTheSimulation) {
    NavMeshAgent* a = MakeAgent({0, 0, -10});
    NavMeshAgent* b = MakeAgent({0, 0, -12});
    EXPECT_EQ(dv::NavWorld::AgentCount(), 2u);
    a->SetEnabled(false);
    EXPECT_EQ(dv::NavWorld::AgentCount(), 1u);
    // Written to a disabled agent, this must neither move it nor bring it back into the
    // simulation.
    a->SetVelocity({3, 0, 0});
    world.Step(10);
    // y is compared with itself, so only x and z are pinned to exact values and the floor's baked
    // height doesn't matter.
    EXPECT_EQ(PositionOf(*a), Vector3(0, PositionOf(*a).y, -10)); // a disabled agent does not move
    b->gameObject().SetActive(false);
    EXPECT_EQ(dv::NavWorld::AgentCount(), 0u);
    // Activated again so that the agent is in the simulation when it is destroyed; otherwise the
    // final count would prove nothing about destruction.
    b->gameObject().SetActive(true);
    dv::DestroyImmediate(&b->gameObject());
    EXPECT_EQ(dv::NavWorld::AgentCount(), 0u);
    // One more step after the removals, with no agents left, so that anything still held for the
    // destroyed one would be used here.
    world.Step();
}

TEST(NavComponentsTest, TemplatesCanSetTheAgentsFieldsByName) {
    dvtest::TestWorld world;
    // Must come before the lookup by name, which returns null for a type that isn't registered.
    dv::RegisterNavigationComponents();
    const dv::ComponentTypeInfo* info = dv::ComponentRegistry::Find("NavMeshAgent");
    ASSERT_NE(info, nullptr);
    dv::GameObject* go = dv::GameObject::Create("Member");
    auto* agent = go->AddComponent<NavMeshAgent>();
    const dv::Json fields = dv::Json::parse(R"({"radius": 0.6, "height": 1, "acceleration": 12,
        "avoidancePriority": 10, "obstacleAvoidanceType": 1, "autoRepath": false, "areaMask": 9})");
    dv::ReadContext context;
    // Each key goes through the registered field's reader, so a misspelt or unregistered name
    // stops the test with that key in the message.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const dv::FieldInfo* field = info->FindField(it.key());
        ASSERT_NE(field, nullptr) << it.key();
        EXPECT_TRUE(field->read(*agent, it.value(), context)) << it.key();
    }
    EXPECT_EQ(agent->radius, 0.6f);
    EXPECT_EQ(agent->height, 1.0f);
    EXPECT_EQ(agent->acceleration, 12.0f);
    EXPECT_EQ(agent->avoidancePriority, 10);
    // The number 1 in the JSON is read as the enumerator LowQuality, so that enumerator's value is
    // part of the template format.
    EXPECT_EQ(agent->obstacleAvoidanceType, dv::ObstacleAvoidanceType::LowQuality);
    EXPECT_FALSE(agent->autoRepath);
    // 9 is 1 + 8, so bits 0 and 3 are set: the floor's area and the square's in the test mesh.
    EXPECT_EQ(agent->areaMask, 9);
}

} // namespace
