// The cost of the navigation agents per frame, on a baked grid city of 200 x 200 units (blocks of
// 12 x 12 buildings with 8-unit streets), at a fixed 1/60 s step.
//
// BM_MatchCrowd mixes the agents as a match does, all with low-quality avoidance:
//   8 leaders      priority 1, velocity written every frame toward a wandering goal
//   crowd members  priority 10, 70% of the rest, moved by position writes toward their leader
//   civilians      priority 50, the remaining 30%, velocity written every 0.2 s
// BM_AllVelocityDriven: every agent velocity-driven (written each frame) toward wandering goals.
// BM_Pile is the worst case: every agent velocity-driven toward the same small area, so they end
// up pressed together, each with a full set of neighbours to avoid.
// The figure that matters is the time per iteration: one whole Engine::Frame, of which the
// agent step is nearly all (there is nothing else in the world).

#include "platform/world/NavMesh.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/NavMeshBaker.h"
#include "platform/world/NavWorld.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kCityHalf = 100.0f;
constexpr float kBlock = 12.0f;
constexpr float kStreet = 8.0f;

const std::string& CityMesh() {
    static const std::string bytes = [] {
        dv::NavBakeInput input;
        input.settings.cellSize = 0.3f;
        input.boxes.push_back({{-kCityHalf, -1, -kCityHalf}, {kCityHalf, 0, kCityHalf}, 0});
        for (float x = -kCityHalf + kStreet; x + kBlock < kCityHalf; x += kBlock + kStreet) {
            for (float z = -kCityHalf + kStreet; z + kBlock < kCityHalf; z += kBlock + kStreet) {
                input.boxes.push_back({{x, 0, z}, {x + kBlock, 6, z + kBlock}, dv::NavArea::kNotWalkable});
            }
        }
        const dv::NavBakeResult result = dv::NavMeshBaker::Bake(input);
        if (!result.ok) {
            std::fprintf(stderr, "NavBench: bake failed: %s\n", result.error.c_str());
            std::abort();
        }
        return result.bytes;
    }();
    return bytes;
}

struct Walker {
    dv::NavMeshAgent* agent = nullptr;
    int kind = 0; // 0 leader, 1 member, 2 civilian, 3 velocity written every frame
    int leader = 0;
    dv::Vector3 goal;
};

// A random street point: inside the city, not inside a building.
dv::Vector3 StreetPoint() {
    for (;;) {
        const dv::Vector3 p(dv::Random::Range(-kCityHalf + 2, kCityHalf - 2), 0,
                            dv::Random::Range(-kCityHalf + 2, kCityHalf - 2));
        dv::NavMeshHit hit;
        if (dv::NavMesh::SamplePosition(p, hit, 0.1f, dv::NavMesh::AllAreas)) {
            return hit.position;
        }
    }
}

dv::Vector3 Toward(const dv::Vector3& from, const dv::Vector3& to, float speed) {
    dv::Vector3 d = to - from;
    d.y = 0;
    return d.Normalized() * speed;
}

class Scene {
public:
    enum class Mix { Match, AllVelocityDriven, Pile };
    Scene(int agents, Mix mix) {
        const bool allVelocityDriven = mix != Mix::Match;
        dv::Log::SetConsoleEnabled(false);
        dv::EngineConfig config;
        config.seed = 7;
        config.fixedStep = 1.0 / 60.0;
        m_engine = std::make_unique<dv::Engine>(config);
        dv::NavMesh::LoadFromBytes(CityMesh(), "bench city");
        m_pile = mix == Mix::Pile;
        for (int i = 0; i < agents; ++i) {
            Walker w;
            w.kind = allVelocityDriven ? 3 : (i < 8 ? 0 : (i % 10 < 7 ? 1 : 2));
            w.leader = i % 8;
            dv::GameObject* go = dv::GameObject::Create("Agent");
            // Members start around their leader, as a crowd does; the rest anywhere on the streets.
            const dv::Vector3 at = (w.kind == 1) ? m_walkers[w.leader].agent->transform().Position() +
                                                       dv::Vector3(dv::Random::Range(-4.0f, 4.0f), 0,
                                                                   dv::Random::Range(-4.0f, 4.0f))
                                                 : StreetPoint();
            go->transform().SetPosition(at);
            w.agent = go->AddComponent<dv::NavMeshAgent>();
            w.agent->SetEnabled(false);
            w.agent->radius = 0.5f;
            w.agent->height = 1.0f;
            w.agent->avoidancePriority = w.kind == 0 ? 1 : (w.kind == 1 ? 10 : 50);
            w.agent->obstacleAvoidanceType = dv::ObstacleAvoidanceType::LowQuality;
            w.agent->SetEnabled(true);
            w.goal = m_pile ? dv::Vector3(-at.x * 0.2f, 0, -at.z * 0.2f) : StreetPoint();
            m_walkers.push_back(w);
        }
        m_engine->RunFrames(2);
    }
    ~Scene() {
        m_walkers.clear();
        m_engine.reset();
        dv::NavMesh::Unload();
    }

    // What the game does before the agents' stage, then the frame.
    void Frame() {
        const uint64_t frame = m_engine->clock().FrameCount();
        const float dt = 1.0f / 60.0f;
        for (Walker& w : m_walkers) {
            const dv::Vector3 p = w.agent->transform().Position();
            switch (w.kind) {
            case 0:
                if (dv::Vector3::Distance(p, w.goal) < 3.0f) {
                    w.goal = StreetPoint();
                }
                w.agent->SetVelocity(Toward(p, w.goal, 8.3f));
                break;
            case 1: {
                const dv::Vector3 leader = m_walkers[w.leader].agent->transform().Position();
                if (dv::Vector3::Distance(p, leader) > 1.5f) {
                    w.agent->transform().SetPosition(p + Toward(p, leader, 8.3f) * dt);
                }
                break;
            }
            case 3:
                if (!m_pile && dv::Vector3::Distance(p, w.goal) < 4.0f) {
                    w.goal = StreetPoint();
                }
                w.agent->SetVelocity(Toward(p, w.goal, 4.0f));
                break;
            default:
                if (frame % 12 == static_cast<uint64_t>(&w - m_walkers.data()) % 12) {
                    if (dv::Vector3::Distance(p, w.goal) < 4.0f) {
                        w.goal = StreetPoint();
                    }
                    w.agent->SetVelocity(Toward(p, w.goal, 4.0f));
                }
                break;
            }
        }
        m_engine->Frame();
    }

private:
    std::unique_ptr<dv::Engine> m_engine;
    std::vector<Walker> m_walkers;
    bool m_pile = false;
};

// Frames of a scene of state.range(0) agents mixed as `mix`.
void RunScene(benchmark::State& state, Scene::Mix mix) {
    Scene scene(static_cast<int>(state.range(0)), mix);
    for (auto _ : state) {
        scene.Frame();
    }
    state.counters["agents"] = static_cast<double>(dv::NavWorld::AgentCount());
}

void BM_MatchCrowd(benchmark::State& state) {
    RunScene(state, Scene::Mix::Match);
}
BENCHMARK(BM_MatchCrowd)->Arg(300)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_AllVelocityDriven(benchmark::State& state) {
    RunScene(state, Scene::Mix::AllVelocityDriven);
}
BENCHMARK(BM_AllVelocityDriven)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_Pile(benchmark::State& state) {
    RunScene(state, Scene::Mix::Pile);
}
BENCHMARK(BM_Pile)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
