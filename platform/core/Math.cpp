// The out-of-line parts of the math types: Euler conversion, look and from-to rotations, the
// spherical interpolations, matrix inversion and the camera matrices.
//
// Rotation matrices below are written R[row][column] for the column-vector convention (v' = R v).
// From a unit quaternion (x, y, z, w):
//   R00 = 1 - 2(yy + zz)   R01 = 2(xy - wz)       R02 = 2(xz + wy)
//   R10 = 2(xy + wz)       R11 = 1 - 2(xx + zz)   R12 = 2(yz - wx)
//   R20 = 2(xz - wy)       R21 = 2(yz + wx)       R22 = 1 - 2(xx + yy)
// and with Euler order z, x, y (R = Ry Rx Rz) the pitch, yaw and roll appear as
//   sin(pitch) = -R12,  yaw = atan2(R02, R22),  roll = atan2(R10, R11).
//
// Index
//   helpers      rotation from a basis, a perpendicular, angle wrapping
//   Vector3      spherical interpolation
//   Quaternion   Euler angles both ways, angle-axis, look and from-to rotations, inverse,
//                normalise, angle, lerp and slerp, rotate towards
//   Matrix4x4    product, points, transpose, determinant and inverse, translate / rotate /
//                scale / TRS, the camera matrices (perspective, ortho, look-at)

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

#include <cmath>
#include <cstdio>

namespace dv {

namespace {

// The quaternion of the rotation matrix whose columns are the orthonormal right, up and forward
// axes. Picks the largest diagonal term to divide by so precision holds for every orientation.
Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Quaternion::Normalize(q);
}

// A unit vector perpendicular to the unit vector v. Prefers a horizontal one so that turning a
// level direction half way round happens about the vertical.
Vector3 AnyPerpendicular(const Vector3& v) {
    Vector3 p = Vector3::Cross(Vector3::up, v).Normalized();
    if (p == Vector3::zero) {
        p = Vector3::Cross(Vector3::right, v).Normalized();
    }
    return p;
}

float WrapDegrees(float radians) {
    return Mathf::Repeat(radians * Mathf::kRad2Deg, 360.0f);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Vector3

Vector3 Vector3::Slerp(const Vector3& a, const Vector3& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector3 Vector3::SlerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    const float lengthA = a.Magnitude();
    const float lengthB = b.Magnitude();
    if (lengthA < Mathf::kEpsilon || lengthB < Mathf::kEpsilon) {
        return LerpUnclamped(a, b, t);
    }
    const Vector3 dirA = a / lengthA;
    const Vector3 dirB = b / lengthB;
    const float cosine = Mathf::Clamp(Dot(dirA, dirB), -1.0f, 1.0f);
    const float length = Mathf::LerpUnclamped(lengthA, lengthB, t);

    // The part of dirB orthogonal to dirA spans the plane of the arc.
    Vector3 ortho = (dirB - dirA * cosine).Normalized();
    if (ortho == Vector3::zero) {
        if (cosine > 0.0f) {
            return dirA * length;
        }
        ortho = AnyPerpendicular(dirA);
    }
    const float angle = std::acos(cosine) * t;
    return (dirA * std::cos(angle) + ortho * std::sin(angle)) * length;
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0.0f)) {
        return current;
    }
    smoothTime = std::fmax(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    Vector3 change = current - target;
    const float maxChange = maxSpeed * smoothTime;
    const float sqrLength = change.SqrMagnitude();
    if (sqrLength > maxChange * maxChange) {
        change = change / std::sqrt(sqrLength) * maxChange;
    }
    const Vector3 limitedTarget = current - change;

    const Vector3 temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * exp;
    Vector3 output = limitedTarget + (change + temp) * exp;

    // Never step past the real target.
    if (Dot(target - current, output - target) > 0.0f) {
        output = target;
        velocity = Vector3::zero;
    }
    return output;
}

// ---------------------------------------------------------------------------------------------
// Quaternion

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // The product qy * qx * qz expanded.
    const float hx = xDeg * Mathf::kDeg2Rad * 0.5f;
    const float hy = yDeg * Mathf::kDeg2Rad * 0.5f;
    const float hz = zDeg * Mathf::kDeg2Rad * 0.5f;
    const float sx = std::sin(hx), cx = std::cos(hx);
    const float sy = std::sin(hy), cy = std::cos(hy);
    const float sz = std::sin(hz), cz = std::cos(hz);
    return {cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
            cy * cx * cz + sy * sx * sz};
}

Vector3 Quaternion::eulerAngles() const {
    const Quaternion q = Normalize(*this);
    const float r02 = 2.0f * (q.x * q.z + q.w * q.y);
    const float r22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    const float r12 = 2.0f * (q.y * q.z - q.w * q.x);
    // cos(pitch) from the yaw terms keeps the pitch precise near ±90°, where asin is not.
    const float cosPitch = std::sqrt(r02 * r02 + r22 * r22);
    const float pitch = std::atan2(-r12, cosPitch);

    // Below this cos(pitch) the yaw and roll terms are lost in rounding: treat the pitch as ±90°,
    // where yaw and roll turn about the same axis, and put the whole turn into the yaw.
    constexpr float kGimbalCos = 1e-3f;
    if (cosPitch < kGimbalCos) {
        const float r00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
        const float r20 = 2.0f * (q.x * q.z - q.w * q.y);
        return {WrapDegrees(pitch), WrapDegrees(std::atan2(-r20, r00)), 0.0f};
    }
    const float r10 = 2.0f * (q.x * q.y + q.w * q.z);
    const float r11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    return {WrapDegrees(pitch), WrapDegrees(std::atan2(r02, r22)), WrapDegrees(std::atan2(r10, r11))};
}

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    const Vector3 n = axis.Normalized();
    if (n == Vector3::zero) {
        return identity;
    }
    const float half = degrees * Mathf::kDeg2Rad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
    const Quaternion q = Normalize(*this);
    const float w = Mathf::Clamp(q.w, -1.0f, 1.0f);
    const float s = std::sqrt(1.0f - w * w);
    if (s < 1e-6f) {
        degrees = 0.0f;
        axis = Vector3::right;
        return;
    }
    degrees = 2.0f * std::acos(w) * Mathf::kRad2Deg;
    axis = Vector3{q.x / s, q.y / s, q.z / s};
    if (degrees >= 360.0f) {
        degrees = 0.0f;
    }
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = forward.Normalized();
    if (f == Vector3::zero) {
        return identity;
    }
    const Vector3 r = Vector3::Cross(up.Normalized(), f).Normalized();
    if (r == Vector3::zero) {
        return FromToRotation(Vector3::forward, f);
    }
    const Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = from.Normalized();
    const Vector3 b = to.Normalized();
    if (a == Vector3::zero || b == Vector3::zero) {
        return identity;
    }
    const float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-6f) {
        return identity;
    }
    if (d <= -1.0f + 1e-6f) {
        const Vector3 axis = AnyPerpendicular(a);
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    // Half-way construction: (a x b, 1 + a.b) is the rotation by twice the half angle.
    const Vector3 c = Vector3::Cross(a, b);
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
    const float n = Dot(q, q);
    if (n < Mathf::kEpsilon * Mathf::kEpsilon) {
        return identity;
    }
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    const float length = std::sqrt(Dot(q, q));
    if (length < Mathf::kEpsilon) {
        return identity;
    }
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // atan2 of the relative rotation stays precise for tiny angles, where acos(dot) does not.
    const Quaternion r = Quaternion{-a.x, -a.y, -a.z, a.w} * b;
    const float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    return 2.0f * std::atan2(s, std::fabs(r.w)) * Mathf::kRad2Deg;
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    const float wa = 1.0f - t;
    const float wb = t * sign;
    return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    float cosine = Dot(a, b);
    float sign = 1.0f;
    if (cosine < 0.0f) {
        cosine = -cosine;
        sign = -1.0f;
    }
    // Nearly equal rotations: sin(theta) is too small to divide by, and the chord is the arc.
    if (cosine > 0.9995f) {
        return LerpUnclamped(a, b, t);
    }
    const float theta = std::acos(cosine);
    const float sinTheta = std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta) / sinTheta;
    const float wb = std::sin(t * theta) / sinTheta * sign;
    return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) {
        return to;
    }
    return SlerpUnclamped(from, to, std::fmin(1.0f, maxDegreesDelta / angle));
}

// ---------------------------------------------------------------------------------------------
// Matrix4x4

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& b) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += m[k * 4 + row] * b.m[c * 4 + k];
            }
            r.m[c * 4 + row] = sum;
        }
    }
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    const Vector4 v = *this * Vector4{p, 1.0f};
    if (v.w == 0.0f) {
        return v.XYZ();
    }
    return {v.x / v.w, v.y / v.w, v.z / v.w};
}

Matrix4x4 Matrix4x4::Transpose() const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            r.m[row * 4 + c] = m[c * 4 + row];
        }
    }
    return r;
}

namespace {

// The adjugate (transposed cofactor matrix) of a column-major 4x4 matrix. Works on the flat
// array; the formulas are symmetric in rows and columns, so the storage order does not matter.
void Adjugate(const float* a, float* inv) {
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
}

} // namespace

float Matrix4x4::Determinant() const {
    float adj[16];
    Adjugate(m, adj);
    return m[0] * adj[0] + m[1] * adj[4] + m[2] * adj[8] + m[3] * adj[12];
}

std::optional<Matrix4x4> Matrix4x4::TryInverse() const {
    Matrix4x4 r;
    Adjugate(m, r.m);
    const float det = m[0] * r.m[0] + m[1] * r.m[4] + m[2] * r.m[8] + m[3] * r.m[12];
    // Compared with the largest determinant columns of these lengths could have (Hadamard's
    // bound), so a scaled-down but valid transform is not taken for a singular one. The bound
    // grows with the translation column too, hence the generous ratio.
    float bound = 1.0f;
    for (int c = 0; c < 4; ++c) {
        bound *= GetColumn(c).XYZ().Magnitude() + std::fabs(m[c * 4 + 3]);
    }
    if (!std::isfinite(det) || !(std::fabs(det) > bound * 1e-9f)) {
        return std::nullopt;
    }
    const float invDet = 1.0f / det;
    for (float& v : r.m) {
        v *= invDet;
    }
    return r;
}

Matrix4x4 Matrix4x4::Inverse() const {
    const std::optional<Matrix4x4> inverse = TryInverse();
    return inverse ? *inverse : zero;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& offset) {
    Matrix4x4 r = identity;
    r.m[12] = offset.x;
    r.m[13] = offset.y;
    r.m[14] = offset.z;
    return r;
}

Matrix4x4 Matrix4x4::Rotate(const Quaternion& rotation) {
    return TRS(Vector3::zero, rotation, Vector3::one);
}

Matrix4x4 Matrix4x4::Scale(const Vector3& scale) {
    Matrix4x4 r = identity;
    r.m[0] = scale.x;
    r.m[5] = scale.y;
    r.m[10] = scale.z;
    return r;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    const Quaternion q = Quaternion::Normalize(rotation);
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 r;
    // Column 0: the rotated x axis times scale.x, and so on.
    r.m[0] = (1.0f - 2.0f * (yy + zz)) * scale.x;
    r.m[1] = 2.0f * (xy + wz) * scale.x;
    r.m[2] = 2.0f * (xz - wy) * scale.x;
    r.m[4] = 2.0f * (xy - wz) * scale.y;
    r.m[5] = (1.0f - 2.0f * (xx + zz)) * scale.y;
    r.m[6] = 2.0f * (yz + wx) * scale.y;
    r.m[8] = 2.0f * (xz + wy) * scale.z;
    r.m[9] = 2.0f * (yz - wx) * scale.z;
    r.m[10] = (1.0f - 2.0f * (xx + yy)) * scale.z;
    r.m[12] = position.x;
    r.m[13] = position.y;
    r.m[14] = position.z;
    r.m[15] = 1.0f;
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float near, float far) {
    if (!(fovYDeg > 0.0f && fovYDeg < 180.0f && aspect > 0.0f && near > 0.0f && far > near) ||
        !std::isfinite(far)) {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Matrix4x4::Perspective: unusable fov %g, aspect %g, near %g, far %g; using identity",
                      static_cast<double>(fovYDeg), static_cast<double>(aspect), static_cast<double>(near),
                      static_cast<double>(far));
        Log::Error(message);
        return identity;
    }
    const float f = 1.0f / std::tan(fovYDeg * Mathf::kDeg2Rad * 0.5f);
    Matrix4x4 r;
    r.m[0] = f / aspect;
    r.m[5] = f;
    r.m[10] = (far + near) / (far - near);
    r.m[11] = 1.0f; // clip w = view z
    r.m[14] = -2.0f * far * near / (far - near);
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float near, float far) {
    const float width = right - left;
    const float height = top - bottom;
    const float depth = far - near;
    if (!(width != 0.0f && height != 0.0f && depth != 0.0f) || !std::isfinite(width) ||
        !std::isfinite(height) || !std::isfinite(depth)) {
        char message[200];
        std::snprintf(
            message, sizeof(message),
            "Matrix4x4::Ortho: empty box left %g right %g bottom %g top %g near %g far %g; using identity",
            static_cast<double>(left), static_cast<double>(right), static_cast<double>(bottom),
            static_cast<double>(top), static_cast<double>(near), static_cast<double>(far));
        Log::Error(message);
        return identity;
    }
    Matrix4x4 r = identity;
    r.m[0] = 2.0f / width;
    r.m[5] = 2.0f / height;
    r.m[10] = 2.0f / depth;
    r.m[12] = -(right + left) / width;
    r.m[13] = -(top + bottom) / height;
    r.m[14] = -(far + near) / depth;
    return r;
}

Matrix4x4 Matrix4x4::LookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
    // The camera's rotation is orthonormal, so its inverse is its transpose: the rows of the view
    // matrix are the camera's right, up and forward axes.
    const Matrix4x4 rotation = Rotate(Quaternion::LookRotation(target - eye, up));
    const Vector3 r{rotation.m[0], rotation.m[1], rotation.m[2]};
    const Vector3 u{rotation.m[4], rotation.m[5], rotation.m[6]};
    const Vector3 f{rotation.m[8], rotation.m[9], rotation.m[10]};
    Matrix4x4 view = identity;
    view.m[0] = r.x;
    view.m[4] = r.y;
    view.m[8] = r.z;
    view.m[1] = u.x;
    view.m[5] = u.y;
    view.m[9] = u.z;
    view.m[2] = f.x;
    view.m[6] = f.y;
    view.m[10] = f.z;
    view.m[12] = -Vector3::Dot(r, eye);
    view.m[13] = -Vector3::Dot(u, eye);
    view.m[14] = -Vector3::Dot(f, eye);
    return view;
}

} // namespace dv
