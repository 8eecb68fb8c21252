// A navigation agent: keeps its object on the walkable surface and moves it by its velocity.
//
//     auto* agent = go->AddComponent<dv::NavMeshAgent>();
//     agent->radius = 0.6f;
//     agent->avoidancePriority = 1;
//     agent->obstacleAvoidanceType = dv::ObstacleAvoidanceType::LowQuality;
//     agent->SetVelocity(dir * speed);   // each frame, or now and then
//
// What an enabled agent does, once a frame in the Simulation stage (NavWorld.h has the order):
//   - moves its object by its velocity along the surface of the current mesh, sliding along
//     walls and following the ground's height;
//   - a velocity that code stops rewriting falls to rest at `acceleration`;
//   - a position that code writes to the object is kept on the surface: the agent slides from
//     where it was toward the written point and stops at walls (no avoidance for such moves);
//   - it steers around other agents unless `obstacleAvoidanceType` is None, giving way only to
//     agents whose priority number is lower than or equal to its own.
// Enabling an agent (or loading a new mesh) places it at the nearest walkable point within
// NavMeshData::kOnMeshRadius of its object, so disable, move, enable is a jump, not a walk. An
// agent with nothing walkable that close stays where it is, logs one warning, and is placed as
// soon as its object is moved near the mesh.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector3.h"
#include "platform/world/NavMesh.h"
#include "platform/world/NavPath.h"

#include <cstdint>

namespace dv {

// How carefully an agent looks for a way past the others; Low is cheap enough for big crowds.
enum class ObstacleAvoidanceType : uint8_t {
    None = 0,          // no steering around agents
    LowQuality = 1,    // 4 nearest agents, 11 velocity samples a frame
    MediumQuality = 2, // 6 nearest, 22 samples
    GoodQuality = 3,   // 8 nearest, 45 samples
    HighQuality = 4,   // 8 nearest, 66 samples
};

class NavMeshAgent final : public Component {
public:
    // Settings. Templates set them by these names (NavComponents.cpp); changes apply at once.
    float radius = 0.5f;        // units; the circle other agents steer clear of
    float height = 2.0f;        // units; agents whose heights do not overlap (other floors) ignore each other
    float acceleration = 8.0f;  // units/s²; how fast a velocity no longer rewritten falls to rest
    int avoidancePriority = 50; // 0 to 99: an agent gives way to agents with the same or a lower number
    ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::HighQuality;
    // Kept with the other settings for templates and copies. These agents are driven by velocity
    // and hold no path of their own, so there is never a path to plan again.
    bool autoRepath = true;
    int areaMask = NavMesh::AllAreas; // areas the agent may stand and walk on

    ~NavMeshAgent() override;

    // The current velocity, units per second. Writing it moves the agent at that velocity this
    // frame (written before the Simulation stage) or the next; after that it brakes unless rewritten.
    Vector3 Velocity() const { return m_velocity; }
    void SetVelocity(const Vector3& velocity);

    // Enabled and standing on the current mesh.
    bool IsOnNavMesh() const;

    // A path from the object's position to `targetPosition` over the agent's areas, into `path`
    // (see NavMeshData::CalculatePath). False, with an empty path, for a disabled agent or one off the mesh.
    bool CalculatePath(const Vector3& targetPosition, NavPath& path) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavWorld;

    int m_slot = -1; // index in NavWorld's list of enabled agents
    bool m_placed = false;
    bool m_warnedOffMesh = false;
    bool m_velocityWritten = false; // by code since the last step
    unsigned int m_polyRef = 0;     // the polygon under the agent
    uint64_t m_meshGeneration = 0;  // the mesh the agent was placed on (NavMesh::Generation)
    Vector3 m_velocity;
    Vector3 m_lastMove;        // the velocity the last step moved by, which avoidance starts from
    Vector3 m_surfacePosition; // where the simulation last put the agent
    Vector3 m_seenPosition;    // the object's position read back after that, to notice writes by code
    Vector3 m_failedPosition;  // where placement last found nothing walkable
};

} // namespace dv
