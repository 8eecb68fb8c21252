#include "app/duskvale/Launcher.h"

#include "data/DataComponents.h"
#include "match/MatchComponents.h"
#include "foundation/FoundationComponents.h"
#include "platform/assets/ProjectSettings.h"
#include "platform/assets/SceneManager.h"
#include "platform/audio/AudioComponents.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/io/Settings.h"
#include "platform/io/SettingsStore.h"
#include "platform/render/DesktopBackend.h"
#include "platform/world/WorldComponents.h"

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace duskvale {

namespace {
volatile std::sig_atomic_t g_stopSignal = 0;
void OnStopSignal(int) {
    g_stopSignal = 1;
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}
} // namespace

bool DisplayAvailable() {
    if (IsSet("SDL_VIDEODRIVER")) {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    }
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

bool ParseWindowSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) {
        return false;
    }
    int w = 0;
    int h = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    auto first = std::from_chars(begin, begin + x, w);
    auto second = std::from_chars(begin + x + 1, end, h);
    if (first.ec != std::errc() || first.ptr != begin + x || second.ec != std::errc() || second.ptr != end) {
        return false;
    }
    if (w < 64 || h < 64 || w > 8192 || h > 8192) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

void RegisterAllComponents() {
    dv::RegisterWorldComponents();
    dv::RegisterAudioComponents();
    RegisterFoundationComponents();
    RegisterDataComponents();
    RegisterMatchComponents();
}

int Run(const LaunchOptions& options) {
    dv::Log::SetConsoleEnabled(true);
    const bool wantScreenshot = !options.screenshot.empty();
    const bool display = DisplayAvailable();
    const bool window = !options.headless && display;
    if (!options.headless && !display && !wantScreenshot) {
        dv::Log::Info("no display: running headless");
    }

    dv::Application::SetDataPath(options.dataDir.empty() ? dv::Application::DefaultDataPath()
                                                         : options.dataDir);
    dv::EngineConfig config;
    config.seed = options.seed;
    config.fixedStep = options.fixedStep;
    dv::Engine engine(config);
    dv::AudioSystem::Start(!window);

    dv::ProjectSettings::Load();
    RegisterAllComponents();

    std::unique_ptr<dv::DesktopBackend> backend;
    if (window || wantScreenshot) {
        dv::DesktopOptions desktop;
        desktop.window.width = options.windowWidth;
        desktop.window.height = options.windowHeight;
        desktop.window.fullscreen = options.fullscreen;
        // Without a display the picture is made by Mesa through EGL, with nothing shown.
        desktop.window.offscreen = !window;
        desktop.screenshot = options.screenshot;
        desktop.screenshotFrame = static_cast<uint64_t>(options.screenshotFrame);
        backend = dv::DesktopBackend::Start(engine, desktop);
        if (!backend && wantScreenshot) {
            dv::Log::Error("screenshot: no OpenGL context could be made; no picture was saved");
            dv::AudioSystem::Stop();
            return 1;
        }
        if (!backend) {
            dv::Log::Warning("the window could not open: running headless");
        }
    }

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

    auto finish = [&](int code) {
        engine.NotifyQuit();
        dv::Settings::Use(nullptr);
        backend.reset();
        dv::AudioSystem::Stop();
        return code;
    };

    if (!dv::SceneManager::LoadScene(options.firstScene)) {
        dv::Log::Error("cannot load the first scene " + options.firstScene);
        return finish(1);
    }

    for (int frame = 0; options.frames == 0 || frame < options.frames;) {
        if (g_stopSignal != 0 || dv::Application::QuitRequested()) {
            break;
        }
        if (backend && backend->InBackground()) {
            // Paused like an app in the background on a phone: no frames until it comes back.
            backend->WaitInBackground();
            continue;
        }
        engine.Frame();
        ++frame;
        if (wantScreenshot && backend->ScreenshotDone() && options.frames == 0) {
            break;
        }
    }
    if (wantScreenshot && (!backend->ScreenshotDone() || backend->ScreenshotFailed())) {
        if (!backend->ScreenshotDone()) {
            dv::Log::Error("screenshot: the run ended before frame " +
                           std::to_string(options.screenshotFrame) + "; no picture was saved");
        }
        return finish(1);
    }
    return finish(0);
}

} // namespace duskvale
