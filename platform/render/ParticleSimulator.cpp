/*
 * Keeps a pool of particles per ParticleSystem and advances it by that component's clock. A frame
 * runs BeginFrame, an Update for each system shown, then EndFrame, which drops the pools that no
 * Update marked as seen. Update ages and moves the living, removes the expired, and then turns
 * emission rate times elapsed time into births.
 */
#include "platform/render/ParticleSimulator.h"

#include "platform/core/Mathf.h"
#include "platform/world/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace dv {

// From 0 up to but not including 1: the top 24 bits fit a float exactly. A zero state would stay
// zero forever.
float ParticleSimulator::Next(uint32_t& state) {
    // xorshift32: small, fast, and the same sequence everywhere.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state >> 8) / 16777216.0f;
}

void ParticleSimulator::BeginFrame() {
    for (auto& [id, emitter] : m_emitters) {
        emitter.seen = false;
    }
}

void ParticleSimulator::Update(const ParticleSystem& system, const Vector3& origin, const Vector3& up) {
    Emitter& e = m_emitters[system.GetInstanceID()];
    e.seen = true;
    // A restart clears the pool and sets the last time to 0, so the step below covers all the time
    // since the start.
    if (e.playCount != system.PlayCount()) {
        e.playCount = system.PlayCount();
        e.particles.clear();
        e.lastTime = 0.0f;
        e.debt = 0.0f;
        e.rng = 0x9E3779B9u ^ (static_cast<uint32_t>(system.GetInstanceID()) * 2654435761u) ^
                static_cast<uint32_t>(e.playCount);
        if (e.rng == 0) {
            e.rng = 1;
        }
    }
    const float now = system.Time();
    // A clock that went back counts as no time passed.
    const float dt = std::max(0.0f, now - e.lastTime);
    e.lastTime = now;

    for (Particle& p : e.particles) {
        p.age += dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(e.particles, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!system.IsEmitting() || !(system.emissionRate > 0.0f) || !(system.startLifetime > 0.0f)) {
        // Dropped so that a pause in emission is not paid back as a burst.
        e.debt = 0.0f;
        return;
    }
    // The fraction carries over: 50 a second over 0.05 s owes 2.5, so two are born and 0.5 waits.
    e.debt += system.emissionRate * dt;
    const size_t cap = static_cast<size_t>(std::max(0, system.maxParticles));
    Vector3 axis = up.Normalized();
    if (axis.SqrMagnitude() < 0.5f) {
        axis = Vector3(0, 1, 0);
    }
    // Two axes across the spray axis.
    const Vector3 helper = std::fabs(axis.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    // The helper is never close to parallel with the axis, so the cross product has a length to
    // normalise.
    const Vector3 side = Vector3::Cross(helper, axis).Normalized();
    const Vector3 other = Vector3::Cross(axis, side);
    const float cosMax = std::cos(kSprayAngleDegrees * Mathf::kDeg2Rad);
    while (e.debt >= 1.0f) {
        e.debt -= 1.0f;
        if (e.particles.size() >= cap) {
            continue; // the pool is full: this one is never born
        }
        // Uniform over the spherical cap around the axis.
        const float cosTheta = 1.0f - Next(e.rng) * (1.0f - cosMax);
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const float phi = Next(e.rng) * 2.0f * Mathf::kPi;
        const Vector3 dir =
            axis * cosTheta + side * (sinTheta * std::cos(phi)) + other * (sinTheta * std::sin(phi));
        Particle p;
        // Spread the births of this frame over it, so a burst does not start as one blob.
        p.age = Next(e.rng) * std::min(dt, system.startLifetime);
        p.velocity = dir * system.startSpeed;
        p.position = origin + p.velocity * p.age;
        p.lifetime = system.startLifetime;
        p.size = system.startSize;
        p.color = system.startColor;
        e.particles.push_back(p);
    }
}

void ParticleSimulator::EndFrame() {
    // Ids are collected first because erasing inside the loop would invalidate its iterator.
    m_stale.clear();
    for (const auto& [id, emitter] : m_emitters) {
        if (!emitter.seen) {
            m_stale.push_back(id);
        }
    }
    for (int id : m_stale) {
        m_emitters.erase(id);
    }
}

const std::vector<Particle>& ParticleSimulator::ParticlesOf(const ParticleSystem& system) const {
    static const std::vector<Particle> kNone;
    auto it = m_emitters.find(system.GetInstanceID());
    return it != m_emitters.end() ? it->second.particles : kNone;
}

size_t ParticleSimulator::LiveParticleCount() const {
    size_t count = 0;
    for (const auto& [id, emitter] : m_emitters) {
        count += emitter.particles.size();
    }
    return count;
}

float ParticleSimulator::CurrentSize(const Particle& p) {
    // A lifetime of 0 counts as fully aged, which avoids dividing by zero.
    const float t = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
    // Size 2 at half its life is drawn at 2 * 1.25 = 2.5.
    return p.size * (1.0f + 0.5f * t);
}

Color ParticleSimulator::CurrentColor(const Particle& p) {
    const float t = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
    Color c = p.color;
    c.a *= 1.0f - t;
    return c;
}

} // namespace dv
