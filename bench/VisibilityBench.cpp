// The visibility step over a city: still buildings and walking characters, as in a match.
//
// A match has about 1,500 buildings and street pieces that never move and 800 characters (a root
// that walks and a model under it carrying the renderer), one world camera following the crowd.
// The objects are made in a shuffled order so that they lie over the heap as a long-running game
// leaves them. Each iteration walks every character a little, turns the camera a little and
// times one VisibilitySystem::Step (the walking is not timed).
//   per_box   step time / bounds components
//   visible   boxes inside the view, per step

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/world/Camera.h"
#include "platform/world/Renderer.h"
#include "platform/world/Visibility.h"
#include "platform/world/WorldSystems.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

struct City {
    City(int buildings, int walkers) {
        dv::Log::SetConsoleEnabled(false);
        engine = std::make_unique<dv::Engine>(dv::EngineConfig{.seed = 1, .fixedStep = 1.0 / 60.0});
        auto* cameraObject = dv::GameObject::Create("Camera");
        camera = cameraObject->AddComponent<dv::Camera>();
        camera->farClipPlane = 120.0f;
        cameraObject->transform().SetPosition({0, 40, -40});
        cameraObject->transform().SetEulerAngles({45, 0, 0});
        cameras.push_back(camera);

        std::mt19937 random(7);
        std::vector<int> order(static_cast<size_t>(buildings + walkers));
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = static_cast<int>(i);
        }
        std::shuffle(order.begin(), order.end(), random);
        std::uniform_real_distribution<float> across(-300.0f, 300.0f);
        for (int i : order) {
            if (i < buildings) {
                auto* go = dv::GameObject::Create("Building");
                go->transform().SetPosition({across(random), 0, across(random)});
                go->AddComponent<dv::MeshRenderer>()->localBounds = dv::Bounds({0, 6, 0}, {10, 12, 10});
            } else {
                auto* root = dv::GameObject::Create("Walker");
                root->transform().SetPosition({across(random) * 0.2f, 0, across(random) * 0.2f});
                auto* model = dv::GameObject::Create("Model");
                model->transform().SetParent(&root->transform(), false);
                model->AddComponent<dv::SkinnedMeshRenderer>()->localBounds =
                    dv::Bounds({0, 1, 0}, {1, 2, 1});
                this->walkers.push_back(&root->transform());
            }
        }
        boxes = buildings + walkers;
        for (int f = 0; f < 60; ++f) {
            Walk();
            engine->Frame();
        }
    }
    ~City() {
        engine.reset();
        dv::Log::SetConsoleEnabled(true);
    }

    void Walk() {
        ++frame;
        const float t = static_cast<float>(frame) / 60.0f;
        for (size_t i = 0; i < walkers.size(); ++i) {
            dv::Transform* w = walkers[i];
            const float a = t + static_cast<float>(i);
            w->SetPosition(w->Position() + dv::Vector3(std::cos(a), 0, std::sin(a)) * 0.05f);
            w->SetEulerAngles({0, a * 30.0f, 0});
        }
        camera->transform().SetEulerAngles({45, t * 6.0f, 0});
    }

    std::unique_ptr<dv::Engine> engine;
    dv::Camera* camera = nullptr;
    std::vector<dv::Camera*> cameras;
    std::vector<dv::Transform*> walkers;
    int boxes = 0;
    int frame = 0;
};

void BM_VisibilityStep(benchmark::State& state) {
    City city(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    dv::VisibilitySystem& visibility = dv::WorldSystems::Get().Visibility();
    double visible = 0;
    for (auto _ : state) {
        city.Walk();
        const auto start = std::chrono::steady_clock::now();
        visibility.Step(city.cameras);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.PauseTiming();
        for (dv::Transform* w : city.walkers) {
            visible += w->GetChild(0)->gameObject().GetComponent<dv::Renderer>()->isVisible() ? 1 : 0;
        }
        state.ResumeTiming();
    }
    state.counters["per_box"] = benchmark::Counter(static_cast<double>(city.boxes) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["walkers_visible"] = visible / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VisibilityStep)
    ->Args({1500, 800})
    ->Args({1500, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
