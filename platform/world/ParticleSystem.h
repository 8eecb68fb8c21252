// Particle systems: the timeline of an effect and the numbers its emitter is drawn from.
//
// An effect plays from its start each time its object is shown (the component's OnEnable, when
// `playOnAwake` is set) and stops when it is hidden. Time advances in FrameStage::Simulation by
// the scaled frame time. A one-shot system emits for `duration` seconds after `startDelay` and
// keeps playing until its last particle has died, `startLifetime` later; a looping one emits
// until stopped. The presentation layer spawns and draws the particles from these values.
#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"

namespace dv {

class ParticleSystem : public Component {
public:
    float duration = 1.0f; // seconds of one emission cycle, > 0
    bool loop = false;
    bool playOnAwake = true;
    float startDelay = 0.0f;    // seconds before emission starts
    float emissionRate = 10.0f; // particles a second while emitting
    float startLifetime = 1.0f; // seconds each particle lives
    float startSpeed = 1.0f;    // world units a second
    float startSize = 1.0f;     // world units
    Color startColor;
    int maxParticles = 100;
    float simulationSpeed = 1.0f;

    // Restarts the timeline from its beginning.
    void Play();
    void Stop();

    bool IsPlaying() const { return m_playing; }
    // Emitting now (past the delay and, for a one-shot, inside its duration).
    bool IsEmitting() const;
    // Seconds since Play, the start delay included.
    float Time() const { return m_time; }
    // Seconds into the current emission cycle, [0, duration].
    float CycleTime() const;
    // Times the system was started by Play (or by being shown).
    int PlayCount() const { return m_playCount; }

    void Advance(float deltaTime);

    void OnEnable() override;
    void OnDisable() override;

private:
    float m_time = 0.0f;
    bool m_playing = false;
    bool m_listed = false;
    int m_playCount = 0;
};

} // namespace dv
