// The cost of a physics step at match size: two thousand moving trigger colliders (spheres and
// capsules) on the team layers in a 300 x 300 area, plus the city's static boxes.
//
//   BM_PhysicsStepScattered  colliders spread evenly, each moving a little every frame
//   BM_PhysicsStepCrowds     eight packed crowds of 230 and 160 loose civilians, the shape of a
//                            match in full swing (dense clusters stress the grid queries)
//   BM_RaycastAll            one unlimited ray across the city, as the see-through buildings cast it
//
// Each iteration moves every collider and then runs PhysicsWorld::Step (broadphase, exact tests,
// contact diffing, notices). BM_MoveOnly is the moving alone, to subtract.

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/world/Collider.h"
#include "platform/world/Physics.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kMoving = 2000;
constexpr int kBuildings = 150;
constexpr float kArea = 300.0f;

struct Scene {
    std::unique_ptr<dv::Engine> engine;
    std::vector<dv::Transform*> movers;
    std::vector<dv::Vector3> velocities;
};

void AddMover(Scene& s, const dv::Vector3& p, int layer, int i) {
    auto* go = dv::GameObject::Create("M");
    go->SetLayer(layer);
    go->transform().SetPosition(p);
    if (i % 2 == 0) {
        auto* c = go->AddComponent<dv::SphereCollider>();
        c->radius = 0.5f;
        c->isTrigger = true;
    } else {
        auto* c = go->AddComponent<dv::CapsuleCollider>();
        c->radius = 0.4f;
        c->height = 1.8f;
        c->center = {0, 0.9f, 0};
        c->isTrigger = true;
    }
    s.movers.push_back(&go->transform());
    s.velocities.push_back(dv::Vector3(dv::Random::Range(-1.0f, 1.0f), 0, dv::Random::Range(-1.0f, 1.0f)) *
                           8.0f);
}

std::unique_ptr<Scene> MakeScene(bool crowds) {
    dv::Log::SetConsoleEnabled(false);
    auto s = std::make_unique<Scene>();
    dv::EngineConfig config;
    config.seed = 1;
    config.fixedStep = 1.0 / 60.0;
    s->engine = std::make_unique<dv::Engine>(config);
    for (int b = 0; b < kBuildings; ++b) {
        auto* go = dv::GameObject::Create("Building");
        go->transform().SetPosition({dv::Random::Range(0.0f, kArea), 5, dv::Random::Range(0.0f, kArea)});
        auto* box = go->AddComponent<dv::BoxCollider>();
        box->size = {12, 10, 12};
        box->isStatic = true;
    }
    if (!crowds) {
        for (int i = 0; i < kMoving; ++i) {
            AddMover(*s, {dv::Random::Range(0.0f, kArea), 0, dv::Random::Range(0.0f, kArea)}, 20 + i % 8, i);
        }
    } else {
        int i = 0;
        for (int team = 0; team < 8; ++team) {
            const dv::Vector3 centre(dv::Random::Range(30.0f, kArea - 30.0f), 0,
                                     dv::Random::Range(30.0f, kArea - 30.0f));
            for (int m = 0; m < 230; ++m, ++i) {
                const dv::Vector2 d = dv::Random::InsideUnitCircle() * 9.0f; // ~1 member per square unit
                AddMover(*s, centre + dv::Vector3(d.x, 0, d.y), 20 + team, i);
            }
        }
        for (; i < kMoving; ++i) {
            AddMover(*s, {dv::Random::Range(0.0f, kArea), 0, dv::Random::Range(0.0f, kArea)}, 30, i);
        }
    }
    s->engine->Frame(); // warm-up: grid sized, scratch buffers grown
    return s;
}

void Move(Scene& s) {
    const float dt = 1.0f / 60.0f;
    for (size_t i = 0; i < s.movers.size(); ++i) {
        dv::Vector3 p = s.movers[i]->LocalPosition() + s.velocities[i] * dt;
        if (p.x < 0 || p.x > kArea) {
            s.velocities[i].x = -s.velocities[i].x;
        }
        if (p.z < 0 || p.z > kArea) {
            s.velocities[i].z = -s.velocities[i].z;
        }
        s.movers[i]->SetLocalPosition(p);
    }
}

void RunStep(benchmark::State& state, bool crowds) {
    auto scene = MakeScene(crowds);
    auto& physics = dv::PhysicsWorld::Current();
    for (auto _ : state) {
        Move(*scene);
        physics.Step();
    }
    state.counters["contacts"] = static_cast<double>(physics.ContactCount());
    state.counters["candidates"] = static_cast<double>(physics.LastCandidateCount());
    state.counters["cell"] = physics.LastCellSize();
}

void BM_PhysicsStepScattered(benchmark::State& state) {
    RunStep(state, false);
}
void BM_PhysicsStepCrowds(benchmark::State& state) {
    RunStep(state, true);
}

void BM_MoveOnly(benchmark::State& state) {
    auto scene = MakeScene(false);
    for (auto _ : state) {
        Move(*scene);
    }
}

void BM_RaycastAll(benchmark::State& state) {
    auto scene = MakeScene(true);
    std::vector<dv::RaycastHit> hits;
    size_t count = 0;
    for (auto _ : state) {
        dv::PhysicsWorld::Current().RaycastAll({0, 20, 0}, {1, -0.05f, 1}, dv::Mathf::kInfinity,
                                               dv::kAllLayers, hits);
        count = hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(count);
}

BENCHMARK(BM_PhysicsStepScattered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepCrowds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaycastAll)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
