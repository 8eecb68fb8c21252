// Components: the behaviour attached to game objects.
//
// A component overrides the hooks it needs. The engine calls them in the order documented in
// Engine.cpp (the frame loop). Creation order of a copied template or a loaded scene: the whole
// tree is built and every field set first; only then does `Awake` run, parents before children,
// components in their order, each followed by `OnEnable` when the component is enabled.
//
// Hook summary:
//   Awake            once, when the object is (or first becomes) active in the hierarchy
//   OnEnable         each time the component becomes enabled and active in the hierarchy
//   OnDisable        each time it stops being enabled and active (also before OnDestroy)
//   Start            once, before its first Update, only while enabled
//   Update           every frame while enabled and active
//   LateUpdate       every frame after all Updates, routines and world movement
//   OnDestroy        once, when it is destroyed (only if Awake ran)
//   OnApplicationPause(true/false), OnApplicationQuit, OnSceneLoaded(name)
//   OnTriggerEnter / Stay / Exit(other collider)   from the physics step
//   OnBecameVisible / OnBecameInvisible           from the visibility step
//   OnDevGUI         from the developer overlay
#pragma once

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dv {

class GameObject;
class Transform;
class Collider;
class Engine;

// Classes that the engine's own passes look for on many objects every frame (the UI batch asks
// each object of a UI tree for its panel and widgets). Such a class marks itself with a bit in
// its constructor, names the bit `kKind` and itself `KindClass`; GameObject's lookups then test
// the bit instead of a dynamic_cast per component. A class derived from it has the bit too, just
// as a dynamic_cast to the marked class finds it.
enum class ComponentKind : uint8_t {
    UIWidget = 1 << 0,
    UIPanel = 1 << 1,
};

class Component : public Object {
public:
    Component();
    ~Component() override;

    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const { return *m_transform; }

    const std::string& Name() const override;
    std::string ToString() const override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    // Starts a routine on this component: its first step runs at once, up to its first wait.
    // It stops when the component is destroyed or its object is deactivated. Starting on an
    // inactive object logs a warning and returns an empty handle.
    RoutineHandle StartRoutine(Routine routine, std::string name = {});
    void StopRoutine(const RoutineHandle& handle);
    // Stops every routine of this component started under `name`.
    void StopRoutine(std::string_view name);
    void StopAllRoutines();

    // Hooks. The default bodies do nothing; Update and LateUpdate also tell the engine that the
    // class does not need them, so the per-frame passes only visit components that do.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationQuit() {}
    virtual void OnSceneLoaded(const std::string& sceneName) { (void)sceneName; }
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnTriggerStay(Collider& other) { (void)other; }
    virtual void OnTriggerExit(Collider& other) { (void)other; }
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
    virtual void OnDevGUI() {}

    bool HasKind(ComponentKind kind) const { return (m_kinds & static_cast<uint8_t>(kind)) != 0; }

protected:
    // For the constructor of a marked class (see ComponentKind).
    void MarkKind(ComponentKind kind) {
        m_kinds = static_cast<uint8_t>(m_kinds | static_cast<uint8_t>(kind));
    }

private:
    friend class GameObject;
    friend class Engine;
    friend class RoutineScheduler;

    GameObject* m_gameObject = nullptr;
    Transform* m_transform = nullptr; // its object's: transform() is called very often
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_live = false;      // counted as active and enabled: in the engine's per-frame lists
    bool m_destroyed = false; // OnDestroy has run or is running
    bool m_pendingDestroy = false;
    bool m_wantsUpdate = true; // cleared by the base Update: the class has no Update of its own
    bool m_wantsLateUpdate = true;
    uint8_t m_kinds = 0; // ComponentKind bits
    int m_updateSlot = -1;
    int m_lateUpdateSlot = -1;
    int m_routineCount = 0;
};

} // namespace dv
