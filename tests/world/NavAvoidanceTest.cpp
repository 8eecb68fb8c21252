// The avoidance sampler against Detour's dtObstacleAvoidanceQuery, which it stands in for: the
// same scenes must give the same velocity.
#include "platform/world/NavAvoidance.h"

#include "platform/core/Random.h"

#include <recastnavigation/DetourObstacleAvoidance.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the same random scenes through two velocity samplers, NavAvoidanceSampler and Detour's
// adaptive one, and expects the picked x and z to agree within 1e-4. A Quality row sets the
// sampling pattern for both, through two builders whose weights and time horizon must stay equal.
// The neighbours come from one seeded stream and go into a plain array for one side and into the
// reset Detour query for the other. A final count makes sure that enough scenes needed steering.
struct Quality {
    const char* name;
    int divs, rings, depth;
};

// The values go in by position; the first six are the same numbers as velBias to horizTime in
// DetourParams, so a change here needs the same change there.
dv::NavAvoidanceParams OurParams(const Quality& q) {
    return {0.5f, 2.0f, 0.75f, 0.75f, 2.5f, 2.5f, q.divs, q.rings, q.depth};
}

dtObstacleAvoidanceParams DetourParams(const Quality& q) {
    dtObstacleAvoidanceParams p{};
    p.velBias = 0.5f;
    p.weightDesVel = 2.0f;
    p.weightCurVel = 0.75f;
    p.weightSide = 0.75f;
    p.weightToi = 2.5f;
    p.horizTime = 2.5f;
    // Read by Detour's grid sampler; the adaptive one called below builds its pattern from the
    // three values that follow.
    p.gridSize = 33;
    p.adaptiveDivs = static_cast<unsigned char>(q.divs);
    p.adaptiveRings = static_cast<unsigned char>(q.rings);
    p.adaptiveDepth = static_cast<unsigned char>(q.depth);
    return p;
}

float Rand(float lo, float hi) {
    return dv::Random::Range(lo, hi);
}

TEST(NavAvoidanceTest, PicksWhatDetoursSamplerPicks) {
    // The game's four settings, then pattern sizes the sampler is not compiled for in particular
    // (odd divisions only: for an even count Detour's own pattern leaves its last point unset).
    const Quality qualities[] = {{"low", 5, 2, 1},     {"medium", 5, 2, 2},   {"good", 7, 2, 3},
                                 {"high", 7, 3, 3},    {"one ring", 9, 1, 2}, {"odd rings", 3, 3, 2},
                                 {"largest", 31, 4, 1}};
    std::unique_ptr<dtObstacleAvoidanceQuery, void (*)(dtObstacleAvoidanceQuery*)> detour(
        dtAllocObstacleAvoidanceQuery(), dtFreeObstacleAvoidanceQuery);
    ASSERT_TRUE(detour->init(dv::NavAvoidanceSampler::kMaxCircles, 4));
    // Seeded once, so the scenes repeat from run to run; adding or removing a Rand call changes
    // the ones drawn after it.
    dv::Random::InitState(11);
    for (const Quality& quality : qualities) {
        SCOPED_TRACE(quality.name);
        const dv::NavAvoidanceParams ours = OurParams(quality);
        const dtObstacleAvoidanceParams theirs = DetourParams(quality);
        int steered = 0;
        for (int scene = 0; scene < 300; ++scene) {
            // An agent among 1 to 8 others, packed (overlapping now and then) or spread out.
            const float spread = scene % 3 == 0 ? 1.5f : 5.0f;
            const float position[3] = {Rand(-2, 2), Rand(-0.2f, 0.2f), Rand(-2, 2)};
            const float radius = Rand(0.3f, 0.7f);
            const float wanted[2] = {Rand(-5, 5), Rand(-5, 5)};
            const float current[2] = {scene % 5 == 0 ? 0.0f : Rand(-5, 5), Rand(-5, 5)};
            const int count = 1 + scene % dv::NavAvoidanceSampler::kMaxCircles;
            dv::NavAvoidanceCircle circles[dv::NavAvoidanceSampler::kMaxCircles];
            // Detour keeps added circles until reset, so without this the neighbours of earlier
            // scenes would count too.
            detour->reset();
            for (int i = 0; i < count; ++i) {
                dv::NavAvoidanceCircle& c = circles[i];
                // A braced list is evaluated left to right, which fixes the order of the draws.
                c = {position[0] + Rand(-spread, spread),
                     position[1] + Rand(-0.2f, 0.2f),
                     position[2] + Rand(-spread, spread),
                     Rand(0.3f, 0.7f),
                     Rand(-5, 5),
                     Rand(-5, 5),
                     Rand(-5, 5),
                     Rand(-5, 5)};
                if (i % 4 == 3) {
                    c.velX = c.velZ = c.wantedX = c.wantedZ = 0.0f; // one standing still
                }
                const float p[3] = {c.x, c.y, c.z};
                const float v[3] = {c.velX, 0.0f, c.velZ};
                const float w[3] = {c.wantedX, 0.0f, c.wantedZ};
                detour->addCircle(p, c.radius, v, w);
            }
            // The speed limit equals the wanted speed, so the wanted velocity lies on the edge of
            // what may be picked.
            const float speed = std::sqrt(wanted[0] * wanted[0] + wanted[1] * wanted[1]);
            float picked[2];
            dv::NavAvoidanceSampler::Sample(position, radius, speed, current, wanted, circles, count, ours,
                                            picked);
            const float vel[3] = {current[0], 0.0f, current[1]};
            const float dvel[3] = {wanted[0], 0.0f, wanted[1]};
            float expected[3];
            detour->sampleVelocityAdaptive(position, radius, speed, vel, dvel, expected, &theirs);
            EXPECT_NEAR(picked[0], expected[0], 1e-4f) << "scene " << scene;
            // Detour answers in three components with height in the middle, so its z is index 2
            // but ours is index 1.
            EXPECT_NEAR(picked[1], expected[2], 1e-4f) << "scene " << scene;
            // Counts a scene when the x and z changes add up to more than 0.5, as 0.3 and 0.3 do.
            steered += std::fabs(expected[0] - wanted[0]) + std::fabs(expected[2] - wanted[1]) > 0.5f ? 1 : 0;
        }
        EXPECT_GT(steered, 100) << "the scenes must make the sampler steer";
    }
}

} // namespace
