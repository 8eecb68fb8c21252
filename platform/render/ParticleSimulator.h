// The particles of the effects, made and moved for drawing from the emitter values of each
// ParticleSystem component (the world layer keeps only the timeline, ParticleSystem.h).
//
// Emission follows the component's own clock: particles are born at `emissionRate` a second of
// its time while it is emitting, so time scale, simulation speed and pauses act on them as on
// the timeline. Each particle starts at the object's position with `startSpeed` along a random
// direction within 30 degrees of the object's up axis, lives `startLifetime` seconds, fades out
// and grows by half over its life. At most `maxParticles` live at once. A system that starts
// again (PlayCount grew) drops what it had. A system not seen in a frame (hidden, destroyed)
// is forgotten, so hiding an effect clears it.
//
// The random numbers are the simulator's own, seeded from the component, so drawing effects
// never disturbs the game's random sequence.
#pragma once

#include "platform/core/Color.h"
#include "platform/core/Vector3.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace dv {

class ParticleSystem;

struct Particle {
    Vector3 position;
    Vector3 velocity; // units a second
    float age = 0.0f; // seconds
    float lifetime = 1.0f;
    float size = 1.0f; // at birth, world units
    Color color;
};

class ParticleSimulator {
public:
    static constexpr float kSprayAngleDegrees = 30.0f;

    void BeginFrame();
    // Moves `system`'s particles on to its current time and emits new ones at `origin`.
    void Update(const ParticleSystem& system, const Vector3& origin, const Vector3& up);
    // Forgets the systems not updated since BeginFrame.
    void EndFrame();

    // The particles of a system (empty when it has none).
    const std::vector<Particle>& ParticlesOf(const ParticleSystem& system) const;
    size_t LiveParticleCount() const;
    size_t SystemCount() const { return m_emitters.size(); }

    // Size and colour of a particle now (fading and growing over its life).
    static float CurrentSize(const Particle& p);
    static Color CurrentColor(const Particle& p);

private:
    struct Emitter {
        std::vector<Particle> particles;
        float lastTime = 0.0f;
        float debt = 0.0f; // particles owed by the rate, not yet born
        int playCount = -1;
        uint32_t rng = 1;
        bool seen = false;
    };
    static float Next(uint32_t& state);

    std::unordered_map<int, Emitter> m_emitters; // by the component's instance id
    std::vector<int> m_stale;                    // scratch for EndFrame
};

} // namespace dv
