// The world renderer with a crowd: 0, 500 and 1,500 animated characters in the city at
// 540 x 960, drawn offscreen (SDL's offscreen driver; on these machines Mesa's llvmpipe, so the
// frame rates are a software rasteriser's and only their ratio says much about a phone).
//
// Each iteration is one engine frame (animation advances) plus the world pass, finished with
// glFinish so the time includes the rasterising, at the default quality level (3: 0.8
// resolution scale, 2x MSAA, shadow map) and at the lowest (0: half resolution, blob shadows).
// Counters:
//   draw_calls   per frame, shadow pass included (the target is under 30 at any crowd size)
//   fps          frames a second
//   characters   skinned characters in the scene
// The summary after the runs gives each size's frame rate against the empty city's.
//
// The crowd mixes eight of the shipped character models (zombies, civilians, police) running
// on the street in front of a follow-style camera, each with its own phase and team colour.

#include "platform/assets/ProjectSettings.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneManager.h"
#include "platform/assets/Template.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/render/GlApi.h"
#include "platform/render/GlWorldRenderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/SdlWindow.h"
#include "platform/world/Animation.h"
#include "platform/world/Camera.h"
#include "platform/world/Renderer.h"
#include "platform/world/WorldComponents.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
const char* const kModels[] = {"Model/TT_zombie_C_01", "Model/TT_zombie_C_02", "Model/TT_zombie_C_03",
                               "Model/TT_zombie_C_04", "Model/F_civilian_06",  "Model/F_civilian_11",
                               "Model/F_police",       "Model/TT_zombie_C_05"};
const dv::Color kTeams[] = {{0.9f, 0.2f, 0.2f}, {0.2f, 0.4f, 0.9f}, {0.3f, 0.8f, 0.3f}, {0.9f, 0.8f, 0.2f}};

using Key = std::pair<int, int>; // characters, quality level
std::map<Key, double> g_fps;
std::map<Key, double> g_drawCalls;

dv::SdlWindow* Window() {
    static std::unique_ptr<dv::SdlWindow> window = [] {
        dv::WindowOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.offscreen = true;
        return dv::SdlWindow::Open(options);
    }();
    return window.get();
}

void BM_CrowdInTheCity(benchmark::State& state) {
    const int characters = static_cast<int>(state.range(0));
    const int quality = static_cast<int>(state.range(1));
    dv::SdlWindow* window = Window();
    if (window == nullptr) {
        state.SkipWithError("no OpenGL context (SDL offscreen driver through EGL)");
        return;
    }
    dv::Log::SetConsoleEnabled(false);
    dv::EngineConfig config;
    config.seed = 7;
    config.fixedStep = 1.0 / 60.0;
    auto engine = std::make_unique<dv::Engine>(config);
    dv::ProjectSettings::Load();
    dv::RegisterWorldComponents();
    dv::Screen::SetSize(kWidth, kHeight);
    dv::Application::SetQualityLevel(quality);
    if (!dv::SceneManager::LoadScene("GameScene_1")) {
        state.SkipWithError("GameScene_1 does not load");
        return;
    }
    for (dv::Camera* camera : std::vector<dv::Camera*>(dv::Camera::AllCameras())) {
        camera->SetEnabled(false);
    }
    // The crowd runs down the street from the player's start, the camera behind and above it.
    dv::Vector3 centre(0, 0, 0);
    if (dv::GameObject* start = dv::GameObject::Find("StartPos_Player")) {
        centre = start->transform().Position();
    }
    dv::GameObject* cameraObject = dv::GameObject::Create("BenchCamera");
    cameraObject->transform().SetPosition(centre + dv::Vector3(0, 22, -18));
    cameraObject->transform().LookAt(centre + dv::Vector3(0, 0, 6));
    auto* camera = cameraObject->AddComponent<dv::Camera>();
    camera->isMainCamera = true;
    camera->fieldOfView = 50.0f;
    camera->backgroundColor = dv::Color(0.09f, 0.09f, 0.12f);

    const int columns = 40;
    for (int i = 0; i < characters; ++i) {
        const auto* model = dv::Resources::Load<dv::Template>(kModels[i % std::size(kModels)]);
        if (model == nullptr) {
            state.SkipWithError("the character templates do not load");
            return;
        }
        const float x = (static_cast<float>(i % columns) - columns * 0.5f) * 0.7f + 0.2f * std::sin(i * 1.7f);
        const float z = static_cast<float>(i / columns) * 0.8f - 6.0f + 0.2f * std::cos(i * 2.3f);
        dv::GameObject* go = dv::Instantiate(*model, centre + dv::Vector3(x, 0, z), dv::Quaternion::identity);
        if (auto* animation = go->GetComponent<dv::Animation>()) {
            animation->Play("run");
            animation->Advance(static_cast<float>(i % 23) * 0.03f);
        }
        std::vector<dv::SkinnedMeshRenderer*> renderers;
        go->GetComponentsInChildren(renderers);
        for (dv::SkinnedMeshRenderer* r : renderers) {
            if (r->materials().size() > 1) {
                r->materials()[1].SetColor(kTeams[(i / 100) % std::size(kTeams)]);
            }
        }
    }

    auto renderer = dv::GlWorldRenderer::Create(window->IsGles());
    if (!renderer) {
        state.SkipWithError("the world programs do not build");
        return;
    }
    for (int warm = 0; warm < 3; ++warm) {
        engine->Frame();
        renderer->Render(0, kWidth, kHeight);
    }
    glFinish();
    // DV_RENDER_BENCH_SHOT=folder saves each size's picture, to look at what was measured.
    if (const char* folder = std::getenv("DV_RENDER_BENCH_SHOT"); folder != nullptr && *folder != '\0') {
        dv::SaveScreenshot(std::string(folder) + "/crowd_" + std::to_string(characters) + "_q" +
                               std::to_string(quality) + ".png",
                           kWidth, kHeight);
    }
    for (auto _ : state) {
        engine->Frame();
        renderer->Render(0, kWidth, kHeight);
        glFinish();
    }
    const dv::RenderStats& stats = renderer->Stats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["characters"] = characters;
    state.counters["quality"] = quality;
    state.counters["drawn"] = stats.drawn;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    g_drawCalls[{characters, quality}] = stats.drawCalls;
    renderer.reset();
    engine.reset();
}
BENCHMARK(BM_CrowdInTheCity)
    ->ArgsProduct({{0, 500, 1500}, {3, 0}})
    ->ArgNames({"characters", "quality"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

// Collects each size's frame rate for the summary.
class Summary final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("characters");
            auto level = run.counters.find("quality");
            auto fps = run.counters.find("fps");
            if (it != run.counters.end() && level != run.counters.end() && fps != run.counters.end()) {
                g_fps[{static_cast<int>(it->second.value), static_cast<int>(level->second.value)}] =
                    fps->second.value;
            }
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Summary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nquality  characters  draw calls    fps   fps / fps(empty city)\n");
    for (const auto& [key, fps] : g_fps) {
        const double empty = g_fps.count({0, key.second}) != 0 ? g_fps[{0, key.second}] : 0.0;
        std::printf("%7d  %10d  %10.0f  %5.1f   %.3f\n", key.second, key.first, g_drawCalls[key], fps,
                    empty > 0.0 ? fps / empty : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
