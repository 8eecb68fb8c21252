// The world step of a match in full swing, on the real city ("GameScene_1" and its baked mesh),
// against Detour's own crowd manager doing the same work in the same process.
//
// Our side, each frame at a fixed 1/60 s:
//   agents     2,000 NavMeshAgents driven by velocity, handed to them every frame, low-quality
//              avoidance: 8 crowds of 208 members (priority 10) and 336 civilians (priority 50);
//              working the velocities out (the game's steering) is not timed, on either side
//   triggers   a trigger sphere on each, on the team layers 20-27 and the civilian layer 30,
//              with a component on each object that counts the notices it is handed
//   ray        one unlimited ray from the camera's place toward crowd 0, as the see-through
//              buildings cast it, against the city's static building colliders
// Detour's side: a dtCrowd with the same 2,000 agents (same radius, low-quality avoidance,
// separation on), given the same wanted velocities through requestMoveVelocity, then
// dtCrowd::update. The two simulations run interleaved, frame by frame, each from its own
// agents' positions toward the same goals.
//
// Prints the per-part split in microseconds a frame and, last, the ratio of our whole world step
// (velocities handed over + agents + triggers with delivery + ray) to dtCrowd::update. Run it
// from a Release build:
//     build/rel/bench/CrowdBench [frames] [threads]
// `threads` sizes the engine's worker pool, the calling thread included (1: single-threaded);
// without it the pool takes one thread per processor the process may run on.
#include "platform/world/NavDetour.h"
#include "platform/world/NavMesh.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/NavWorld.h"
#include "platform/world/Physics.h"
#include "platform/world/WorkerPool.h"
#include "platform/world/WorldComponents.h"

#include "platform/assets/SceneManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/world/Collider.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using dv::Vector3;
using Clock = std::chrono::steady_clock;

constexpr int kTeams = 8;
constexpr int kMembersPerTeam = 208;
constexpr int kCivilians = 336;
constexpr int kAgents = kTeams * kMembersPerTeam + kCivilians; // 2,000
constexpr float kDt = 1.0f / 60.0f;
constexpr float kAgentRadius = 0.6f;
constexpr float kCrowdSpeed = 5.0f;
constexpr float kCivilianSpeed = 4.0f;
constexpr int kSampleMask = 9; // streets and squares

// What the match's contact components do with a notice, reduced to counting it.
class ContactCounter final : public dv::Component {
public:
    static inline uint64_t enters = 0, stays = 0, exits = 0;
    void OnTriggerEnter(dv::Collider&) override { ++enters; }
    void OnTriggerStay(dv::Collider&) override { ++stays; }
    void OnTriggerExit(dv::Collider&) override { ++exits; }
};

Vector3 RandomStreetPoint() {
    for (;;) {
        const Vector3 p(static_cast<float>(dv::Random::Range(-190, 90)), -3.0f,
                        static_cast<float>(dv::Random::Range(-66, 160)));
        dv::NavMeshHit hit;
        if (dv::NavMesh::SamplePosition(p, hit, 10.0f, kSampleMask)) {
            return hit.position;
        }
    }
}

Vector3 NearbyStreetPoint(const Vector3& around, float radius) {
    for (int attempt = 0; attempt < 32; ++attempt) {
        const dv::Vector2 d = dv::Random::InsideUnitCircle() * radius;
        dv::NavMeshHit hit;
        if (dv::NavMesh::SamplePosition(around + Vector3(d.x, 0, d.y), hit, 3.0f, kSampleMask)) {
            return hit.position;
        }
    }
    return around;
}

struct Walker {
    dv::NavMeshAgent* agent = nullptr;
    int crowdIndex = -1; // index in dtCrowd
    int team = -1;       // -1 for a civilian
    Vector3 offset;      // a member's place in its crowd
    Vector3 goal;        // a civilian's own goal
    Vector3 want;        // the velocity it wants this frame
};

struct Split {
    double agents = 0, triggers = 0, ray = 0, crowd = 0;
    double velocities = 0;
    dv::NavWorld::StepTimes nav;
    dv::PhysicsWorld::StepTimes physics;
    int frames = 0;
};

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

Vector3 Toward(const Vector3& from, const Vector3& to, float speed) {
    Vector3 d = to - from;
    d.y = 0.0f;
    const float length = d.Magnitude();
    return length < 0.3f ? Vector3::zero : d * (speed / length);
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(60, std::atoi(argv[1])) : 900;
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;
    dv::WorkerPool::SetSharedThreadCount(threads);
    dv::Log::SetConsoleEnabled(false);
    dv::EngineConfig config;
    config.seed = 7;
    config.fixedStep = kDt;
    dv::Engine engine(config);
    dv::RegisterWorldComponents();
    if (!dv::SceneManager::LoadScene("GameScene_1") || !dv::NavMesh::IsLoaded()) {
        std::fprintf(stderr, "CrowdBench: cannot load GameScene_1 and its navigation mesh\n");
        return 1;
    }
    engine.Frame(); // first-frame hooks of the scene

    // Detour's crowd on the same mesh. dtCrowd only reads the mesh; its init takes it non-const.
    dtNavMesh* mesh = const_cast<dtNavMesh*>(&dv::NavDetourAccess::Mesh(*dv::NavMesh::Current()));
    std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd(dtAllocCrowd(), dtFreeCrowd);
    if (!crowd->init(kAgents, kAgentRadius, mesh)) {
        std::fprintf(stderr, "CrowdBench: dtCrowd::init failed\n");
        return 1;
    }
    dtObstacleAvoidanceParams lowQuality = *crowd->getObstacleAvoidanceParams(0);
    lowQuality.velBias = 0.5f;
    lowQuality.adaptiveDivs = 5;
    lowQuality.adaptiveRings = 2;
    lowQuality.adaptiveDepth = 1;
    crowd->setObstacleAvoidanceParams(0, &lowQuality);
    dtCrowdAgentParams params{};
    params.radius = kAgentRadius;
    params.height = 1.0f;
    params.maxAcceleration = 8.0f;
    params.maxSpeed = 6.0f;
    params.collisionQueryRange = kAgentRadius * 12.0f;
    params.pathOptimizationRange = kAgentRadius * 30.0f;
    params.separationWeight = 2.0f;
    params.updateFlags = DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    params.obstacleAvoidanceType = 0;
    params.queryFilterType = 0;

    std::vector<Vector3> teamGoals(kTeams);
    std::vector<Walker> walkers;
    walkers.reserve(kAgents);
    auto add = [&](const Vector3& at, int team, int layer, int priority) {
        dv::GameObject* go = dv::GameObject::Create(team < 0 ? "Civilian" : "Member");
        go->SetLayer(layer);
        go->transform().SetPosition(at);
        auto* trigger = go->AddComponent<dv::SphereCollider>();
        trigger->radius = 0.5f;
        trigger->isTrigger = true;
        go->AddComponent<ContactCounter>();
        auto* agent = go->AddComponent<dv::NavMeshAgent>();
        agent->SetEnabled(false);
        agent->radius = kAgentRadius;
        agent->height = 1.0f;
        agent->avoidancePriority = priority;
        agent->obstacleAvoidanceType = dv::ObstacleAvoidanceType::LowQuality;
        agent->SetEnabled(true);
        Walker w;
        w.agent = agent;
        w.team = team;
        const Vector3 placed = agent->transform().Position();
        w.crowdIndex = crowd->addAgent(&placed.x, &params);
        walkers.push_back(w);
        return &walkers.back();
    };
    for (int team = 0; team < kTeams; ++team) {
        const Vector3 centre = RandomStreetPoint();
        teamGoals[static_cast<size_t>(team)] = NearbyStreetPoint(centre, 40.0f);
        for (int m = 0; m < kMembersPerTeam; ++m) {
            Walker* w = add(NearbyStreetPoint(centre, 9.0f), team, 20 + team, 10);
            const dv::Vector2 d = dv::Random::InsideUnitCircle() * 7.0f;
            w->offset = Vector3(d.x, 0, d.y);
        }
    }
    for (int c = 0; c < kCivilians; ++c) {
        Walker* w = add(RandomStreetPoint(), -1, 30, 50);
        w->goal = NearbyStreetPoint(w->agent->transform().Position(), 30.0f);
    }
    size_t inCrowd = 0;
    for (const Walker& w : walkers) {
        inCrowd += w.crowdIndex >= 0 ? 1 : 0;
    }

    dv::PhysicsWorld& physics = dv::PhysicsWorld::Current();
    std::vector<dv::RaycastHit> hits;
    Split split;
    size_t rayHits = 0;
    const int warmUp = 60;
    for (int frame = 0; frame < warmUp + frames; ++frame) {
        // New goals now and then, as leaders turn and civilians reach their road points.
        if (frame % 240 == 0) {
            for (Vector3& goal : teamGoals) {
                goal = NearbyStreetPoint(goal, 40.0f);
            }
        }
        // The game's steering, left out of the timing on both sides: each walker works out from
        // where it stands the velocity it wants.
        Vector3 crowd0;
        for (Walker& w : walkers) {
            const Vector3 p = w.agent->transform().Position();
            Vector3 goal;
            if (w.team >= 0) {
                goal = teamGoals[static_cast<size_t>(w.team)] + w.offset;
                if (w.team == 0) {
                    crowd0 += p;
                }
            } else {
                if (Vector3::Distance(p, w.goal) < 2.0f) {
                    w.goal = NearbyStreetPoint(p, 30.0f);
                }
                goal = w.goal;
            }
            w.want = Toward(p, goal, w.team >= 0 ? kCrowdSpeed : kCivilianSpeed);
        }
        const auto t0 = Clock::now();
        for (const Walker& w : walkers) {
            w.agent->SetVelocity(w.want);
        }
        const auto tv = Clock::now();
        dv::NavWorld::Step(kDt);
        const auto t1 = Clock::now();
        physics.Step();
        const auto t2 = Clock::now();
        crowd0 = crowd0 / static_cast<float>(kMembersPerTeam);
        const Vector3 camera = crowd0 + Vector3(0, 16.85f, -14.14f);
        physics.RaycastAll(camera, crowd0 - camera, dv::Mathf::kInfinity, dv::kAllLayers, hits);
        rayHits += hits.size();
        const auto t3 = Clock::now();

        // Detour's crowd: the same wanted velocities, from its own agents' positions.
        for (const Walker& w : walkers) {
            if (w.crowdIndex < 0) {
                continue;
            }
            const float* pos = crowd->getAgent(w.crowdIndex)->npos;
            const Vector3 p(pos[0], pos[1], pos[2]);
            const Vector3 goal = w.team >= 0 ? teamGoals[static_cast<size_t>(w.team)] + w.offset : w.goal;
            const Vector3 v = Toward(p, goal, w.team >= 0 ? kCrowdSpeed : kCivilianSpeed);
            crowd->requestMoveVelocity(w.crowdIndex, &v.x);
        }
        const auto t4 = Clock::now();
        crowd->update(kDt, nullptr);
        const auto t5 = Clock::now();
        benchmark::DoNotOptimize(hits.data());

        if (frame >= warmUp) {
            split.agents += Micros(t0, t1);
            split.velocities += Micros(t0, tv);
            const dv::NavWorld::StepTimes& nav = dv::NavWorld::LastStepTimes();
            split.nav.placement += nav.placement;
            split.nav.grid += nav.grid;
            split.nav.agents += nav.agents;
            split.nav.objects += nav.objects;
            const dv::PhysicsWorld::StepTimes& ph = physics.LastStepTimes();
            split.physics.shapes += ph.shapes;
            split.physics.grids += ph.grids;
            split.physics.pairs += ph.pairs;
            split.physics.delivery += ph.delivery;
            split.triggers += Micros(t1, t2);
            split.ray += Micros(t2, t3);
            split.crowd += Micros(t4, t5);
            ++split.frames;
        }
    }

    const double n = split.frames;
    const double world = (split.agents + split.triggers + split.ray) / n;
    std::printf("CrowdBench: %d agents (%zu in dtCrowd), %zu colliders, %d frames of 1/60 s on GameScene_1, "
                "%d worker-pool threads\n",
                kAgents, inCrowd, physics.ColliderCount(), split.frames,
                dv::WorkerPool::Shared().ThreadCount());
    std::printf("  contacts at the end %zu; notices delivered: %llu enter, %llu stay, %llu exit; ray hits a "
                "frame %.1f\n",
                physics.ContactCount(), static_cast<unsigned long long>(ContactCounter::enters),
                static_cast<unsigned long long>(ContactCounter::stays),
                static_cast<unsigned long long>(ContactCounter::exits),
                static_cast<double>(rayHits) / (warmUp + frames));
    std::printf("  our world step   %9.1f us a frame\n", world);
    std::printf("    agents          %9.1f us (velocities handed over, NavWorld::Step)\n", split.agents / n);
    std::printf("      velocities handed over %.1f, placement %.1f, grid %.1f, avoidance and movement %.1f, "
                "objects moved afterwards %.1f\n",
                split.velocities / n, split.nav.placement / n, split.nav.grid / n, split.nav.agents / n,
                split.nav.objects / n);
    std::printf("    triggers        %9.1f us (PhysicsWorld::Step with delivery to components)\n",
                split.triggers / n);
    std::printf("      shapes %.1f, grids %.1f, pairs %.1f, diff and delivery %.1f\n",
                split.physics.shapes / n, split.physics.grids / n, split.physics.pairs / n,
                split.physics.delivery / n);
    std::printf("    ray             %9.1f us (one RaycastAll)\n", split.ray / n);
    std::printf("  dtCrowd::update  %9.1f us a frame\n", split.crowd / n);
    std::printf("ratio world/dtCrowd: %.3f\n", world / (split.crowd / n));
    return 0;
}
