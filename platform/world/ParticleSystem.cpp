/*
 * Keeps one clock per effect, reset by Play and moved only by Advance while playing; emission and
 * cycle position are worked out from it on demand.
 */
#include "platform/world/ParticleSystem.h"

#include "platform/core/Engine.h"
#include "platform/world/WorldSystems.h"

#include <cmath>

namespace dv {

void ParticleSystem::Play() {
    m_time = 0.0f;
    m_playing = true;
    ++m_playCount;
}

void ParticleSystem::Stop() {
    m_playing = false;
}

bool ParticleSystem::IsEmitting() const {
    if (!m_playing || m_time < startDelay) {
        return false;
    }
    return loop || m_time - startDelay < duration;
}

float ParticleSystem::CycleTime() const {
    const float t = std::fmax(0.0f, m_time - startDelay);
    // Written so that a NaN duration also returns here; zero would make fmod give NaN.
    if (!(duration > 0.0f)) {
        return 0.0f;
    }
    return loop ? std::fmod(t, duration) : std::fmin(t, duration);
}

void ParticleSystem::Advance(float deltaTime) {
    if (!m_playing) {
        return;
    }
    m_time += deltaTime * simulationSpeed;
    // A negative duration or lifetime counts as zero; delay 0.5, duration 1 and lifetime 2 end it
    // at 3.5.
    if (!loop && m_time >= startDelay + std::fmax(duration, 0.0f) + std::fmax(startLifetime, 0.0f)) {
        m_playing = false;
    }
}

void ParticleSystem::OnEnable() {
    WorldSystems::Get().AddParticleSystem(*this);
    m_listed = true;
    if (playOnAwake) {
        Play();
    }
}

void ParticleSystem::OnDisable() {
    Stop();
    // Guards against removing twice; without an engine, removal is skipped.
    if (m_listed) {
        m_listed = false;
        if (Engine::TryGet() != nullptr) {
            WorldSystems::Get().RemoveParticleSystem(*this);
        }
    }
}

} // namespace dv
