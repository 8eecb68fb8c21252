// The frame loop. Its order is written down at Engine::Frame in Engine.h and kept here; tests
// in tests/core/FrameLoopTest.cpp pin it.
//
// Index
//   the engine           generation, construction, the current engine
//   the frame            Frame, stages, the first-frame queue, per-frame and after-frame calls
//   component life       registration for the frame's calls, activation and deactivation
//   destruction          Destroy (end of frame), DestroyImmediate, the queue, compaction
//   queries              Find, object and component counts, scene changes, scene-loaded notices
//   application notices  pause, quit and the quit handlers
#include "platform/core/Engine.h"

#include "platform/core/Application.h"
#include "platform/core/FrameProfiler.h"
#include "platform/core/Log.h"

#include <algorithm>

namespace dv {

namespace {
Engine* g_engine = nullptr;
uint64_t g_generation = 0;
} // namespace

uint64_t Engine::Generation() {
    return g_generation;
}

Engine::Engine(EngineConfig config) {
    if (g_engine != nullptr) {
        Log::Error("a second engine was created while one is running; the new one takes over");
    }
    g_engine = this;
    ++g_generation;
    m_clock.SetFixedStep(config.fixedStep);
    uint64_t seed = config.seed;
    if (seed == 0) {
        seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    Random::InitState(seed);
}

Engine::~Engine() {
    m_tearingDown = true;
    // Objects go the way they would at the end of a run: hooks first, then memory.
    for (size_t i = 0; i < m_objects.size(); ++i) {
        GameObject* go = m_objects[i].get();
        if (go != nullptr && go->m_transform.Parent() == nullptr) {
            DestroyObjectNow(*go);
        }
    }
    m_routines.StopEverything();
    m_deadComponents.clear();
    m_deadObjects.clear();
    m_objects.clear();
    if (g_engine == this) {
        g_engine = nullptr;
    }
}

Engine& Engine::Get() {
    if (g_engine == nullptr) {
        Log::Error("Engine::Get called with no engine running");
        std::abort();
    }
    return *g_engine;
}

Engine* Engine::TryGet() {
    return g_engine;
}

// ---- the frame ---------------------------------------------------------------------------------

void Engine::Frame() {
    // 1. events and input
    RunStage(FrameStage::Events);
    m_input.BeginFrame();

    // 2. clock
    auto now = std::chrono::steady_clock::now();
    double measured = m_firstFrame ? 0.0 : std::chrono::duration<double>(now - m_lastFrame).count();
    m_firstFrame = false;
    m_lastFrame = now;
    m_clock.Advance(measured);

    // 3. first-frame hooks
    RunStartQueue();
    // 4. trigger contacts
    RunStage(FrameStage::Triggers);
    // 5. per-frame hooks
    RunUpdates();
    // 6. routines
    if (FrameProfiler* profiler = FrameProfiler::Current()) {
        const auto start = std::chrono::steady_clock::now();
        m_routines.ResumeDue(m_clock.FrameCount(), m_clock.GameTime(), m_clock.RealTime());
        profiler->Routines(FrameProfiler::Seconds(start));
    } else {
        m_routines.ResumeDue(m_clock.FrameCount(), m_clock.GameTime(), m_clock.RealTime());
    }
    // 7. world movement
    RunStage(FrameStage::Simulation);
    // 8. after-per-frame hooks
    RunLateUpdates();
    // 9. visibility
    RunStage(FrameStage::Visibility);
    // 10. render
    RunStage(FrameStage::Render);
    // 11. deferred destruction
    FlushDestroyQueue();
    // 12. end of frame
    RunStage(FrameStage::EndOfFrame);
}

void Engine::RunFrames(int count) {
    for (int i = 0; i < count; ++i) {
        Frame();
    }
}

int Engine::AddStage(FrameStage stage, std::string name, std::function<void()> callback) {
    int id = m_nextStageId++;
    m_stages[static_cast<size_t>(stage)].push_back(
        std::make_unique<StageEntry>(StageEntry{id, std::move(name), std::move(callback)}));
    return id;
}

void Engine::RemoveStage(int id) {
    if (id <= 0) {
        return;
    }
    for (auto& list : m_stages) {
        for (auto& entry : list) {
            if (entry && entry->id == id) {
                if (m_runningStages > 0) {
                    // The callback may be the one running now: keep its storage until the sweep.
                    entry->id = 0;
                    m_stageSweepPending = true;
                } else {
                    entry.reset();
                }
            }
        }
        if (m_runningStages == 0) {
            std::erase(list, nullptr);
        }
    }
}

void Engine::RunStage(FrameStage stage) {
    auto& list = m_stages[static_cast<size_t>(stage)];
    // Callbacks added by a callback wait for the next run; removed ones are marked, not erased,
    // so the indices of those still to run stay valid.
    const size_t count = list.size();
    ++m_runningStages;
    for (size_t i = 0; i < count; ++i) {
        StageEntry* entry = list[i].get();
        if (entry != nullptr && entry->id != 0 && entry->callback) {
            if (FrameProfiler* profiler = FrameProfiler::Current()) {
                const auto start = std::chrono::steady_clock::now();
                entry->callback();
                profiler->Stage(entry->name, FrameProfiler::Seconds(start));
            } else {
                entry->callback();
            }
        }
    }
    --m_runningStages;
    if (m_runningStages == 0 && m_stageSweepPending) {
        m_stageSweepPending = false;
        for (auto& each : m_stages) {
            std::erase_if(each, [](const std::unique_ptr<StageEntry>& e) { return !e || e->id == 0; });
        }
    }
}

void Engine::RunStartQueue() {
    // Components that become live while Start runs get their Start in this same pass.
    for (size_t i = 0; i < m_startQueue.size(); ++i) {
        Component* c = m_startQueue[i].Get();
        if (c != nullptr && c->m_live && !c->m_started) {
            c->m_started = true;
            c->Start();
        }
    }
    m_startQueue.clear();
}

template <void (Component::*kHook)()>
void Engine::RunPass(std::vector<Component*>& list, bool& dirty, bool Component::*wants,
                     int Component::*slot) {
    const size_t count = list.size(); // components made live during the pass wait a frame
    constexpr size_t kAhead = 8;      // components lie all over the heap: ask for them early
    for (size_t i = 0; i < count; ++i) {
        // Hooks may append entries or empty some; none is erased before the loop has ended.
        if (i + kAhead < count && list[i + kAhead] != nullptr) {
            __builtin_prefetch(list[i + kAhead]);
        }
        Component* c = list[i];
        if (c == nullptr || !c->m_started) {
            continue;
        }
        if (FrameProfiler* profiler = FrameProfiler::Current()) {
            const auto start = std::chrono::steady_clock::now();
            (c->*kHook)();
            profiler->Hook(*c, FrameProfiler::Seconds(start));
        } else {
            (c->*kHook)();
        }
        // The base hook clears `wants`: a class without a hook of its own leaves the list. (The
        // component's memory outlives this frame even when the hook destroyed it.)
        if (!(c->*wants) && c->*slot >= 0 && c->IsAlive()) {
            list[static_cast<size_t>(c->*slot)] = nullptr;
            c->*slot = -1;
            dirty = true;
        }
    }
    if (dirty) {
        std::erase(list, nullptr);
        for (size_t i = 0; i < list.size(); ++i) {
            list[i]->*slot = static_cast<int>(i);
        }
        dirty = false;
    }
}

void Engine::RunUpdates() {
    RunPass<&Component::Update>(m_updateList, m_updateListDirty, &Component::m_wantsUpdate,
                                &Component::m_updateSlot);
}

void Engine::RunLateUpdates() {
    RunPass<&Component::LateUpdate>(m_lateUpdateList, m_lateUpdateListDirty, &Component::m_wantsLateUpdate,
                                    &Component::m_lateUpdateSlot);
}

// ---- component life ----------------------------------------------------------------------------

void Engine::Register(Component& c) {
    if (c.m_wantsUpdate && c.m_updateSlot < 0) {
        c.m_updateSlot = static_cast<int>(m_updateList.size());
        m_updateList.push_back(&c);
    }
    if (c.m_wantsLateUpdate && c.m_lateUpdateSlot < 0) {
        c.m_lateUpdateSlot = static_cast<int>(m_lateUpdateList.size());
        m_lateUpdateList.push_back(&c);
    }
    if (!c.m_started) {
        m_startQueue.emplace_back(&c);
    }
}

void Engine::Unregister(Component& c) {
    if (c.m_updateSlot >= 0) {
        m_updateList[static_cast<size_t>(c.m_updateSlot)] = nullptr;
        c.m_updateSlot = -1;
        m_updateListDirty = true;
    }
    if (c.m_lateUpdateSlot >= 0) {
        m_lateUpdateList[static_cast<size_t>(c.m_lateUpdateSlot)] = nullptr;
        c.m_lateUpdateSlot = -1;
        m_lateUpdateListDirty = true;
    }
}

void Engine::ActivateComponent(Component& c) {
    Ref<Component> self(&c);
    if (!c.m_awoken) {
        c.m_awoken = true;
        c.Awake();
        if (!self) {
            return;
        }
    }
    if (c.m_enabled && !c.m_live && !c.m_destroyed && c.m_gameObject->m_activeInHierarchy) {
        c.m_live = true;
        Register(c);
        c.OnEnable();
    }
}

void Engine::DeactivateComponent(Component& c, bool objectDeactivated) {
    if (objectDeactivated) {
        m_routines.StopAllOf(&c);
    }
    if (c.m_live) {
        c.m_live = false;
        Unregister(c);
        c.OnDisable();
    }
}

// ---- destruction -------------------------------------------------------------------------------

void Engine::Destroy(Object* object) {
    if (object == nullptr || !object->IsAlive()) {
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (go->m_pendingDestroy || go->m_destroying) {
            return;
        }
        go->m_pendingDestroy = true;
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (c->m_pendingDestroy || c->m_destroyed) {
            return;
        }
        c->m_pendingDestroy = true;
    } else if (auto* t = dynamic_cast<Transform*>(object)) {
        Destroy(&t->gameObject());
        return;
    }
    m_destroyQueue.emplace_back(object);
}

void Engine::DestroyImmediate(Object* object) {
    if (object == nullptr || !object->IsAlive()) {
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        DestroyObjectNow(*go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        DestroyComponentNow(*c);
    } else if (auto* t = dynamic_cast<Transform*>(object)) {
        DestroyObjectNow(t->gameObject());
    }
}

void Engine::DestroyComponentNow(Component& c) {
    if (c.m_destroyed) {
        return;
    }
    c.m_destroyed = true;
    m_routines.StopAllOf(&c);
    if (c.m_live) {
        c.m_live = false;
        Unregister(c);
        c.OnDisable();
    }
    if (c.m_awoken) {
        c.OnDestroy();
    }
    m_routines.StopAllOf(&c); // in case OnDisable or OnDestroy started one
    Unregister(c);
    GameObject& go = *c.m_gameObject;
    for (auto& slot : go.m_components) {
        if (slot.get() == &c) {
            c.MarkDead();
            m_deadComponents.push_back(std::move(slot));
            if (!go.m_componentsDirty) {
                go.m_componentsDirty = true;
                m_objectsWithEmptySlots.emplace_back(&go);
            }
            break;
        }
    }
}

void Engine::DestroyObjectNow(GameObject& go) {
    if (go.m_destroying || !go.IsAlive()) {
        return;
    }
    go.m_destroying = true;
    Ref<GameObject> self(&go);

    // Children first, so that a parent's OnDestroy sees its children already gone, as after a
    // deferred destroy of the whole tree.
    std::vector<Ref<GameObject>> children;
    for (Transform* child : go.m_transform.Children()) {
        children.emplace_back(&child->gameObject());
    }
    for (auto& child : children) {
        if (child) {
            DestroyObjectNow(*child);
        }
    }
    for (size_t i = 0; i < go.m_components.size(); ++i) {
        if (Component* c = go.m_components[i].get()) {
            DestroyComponentNow(*c);
        }
    }
    go.m_activeInHierarchy = false;
    go.m_transform.DetachFromParent();
    go.m_transform.MarkDead();
    go.MarkDead();
    if (go.m_slot >= 0 && static_cast<size_t>(go.m_slot) < m_objects.size() &&
        m_objects[static_cast<size_t>(go.m_slot)].get() == &go) {
        m_deadObjects.push_back(std::move(m_objects[static_cast<size_t>(go.m_slot)]));
        m_objectsDirty = true;
    }
}

void Engine::FlushDestroyQueue() {
    // Destroy calls made by OnDestroy hooks during this flush are handled in the same flush.
    for (size_t i = 0; i < m_destroyQueue.size(); ++i) {
        Object* object = m_destroyQueue[i].Get();
        if (object == nullptr) {
            continue;
        }
        if (auto* go = dynamic_cast<GameObject*>(object)) {
            go->m_pendingDestroy = false;
            DestroyObjectNow(*go);
        } else if (auto* c = dynamic_cast<Component*>(object)) {
            c->m_pendingDestroy = false;
            DestroyComponentNow(*c);
        }
    }
    m_destroyQueue.clear();
    m_deadComponents.clear();
    m_deadObjects.clear();
    CompactObjects();
}

void Engine::CompactObjects() {
    if (m_objectsDirty) {
        m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), nullptr), m_objects.end());
        for (size_t i = 0; i < m_objects.size(); ++i) {
            m_objects[i]->m_slot = static_cast<int>(i);
        }
        m_objectsDirty = false;
    }
    // Only objects that lost a component this frame have empty slots; those destroyed since are
    // gone from the object list and their handles read empty.
    for (const Ref<GameObject>& go : m_objectsWithEmptySlots) {
        if (go && go->m_componentsDirty) {
            go->CompactComponents();
        }
    }
    m_objectsWithEmptySlots.clear();
}

GameObject* Engine::AdoptObject(std::unique_ptr<GameObject> object) {
    object->m_slot = static_cast<int>(m_objects.size());
    GameObject* raw = object.get();
    m_objects.push_back(std::move(object));
    return raw;
}

// ---- queries -----------------------------------------------------------------------------------

GameObject* Engine::Find(std::string_view name) const {
    for (const auto& go : m_objects) {
        if (go && go->ActiveInHierarchy() && go->Name() == name) {
            return go.get();
        }
    }
    return nullptr;
}

void Engine::ForEachObject(const std::function<void(GameObject&)>& visit) const {
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (GameObject* go = m_objects[i].get()) {
            visit(*go);
        }
    }
}

size_t Engine::ObjectCount() const {
    return static_cast<size_t>(
        std::count_if(m_objects.begin(), m_objects.end(), [](const auto& go) { return go != nullptr; }));
}

size_t Engine::ComponentCount() const {
    size_t n = 0;
    for (const auto& go : m_objects) {
        if (go) {
            for (const auto& c : go->m_components) {
                n += c ? 1 : 0;
            }
        }
    }
    return n;
}

void Engine::DestroyNonSurvivors() {
    std::vector<Ref<GameObject>> doomed;
    for (const auto& go : m_objects) {
        if (go && go->m_transform.Parent() == nullptr && !go->m_survivesLoads) {
            doomed.emplace_back(go.get());
        }
    }
    for (auto& go : doomed) {
        if (go) {
            DestroyObjectNow(*go);
        }
    }
}

std::vector<Ref<Component>> Engine::LiveComponentsOfActiveObjects() const {
    std::vector<Ref<Component>> out;
    for (const auto& go : m_objects) {
        if (go && go->ActiveInHierarchy()) {
            for (const auto& c : go->m_components) {
                if (c && !c->m_destroyed) {
                    out.emplace_back(c.get());
                }
            }
        }
    }
    return out;
}

void Engine::BroadcastSceneLoaded(const std::string& sceneName) {
    for (auto& c : LiveComponentsOfActiveObjects()) {
        if (c) {
            c->OnSceneLoaded(sceneName);
        }
    }
}

// ---- application notices -----------------------------------------------------------------------

void Engine::NotifyPause(bool paused) {
    if (paused == Application::IsPaused()) {
        return;
    }
    Application::SetPausedFlag(paused);
    if (paused) {
        m_input.ReleaseAll();
    }
    for (auto& c : LiveComponentsOfActiveObjects()) {
        if (c) {
            c->OnApplicationPause(paused);
        }
    }
}

void Engine::NotifyQuit() {
    if (m_quitNotified) {
        return;
    }
    m_quitNotified = true;
    Application::SetQuittingFlag(true);
    for (auto& c : LiveComponentsOfActiveObjects()) {
        if (c) {
            c->OnApplicationQuit();
        }
    }
    for (auto& handler : m_quitHandlers) {
        handler();
    }
}

void Engine::AddQuitHandler(std::function<void()> handler) {
    m_quitHandlers.push_back(std::move(handler));
}

} // namespace dv
