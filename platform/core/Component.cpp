/*
 * Checks a component's state, then hands the work to the engine or its routine scheduler. Enabling
 * stores the flag first and reaches the engine only while the object is active. The base per-frame
 * hooks clear a flag, which makes the engine drop the component from that pass.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace dv {

Component::Component() = default;
Component::~Component() = default;

const std::string& Component::Name() const {
    static const std::string kEmpty;
    return m_gameObject != nullptr ? m_gameObject->Name() : kEmpty;
}

std::string Component::ToString() const {
    return Name() + " (" + TypeName() + ")";
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled || m_destroyed) {
        return;
    }
    m_enabled = enabled;
    if (m_gameObject == nullptr || !m_gameObject->ActiveInHierarchy()) {
        return;
    }
    if (enabled) {
        Engine::Get().ActivateComponent(*this);
    } else {
        // False leaves the component's routines running; deactivating the whole object stops them.
        Engine::Get().DeactivateComponent(*this, false);
    }
}

bool Component::IsActiveAndEnabled() const {
    // Already true inside OnEnable and already false inside OnDisable.
    return m_live;
}

// An override that calls this body also stops being updated after that call.
void Component::Update() {
    m_wantsUpdate = false;
}
void Component::LateUpdate() {
    m_wantsLateUpdate = false;
}

RoutineHandle Component::StartRoutine(Routine routine, std::string name) {
    if (!IsAlive() || m_destroyed) {
        return {};
    }
    // The enabled flag is not checked, so a disabled component can still start routines.
    if (m_gameObject == nullptr || !m_gameObject->ActiveInHierarchy()) {
        Log::Warning("a routine could not be started because the object " + Name() + " is inactive", this);
        return {};
    }
    return Engine::Get().routines().Start(std::move(routine), this, std::move(name));
}

void Component::StopRoutine(const RoutineHandle& handle) {
    Engine::Get().routines().Stop(handle);
}

void Component::StopRoutine(std::string_view name) {
    Engine::Get().routines().StopNamed(this, std::string(name));
}

void Component::StopAllRoutines() {
    Engine::Get().routines().StopAllOf(this);
}

} // namespace dv
