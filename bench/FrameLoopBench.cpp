// The cost of the frame loop itself: the Update pass over many components and the routine stage
// over many waiting routines. A match runs a few thousand live components (crowd members,
// civilians, contact components, markers) and a few hundred routines, so these sizes bound it.
//
// Each iteration is one Engine::Frame at a fixed 1/60 s step. The counters divide the frame's
// time by the work in it:
//   per_component  frame time / components updated
//   per_resume     frame time / routine steps resumed (waiting routines that are not due yet
//                  are polled too; that cost is part of the figure)
// Compare with BM_EmptyFrame to see the fixed cost of a frame.

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Routine.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int kComponents = 10000;
constexpr int kRoutines = 1000;
constexpr int kComponentsPerObject = 4; // a crowd member carries a few behaviours

struct Counters {
    uint64_t updates = 0;
    uint64_t resumes = 0;
};

class Ticker final : public dv::Component {
public:
    explicit Ticker(Counters& counters) : m_counters(&counters) {}
    void Update() override {
        ++m_counters->updates;
        m_value += 1.0f;
        benchmark::DoNotOptimize(m_value);
    }

private:
    Counters* m_counters;
    float m_value = 0.0f;
};

class Host final : public dv::Component {};

dv::Routine EveryFrame(Counters& counters) {
    for (;;) {
        co_await dv::NextFrame();
        ++counters.resumes;
    }
}

dv::Routine Timed(Counters& counters, double seconds) {
    for (;;) {
        co_await dv::WaitForSeconds(seconds);
        ++counters.resumes;
    }
}

struct World {
    explicit World(int components, int routines, double timedShare) {
        dv::Log::SetConsoleEnabled(false);
        engine = std::make_unique<dv::Engine>(dv::EngineConfig{.seed = 1, .fixedStep = 1.0 / 60.0});
        for (int made = 0; made < components;) {
            dv::GameObject* go = dv::GameObject::Create("Member");
            for (int i = 0; i < kComponentsPerObject && made < components; ++i, ++made) {
                go->AddComponent<Ticker>(counters);
            }
        }
        // Routines spread over a few hosts, as managers and markers start them.
        Host* hosts[8];
        for (Host*& host : hosts) {
            host = dv::GameObject::Create("Host")->AddComponent<Host>();
        }
        const int timed = static_cast<int>(routines * timedShare);
        for (int i = 0; i < routines; ++i) {
            Host* host = hosts[i % 8];
            if (i < timed) {
                // Waits of 0.1 to 0.5 s, as the throttled match logic uses.
                host->StartRoutine(Timed(counters, 0.1 + 0.1 * (i % 5)));
            } else {
                host->StartRoutine(EveryFrame(counters));
            }
        }
        engine->RunFrames(120); // warm-up: first frames, list growth, caches
        counters = {};
    }
    ~World() {
        engine.reset();
        dv::Log::SetConsoleEnabled(true);
    }

    Counters counters;
    std::unique_ptr<dv::Engine> engine;
};

void Report(benchmark::State& state, const Counters& counters) {
    if (counters.updates > 0) {
        state.counters["per_component"] = benchmark::Counter(
            static_cast<double>(counters.updates), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    if (counters.resumes > 0) {
        state.counters["per_resume"] = benchmark::Counter(
            static_cast<double>(counters.resumes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    state.counters["updates_per_frame"] =
        static_cast<double>(counters.updates) / static_cast<double>(state.iterations());
    state.counters["resumes_per_frame"] =
        static_cast<double>(counters.resumes) / static_cast<double>(state.iterations());
}

// The timed loop: one frame an iteration, then the counters.
void RunFrames(benchmark::State& state, World& world) {
    for (auto _ : state) {
        world.engine->Frame();
    }
    Report(state, world.counters);
}

void BM_EmptyFrame(benchmark::State& state) {
    World world(0, 0, 0.0);
    RunFrames(state, world);
}
BENCHMARK(BM_EmptyFrame);

void BM_UpdatePass(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)), 0, 0.0);
    RunFrames(state, world);
}
BENCHMARK(BM_UpdatePass)->Arg(1000)->Arg(kComponents);

// Every routine resumes every frame.
void BM_RoutinesNextFrame(benchmark::State& state) {
    World world(0, static_cast<int>(state.range(0)), 0.0);
    RunFrames(state, world);
}
BENCHMARK(BM_RoutinesNextFrame)->Arg(kRoutines);

// Every routine waits 0.1-0.5 s: most frames only poll them.
void BM_RoutinesWaitForSeconds(benchmark::State& state) {
    World world(0, static_cast<int>(state.range(0)), 1.0);
    RunFrames(state, world);
}
BENCHMARK(BM_RoutinesWaitForSeconds)->Arg(kRoutines);

// The whole load: 10,000 updating components and 1,000 routines, half on NextFrame and half on
// timed waits.
void BM_MatchLoad(benchmark::State& state) {
    World world(kComponents, kRoutines, 0.5);
    RunFrames(state, world);
}
BENCHMARK(BM_MatchLoad);

} // namespace

BENCHMARK_MAIN();
