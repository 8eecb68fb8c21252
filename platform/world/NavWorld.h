// The agent simulation: moves every enabled NavMeshAgent once a frame, in the Simulation stage.
//
// A step, in this order (NavWorld.cpp gives each pass a function, named in brackets):
//   1. [PlaceAndFreeze] agents placed afresh (just enabled, or a new mesh); positions written by
//      code since the last step are slid along the surface from where the agent stood;
//      velocities that code did not write since the last step brake toward rest by acceleration
//      × frame time. The state every agent shows the others this step is then frozen, so agents
//      never see each other half-moved and the order of the list does not matter;
//   2. [BuildNeighbourGrid, AvoidAndMove] avoidance: each agent that wants to move picks, with
//      Detour's obstacle-avoidance scoring (NavAvoidance.h), a velocity near the one it wants
//      that keeps clear of the nearest agents it gives way to (a uniform grid of the agents,
//      rebuilt each step, finds them; equal distances are settled the same way every step).
//      Agents it has precedence over are not considered at all; agents with precedence over it
//      are treated as moving on regardless, so it dodges them fully, while two agents of equal
//      priority each dodge half;
//   3. [AvoidAndMove, MoveObjectsInListOrder] each agent slides along the surface by its chosen
//      velocity × frame time, takes the ground's height there, and its object is moved to that
//      point.
// Avoidance and movement run on the engine's worker pool (WorkerPool.h), agent by agent: an
// agent's choice reads only the frozen state and writes only its own velocity, and its move reads
// only the mesh and the agent, each thread with its own Detour query object. So the step is
// parallel inside, yet its results are bit for bit the same on any number of threads, and the
// game still sees one single-threaded step. Objects are moved on the pool too when no agent's
// object hangs under another object; otherwise afterwards on the calling thread, in list order
// (a child's place is worked out from its parent's). Placement stays on the calling thread.
// WorkerPool::SetSharedThreadCount(1) runs everything on the calling thread, for debugging.
// Detour's dtCrowd is not used as a whole: it has no precedence between agents and owns agents'
// positions, while ours belong to their objects and are written by game code.
#pragma once

#include <cstddef>

namespace dv {

class NavMeshAgent;

class NavWorld {
public:
    // Adds the step to the running engine's Simulation stage; once per engine. Enabling an agent
    // does it too; the world layer calls it when it sets up its stages, to fix their order.
    static void Install();
    // One step of `deltaTime` seconds (the stage passes the frame time).
    static void Step(float deltaTime);
    // Enabled agents.
    static size_t AgentCount();

    // Wall-clock time of each pass of the last step, in microseconds (for benchmarks, tuning
    // and the developer overlay).
    struct StepTimes {
        double placement = 0; // placement, positions written by code, braking
        double grid = 0;      // the neighbour grid
        double agents = 0;    // avoidance and movement, on the pool
        double objects = 0;   // objects moved on the calling thread, when not on the pool
    };
    static const StepTimes& LastStepTimes();

private:
    // The passes of a step, one function each, and what they share (NavWorld.cpp).
    struct StepFrame;
    struct Passes;
    friend class NavMeshAgent;
    static void Add(NavMeshAgent& agent);
    static void Remove(NavMeshAgent& agent);
    static bool Place(NavMeshAgent& agent);
};

} // namespace dv
