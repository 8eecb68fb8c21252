#include "platform/assets/SceneManager.h"

#include "platform/assets/Resources.h"
#include "platform/assets/Template.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <optional>
#include <vector>

namespace dv {

namespace {

struct PendingLoad {
    std::string name;
    std::shared_ptr<SceneLoadOperation> operation;
    std::future<std::optional<Json>> parsed;
};

struct Listener {
    int id;
    std::function<void(const SceneInfo&)> onActivate;
    std::function<void(const std::string&)> onLoaded;
};

// Per engine: tests make one engine per case, and a new engine starts with no scene.
struct SceneState {
    uint64_t generation = 0;
    std::deque<PendingLoad> pending;
    std::vector<Listener> listeners;
    int nextListenerId = 1;
    int stageId = 0;
    bool activating = false;
};

ThreadPriority g_priority = ThreadPriority::Normal;
std::map<std::string, std::function<void(const SceneInfo&)>> g_handlers;

SceneState& State() {
    static SceneState state;
    if (state.generation != Engine::Generation()) {
        state.pending.clear();
        state.listeners.clear();
        state.stageId = 0;
        state.activating = false;
        state.generation = Engine::Generation();
    }
    return state;
}

int NicenessFor(ThreadPriority priority) {
    switch (priority) {
    case ThreadPriority::Low:
        return 10;
    case ThreadPriority::BelowNormal:
        return 5;
    default:
        return 0;
    }
}

std::string ScenePath(std::string_view name) {
    return "Scenes/" + std::string(name);
}

// The file behind a scene name, if it is a scene; logs when it is not.
std::optional<std::filesystem::path> SceneFile(std::string_view name) {
    auto file = Resources::FileFor(ScenePath(name));
    if (!file || file->extension() != ".scene") {
        Log::Error("scene " + std::string(name) + " not found (looked for resources/" + ScenePath(name) +
                   ".scene)");
        return std::nullopt;
    }
    return file;
}

std::optional<Json> ReadScene(const std::filesystem::path& file, const std::string& name) {
    auto text = Resources::ReadFile(file);
    if (!text) {
        Log::Error("scene " + name + ": cannot read " + file.string());
        return std::nullopt;
    }
    auto data = ParseJson(*text, "scene " + name);
    if (data && !data->is_object()) {
        Log::Error("scene " + name + ": the file must hold one JSON object");
        return std::nullopt;
    }
    return data;
}

std::string StringMember(const Json& data, const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Replaces the loaded scene with `data`. Runs on the main thread between frames or at the end
// of one.
void Activate(const std::string& fileName, const Json& data, SceneLoadOperation* operation) {
    SceneState& state = State();
    Engine& engine = Engine::Get();
    std::string name = StringMember(data, "name");
    if (name.empty()) {
        name = fileName;
    }
    state.activating = true;
    engine.DestroyNonSurvivors();

    SceneInfo info{name, StringMember(data, "navMesh"), StringMember(data, "staticGeometry"), &data};
    auto handlers = g_handlers;
    for (const auto& [key, handler] : handlers) {
        if (handler) {
            handler(info);
        }
    }
    // Copies: a listener may add or remove listeners.
    std::vector<Listener> listeners = state.listeners;
    for (const Listener& l : listeners) {
        if (l.onActivate) {
            l.onActivate(info);
        }
    }

    TreeBuilder builder("scene " + name);
    builder.SetSceneMode(true);
    std::vector<GameObject*> roots;
    if (auto objects = data.find("objects"); objects != data.end()) {
        if (objects->is_array()) {
            for (const Json& node : *objects) {
                if (GameObject* root = builder.Build(node, "GameObject")) {
                    roots.push_back(root);
                }
            }
        } else {
            Log::Warning("scene " + name + ": \"objects\" must be a list; the scene is empty");
        }
    }
    builder.ResolveReferences(roots);
    builder.ReportProblems();
    engine.SetActiveSceneName(name);
    // All roots at once: a creation hook finds every root of this scene, also the later ones
    // (a manager asked for early is the placed one, not a fresh default).
    GameObject::AwakenTogether(roots);
    state.activating = false;
    if (operation != nullptr) {
        operation->SetSucceeded(true);
        operation->MarkDone();
    }
    engine.BroadcastSceneLoaded(name);
    listeners = State().listeners;
    for (const Listener& l : listeners) {
        if (l.onLoaded) {
            l.onLoaded(name);
        }
    }
}

// End of frame: activates the first queued load once its file is parsed.
void PollPending() {
    SceneState& state = State();
    if (state.pending.empty() || state.activating) {
        return;
    }
    PendingLoad& front = state.pending.front();
    // In fixed-step mode a run must repeat exactly, so the scene may not arrive on whichever
    // frame the reader thread happens to finish: a load activates at the end of the frame in
    // which it was asked for, waiting for the reader if need be.
    bool repeatable = Engine::Get().clock().FixedStep().has_value();
    if (!repeatable && front.parsed.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    PendingLoad load = std::move(front);
    state.pending.pop_front();
    std::optional<Json> data = load.parsed.get();
    if (!data) {
        // The error was logged by the reader; the old scene stays.
        load.operation->SetSucceeded(false);
        load.operation->MarkDone();
        return;
    }
    Activate(load.name, *data, load.operation.get());
}

void EnsureStage() {
    SceneState& state = State();
    if (state.stageId == 0) {
        state.stageId = Engine::Get().AddStage(FrameStage::EndOfFrame, "scene activation", PollPending);
    }
}

int AddListener(Listener listener) {
    SceneState& state = State();
    listener.id = state.nextListenerId++;
    state.listeners.push_back(std::move(listener));
    return state.listeners.back().id;
}

} // namespace

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto file = SceneFile(name);
    if (!file) {
        return nullptr;
    }
    EnsureStage();
    auto operation = std::make_shared<SceneLoadOperation>(std::string(name));
    operation->SetPriority(static_cast<int>(g_priority));
    int niceness = NicenessFor(g_priority);
    std::string sceneName(name);
    std::filesystem::path path = *file;
    PendingLoad load;
    load.name = sceneName;
    load.operation = operation;
    load.parsed = std::async(std::launch::async, [path, sceneName, niceness]() -> std::optional<Json> {
        if (niceness > 0) {
            // Linux applies niceness per thread; failure only means the load competes harder.
            setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), niceness);
        }
        return ReadScene(path, sceneName);
    });
    State().pending.push_back(std::move(load));
    return operation;
}

bool SceneManager::LoadScene(std::string_view name) {
    auto file = SceneFile(name);
    if (!file) {
        return false;
    }
    auto data = ReadScene(*file, std::string(name));
    if (!data) {
        return false;
    }
    Activate(std::string(name), *data, nullptr);
    return true;
}

const std::string& SceneManager::ActiveSceneName() {
    return Engine::Get().ActiveSceneName();
}

bool SceneManager::IsLoading() {
    return !State().pending.empty();
}

void SceneManager::SetBackgroundLoadingPriority(ThreadPriority priority) {
    g_priority = priority;
}

ThreadPriority SceneManager::BackgroundLoadingPriority() {
    return g_priority;
}

int SceneManager::AddActivationListener(std::function<void(const SceneInfo&)> listener) {
    return AddListener({0, std::move(listener), nullptr});
}

int SceneManager::AddSceneLoadedListener(std::function<void(const std::string&)> listener) {
    return AddListener({0, nullptr, std::move(listener)});
}

void SceneManager::SetActivationHandler(std::string key, std::function<void(const SceneInfo&)> handler) {
    g_handlers[std::move(key)] = std::move(handler);
}

void SceneManager::RemoveListener(int id) {
    auto& listeners = State().listeners;
    std::erase_if(listeners, [id](const Listener& l) { return l.id == id; });
}

} // namespace dv
