#include "platform/world/WorldSystems.h"

#include "platform/world/NavWorld.h"

#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/world/Animation.h"
#include "platform/world/Camera.h"
#include "platform/world/ParticleSystem.h"

#include <algorithm>

namespace dv {

namespace {

std::shared_ptr<WorldSystems> g_systems;
uint64_t g_generation = 0;

template <class T> void AddOnce(std::vector<T*>& list, T& item) {
    if (std::find(list.begin(), list.end(), &item) == list.end()) {
        list.push_back(&item);
    }
}

template <class T> void RemoveFrom(std::vector<T*>& list, T& item) {
    auto it = std::find(list.begin(), list.end(), &item);
    if (it != list.end()) {
        list.erase(it); // keeps the order: the main camera is the first one enabled
    }
}

} // namespace

WorldSystems::~WorldSystems() = default;

WorldSystems& WorldSystems::Get() {
    Engine& engine = Engine::Get();
    if (!g_systems || g_generation != Engine::Generation()) {
        g_systems.reset(new WorldSystems());
        g_generation = Engine::Generation();
        // The stages hold the systems weakly: should a newer engine replace these systems, the
        // older engine's stages turn into no-ops instead of touching freed memory.
        std::weak_ptr<WorldSystems> weak = g_systems;
        engine.AddStage(FrameStage::Triggers, "physics", [weak] {
            if (auto s = weak.lock()) {
                s->m_physics.Step();
            }
        });
        // Agents move first, so animation and effects follow where they went this frame.
        NavWorld::Install();
        engine.AddStage(FrameStage::Simulation, "animation and effects", [weak] {
            if (auto s = weak.lock()) {
                s->Simulate(Time::DeltaTime());
            }
        });
        engine.AddStage(FrameStage::Visibility, "visibility", [weak] {
            if (auto s = weak.lock()) {
                s->m_visibility.Step(s->m_cameras);
            }
        });
    }
    return *g_systems;
}

void WorldSystems::Simulate(float deltaTime) {
    // Advancing calls no game code, so the lists cannot change under the loops.
    Animation::AdvanceAll(m_animations, deltaTime);
    for (ParticleSystem* p : m_particles) {
        p->Advance(deltaTime);
    }
}

void WorldSystems::AddCamera(Camera& camera) {
    AddOnce(m_cameras, camera);
}
void WorldSystems::RemoveCamera(Camera& camera) {
    RemoveFrom(m_cameras, camera);
}
void WorldSystems::AddAnimation(Animation& animation) {
    AddOnce(m_animations, animation);
}
void WorldSystems::RemoveAnimation(Animation& animation) {
    RemoveFrom(m_animations, animation);
}
void WorldSystems::AddParticleSystem(ParticleSystem& particles) {
    AddOnce(m_particles, particles);
}
void WorldSystems::RemoveParticleSystem(ParticleSystem& particles) {
    RemoveFrom(m_particles, particles);
}

} // namespace dv
