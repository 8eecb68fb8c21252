// The agent simulation. The order of a step is written down in NavWorld.h.
//
// Index
//   settings            limits of the neighbour search, the avoidance settings per quality
//   per-step records    what avoidance reads of each agent, the polygons the moves read, the moves, World
//   along the surface   SlideAlongSurface, SurfaceStep, Arrive, SlideTo
//   avoidance           Avoid: one agent's choice of velocity
//   worker queries      PrepareQueries: a Detour query object per pool thread
//   agents              Install, Add, Remove, Place
//   the step            NavWorld::Passes (one function per pass) and NavWorld::Step
#include "platform/world/NavWorld.h"

#include "platform/world/NavAvoidance.h"
#include "platform/world/NavDetour.h"
#include "platform/world/NavMesh.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/Prefetch.h"
#include "platform/world/UniformGrid.h"
#include "platform/world/WorkerPool.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/StopWatch.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace dv {

namespace {

using navdetour::ToFloats;

constexpr int kMaxNeighbours = 8;       // circles handed to the sampler, at the best quality
constexpr float kNeighbourRange = 8.0f; // × radius: how far an agent looks for others to avoid
constexpr int kMaxVisited = 64;         // moveAlongSurface searches at most 64 polygons (Detour's tiny pool)
constexpr float kMinSpeed = 1e-4f;      // slower than this is at rest
// Grid cells as wide as the furthest any agent looks (its range and the largest radius): a
// search then never reads more than the 3 x 3 cells around the agent, three runs of memory.
// Most agents have few others in range, so the cost is in the cells read, not the items.
constexpr float kCellPerRadius = kNeighbourRange + 1.0f;
constexpr size_t kAgentGrain = 64; // agents a worker takes at a time
// The workers' query objects only slide agents (moveAlongSurface's own small pool) and read
// heights, so their main search pool stays small.
constexpr int kWorkerQueryNodes = 64;

static_assert(NavAvoidanceSampler::kMaxCircles >= kMaxNeighbours);

struct AvoidanceSettings {
    int maxNeighbours;
    NavAvoidanceParams params;
};

// The sampler's weights are Detour's demo values; the pattern sizes set the cost. Low quality is
// what the game gives crowds of hundreds.
NavAvoidanceParams Params(int divs, int rings, int depth) {
    NavAvoidanceParams p{};
    p.velBias = 0.5f;
    p.weightDesVel = 2.0f;
    p.weightCurVel = 0.75f;
    p.weightSide = 0.75f;
    p.weightToi = 2.5f;
    p.horizTime = 2.5f;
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

struct Neighbour {
    uint32_t index;
    float distanceSqr;
    // Nearest first; equal distances by list order, so the pick never depends on the grid.
    bool Before(const Neighbour& o) const {
        return distanceSqr < o.distanceSqr || (distanceSqr == o.distanceSqr && index < o.index);
    }
};

// What avoidance and the move read of each agent, copied once per step so the neighbour search
// and the movement pass walk flat memory instead of the components.
struct AgentState {
    Vector3 position; // on the surface
    float radius;
    float height;
    int priority;
    float wantX, wantZ; // the velocity it wants this step
    float lastX, lastZ; // the velocity it moved by last step
    ObstacleAvoidanceType avoidance;
    bool placed;
    unsigned int polyRef; // the polygon under it, for the move
    int areaMask;
};

// What the movement pass asks of a polygon most often, copied out of the mesh once per mesh so
// the common step (one that stays inside its polygon) reads a few flat arrays instead of
// Detour's tiles: whether the reference is valid (as getTileAndPolyByRef decides), whether it is
// ground, its edges as Detour's inside test reads them (navdetour::FlatEdge), and, when it is
// level, its height. A polygon whose corners and detail points all share one height is level: a
// point inside it has that height, which saves the detail-triangle search of getPolyHeight.
// Tiles never change while a mesh is loaded, so the copy holds until the next mesh.
class SurfacePolygons {
public:
    struct Polygon {
        uint32_t firstEdge; // into the edges of every polygon, one per corner
        uint8_t cornerCount;
        bool ground;
        float level; // NaN when the polygon is not level
        bool isBox;  // its corners make a box (navdetour::AsBox): `box` answers the inside test
        navdetour::FlatBox box;
    };

    void Build(const dtNavMesh& mesh) {
        // All ones splits into the three masks, each as many ones as its part has bits.
        mesh.decodePolyId(~dtPolyRef{0}, m_saltMask, m_tileMask, m_polyMask);
        m_tileShift = static_cast<unsigned int>(std::popcount(m_polyMask));
        m_saltShift = m_tileShift + static_cast<unsigned int>(std::popcount(m_tileMask));
        m_tiles.assign(static_cast<size_t>(std::max(mesh.getMaxTiles(), 0)), Tile{});
        m_polygons.clear();
        m_edges.clear();
        std::vector<float> corners;
        for (int t = 0; t < mesh.getMaxTiles(); ++t) {
            const dtMeshTile* tile = mesh.getTile(t);
            Tile& entry = m_tiles[static_cast<size_t>(t)];
            entry.firstPolygon = static_cast<uint32_t>(m_polygons.size());
            if (tile == nullptr || tile->header == nullptr) {
                continue;
            }
            entry.present = true;
            entry.salt = tile->salt;
            entry.polygonCount = static_cast<uint32_t>(std::max(tile->header->polyCount, 0));
            for (int p = 0; p < tile->header->polyCount; ++p) {
                const dtPoly& poly = tile->polys[p];
                Polygon polygon{};
                polygon.firstEdge = static_cast<uint32_t>(m_edges.size());
                polygon.cornerCount = poly.vertCount;
                polygon.ground = poly.getType() == DT_POLYTYPE_GROUND;
                polygon.level = std::numeric_limits<float>::quiet_NaN();
                corners.clear();
                for (int v = 0; v < poly.vertCount; ++v) {
                    const float* corner = &tile->verts[poly.verts[v] * 3];
                    corners.insert(corners.end(), corner, corner + 3);
                }
                m_edges.resize(m_edges.size() + poly.vertCount);
                navdetour::ToEdges(corners.data(), poly.vertCount, m_edges.data() + polygon.firstEdge);
                polygon.isBox = navdetour::AsBox(corners.data(), polygon.cornerCount, polygon.box);
                if (polygon.ground && poly.vertCount > 0) {
                    float level = tile->verts[poly.verts[0] * 3 + 1];
                    for (int v = 1; v < poly.vertCount; ++v) {
                        if (tile->verts[poly.verts[v] * 3 + 1] != level) {
                            level = std::numeric_limits<float>::quiet_NaN();
                        }
                    }
                    const dtPolyDetail& detail = tile->detailMeshes[p];
                    for (unsigned int v = 0; v < detail.vertCount; ++v) {
                        if (tile->detailVerts[(detail.vertBase + v) * 3 + 1] != level) {
                            level = std::numeric_limits<float>::quiet_NaN();
                        }
                    }
                    polygon.level = level;
                }
                m_polygons.push_back(polygon);
            }
        }
    }

    // The polygon of `ref`, or null where getTileAndPolyByRef would fail.
    const Polygon* Find(dtPolyRef ref) const {
        if (ref == 0) {
            return nullptr;
        }
        // decodePolyId, with the mesh's bit counts kept here.
        const unsigned int salt = (ref >> m_saltShift) & m_saltMask;
        const unsigned int tile = (ref >> m_tileShift) & m_tileMask;
        const unsigned int poly = ref & m_polyMask;
        if (tile >= m_tiles.size()) {
            return nullptr;
        }
        const Tile& entry = m_tiles[tile];
        if (!entry.present || entry.salt != salt || poly >= entry.polygonCount) {
            return nullptr;
        }
        return &m_polygons[size_t{entry.firstPolygon} + poly];
    }

    // Whether (x, z) of `point` lies inside the polygon: Detour's own test on the kept edges,
    // or for a box the four comparisons it comes down to there.
    bool Contains(const Polygon& polygon, const float* point) const {
        if (polygon.isBox) {
            return navdetour::InBox(polygon.box, point);
        }
        return navdetour::InEdges(m_edges.data() + polygon.firstEdge, polygon.cornerCount, point);
    }

private:
    struct Tile {
        bool present = false;
        unsigned int salt = 0;
        uint32_t firstPolygon = 0;
        uint32_t polygonCount = 0;
    };
    // How a polygon reference splits into salt, tile and polygon (dtNavMesh::decodePolyId).
    unsigned int m_saltShift = 0, m_tileShift = 0;
    unsigned int m_saltMask = 0, m_tileMask = 0, m_polyMask = 0;
    std::vector<Tile> m_tiles;
    std::vector<Polygon> m_polygons;
    std::vector<navdetour::FlatEdge> m_edges;
};

// Where the movement pass took an agent, worked out on the pool and applied in list order.
struct Move {
    enum : uint8_t { Stay, Moved, Lost } outcome;
    unsigned int polyRef;
    Vector3 surface;
};

struct World {
    std::vector<NavMeshAgent*> agents;
    // Per step, parallel to `agents`; kept between steps so a steady crowd allocates nothing.
    std::vector<AgentState> state;
    std::vector<Vector3> chosen;
    PointGrid grid;
    dtQueryFilter filter;
    SurfacePolygons polygons;
    std::vector<Move> moves;
    // One query object and filter per pool thread for the movement pass (Detour's queries keep
    // scratch inside); the calling thread's is the mesh's own. Made again for a new mesh.
    std::vector<std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)>> queries;
    std::vector<dtQueryFilter> moveFilters;
    const NavMeshData* queryMesh = nullptr;
    uint64_t queryGeneration = 0;
    bool queryFailed = false; // for this mesh: not tried again until the next one
    const NavMeshData* polygonsMesh = nullptr;
    uint64_t polygonsGeneration = 0;
    uint64_t stageEngine = 0; // Engine::Generation of the engine the step was added to
    NavWorld::StepTimes times;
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

// Where an agent standing at `surface` on polygon `polyRef` ends up sliding along the surface
// toward `target` over the areas of `areaMask`: the point and its polygon, or false when its
// polygon is gone. Reads only the mesh and its own arguments (and writes only the query's scratch
// and the filter, which takes the areas only when Detour is asked), so agents may be worked out
// on several threads, each with its own query object and filter.
//
// Most steps end inside the polygon they start on. That case is answered with the same
// point-in-polygon test Detour's moveAlongSurface starts with (its answer then is the target
// itself, on that polygon), and level polygons give their height directly; everything else goes
// through Detour. The commonest case of all, inside a level polygon, is SurfaceStep's own, in
// line in the caller; the rest is SlideAlongSurface's, which answers that case too.
[[gnu::noinline]] bool SlideAlongSurface(dtNavMeshQuery& query, const SurfacePolygons& polygons,
                                         dtQueryFilter& filter, int areaMask, const Vector3& surface,
                                         unsigned int polyRef, const Vector3& target, Vector3& reached,
                                         unsigned int& reachedRef) {
    navdetour::SetAreaMask(filter, areaMask);
    float start[3];
    float end[3];
    float result[3];
    ToFloats(surface, start);
    ToFloats(target, end);
    end[1] = start[1];
    dtPolyRef ref = polyRef;
    const SurfacePolygons::Polygon* polygon = polygons.Find(polyRef);
    const bool inside = polygon != nullptr && polygon->ground && dtVisfinite(start) && dtVisfinite(end) &&
                        polygons.Contains(*polygon, end);
    if (inside) {
        dtVcopy(result, end);
    } else {
        dtPolyRef visited[kMaxVisited];
        int visitedCount = 0;
        if (dtStatusFailed(query.moveAlongSurface(polyRef, start, end, &filter, result, visited,
                                                  &visitedCount, kMaxVisited))) {
            return false;
        }
        ref = visitedCount > 0 ? visited[visitedCount - 1] : polyRef;
    }
    // The ground's height there. Over a level polygon getPolyHeight gives its height and off it
    // (a slide may stop on the far side of an edge) nothing, leaving the height the slide gave.
    const SurfacePolygons::Polygon* reachedPolygon = inside ? polygon : polygons.Find(ref);
    if (reachedPolygon != nullptr && reachedPolygon->ground && !std::isnan(reachedPolygon->level)) {
        if (inside || polygons.Contains(*reachedPolygon, result)) {
            result[1] = reachedPolygon->level;
        }
    } else {
        float height = result[1];
        if (dtStatusSucceed(query.getPolyHeight(ref, result, &height))) {
            result[1] = height;
        }
    }
    reachedRef = ref;
    reached = Vector3(result[0], result[1], result[2]);
    return true;
}

// A step that ends inside its level polygon: the target at the polygon's height, as
// SlideAlongSurface has it. Any other goes there.
inline bool SurfaceStep(dtNavMeshQuery& query, const SurfacePolygons& polygons, dtQueryFilter& filter,
                        int areaMask, const Vector3& surface, unsigned int polyRef, const Vector3& target,
                        Vector3& reached, unsigned int& reachedRef) {
    const SurfacePolygons::Polygon* polygon = polygons.Find(polyRef);
    if (polygon != nullptr && polygon->ground && !std::isnan(polygon->level)) {
        float start[3];
        float end[3];
        ToFloats(surface, start);
        ToFloats(target, end);
        end[1] = start[1];
        if (dtVisfinite(start) && dtVisfinite(end) && polygons.Contains(*polygon, end)) {
            reachedRef = polyRef;
            reached = Vector3(end[0], polygon->level, end[2]);
            return true;
        }
    }
    return SlideAlongSurface(query, polygons, filter, areaMask, surface, polyRef, target, reached,
                             reachedRef);
}

// Puts the agent at the point SurfaceStep reached and moves its object there.
void Arrive(NavMeshAgent& agent, const Vector3& reached, unsigned int reachedRef, Vector3& surface,
            unsigned int& polyRef, Vector3& seen) {
    polyRef = reachedRef;
    surface = reached;
    Transform& transform = agent.transform();
    if (transform.Position() != surface) {
        transform.SetPosition(surface);
    }
    seen = transform.Position();
}

// Slides the agent along the surface toward `target` and moves its object there.
void SlideTo(NavMeshAgent& agent, dtNavMeshQuery& query, const SurfacePolygons& polygons,
             dtQueryFilter& filter, const Vector3& target, Vector3& surface, unsigned int& polyRef,
             bool& placed, Vector3& seen) {
    Vector3 reached;
    unsigned int reachedRef = 0;
    if (!SurfaceStep(query, polygons, filter, agent.areaMask, surface, polyRef, target, reached,
                     reachedRef)) {
        placed = false; // the polygon is gone: placed afresh next step
        return;
    }
    Arrive(agent, reached, reachedRef, surface, polyRef, seen);
}

// Avoidance of agent `i`: reads the state of every agent as the step froze it and writes only
// chosen[i], so agents may be worked out in any order and on any thread.
void Avoid(const World& world, std::vector<Vector3>& chosen, size_t i, float largestRadius) {
    Neighbour neighbours[kMaxNeighbours];
    NavAvoidanceCircle circles[kMaxNeighbours];
    const AgentState& self = world.state[i];
    const float wantSqr = self.wantX * self.wantX + self.wantZ * self.wantZ;
    chosen[i] = Vector3(self.wantX, 0.0f, self.wantZ);
    if (!self.placed || wantSqr < kMinSpeed * kMinSpeed) {
        return;
    }
    if (self.avoidance == ObstacleAvoidanceType::None) {
        return;
    }
    const AvoidanceSettings& settings = SettingsFor(self.avoidance);
    const int maxKept = settings.maxNeighbours;
    const Vector3& p = self.position;
    const float range = self.radius * kNeighbourRange;
    const float searchRange = range + largestRadius;
    int kept = 0;
    // Nothing beyond the search range can be within an agent's reach (range + its radius, at
    // most the largest), and once the nearest few are found, only a nearer one matters: farther
    // ones are turned away before their state is read, and cells wholly beyond are never visited.
    const float searchRangeSqr = searchRange * searchRange;
    auto cutoffSqr = [&] { return kept == maxKept ? neighbours[kept - 1].distanceSqr : searchRangeSqr; };
    world.grid.Search(
        p.x, p.z, searchRange,
        [&](const PointGrid::Item& item) {
            const float dx = item.x - p.x;
            const float dz = item.z - p.z;
            const float distanceSqr = dx * dx + dz * dz;
            if (distanceSqr > cutoffSqr() || item.id == i) {
                return;
            }
            const AgentState& other = world.state[item.id];
            if (other.priority > self.priority) {
                return; // we have precedence: it is up to the other one to give way
            }
            const float reach = range + other.radius;
            if (distanceSqr > reach * reach ||
                std::fabs(other.position.y - p.y) >= (self.height + other.height) * 0.5f) {
                return;
            }
            // Keep the nearest few, sorted by distance.
            const Neighbour found{item.id, distanceSqr};
            int at = 0;
            if (kept < maxKept) {
                at = kept++;
            } else if (found.Before(neighbours[kept - 1])) {
                at = kept - 1;
            } else {
                return;
            }
            while (at > 0 && found.Before(neighbours[at - 1])) {
                neighbours[at] = neighbours[at - 1];
                --at;
            }
            neighbours[at] = found;
        },
        cutoffSqr);
    if (kept == 0) {
        return;
    }
    for (int k = 0; k < kept; ++k) {
        const AgentState& other = world.state[neighbours[k].index];
        NavAvoidanceCircle& c = circles[k];
        c.x = other.position.x;
        c.y = other.position.y;
        c.z = other.position.z;
        c.radius = other.radius;
        c.wantedX = other.wantX;
        c.wantedZ = other.wantZ;
        c.velX = other.lastX;
        c.velZ = other.lastZ;
        if (other.priority < self.priority) {
            // The sampler assumes both agents share the dodge (it tests 2·v − v_self − v_other).
            // One that has precedence will not move aside, so it is handed 2·v_other − v_self,
            // which turns that test into the full relative velocity: this agent dodges alone.
            c.velX = c.velX * 2.0f - self.lastX;
            c.velZ = c.velZ * 2.0f - self.lastZ;
        }
    }
    float position[3];
    ToFloats(p, position);
    const float current[2] = {self.lastX, self.lastZ};
    const float wanted[2] = {self.wantX, self.wantZ};
    float picked[2];
    NavAvoidanceSampler::Sample(position, self.radius, std::sqrt(wantSqr), current, wanted, circles, kept,
                                settings.params, picked);
    chosen[i] = Vector3(picked[0], 0.0f, picked[1]);
}

// Makes sure there is a query object for every pool thread (the calling thread uses the mesh's
// own) and a filter for each. False if one cannot be made: the movement pass then runs on the
// calling thread alone.
bool PrepareQueries(World& world, const NavMeshData* mesh, uint64_t generation, const dtNavMesh& navMesh,
                    int threads) {
    const auto wanted = static_cast<size_t>(std::max(threads, 1));
    if (world.queryMesh != mesh || world.queryGeneration != generation) {
        world.queries.clear();
        world.queryMesh = mesh;
        world.queryGeneration = generation;
        world.queryFailed = false;
    }
    if (world.queryFailed) {
        return false;
    }
    if (world.moveFilters.size() < wanted) {
        world.moveFilters.resize(wanted);
    }
    if (world.queries.empty()) {
        world.queries.emplace_back(nullptr, dtFreeNavMeshQuery); // the calling thread's: the mesh's own
    }
    while (world.queries.size() < wanted) {
        std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query(dtAllocNavMeshQuery(),
                                                                         dtFreeNavMeshQuery);
        if (query == nullptr || dtStatusFailed(query->init(&navMesh, kWorkerQueryNodes))) {
            world.queryFailed = true;
            Log::Error(
                "NavWorld: cannot make a navigation query for a worker thread; agents move on one thread");
            return false;
        }
        world.queries.push_back(std::move(query));
    }
    return true;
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

const NavWorld::StepTimes& NavWorld::LastStepTimes() {
    return TheWorld().times;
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

// ---- the step, one function per pass (the order is NavWorld.h's) ------------------------------

// What the passes of one step share.
struct NavWorld::StepFrame {
    World& world;
    size_t count;
    float dt;
    const NavMeshData* mesh;
    uint64_t meshGeneration;
    dtNavMeshQuery& query; // the mesh's own, for the calling thread
    const dtNavMesh& navMesh;
    bool allRooted = true;      // no placed agent's object hangs under another object
    float largestRadius = 0.0f; // of the placed agents
};

struct NavWorld::Passes {
    // 1. Agents placed afresh, positions written by code slid along the surface, velocities not
    // written braked; then the state every agent shows the others this step, frozen.
    static void PlaceAndFreeze(StepFrame& f) {
        World& world = f.world;
        PrefetchStart(world.agents, 0, f.count);
        for (size_t i = 0; i < f.count; ++i) {
            PrefetchAhead(world.agents, i, f.count);
            NavMeshAgent& agent = *world.agents[i];
            AgentState& state = world.state[i];
            state.placed = false;
            state.wantX = state.wantZ = 0.0f;
            if (!PlaceOrFollow(f, agent)) {
                agent.m_velocityWritten = false;
                continue;
            }
            if (!agent.m_velocityWritten) {
                agent.m_velocity = Vector3::MoveTowards(agent.m_velocity, Vector3::zero,
                                                        std::max(0.0f, agent.acceleration) * f.dt);
            }
            agent.m_velocityWritten = false;
            f.allRooted = f.allRooted && agent.transform().Parent() == nullptr;
            state.placed = true;
            state.position = agent.m_surfacePosition;
            state.polyRef = agent.m_polyRef;
            state.areaMask = agent.areaMask;
            state.radius = agent.radius;
            state.height = agent.height;
            state.priority = agent.avoidancePriority;
            state.avoidance = agent.obstacleAvoidanceType;
            state.wantX = agent.m_velocity.x;
            state.wantZ = agent.m_velocity.z;
            state.lastX = agent.m_lastMove.x;
            state.lastZ = agent.m_lastMove.z;
        }
    }

    // Whether the agent stands on the mesh for this step: placed when it is new (or the mesh is),
    // slid along the surface to where code wrote its object. Warns once for an agent off the mesh.
    // Most agents stand where the last step left them, which is answered here, in line.
    static bool PlaceOrFollow(StepFrame& f, NavMeshAgent& agent) {
        const Vector3 seen = agent.transform().Position();
        if (agent.m_placed && agent.m_meshGeneration == f.meshGeneration && seen == agent.m_seenPosition) {
            return true;
        }
        return PlaceAfreshOrFollow(f, agent, seen);
    }
    // PlaceOrFollow for an agent not placed, on a new mesh, or moved by code (to `seen`).
    [[gnu::noinline]] static bool PlaceAfreshOrFollow(StepFrame& f, NavMeshAgent& agent,
                                                      const Vector3& seen) {
        if (agent.m_meshGeneration != f.meshGeneration) {
            agent.m_placed = false;
        }
        if (!agent.m_placed) {
            if (agent.m_meshGeneration != f.meshGeneration || seen != agent.m_failedPosition) {
                Place(agent);
            }
            if (!agent.m_placed && !agent.m_warnedOffMesh) {
                agent.m_warnedOffMesh = true;
                Log::Warning("NavMeshAgent is not on the navigation mesh: nothing walkable within " +
                                 std::to_string(static_cast<int>(NavMeshData::kOnMeshRadius)) + " units of " +
                                 Describe(seen),
                             &agent);
            }
            return agent.m_placed;
        }
        if (seen != agent.m_seenPosition) {
            SlideTo(agent, f.query, f.world.polygons, f.world.filter, seen, agent.m_surfacePosition,
                    agent.m_polyRef, agent.m_placed, agent.m_seenPosition);
        }
        return agent.m_placed;
    }

    // 2, its neighbour search: a grid of every placed agent (those at rest are obstacles too).
    // Agents go in as points, so each is met once; the search reaches further by the largest
    // radius instead, so no circle that reaches an agent's range is missed.
    static void BuildNeighbourGrid(StepFrame& f) {
        World& world = f.world;
        for (const AgentState& s : world.state) {
            if (s.placed) {
                f.largestRadius = std::max(f.largestRadius, s.radius);
            }
        }
        world.grid.Begin(std::max(0.25f, f.largestRadius * kCellPerRadius));
        for (size_t i = 0; i < f.count; ++i) {
            const AgentState& s = world.state[i];
            if (s.placed) {
                world.grid.Add(s.position.x, s.position.z, static_cast<uint32_t>(i));
            }
        }
        world.grid.Finish();
    }

    // 2 and 3, agent by agent: avoidance picks the velocity, the move along the surface follows.
    // An agent's avoidance reads only the frozen state and writes only its own choice; where its
    // move takes it reads only the mesh and the agent itself. So both are worked out on the pool,
    // each thread with its own query object, and the result is the same on any number of threads.
    // When no agent's object hangs under another object, moving an agent's object touches nothing
    // any other agent reads, and the objects are moved there too. True when they were.
    static bool AvoidAndMove(StepFrame& f) {
        World& world = f.world;
        WorkerPool& pool = WorkerPool::Shared();
        const bool parallel = PrepareQueries(world, f.mesh, f.meshGeneration, f.navMesh, pool.ThreadCount());
        world.moves.resize(f.count);
        const bool arriveOnPool = parallel && f.allRooted;
        const float largestRadius = f.largestRadius;
        if (parallel) {
            auto stepRange = [&](size_t begin, size_t end) {
                const auto thread = static_cast<size_t>(pool.ThreadIndex());
                dtNavMeshQuery& threadQuery = thread == 0 ? f.query : *world.queries[thread];
                dtQueryFilter& filter = world.moveFilters[thread];
                PrefetchStart(world.agents, begin, end);
                for (size_t i = begin; i < end; ++i) {
                    PrefetchAhead(world.agents, i, end, arriveOnPool);
                    Avoid(world, world.chosen, i, largestRadius);
                    WorkOutMove(f, i, threadQuery, filter);
                    if (arriveOnPool) {
                        ApplyMove(world, i);
                    }
                }
            };
            pool.For(f.count, kAgentGrain, stepRange);
        } else {
            auto avoidRange = [&world, largestRadius](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) {
                    Avoid(world, world.chosen, i, largestRadius);
                }
            };
            pool.For(f.count, kAgentGrain, avoidRange);
            for (size_t i = 0; i < f.count; ++i) {
                WorkOutMove(f, i, f.query, world.filter);
            }
        }
        return arriveOnPool;
    }

    // Where agent `i`'s chosen velocity takes it this step; reads only the mesh and the agent's
    // frozen state.
    static void WorkOutMove(const StepFrame& f, size_t i, dtNavMeshQuery& threadQuery,
                            dtQueryFilter& filter) {
        World& world = f.world;
        Move& move = world.moves[i];
        move.outcome = Move::Stay;
        const Vector3 velocity = world.chosen[i];
        const AgentState& state = world.state[i];
        if (!state.placed || velocity.SqrMagnitude() < kMinSpeed * kMinSpeed || f.dt == 0.0f) {
            return;
        }
        // The frozen state still holds the agent's place: only its own move, after this, changes it.
        move.outcome =
            SurfaceStep(threadQuery, world.polygons, filter, state.areaMask, state.position, state.polyRef,
                        state.position + velocity * f.dt, move.surface, move.polyRef)
                ? Move::Moved
                : Move::Lost;
    }

    // 3, its end: agent `i` takes its chosen velocity and its object goes where the move reached.
    static void ApplyMove(World& world, size_t i) {
        if (!world.state[i].placed) {
            return;
        }
        NavMeshAgent& agent = *world.agents[i];
        const Vector3 velocity = world.chosen[i];
        agent.m_velocity = velocity;
        agent.m_lastMove = velocity;
        const Move& move = world.moves[i];
        if (move.outcome == Move::Moved) {
            Arrive(agent, move.surface, move.polyRef, agent.m_surfacePosition, agent.m_polyRef,
                   agent.m_seenPosition);
        } else if (move.outcome == Move::Lost) {
            agent.m_placed = false; // the polygon is gone: placed afresh next step
        }
    }

    // 3, when the objects could not move on the pool: here, in list order, since a child's place
    // is worked out from its parent's.
    static void MoveObjectsInListOrder(StepFrame& f) {
        PrefetchStart(f.world.agents, 0, f.count);
        for (size_t i = 0; i < f.count; ++i) {
            PrefetchAhead(f.world.agents, i, f.count);
            ApplyMove(f.world, i);
        }
    }
};

void NavWorld::Step(float deltaTime) {
    World& world = TheWorld();
    world.times = {};
    const size_t count = world.agents.size();
    if (count == 0) {
        return;
    }
    StopWatch watch;
    const NavMeshData* mesh = NavMesh::Current();
    if (mesh == nullptr) {
        for (NavMeshAgent* agent : world.agents) {
            agent->m_placed = false;
            agent->m_velocityWritten = false;
        }
        return;
    }
    const uint64_t meshGeneration = NavMesh::Generation();
    const dtNavMesh& navMesh = NavDetourAccess::Mesh(*mesh);
    if (world.polygonsMesh != mesh || world.polygonsGeneration != meshGeneration) {
        world.polygons.Build(navMesh);
        world.polygonsMesh = mesh;
        world.polygonsGeneration = meshGeneration;
    }
    world.state.resize(count);
    world.chosen.resize(count);
    StepFrame frame{.world = world,
                    .count = count,
                    .dt = std::max(0.0f, deltaTime),
                    .mesh = mesh,
                    .meshGeneration = meshGeneration,
                    .query = NavDetourAccess::Query(*mesh),
                    .navMesh = navMesh};

    Passes::PlaceAndFreeze(frame);
    world.times.placement = watch.Lap();
    Passes::BuildNeighbourGrid(frame);
    world.times.grid = watch.Lap();
    const bool objectsMoved = Passes::AvoidAndMove(frame);
    world.times.agents = watch.Lap();
    if (!objectsMoved) {
        Passes::MoveObjectsInListOrder(frame);
    }
    world.times.objects = watch.Lap();
}

} // namespace dv
