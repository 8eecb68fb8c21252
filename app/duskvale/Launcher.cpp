#include "app/duskvale/Launcher.h"

#include "data/DataComponents.h"
#include "foundation/FoundationComponents.h"
#include "platform/assets/ProjectSettings.h"
#include "platform/world/WorldComponents.h"
#include "platform/assets/SceneManager.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/io/Settings.h"
#include "platform/io/SettingsStore.h"

#include <csignal>

namespace duskvale {

namespace {
volatile std::sig_atomic_t g_stopSignal = 0;
void OnStopSignal(int) { g_stopSignal = 1; }
} // namespace

void RegisterAllComponents() {
    dv::RegisterWorldComponents();
    RegisterFoundationComponents();
    RegisterDataComponents();
}

int Run(const LaunchOptions& options) {
    dv::Log::SetConsoleEnabled(true);
    if (!options.headless) {
        // The window, renderer and audio backends are not built yet; every run is headless.
        dv::Log::Info("no window backend in this build: running headless");
    }

    dv::Application::SetDataPath(options.dataDir.empty() ? dv::Application::DefaultDataPath() : options.dataDir);
    dv::EngineConfig config;
    config.seed = options.seed;
    config.fixedStep = options.fixedStep;
    dv::Engine engine(config);

    dv::ProjectSettings::Load();
    RegisterAllComponents();

    std::unique_ptr<dv::SettingsStore> store = dv::SettingsStore::Open(dv::Application::DataPath());
    if (store == nullptr) {
        // The error says why; the game still runs, and nothing it saves will last.
        dv::Log::Warning("stored settings unavailable: this run keeps its settings in memory only");
        store = dv::SettingsStore::OpenInMemory();
    }
    dv::Settings::Use(store.get());
    engine.AddQuitHandler([] { dv::Settings::Save(); });

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    if (!dv::SceneManager::LoadScene(options.firstScene)) {
        dv::Log::Error("cannot load the first scene " + options.firstScene);
        engine.NotifyQuit();
        dv::Settings::Use(nullptr);
        return 1;
    }

    for (int frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
        if (g_stopSignal != 0 || dv::Application::QuitRequested()) {
            break;
        }
        engine.Frame();
    }
    engine.NotifyQuit();
    dv::Settings::Use(nullptr);
    return 0;
}

} // namespace duskvale
