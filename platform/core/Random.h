// Seeded random numbers that come out the same on every platform and compiler.
//
// The generator is xoshiro128** (32-bit output, 128-bit state) with its state filled from the
// 64-bit seed by splitmix64. Every distribution is our own integer and float arithmetic; nothing
// goes through <random>'s distributions, whose results differ between standard libraries. Saved
// replays and tests pin exact sequences, so changing the algorithm or any distribution below is a
// deliberate, visible break.
//
// The game draws from the one program-wide generator (dv::Random). Code that needs a private,
// reproducible stream (a generator tool, a test) owns a RandomGenerator instead. Neither is
// thread-safe: the program-wide one belongs to the main thread.
#pragma once

#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

#include <cstdint>

namespace dv {

class RandomGenerator {
public:
    // The seed a generator starts from when none is given.
    static constexpr uint64_t kDefaultSeed = 0x5EEDD05C7A1EULL;

    RandomGenerator() : RandomGenerator(kDefaultSeed) {}
    explicit RandomGenerator(uint64_t seed) { Seed(seed); }

    // Restarts the sequence: the same seed always gives the same numbers.
    void Seed(uint64_t seed);

    // The next raw 32 bits; every other draw is built on this.
    uint32_t NextU32();

    // An integer in [minInclusive, maxExclusive): the upper bound is never returned. Every value
    // is equally likely (rejection sampling, no modulo bias). When maxExclusive <= minInclusive
    // the result is minInclusive and the generator does not advance.
    int Range(int minInclusive, int maxExclusive);

    // A float in [min, maxInclusive]: both bounds can be returned. When maxInclusive <= min the
    // result is min and the generator does not advance.
    float Range(float min, float maxInclusive);

    // A float in [0, 1], both ends included, on an even grid of 2^24 steps.
    float Value();

    // A point in the unit disc (length <= 1), uniform over its area.
    Vector2 InsideUnitCircle();
    // A point on the unit sphere (length 1), uniform over its surface.
    Vector3 OnUnitSphere();
    // A point in the unit ball (length <= 1), uniform over its volume.
    Vector3 InsideUnitSphere();

private:
    uint32_t m_state[4] = {};
};

// The program-wide generator. It starts from RandomGenerator::kDefaultSeed, so a run is
// reproducible until someone calls InitState; the launcher decides whether to seed from the
// clock. The range rules are those of RandomGenerator.
namespace Random {

void InitState(uint64_t seed);
// [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive.
int Range(int minInclusive, int maxExclusive);
// [min, maxInclusive]; min when maxInclusive <= min.
float Range(float min, float maxInclusive);
// [0, 1], both ends included.
float Value();
Vector2 InsideUnitCircle();
Vector3 OnUnitSphere();
Vector3 InsideUnitSphere();
RandomGenerator& Global();

} // namespace Random

} // namespace dv
