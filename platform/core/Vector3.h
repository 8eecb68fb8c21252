// A 3D vector of floats: positions, directions, scales, Euler angles in degrees.
//
// World axes: +x right, +y up, +z forward (a left-handed frame). Cross uses the ordinary
// formula, which in this frame gives Cross(right, up) == forward and Cross(up, forward) == right.
// Comparison with == is exact; compare computed values by distance.
#pragma once

#include "platform/core/Mathf.h"
#include "platform/core/Vector2.h"

#include <cmath>

namespace dv {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static const Vector3 zero;
    static const Vector3 one;
    static const Vector3 up;      // +y
    static const Vector3 down;    // -y
    static const Vector3 left;    // -x
    static const Vector3 right;   // +x
    static const Vector3 forward; // +z
    static const Vector3 back;    // -z

    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }

    // Unit length, or zero when the vector is shorter than Mathf::kEpsilon, so a direction taken
    // from two coinciding points never turns into NaNs.
    Vector3 Normalized() const {
        const float length = Magnitude();
        if (length < Mathf::kEpsilon) {
            return {};
        }
        return {x / length, y / length, z / length};
    }
    void Normalize() { *this = Normalized(); }

    // 0 = x, 1 = y, anything else = z.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    Vector3& operator/=(float s) { return *this = *this / s; }
    constexpr bool operator==(const Vector3&) const = default;

    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
    // Component-wise product.
    static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Min(const Vector3& a, const Vector3& b) {
        return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
    }
    static Vector3 Max(const Vector3& a, const Vector3& b) {
        return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
    }

    // t is clamped to [0, 1].
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }

    // Steps towards `target` by at most maxDistanceDelta without overshooting.
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
        const Vector3 delta = target - current;
        const float distance = delta.Magnitude();
        if (distance <= maxDistanceDelta || distance == 0.0f) {
            return target;
        }
        return current + delta / distance * maxDistanceDelta;
    }

    // Spherical interpolation: the direction turns along the great arc from a to b while the
    // length goes linearly from |a| to |b|. Opposite vectors turn about an arbitrary axis
    // perpendicular to a; when either vector has no length this is a plain lerp. t is clamped.
    static Vector3 Slerp(const Vector3& a, const Vector3& b, float t);
    static Vector3 SlerpUnclamped(const Vector3& a, const Vector3& b, float t);

    // The same direction, shortened to maxLength when longer.
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        const float sqr = v.SqrMagnitude();
        if (sqr > maxLength * maxLength) {
            return v / std::sqrt(sqr) * maxLength;
        }
        return v;
    }

    // Unsigned angle in degrees, [0, 180]; 0 when either vector has no length.
    static float Angle(const Vector3& from, const Vector3& to) {
        const float denominator = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
        if (denominator < 1e-15f) {
            return 0.0f;
        }
        const float cosine = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
        return std::acos(cosine) * Mathf::kRad2Deg;
    }

    // Angle in degrees, positive when the turn from `from` to `to` is a positive rotation about
    // `axis` (with axis = up: positive when turning right, as yaw does).
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
        const float sign = Dot(axis, Cross(from, to)) >= 0.0f ? 1.0f : -1.0f;
        return Angle(from, to) * sign;
    }

    // The part of v along `onNormal`; zero when onNormal has no length.
    static Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        const float sqr = onNormal.SqrMagnitude();
        if (sqr < Mathf::kEpsilon * Mathf::kEpsilon) {
            return {};
        }
        return onNormal * (Dot(v, onNormal) / sqr);
    }

    // v with its component along planeNormal removed; v itself when the normal has no length.
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
        return v - Project(v, planeNormal);
    }

    // Mirror of `direction` about the plane with the given unit normal.
    static Vector3 Reflect(const Vector3& direction, const Vector3& normal) {
        return direction - normal * (2.0f * Dot(direction, normal));
    }

    // The vector form of Mathf::SmoothDamp: the whole offset is damped as one, and maxSpeed limits
    // the length of the change rather than each component.
    static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                              float smoothTime, float maxSpeed, float deltaTime);
};

constexpr Vector3 operator*(float s, const Vector3& v) {
    return v * s;
}

inline constexpr Vector3 Vector3::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::back{0.0f, 0.0f, -1.0f};

// Conversions are spelled out so a dropped or invented component is always visible at the call.

// (x, y) -> (x, y, z).
constexpr Vector3 ToVector3(Vector2 v, float z = 0.0f) {
    return {v.x, v.y, z};
}
// (x, y, z) -> (x, y); z is dropped.
constexpr Vector2 ToVector2(const Vector3& v) {
    return {v.x, v.y};
}
// The ground-plane part: (x, y, z) -> (x, z).
constexpr Vector2 ToVector2XZ(const Vector3& v) {
    return {v.x, v.z};
}
// A ground-plane point lifted to height y: (x, z) -> (x, y, z).
constexpr Vector3 FromVector2XZ(Vector2 v, float y = 0.0f) {
    return {v.x, y, v.y};
}

} // namespace dv
