// Scenes: JSON files under resources/Scenes/ ("Scenes/GameScene_1.scene").
//
//   {
//     "name": "GameScene_1",                  the scene's name (defaults to the file name)
//     "navMesh": "Nav/GameScene_1",           resource path of the baked navigation mesh, if any
//     "staticGeometry": "Model/City_1",       resource path of the static city geometry, if any
//     "objects": [ node, ... ]                root objects, inline or {"template": "..."} (Template.h)
//   }
//
// Loading replaces the loaded scene ("single mode"): every root object that does not survive
// scene loads is destroyed. An asynchronous load reads and parses the file on a background
// thread; the objects are made on the main thread at the end of a frame (in fixed-step mode,
// always the frame in which the load was asked for, so that runs repeat), in this order:
//   1. the old scene's objects are destroyed,
//   2. activation listeners run (the world layer loads the navigation mesh and static geometry),
//   3. the whole object tree is built, references resolved (paths at scene level start with a
//      root object's name), every root becomes active, and then the roots' creation hooks run
//      in file order; so a hook of an early root finds the later roots (by name, by type,
//      `Immortal<T>::instance()`) before their own hooks have run,
//   4. the operation reports done,
//   5. OnSceneLoaded(name) reaches every component, then the scene-loaded listeners run.
// A component type that scene data names but no code registers is skipped with one warning per
// type; the rest of the scene loads.
#pragma once

#include "platform/assets/Json.h"
#include "platform/core/Routine.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dv {

// How hard background loading may compete with the game. It sets the scheduling niceness of the
// loading thread (Low 10, BelowNormal 5, Normal and High 0), so a low-priority load leaves the
// frame loop its core.
enum class ThreadPriority : int { Low = 0, BelowNormal = 1, Normal = 2, High = 4 };

class SceneLoadOperation final : public AsyncOperation {
public:
    explicit SceneLoadOperation(std::string sceneName) : m_sceneName(std::move(sceneName)) {}
    const std::string& SceneName() const { return m_sceneName; }
    // False when the scene file could not be read or parsed; the old scene then stays.
    bool Succeeded() const { return m_succeeded; }
    void SetSucceeded(bool succeeded) { m_succeeded = succeeded; }

private:
    std::string m_sceneName;
    bool m_succeeded = false;
};

// What a scene file names besides its objects, handed to the activation listeners.
struct SceneInfo {
    std::string name;
    std::string navMesh;        // "" when the scene has none
    std::string staticGeometry; // "" when the scene has none
    const Json* data = nullptr; // the whole scene file, valid during the call
};

class SceneManager {
public:
    // Starts loading "Scenes/<name>". Loads asked for while one is under way run after it, in
    // order. nullptr (with an error logged) when there is no such scene.
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
    // Loads at once, on the calling thread; call it between frames (the launcher's first
    // scene, tests). False when the scene is missing or unreadable; the old scene then stays.
    static bool LoadScene(std::string_view name);

    // The name of the scene loaded last ("" before the first).
    static const std::string& ActiveSceneName();
    static bool IsLoading();

    static void SetBackgroundLoadingPriority(ThreadPriority priority);
    static ThreadPriority BackgroundLoadingPriority();

    // Program-wide handlers for what a scene file names besides its objects (the world layer
    // loads the navigation mesh here). They run before the per-engine activation listeners, in
    // key order; setting a key again replaces its handler, so registration may run repeatedly.
    static void SetActivationHandler(std::string key, std::function<void(const SceneInfo&)> handler);

    // Listeners live as long as the engine they were added under. The id removes one again.
    static int AddActivationListener(std::function<void(const SceneInfo&)> listener);
    static int AddSceneLoadedListener(std::function<void(const std::string& sceneName)> listener);
    static void RemoveListener(int id);
};

} // namespace dv
