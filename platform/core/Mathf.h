// Scalar helpers shared by the math types and game code.
//
// Angles are in degrees unless a name says otherwise. Everything here is inline, allocation-free
// and deterministic for the same inputs on every platform (no fast-math tricks).
#pragma once

#include <cmath>
#include <limits>

namespace dv::Mathf {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The tolerance the vector types use for "too short to have a direction".
inline constexpr float kEpsilon = 1e-5f;

inline float Clamp(float value, float min, float max) {
    if (value < min) {
        return min;
    }
    if (value > max) {
        return max;
    }
    return value;
}

inline int Clamp(int value, int min, int max) {
    if (value < min) {
        return min;
    }
    if (value > max) {
        return max;
    }
    return value;
}

inline float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}

// t is clamped to [0, 1].
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

// Where `value` lies between a and b, clamped to [0, 1]; 0 when a == b.
inline float InverseLerp(float a, float b, float value) {
    if (a == b) {
        return 0.0f;
    }
    return Clamp01((value - a) / (b - a));
}

// Steps `current` towards `target` by at most maxDelta without overshooting. A negative maxDelta
// moves away.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) {
        return target;
    }
    return current + (target > current ? maxDelta : -maxDelta);
}

// Equal within a tolerance that scales with the magnitude of the operands, so that both tiny and
// large values compare sensibly.
inline bool Approximately(float a, float b) {
    const float scale = std::fmax(std::fabs(a), std::fabs(b));
    const float tolerance = std::fmax(1e-6f * scale, std::numeric_limits<float>::min() * 8.0f);
    return std::fabs(b - a) < tolerance;
}

// Wraps t into [0, length). For length <= 0 the result is 0.
inline float Repeat(float t, float length) {
    if (!(length > 0.0f)) {
        return 0.0f;
    }
    const float r = t - std::floor(t / length) * length;
    // Rounding can land exactly on `length` for t just below a multiple of it.
    return r >= length ? 0.0f : Clamp(r, 0.0f, length);
}

// Bounces t between 0 and length.
inline float PingPong(float t, float length) {
    const float r = Repeat(t, length * 2.0f);
    return length - std::fabs(r - length);
}

// The shortest signed difference from `current` to `target`, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) {
        delta -= 360.0f;
    }
    return delta;
}

// Lerp of angles in degrees along the shorter way round; t is clamped.
inline float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

// MoveTowards for angles in degrees, taking the shorter way round.
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) {
        return target;
    }
    return MoveTowards(current, current + delta, maxDelta);
}

// 1 for zero and positive values, -1 for negative ones.
inline float Sign(float value) {
    return value >= 0.0f ? 1.0f : -1.0f;
}

inline int FloorToInt(float value) {
    return static_cast<int>(std::floor(value));
}
inline int CeilToInt(float value) {
    return static_cast<int>(std::ceil(value));
}
// Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4), independent of the FPU rounding mode.
inline int RoundToInt(float value) {
    const float lower = std::floor(value);
    const float fraction = value - lower;
    int result = static_cast<int>(lower);
    if (fraction > 0.5f || (fraction == 0.5f && (result % 2) != 0)) {
        ++result;
    }
    return result;
}

// Critically damped spring towards `target`: reaches it in roughly `smoothTime` seconds without
// overshooting. `velocity` carries state between calls (start it at 0). The change per call is
// limited to maxSpeed * smoothTime (pass kInfinity for no limit). deltaTime <= 0 leaves `current`
// and `velocity` as they are.
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
    if (!(deltaTime > 0.0f)) {
        return current;
    }
    smoothTime = std::fmax(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Padé-style approximation of exp(-x), accurate for the small steps of a frame.
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    const float originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;

    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;

    // Never step past the real target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = 0.0f;
    }
    return output;
}

} // namespace dv::Mathf
