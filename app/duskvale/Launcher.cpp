#include "app/duskvale/Launcher.h"

#include "app/duskvale/AutoplayRun.h"

#include "data/DataComponents.h"
#include "foundation/FoundationComponents.h"
#include "foundation/ResourceMgr.h"
#include "match/MatchComponents.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/assets/ProjectSettings.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneManager.h"
#include "platform/assets/Template.h"
#include "platform/audio/AudioComponents.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/io/Settings.h"
#include "platform/io/SettingsStore.h"
#include "platform/render/DesktopBackend.h"
#include "platform/ui/UIComponents.h"
#include "platform/ui/UISystem.h"
#include "platform/world/WorldComponents.h"
#include "scene/SceneComponents.h"
#include "services/ServicesComponents.h"
#include "ui/GameUIComponents.h"
#include "ui/UIMgr.h"

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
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
    // The toolkit first: the game's panel classes build on its types.
    dv::RegisterUIComponents();
    RegisterGameUIComponents();
    RegisterSceneComponents();
    RegisterServicesComponents();
}

namespace {
// A screen layout carries a panel component on its root: a type with the panel settings.
bool IsPanelLayout(const dv::Template& layout) {
    const dv::Json& root = layout.Root();
    const auto components = root.is_object() ? root.find("components") : root.end();
    if (components == root.end() || !components->is_array()) {
        return false;
    }
    for (const dv::Json& entry : *components) {
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
            continue;
        }
        const dv::ComponentTypeInfo* info = dv::ComponentRegistry::Find(entry["type"].get<std::string>());
        if (info != nullptr && info->FindField("UIType") != nullptr &&
            info->FindField("ShowOption") != nullptr) {
            return true;
        }
    }
    return false;
}
} // namespace

dv::GameObject* ShowLayout(const std::string& path) {
    const std::string uiPath = ResourceMgr::UIRootPath + path;
    std::string resourcePath = uiPath;
    auto* layout = dv::Resources::Load<dv::Template>(resourcePath);
    if (layout == nullptr && path.find('/') != std::string::npos) {
        resourcePath = path;
        layout = dv::Resources::Load<dv::Template>(resourcePath);
    }
    if (layout == nullptr) {
        dv::Log::Error("show-ui: no layout " + path + " (looked for " + uiPath + " and " + path + ")");
        return nullptr;
    }
    if (resourcePath == uiPath && IsPanelLayout(*layout)) {
        dv::GameObject* shown = UIMgr::Open(path);
        if (shown != nullptr) {
            dv::Log::Info("show-ui: opened the screen " + path);
        }
        return shown;
    }
    // Rows, markers and the promotion panel: the game puts them under the UI camera at unit
    // scale (rows then move into their lists); here they stay at the screen centre.
    UIMgr* mgr = UIMgr::instance();
    dv::GameObject* camera = mgr != nullptr ? mgr->UICameraObject() : nullptr;
    if (camera == nullptr) {
        dv::Log::Error("show-ui: there is no UI camera to put " + path + " under");
        return nullptr;
    }
    dv::GameObject* copy = dv::Instantiate(*layout, &camera->transform());
    if (copy != nullptr) {
        copy->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
        copy->transform().SetLocalScale({1.0f, 1.0f, 1.0f});
        dv::Log::Info("show-ui: put " + resourcePath + " under the UI camera");
    }
    return copy;
}

namespace {
// A seed from the clock, never 0 (which the engine would read as "pick one"), so an autoplay
// report can name the seed that repeats its run.
uint64_t ClockSeed() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    const uint64_t seed = static_cast<uint64_t>(ticks) ^ 0x9E3779B97F4A7C15ULL;
    return seed == 0 ? 1 : seed;
}

// After the loop of an autoplay run: the report, the summary and the exit code.
int FinishAutoplay(const AutoplayRun& run, const LaunchOptions& options) {
    const RunReport report = run.Report();
    // Stopping early because the --frames limit came or the user quit is what was asked for; a
    // run that gave up (the game stopped moving on) is a failure.
    bool ok = !run.GaveUp();
    if (!run.Complete() && ok) {
        dv::Log::Info("autoplay: stopped after " + std::to_string(report.matches.size()) + " of " +
                      std::to_string(options.matches) + " matches, as the run was asked to end");
    }
    if (!options.report.empty()) {
        ok = WriteReport(options.report, report) && ok;
    }
    std::printf("%s", SummaryLines(report).c_str());
    std::fflush(stdout);
    return ok ? 0 : 1;
}
} // namespace

int Run(const LaunchOptions& options) {
    const auto launch = std::chrono::steady_clock::now();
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
    if (options.autoplay) {
        if (config.seed == 0) {
            config.seed = ClockSeed();
            dv::Log::Info("autoplay: seed " + std::to_string(config.seed));
        }
        if (!config.fixedStep && !window) {
            config.fixedStep = kAutoplayFrameTime;
        }
    }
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
    if (backend) {
        // The UI system's own Visibility step builds the frame's batch; this one, added after
        // it, hands that batch to the backend before the frame is drawn.
        dv::UISystem::Get();
        dv::DesktopBackend* presenter = backend.get();
        engine.AddStage(dv::FrameStage::Visibility, "ui-batch", [presenter] {
            presenter->SetUiBatch(dv::UISystem::FrameBatch(), dv::UISystem::FrameView());
        });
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

    std::unique_ptr<AutoplayRun> autoplay;
    if (options.autoplay) {
        AutoplayRunOptions run;
        run.matches = options.matches;
        run.seed = config.seed;
        run.fixedDt = config.fixedStep;
        autoplay = std::make_unique<AutoplayRun>(engine, run, launch);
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
        if (frame == kShowUiFrame && !options.showUi.empty() && ShowLayout(options.showUi) == nullptr) {
            return finish(1);
        }
        if (autoplay) {
            autoplay->AfterFrame();
            if (autoplay->Finished()) {
                break;
            }
            continue; // an autoplay run ends with its matches, screenshot or not
        }
        if (wantScreenshot && backend->ScreenshotDone() && options.frames == 0) {
            break;
        }
    }
    int code = 0;
    if (wantScreenshot && (!backend->ScreenshotDone() || backend->ScreenshotFailed())) {
        if (!backend->ScreenshotDone()) {
            dv::Log::Error("screenshot: the run ended before frame " +
                           std::to_string(options.screenshotFrame) + "; no picture was saved");
        }
        code = 1;
    }
    if (autoplay && FinishAutoplay(*autoplay, options) != 0) {
        code = 1;
    }
    return finish(code);
}

} // namespace duskvale
