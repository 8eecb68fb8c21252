// The engine: owner of every scene object, the frame loop, the clock, input and routines.
//
// One engine exists at a time (`Engine::Get()`); the launcher makes it at start-up and tests make
// one per case. Facilities of the layers above core (physics, navigation, rendering, scenes)
// plug into the frame loop as stage callbacks, so the order of a frame is fixed here, in
// Engine.cpp, and documented at `Engine::Frame`.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dv {

// Points of the frame where other layers add their work. See Engine::Frame for the whole order.
enum class FrameStage : uint8_t {
    Events,     // backends poll the window and feed input; scripted input lands here
    Triggers,   // trigger contacts found since the last frame are delivered
    Simulation, // agent movement, animation, effects, tweens
    Visibility, // visibility against the world cameras, notices on change
    Render,     // drawing
    EndOfFrame, // after deferred destruction: scene activation
    Count
};

struct EngineConfig {
    uint64_t seed = 0;               // 0 picks a seed from the clock
    std::optional<double> fixedStep; // seconds per frame; unset measures the wall clock
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Get();
    static Engine* TryGet();
    // Counts the engines made in this process. Class-wide state of the layers above (manager
    // registrations, for example) notes the generation it belongs to and starts afresh when a
    // new engine replaces the old one, as in tests that make one engine per case.
    static uint64_t Generation();

    // One frame. The order, which tests and game code rely on:
    //   1. events and input      (FrameStage::Events, then the input state of the frame)
    //   2. clock                 (frame time capped at 1/3 s; fixed in fixed-step mode)
    //   3. Start                 of components that became live since the last frame
    //   4. trigger contacts      (FrameStage::Triggers)
    //   5. Update
    //   6. routines              due this frame, in start order
    //   7. world movement        (FrameStage::Simulation: agents, animation, effects, tweens)
    //   8. LateUpdate            (markers that follow what moved)
    //   9. visibility            (FrameStage::Visibility)
    //  10. render                (FrameStage::Render)
    //  11. deferred destruction  (Destroy calls of this frame take effect; memory is released)
    //  12. end of frame          (FrameStage::EndOfFrame: scene activation, scene-loaded notice)
    void Frame();
    void RunFrames(int count);

    // Stage callbacks run in the order they were added. The id removes it again. A callback
    // may add or remove stages while its stage runs: one removed then does not run again (nor is
    // any other skipped), one added runs from the next time its stage comes round.
    int AddStage(FrameStage stage, std::string name, std::function<void()> callback);
    void RemoveStage(int id);

    Clock& clock() { return m_clock; }
    InputState& input() { return m_input; }
    RoutineScheduler& routines() { return m_routines; }

    // ---- objects ----
    void Destroy(Object* object);
    void DestroyImmediate(Object* object);
    GameObject* Find(std::string_view name) const;
    template <class T> T* FindObjectOfType() const {
        for (const auto& go : m_objects) {
            if (go && go->ActiveInHierarchy()) {
                for (const auto& c : go->Components()) {
                    if (c && c->Enabled() && c->IsAlive()) {
                        if (T* typed = GameObject::As<T>(c.get())) {
                            return typed;
                        }
                    }
                }
            }
        }
        return nullptr;
    }
    template <class T> std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (const auto& go : m_objects) {
            if (go && go->ActiveInHierarchy()) {
                for (const auto& c : go->Components()) {
                    if (c && c->Enabled() && c->IsAlive()) {
                        if (T* typed = GameObject::As<T>(c.get())) {
                            out.push_back(typed);
                        }
                    }
                }
            }
        }
        return out;
    }
    // Every live object (active or not, dormant ones included), in creation order.
    void ForEachObject(const std::function<void(GameObject&)>& visit) const;
    size_t ObjectCount() const;
    size_t ComponentCount() const;
    size_t UpdateListSize() const { return m_updateList.size(); }

    // ---- scenes (the object side; loading lives in platform/assets) ----
    // Destroys, at once, every root object that does not survive scene loads.
    void DestroyNonSurvivors();
    const std::string& ActiveSceneName() const { return m_sceneName; }
    void SetActiveSceneName(std::string name) { m_sceneName = std::move(name); }
    // Calls OnSceneLoaded on every component of the active objects.
    void BroadcastSceneLoaded(const std::string& sceneName);

    // ---- application notices ----
    void NotifyPause(bool paused);
    // Quitting: OnApplicationQuit on every component of the active objects, then the quit
    // handlers (the settings store flushes there). Runs once.
    void NotifyQuit();
    void AddQuitHandler(std::function<void()> handler);

private:
    friend class GameObject;
    friend class Component;

    GameObject* AdoptObject(std::unique_ptr<GameObject> object);
    void ActivateComponent(Component& component);
    void DeactivateComponent(Component& component, bool objectDeactivated);
    void Register(Component& component);
    void Unregister(Component& component);
    void DestroyObjectNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void RunStartQueue();
    void RunUpdates();
    void RunLateUpdates();
    // One Update or LateUpdate pass over `list`, whose entries keep their index in `slot`.
    template <void (Component::*kHook)()>
    static void RunPass(std::vector<Component*>& list, bool& dirty, bool Component::*wants,
                        int Component::*slot);
    void RunStage(FrameStage stage);
    void FlushDestroyQueue();
    void CompactObjects();
    std::vector<Ref<Component>> LiveComponentsOfActiveObjects() const;

    struct StageEntry {
        int id; // 0 once removed while its stage was running; swept after the stage
        std::string name;
        std::function<void()> callback;
    };

    Clock m_clock;
    InputState m_input;
    RoutineScheduler m_routines;
    // Entries are held by pointer so a callback stays put while the list grows under it.
    std::vector<std::unique_ptr<StageEntry>> m_stages[static_cast<size_t>(FrameStage::Count)];
    int m_nextStageId = 1;
    int m_runningStages = 0; // stages being run now (a callback may run a frame's stage itself)
    bool m_stageSweepPending = false;

    std::vector<std::unique_ptr<GameObject>> m_objects; // creation order; empty slots compacted
    std::vector<Component*> m_updateList;
    std::vector<Component*> m_lateUpdateList;
    bool m_updateListDirty = false;
    bool m_lateUpdateListDirty = false;
    std::vector<Ref<Component>> m_startQueue;
    std::vector<Ref<Object>> m_destroyQueue;
    std::vector<std::unique_ptr<GameObject>> m_deadObjects; // released at the end of the frame
    std::vector<std::unique_ptr<Component>> m_deadComponents;
    bool m_objectsDirty = false;
    std::vector<Ref<GameObject>> m_objectsWithEmptySlots; // GameObject::m_componentsDirty set
    std::vector<std::function<void()>> m_quitHandlers;
    bool m_quitNotified = false;
    bool m_tearingDown = false;
    std::string m_sceneName;
    std::chrono::steady_clock::time_point m_lastFrame;
    bool m_firstFrame = true;
};

// Shorthands for game code.
inline void Destroy(Object* object) {
    Engine::Get().Destroy(object);
}
template <class T> void Destroy(const Ref<T>& object) {
    Engine::Get().Destroy(object.Get());
}
inline void DestroyImmediate(Object* object) {
    Engine::Get().DestroyImmediate(object);
}
template <class T> void DestroyImmediate(const Ref<T>& object) {
    Engine::Get().DestroyImmediate(object.Get());
}
template <class T> T* FindObjectOfType() {
    return Engine::Get().FindObjectOfType<T>();
}

} // namespace dv
