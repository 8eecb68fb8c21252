// The agent simulation. The order of a step is written down in NavWorld.h.
#include "platform/world/NavWorld.h"

#include "platform/world/NavDetour.h"
#include "platform/world/NavMesh.h"
#include "platform/world/NavMeshAgent.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourProximityGrid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace dv {

namespace {

constexpr int kMaxNeighbours = 8;       // circles handed to the sampler, at the best quality
constexpr int kMaxGridIds = 64;         // agents looked at around one agent before the nearest are kept
constexpr float kGridCellSize = 4.0f;   // units; a query box of about 9 x 9 covers 3 x 3 cells
constexpr float kNeighbourRange = 8.0f; // × radius: how far an agent looks for others to avoid
constexpr int kMaxVisited = 64;         // moveAlongSurface searches at most 64 polygons (Detour's tiny pool)
constexpr float kMinSpeed = 1e-4f;      // slower than this is at rest
constexpr size_t kMaxGridAgents = std::numeric_limits<unsigned short>::max(); // the grid's ids are 16-bit

struct AvoidanceSettings {
    int maxNeighbours;
    dtObstacleAvoidanceParams params;
};

// The sampler's weights are Detour's demo values; the pattern sizes set the cost. Low quality is
// what the game gives crowds of hundreds.
dtObstacleAvoidanceParams Params(unsigned char divs, unsigned char rings, unsigned char depth) {
    dtObstacleAvoidanceParams p{};
    p.velBias = 0.5f;
    p.weightDesVel = 2.0f;
    p.weightCurVel = 0.75f;
    p.weightSide = 0.75f;
    p.weightToi = 2.5f;
    p.horizTime = 2.5f;
    p.gridSize = 33;
    p.adaptiveDivs = divs;
    p.adaptiveRings = rings;
    p.adaptiveDepth = depth;
    return p;
}

const AvoidanceSettings& SettingsFor(ObstacleAvoidanceType type) {
    static const AvoidanceSettings kSettings[] = {
        {0, Params(5, 2, 1)},              // None: never sampled
        {4, Params(5, 2, 1)},              // Low
        {6, Params(5, 2, 2)},              // Medium
        {kMaxNeighbours, Params(7, 2, 3)}, // Good
        {kMaxNeighbours, Params(7, 3, 3)}, // High
    };
    const auto index = static_cast<size_t>(type);
    return kSettings[index < std::size(kSettings) ? index : std::size(kSettings) - 1];
}

void ToFloats(const Vector3& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

struct Neighbour {
    int index;
    float distanceSqr;
};

struct World {
    std::vector<NavMeshAgent*> agents;
    // Per step, parallel to `agents`; kept between steps so a steady crowd allocates nothing.
    std::vector<Vector3> desired;
    std::vector<Vector3> chosen;
    dtProximityGrid* grid = nullptr;
    size_t gridCapacity = 0;
    dtObstacleAvoidanceQuery* avoidance = nullptr;
    dtQueryFilter filter;
    float largestRadius = 0.0f;
    uint64_t stageEngine = 0; // Engine::Generation of the engine the step was added to

    World() {
        avoidance = dtAllocObstacleAvoidanceQuery();
        if (avoidance != nullptr) {
            avoidance->init(kMaxNeighbours, 4);
        }
    }
    ~World() {
        dtFreeProximityGrid(grid);
        dtFreeObstacleAvoidanceQuery(avoidance);
    }

    bool EnsureGrid(size_t agentCount) {
        if (grid != nullptr && agentCount <= gridCapacity) {
            return true;
        }
        const size_t capacity = std::max<size_t>(256, std::max(agentCount, gridCapacity * 2));
        dtFreeProximityGrid(grid);
        grid = dtAllocProximityGrid();
        // One cell per agent (they go in as points); twice that leaves the hash room.
        if (grid == nullptr ||
            !grid->init(static_cast<int>(std::min<size_t>(capacity * 2, 1 << 20)), kGridCellSize)) {
            dtFreeProximityGrid(grid);
            grid = nullptr;
            gridCapacity = 0;
            return false;
        }
        gridCapacity = capacity;
        return true;
    }
};

World& TheWorld() {
    static World world;
    return world;
}

std::string Describe(const Vector3& p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return text;
}

// Slides the agent along the surface toward `target` and moves its object there.
void SlideTo(NavMeshAgent& agent, dtNavMeshQuery& query, const dtQueryFilter& filter, const Vector3& target,
             Vector3& surface, unsigned int& polyRef, bool& placed, Vector3& seen) {
    float start[3];
    float end[3];
    float result[3];
    ToFloats(surface, start);
    ToFloats(target, end);
    end[1] = start[1];
    dtPolyRef visited[kMaxVisited];
    int visitedCount = 0;
    if (dtStatusFailed(query.moveAlongSurface(polyRef, start, end, &filter, result, visited, &visitedCount,
                                              kMaxVisited))) {
        placed = false; // the polygon is gone: placed afresh next step
        return;
    }
    const dtPolyRef ref = visitedCount > 0 ? visited[visitedCount - 1] : polyRef;
    float height = result[1];
    if (dtStatusSucceed(query.getPolyHeight(ref, result, &height))) {
        result[1] = height;
    }
    polyRef = ref;
    surface = Vector3(result[0], result[1], result[2]);
    Transform& transform = agent.transform();
    if (transform.Position() != surface) {
        transform.SetPosition(surface);
    }
    seen = transform.Position();
}

} // namespace

void NavWorld::Install() {
    Engine* engine = Engine::TryGet();
    World& world = TheWorld();
    if (engine == nullptr || world.stageEngine == Engine::Generation()) {
        return;
    }
    world.stageEngine = Engine::Generation();
    engine->AddStage(FrameStage::Simulation, "navigation agents", [] { NavWorld::Step(Time::DeltaTime()); });
}

size_t NavWorld::AgentCount() {
    return TheWorld().agents.size();
}

void NavWorld::Add(NavMeshAgent& agent) {
    if (agent.m_slot >= 0) {
        return;
    }
    World& world = TheWorld();
    agent.m_slot = static_cast<int>(world.agents.size());
    world.agents.push_back(&agent);
}

void NavWorld::Remove(NavMeshAgent& agent) {
    World& world = TheWorld();
    const int slot = agent.m_slot;
    if (slot < 0 || static_cast<size_t>(slot) >= world.agents.size() || world.agents[slot] != &agent) {
        agent.m_slot = -1;
        return;
    }
    world.agents[slot] = world.agents.back();
    world.agents[slot]->m_slot = slot;
    world.agents.pop_back();
    agent.m_slot = -1;
}

bool NavWorld::Place(NavMeshAgent& agent) {
    agent.m_placed = false;
    agent.m_meshGeneration = NavMesh::Generation();
    const NavMeshData* mesh = NavMesh::Current();
    Transform& transform = agent.transform();
    const Vector3 position = transform.Position();
    agent.m_failedPosition = position;
    if (mesh == nullptr) {
        return false;
    }
    World& world = TheWorld();
    navdetour::SetAreaMask(world.filter, agent.areaMask);
    float point[3];
    float nearest[3];
    ToFloats(position, point);
    unsigned int ref = 0;
    if (!navdetour::NearestInSphere(*mesh, point, NavMeshData::kOnMeshRadius, world.filter, nearest, ref)) {
        return false;
    }
    agent.m_placed = true;
    agent.m_warnedOffMesh = false;
    agent.m_polyRef = ref;
    agent.m_surfacePosition = Vector3(nearest[0], nearest[1], nearest[2]);
    if (agent.m_surfacePosition != position) {
        transform.SetPosition(agent.m_surfacePosition);
    }
    agent.m_seenPosition = transform.Position();
    agent.m_velocity = Vector3::zero;
    agent.m_lastMove = Vector3::zero;
    return true;
}

void NavWorld::Step(float deltaTime) {
    World& world = TheWorld();
    const size_t count = world.agents.size();
    if (count == 0) {
        return;
    }
    const NavMeshData* mesh = NavMesh::Current();
    if (mesh == nullptr) {
        for (NavMeshAgent* agent : world.agents) {
            agent->m_placed = false;
            agent->m_velocityWritten = false;
        }
        return;
    }
    const uint64_t meshGeneration = NavMesh::Generation();
    dtNavMeshQuery& query = NavDetourAccess::Query(*mesh);
    const float dt = std::max(0.0f, deltaTime);
    world.desired.resize(count);
    world.chosen.resize(count);

    // 1. Placement, positions written by code, braking.
    for (size_t i = 0; i < count; ++i) {
        NavMeshAgent& agent = *world.agents[i];
        world.desired[i] = Vector3::zero;
        world.chosen[i] = Vector3::zero;
        const Vector3 seen = agent.transform().Position();
        if (agent.m_meshGeneration != meshGeneration) {
            agent.m_placed = false;
        }
        if (!agent.m_placed) {
            if (agent.m_meshGeneration != meshGeneration || seen != agent.m_failedPosition) {
                Place(agent);
            }
            if (!agent.m_placed) {
                if (!agent.m_warnedOffMesh) {
                    agent.m_warnedOffMesh = true;
                    Log::Warning("NavMeshAgent is not on the navigation mesh: nothing walkable within " +
                                     std::to_string(static_cast<int>(NavMeshData::kOnMeshRadius)) +
                                     " units of " + Describe(seen),
                                 &agent);
                }
                agent.m_velocityWritten = false;
                continue;
            }
        } else if (seen != agent.m_seenPosition) {
            navdetour::SetAreaMask(world.filter, agent.areaMask);
            SlideTo(agent, query, world.filter, seen, agent.m_surfacePosition, agent.m_polyRef,
                    agent.m_placed, agent.m_seenPosition);
            if (!agent.m_placed) {
                agent.m_velocityWritten = false;
                continue;
            }
        }
        if (!agent.m_velocityWritten) {
            agent.m_velocity = Vector3::MoveTowards(agent.m_velocity, Vector3::zero,
                                                    std::max(0.0f, agent.acceleration) * dt);
        }
        agent.m_velocityWritten = false;
        world.desired[i] = Vector3(agent.m_velocity.x, 0.0f, agent.m_velocity.z);
    }

    // 2. Avoidance. The grid holds every placed agent: those at rest are obstacles too.
    const bool haveGrid = world.avoidance != nullptr && world.EnsureGrid(count);
    if (haveGrid) {
        // Agents go in as points, one cell each: the grid then reports each agent once, and the
        // query box grows by the largest radius instead, so no circle that reaches it is missed.
        world.grid->clear();
        world.largestRadius = 0.0f;
        for (size_t i = 0; i < count && i < kMaxGridAgents; ++i) {
            const NavMeshAgent& agent = *world.agents[i];
            if (agent.m_placed) {
                const Vector3& p = agent.m_surfacePosition;
                world.grid->addItem(static_cast<unsigned short>(i), p.x, p.z, p.x, p.z);
                world.largestRadius = std::max(world.largestRadius, agent.radius);
            }
        }
    }
    unsigned short ids[kMaxGridIds];
    Neighbour neighbours[kMaxNeighbours];
    for (size_t i = 0; i < count; ++i) {
        NavMeshAgent& agent = *world.agents[i];
        const Vector3& want = world.desired[i];
        world.chosen[i] = want;
        if (!agent.m_placed || !haveGrid || i >= kMaxGridAgents ||
            want.SqrMagnitude() < kMinSpeed * kMinSpeed ||
            agent.obstacleAvoidanceType == ObstacleAvoidanceType::None) {
            continue;
        }
        const AvoidanceSettings& settings = SettingsFor(agent.obstacleAvoidanceType);
        const Vector3& p = agent.m_surfacePosition;
        const float range = agent.radius * kNeighbourRange;
        const float reach = range + world.largestRadius;
        const int found =
            world.grid->queryItems(p.x - reach, p.z - reach, p.x + reach, p.z + reach, ids, kMaxGridIds);
        int kept = 0;
        for (int k = 0; k < found; ++k) {
            const size_t j = ids[k];
            if (j == i || j >= count) {
                continue;
            }
            const NavMeshAgent& other = *world.agents[j];
            if (other.avoidancePriority > agent.avoidancePriority) {
                continue; // we have precedence: it is up to the other one to give way
            }
            const Vector3& q = other.m_surfacePosition;
            if (std::fabs(q.y - p.y) >= (agent.height + other.height) * 0.5f) {
                continue;
            }
            const float dx = q.x - p.x;
            const float dz = q.z - p.z;
            const float distanceSqr = dx * dx + dz * dz;
            if (distanceSqr > (range + other.radius) * (range + other.radius)) {
                continue;
            }
            // Keep the nearest few, sorted by distance.
            int at = 0;
            if (kept < settings.maxNeighbours) {
                at = kept++;
            } else if (distanceSqr < neighbours[kept - 1].distanceSqr) {
                at = kept - 1;
            } else {
                continue;
            }
            while (at > 0 && neighbours[at - 1].distanceSqr > distanceSqr) {
                neighbours[at] = neighbours[at - 1];
                --at;
            }
            neighbours[at] = {static_cast<int>(j), distanceSqr};
        }
        if (kept == 0) {
            continue;
        }
        float position[3];
        float current[3];
        float wanted[3];
        float picked[3];
        ToFloats(p, position);
        ToFloats(agent.m_lastMove, current);
        current[1] = 0.0f;
        ToFloats(want, wanted);
        world.avoidance->reset();
        for (int k = 0; k < kept; ++k) {
            const NavMeshAgent& other = *world.agents[neighbours[k].index];
            float otherPosition[3];
            float otherVelocity[3];
            float otherWanted[3];
            ToFloats(other.m_surfacePosition, otherPosition);
            ToFloats(world.desired[neighbours[k].index], otherWanted);
            Vector3 velocity(other.m_lastMove.x, 0.0f, other.m_lastMove.z);
            if (other.avoidancePriority < agent.avoidancePriority) {
                // The sampler assumes both agents share the dodge (it tests 2·v − v_self − v_other).
                // One that has precedence will not move aside, so it is handed 2·v_other − v_self,
                // which turns that test into the full relative velocity: this agent dodges alone.
                velocity = velocity * 2.0f - Vector3(current[0], 0.0f, current[2]);
            }
            ToFloats(velocity, otherVelocity);
            world.avoidance->addCircle(otherPosition, other.radius, otherVelocity, otherWanted);
        }
        world.avoidance->sampleVelocityAdaptive(position, agent.radius, want.Magnitude(), current, wanted,
                                                picked, &settings.params);
        world.chosen[i] = Vector3(picked[0], 0.0f, picked[2]);
    }

    // 3. Movement along the surface.
    for (size_t i = 0; i < count; ++i) {
        NavMeshAgent& agent = *world.agents[i];
        if (!agent.m_placed) {
            continue;
        }
        const Vector3 velocity = world.chosen[i];
        agent.m_velocity = velocity;
        agent.m_lastMove = velocity;
        if (velocity.SqrMagnitude() < kMinSpeed * kMinSpeed || dt == 0.0f) {
            continue;
        }
        navdetour::SetAreaMask(world.filter, agent.areaMask);
        SlideTo(agent, query, world.filter, agent.m_surfacePosition + velocity * dt, agent.m_surfacePosition,
                agent.m_polyRef, agent.m_placed, agent.m_seenPosition);
    }
}

} // namespace dv
