// The velocity sampler of agent avoidance: among candidate velocities around the one an agent
// wants, the one that best keeps clear of the nearby agents, by Detour's obstacle-avoidance
// scoring (reciprocal velocity obstacles: time to the first impact, distance from the wanted and
// the current velocity, and a bias for passing on one side). It gives what
// dtObstacleAvoidanceQuery::sampleVelocityAdaptive gives for circles without wall segments;
// NavAvoidanceTest holds the two side by side. Ours prepares each circle once per agent instead
// of once per sample, scores four samples at a time, skips four at once when their distance
// terms alone already lose, and is compiled with its loops unrolled for the pattern sizes of the
// quality settings.
#pragma once

namespace dv {

struct NavAvoidanceParams {
    float velBias;
    float weightDesVel;
    float weightCurVel;
    float weightSide;
    float weightToi;
    float horizTime;
    int adaptiveDivs;  // directions per ring
    int adaptiveRings; // rings of the pattern
    int adaptiveDepth; // refinements, each with half the spread
};

// One agent to keep clear of, in the xz-plane (y is used only to normalise the direction, as
// Detour does).
struct NavAvoidanceCircle {
    float x, y, z;
    float radius;
    float velX, velZ;       // the velocity it is taken to move by
    float wantedX, wantedZ; // the velocity it wants
};

class NavAvoidanceSampler {
public:
    static constexpr int kMaxCircles = 8;

    // Picks the velocity for an agent at `position` (x, y, z) with `radius`, moving at
    // `current` (x, z), wanting `wanted` (x, z) whose length is `maxSpeed`. Writes x, z of the
    // pick to `picked`. Circles beyond kMaxCircles are ignored.
    static void Sample(const float* position, float radius, float maxSpeed, const float* current,
                       const float* wanted, const NavAvoidanceCircle* circles, int circleCount,
                       const NavAvoidanceParams& params, float* picked);
};

} // namespace dv
