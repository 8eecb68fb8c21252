// A 2D vector of floats: screen positions, touch deltas, UI sizes, ground-plane offsets.
//
// x grows to the right, y grows upwards. Comparison with == is exact; use Approximately or a
// distance check for computed values. For conversion to and from Vector3 see Vector3.h.
#pragma once

#include "platform/core/Mathf.h"

#include <cmath>

namespace dv {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static const Vector2 zero;
    static const Vector2 one;
    static const Vector2 up;
    static const Vector2 down;
    static const Vector2 left;
    static const Vector2 right;

    float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }

    // Unit length, or zero when the vector is shorter than Mathf::kEpsilon.
    Vector2 Normalized() const {
        const float length = Magnitude();
        if (length < Mathf::kEpsilon) {
            return {};
        }
        return {x / length, y / length};
    }
    void Normalize() { *this = Normalized(); }

    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    Vector2& operator*=(float s) { return *this = *this * s; }
    Vector2& operator/=(float s) { return *this = *this / s; }
    constexpr bool operator==(const Vector2&) const = default;

    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // t is clamped to [0, 1].
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }

    // Steps towards `target` by at most maxDistanceDelta without overshooting.
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
        const Vector2 delta = target - current;
        const float distance = delta.Magnitude();
        if (distance <= maxDistanceDelta || distance == 0.0f) {
            return target;
        }
        return current + delta / distance * maxDistanceDelta;
    }

    // The same direction, shortened to maxLength when longer.
    static Vector2 ClampMagnitude(Vector2 v, float maxLength) {
        const float sqr = v.SqrMagnitude();
        if (sqr > maxLength * maxLength) {
            return v / std::sqrt(sqr) * maxLength;
        }
        return v;
    }

    // Unsigned angle in degrees, [0, 180]; 0 when either vector has no length.
    static float Angle(Vector2 from, Vector2 to) {
        const float denominator = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
        if (denominator < 1e-15f) {
            return 0.0f;
        }
        const float cosine = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
        return std::acos(cosine) * Mathf::kRad2Deg;
    }

    // Signed angle in degrees, positive when `to` is counter-clockwise from `from` (x right, y up).
    static float SignedAngle(Vector2 from, Vector2 to) {
        const float sign = (from.x * to.y - from.y * to.x) >= 0.0f ? 1.0f : -1.0f;
        return Angle(from, to) * sign;
    }

    // Rotated 90° counter-clockwise.
    static Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
};

constexpr Vector2 operator*(float s, Vector2 v) {
    return v * s;
}

inline constexpr Vector2 Vector2::zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::one{1.0f, 1.0f};
inline constexpr Vector2 Vector2::up{0.0f, 1.0f};
inline constexpr Vector2 Vector2::down{0.0f, -1.0f};
inline constexpr Vector2 Vector2::left{-1.0f, 0.0f};
inline constexpr Vector2 Vector2::right{1.0f, 0.0f};

} // namespace dv
