// Rotations as unit quaternions (x, y, z, w).
//
// Conventions, relied on across the game:
// - World frame: +x right, +y up, +z forward (left-handed). A positive angle about an axis turns
//   clockwise as seen from the axis tip looking back at the origin (the left-hand rule). So a
//   positive yaw turns forward towards right (Euler(0, 90, 0) * forward == right, Euler(0, 180, 0)
//   * forward == back) and a positive pitch tips forward downwards.
// - Euler angles are degrees (pitch about x, yaw about y, roll about z), applied z first, then x,
//   then y: Euler(x, y, z) == AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward).
// - a * b rotates by b first, then by a. q * v rotates the vector v.
// - q and -q are the same rotation; the interpolations below take the short way between them.
#pragma once

#include "platform/core/Mathf.h"
#include "platform/core/Vector3.h"

#include <cmath>

namespace dv {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static const Quaternion identity;

    // Degrees; see the order above.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    // Euler angles in degrees, each in [0, 360), such that Euler(q.eulerAngles()) is the same
    // rotation as q. Pitch comes out in [0, 90] or [270, 360); at a pitch of ±90° the roll is
    // folded into the yaw and reported as 0.
    Vector3 eulerAngles() const;

    // Rotation of `degrees` about `axis` (any length; a zero axis gives identity).
    static Quaternion AngleAxis(float degrees, const Vector3& axis);
    // The angle in degrees, [0, 360), and the unit axis of this rotation; the axis is +x for
    // identity.
    void ToAngleAxis(float& degrees, Vector3& axis) const;

    // The rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
    // A zero forward gives identity (a unit standing still has no facing). When up is parallel to
    // forward the shortest rotation from +z to forward is used.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up);
    // The shortest rotation that turns direction `from` onto direction `to`. Either vector zero
    // gives identity; opposite vectors turn 180° about an axis perpendicular to `from`.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);

    constexpr Quaternion operator*(const Quaternion& b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    Quaternion& operator*=(const Quaternion& b) { return *this = *this * b; }

    // Rotates v. Assumes a unit quaternion (every constructor here makes one).
    Vector3 operator*(const Vector3& v) const {
        const Vector3 axis{x, y, z};
        const Vector3 t = Vector3::Cross(axis, v) * 2.0f;
        return v + t * w + Vector3::Cross(axis, t);
    }

    // Exact, component-wise: q and -q compare unequal. Use Angle for "same rotation" checks.
    constexpr bool operator==(const Quaternion&) const = default;

    static float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // The inverse rotation; identity for a zero quaternion.
    static Quaternion Inverse(const Quaternion& q);
    // Unit length; identity when the length is below Mathf::kEpsilon.
    static Quaternion Normalize(const Quaternion& q);
    void Normalize() { *this = Normalize(*this); }
    Quaternion Normalized() const { return Normalize(*this); }

    // The angle in degrees, [0, 180], of the rotation that takes a to b.
    static float Angle(const Quaternion& a, const Quaternion& b);

    // Normalised linear interpolation along the short arc; t is clamped to [0, 1].
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Spherical interpolation along the short arc at constant angular speed; t is clamped.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Turns `from` towards `to` by at most maxDegreesDelta without overshooting; a negative
    // delta turns away.
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
};

inline constexpr Quaternion Quaternion::identity{0.0f, 0.0f, 0.0f, 1.0f};

} // namespace dv
