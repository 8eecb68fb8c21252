#include "platform/core/Random.h"

#include <cmath>

// Fusing a * b + c into one instruction changes the rounding, and Clang does it by default on
// ARM: keep every float step here separately rounded so phones and desktops agree bit for bit.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace dv {

namespace {

uint64_t SplitMix64(uint64_t& state) {
    state += 0x9E3779B97F4A7C15ULL;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Local versions of the vector lengths: the inline ones in the headers are compiled before the
// pragma above takes effect.
float SqrLength(float a, float b) {
    return a * a + b * b;
}
float SqrLength(float a, float b, float c) {
    return a * a + b * b + c * c;
}

constexpr uint32_t RotateLeft(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

// 2^24 - 1: Value() divides a 24-bit integer by this, so 0 and 1 are both reachable and every
// quotient is exact to float precision.
constexpr float kValueSteps = 16777215.0f;

} // namespace

void RandomGenerator::Seed(uint64_t seed) {
    uint64_t mix = seed;
    const uint64_t a = SplitMix64(mix);
    const uint64_t b = SplitMix64(mix);
    m_state[0] = static_cast<uint32_t>(a);
    m_state[1] = static_cast<uint32_t>(a >> 32);
    m_state[2] = static_cast<uint32_t>(b);
    m_state[3] = static_cast<uint32_t>(b >> 32);
    // The all-zero state is the one xoshiro cannot leave.
    if ((m_state[0] | m_state[1] | m_state[2] | m_state[3]) == 0) {
        m_state[0] = 1;
    }
}

uint32_t RandomGenerator::NextU32() {
    const uint32_t result = RotateLeft(m_state[1] * 5u, 7) * 9u;
    const uint32_t t = m_state[1] << 9;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = RotateLeft(m_state[3], 11);
    return result;
}

int RandomGenerator::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Lemire's multiply-and-reject: the high word of draw * span is uniform over [0, span) once
    // the low words that would over-represent some values are thrown away.
    uint64_t product = static_cast<uint64_t>(NextU32()) * span;
    uint32_t low = static_cast<uint32_t>(product);
    if (low < span) {
        const uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            product = static_cast<uint64_t>(NextU32()) * span;
            low = static_cast<uint32_t>(product);
        }
    }
    const int64_t offset = static_cast<int64_t>(product >> 32);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + offset);
}

float RandomGenerator::Value() {
    return static_cast<float>(NextU32() >> 8) / kValueSteps;
}

float RandomGenerator::Range(float min, float maxInclusive) {
    if (!(maxInclusive > min)) {
        return min;
    }
    const float t = Value();
    const float span = maxInclusive - min;
    // Ranges wider than the float range would make the span infinite; weigh the ends instead.
    float result = std::isfinite(span) ? min + span * t : min * (1.0f - t) + maxInclusive * t;
    // Rounding in the sum can step one ulp past either bound.
    if (result < min) {
        result = min;
    } else if (result > maxInclusive) {
        result = maxInclusive;
    }
    return result;
}

Vector2 RandomGenerator::InsideUnitCircle() {
    // Rejection from the square keeps the density uniform and uses only exactly rounded
    // arithmetic (no sin/cos, whose last bits differ between math libraries).
    for (;;) {
        const float x = Range(-1.0f, 1.0f);
        const float y = Range(-1.0f, 1.0f);
        if (SqrLength(x, y) <= 1.0f) {
            return {x, y};
        }
    }
}

Vector3 RandomGenerator::OnUnitSphere() {
    // Marsaglia's method: a uniform point in the disc lifted onto the sphere.
    for (;;) {
        const float a = Range(-1.0f, 1.0f);
        const float b = Range(-1.0f, 1.0f);
        const float s = SqrLength(a, b);
        if (s < 1.0f) {
            const float k = 2.0f * std::sqrt(1.0f - s);
            // Renormalising removes the rounding drift so the length is 1 to float precision.
            const float x = a * k;
            const float y = b * k;
            const float z = 1.0f - 2.0f * s;
            const float length = std::sqrt(SqrLength(x, y, z));
            return {x / length, y / length, z / length};
        }
    }
}

Vector3 RandomGenerator::InsideUnitSphere() {
    for (;;) {
        const float x = Range(-1.0f, 1.0f);
        const float y = Range(-1.0f, 1.0f);
        const float z = Range(-1.0f, 1.0f);
        if (SqrLength(x, y, z) <= 1.0f) {
            return {x, y, z};
        }
    }
}

namespace Random {

RandomGenerator& Global() {
    static RandomGenerator generator;
    return generator;
}

void InitState(uint64_t seed) {
    Global().Seed(seed);
}
int Range(int minInclusive, int maxExclusive) {
    return Global().Range(minInclusive, maxExclusive);
}
float Range(float min, float maxInclusive) {
    return Global().Range(min, maxInclusive);
}
float Value() {
    return Global().Value();
}
Vector2 InsideUnitCircle() {
    return Global().InsideUnitCircle();
}
Vector3 OnUnitSphere() {
    return Global().OnUnitSphere();
}
Vector3 InsideUnitSphere() {
    return Global().InsideUnitSphere();
}

} // namespace Random

} // namespace dv
