// The world facilities of one engine: physics, visibility, and the lists of cameras, animations
// and particle systems, plugged into the engine's frame stages.
//
// Made on first use for the running engine (the first collider, camera, renderer, ...) and
// replaced when a new engine takes over, so tests that make one engine per case start clean.
// Where each part runs in the frame (Engine.h has the whole order):
//   FrameStage::Triggers    physics: contacts of this step delivered (Physics.h)
//   FrameStage::Simulation  navigation agents move (NavWorld.h), then animations, then particle
//                           systems advance by the frame time
//   FrameStage::Visibility  bounds against the world cameras, notices on change (Visibility.h)
// The camera rig moves in LateUpdate (CameraRig.h).
#pragma once

#include "platform/world/Physics.h"
#include "platform/world/Visibility.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace dv {

class Animation;
class Camera;
class ParticleSystem;

class WorldSystems {
public:
    ~WorldSystems();
    WorldSystems(const WorldSystems&) = delete;
    WorldSystems& operator=(const WorldSystems&) = delete;

    // The systems of the running engine (an engine must exist).
    static WorldSystems& Get();

    PhysicsWorld& Physics() { return m_physics; }
    VisibilitySystem& Visibility() { return m_visibility; }

    // Enabled cameras on active objects, in the order they were enabled.
    const std::vector<Camera*>& Cameras() const { return m_cameras; }
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    void AddAnimation(Animation& animation);
    void RemoveAnimation(Animation& animation);
    void AddParticleSystem(ParticleSystem& particles);
    void RemoveParticleSystem(ParticleSystem& particles);

private:
    WorldSystems() = default;
    void Simulate(float deltaTime);

    PhysicsWorld m_physics;
    VisibilitySystem m_visibility;
    std::vector<Camera*> m_cameras;
    std::vector<Animation*> m_animations;
    std::vector<ParticleSystem*> m_particles;
};

} // namespace dv
