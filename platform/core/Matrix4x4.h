// 4x4 float matrices for transforms and cameras, plus the Vector4 they act on in clip space.
//
// Storage is column-major (m[column * 4 + row]), the layout glUniformMatrix4fv takes with
// transpose = GL_FALSE. Vectors are columns: M * v, and A * B applies B first.
//
// Camera conventions:
// - View space is the camera's own frame in the world's convention: +x right, +y up, and the
//   camera looks down +z, so a point in front of the camera has positive view z. No axis is
//   mirrored between world and view space.
// - Projections produce OpenGL clip space: after the divide by w, x, y and z are all in [-1, 1]
//   for visible points; x = -1 is the left edge, y = -1 the bottom edge, z = -1 the near plane
//   and z = +1 the far plane (depth grows away from the camera). Perspective sets clip w to the
//   view z, so points behind the camera get w < 0 and must be clipped or rejected before the
//   divide.
// - Because nothing is mirrored, a triangle's winding on screen is its winding as the camera sees
//   it in the world.
#pragma once

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

#include <optional>

namespace dv {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // A point (w = 1) or a direction (w = 0) from a Vector3.
    constexpr Vector4(const Vector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    constexpr Vector3 XYZ() const { return {x, y, z}; }
    constexpr bool operator==(const Vector4&) const = default;
};

struct Matrix4x4 {
    // Column-major: element (row r, column c) is m[c * 4 + r]. Zero-initialised.
    float m[16] = {};

    static const Matrix4x4 identity;
    static const Matrix4x4 zero;

    float operator()(int row, int column) const { return m[column * 4 + row]; }
    float& operator()(int row, int column) { return m[column * 4 + row]; }
    const float* Data() const { return m; }

    Vector4 GetColumn(int column) const {
        return {m[column * 4], m[column * 4 + 1], m[column * 4 + 2], m[column * 4 + 3]};
    }
    Vector4 GetRow(int row) const { return {m[row], m[4 + row], m[8 + row], m[12 + row]}; }
    void SetColumn(int column, const Vector4& v) {
        m[column * 4] = v.x;
        m[column * 4 + 1] = v.y;
        m[column * 4 + 2] = v.z;
        m[column * 4 + 3] = v.w;
    }
    // The translation part of an affine transform.
    Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }

    Matrix4x4 operator*(const Matrix4x4& b) const;
    // The same product for two affine matrices (bottom row exactly 0 0 0 1, as TRS makes them
    // and as products of such matrices stay), without the terms that multiply by those zeros and
    // ones. For finite entries every float is the one operator* gives, bit for bit:
    // - operator* sums each entry from +0 in the order k = 0..3, and a sum that starts at +0 is
    //   never -0 (round to nearest gives -0 only for -0 + -0). In the 3x3 part the k = 3 term is
    //   a(row, 3) * 0, a zero of either sign, and adding a zero to a sum that is not -0 leaves it
    //   as it is, so that term can go.
    // - In the translation column the k = 3 term is a(row, 3) * 1, exactly a(row, 3).
    // - The bottom row of the general product is +0 + (0 * b) ... + 1 * 0 = +0 for columns 0-2
    //   and 1 for column 3.
    // With an infinite or NaN entry operator* may put NaNs where this keeps the exact zeros.
    Matrix4x4 MultiplyAffine(const Matrix4x4& b) const {
        // Column by column, all four rows at once (the bottom row comes out as +0, and 1 in
        // the translation column, from a's own zeros and one).
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c) {
            for (int row = 0; row < 4; ++row) {
                float sum = 0.0f;
                sum += m[row] * b.m[c * 4];
                sum += m[4 + row] * b.m[c * 4 + 1];
                sum += m[8 + row] * b.m[c * 4 + 2];
                r.m[c * 4 + row] = sum;
            }
        }
        for (int row = 0; row < 4; ++row) {
            r.m[12 + row] += m[12 + row];
        }
        return r;
    }
    Vector4 operator*(const Vector4& v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
    }
    bool operator==(const Matrix4x4& o) const {
        for (int i = 0; i < 16; ++i) {
            if (m[i] != o.m[i]) {
                return false;
            }
        }
        return true;
    }

    // Full projective transform of a point: multiplies (p, 1) and divides by the resulting w.
    // A w of exactly zero is left undivided rather than producing infinities.
    Vector3 MultiplyPoint(const Vector3& p) const;
    // Affine transform of a point: the bottom row is ignored (faster; right for TRS matrices).
    Vector3 MultiplyPoint3x4(const Vector3& p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    // Direction transform: rotation and scale only, no translation.
    Vector3 MultiplyVector(const Vector3& v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }

    Matrix4x4 Transpose() const;
    float Determinant() const;
    // The inverse of any invertible matrix; std::nullopt when the matrix is singular.
    std::optional<Matrix4x4> TryInverse() const;
    // As TryInverse, but a singular matrix gives Matrix4x4::zero, which maps everything to the
    // origin: visibly wrong on screen instead of NaNs spreading through the frame.
    Matrix4x4 Inverse() const;

    static Matrix4x4 Translate(const Vector3& offset);
    static Matrix4x4 Rotate(const Quaternion& rotation);
    static Matrix4x4 Scale(const Vector3& scale);
    // Translation * rotation * scale: scales first, then rotates, then moves. The local-to-world
    // matrix of a transform.
    static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

    // Perspective projection from view space (camera looking down +z) to OpenGL clip space.
    // fovYDeg is the full vertical field of view in degrees, aspect is width / height, and
    // 0 < near < far are distances along +z. View point (x, y, z) maps to clip
    // (x * f / aspect, y * f, z * (far + near) / (far - near) - 2 * far * near / (far - near), z)
    // with f = 1 / tan(fovY / 2): view z = near lands on NDC z = -1, z = far on +1.
    // Unusable parameters (fov outside (0, 180), aspect <= 0, near <= 0, far <= near) give
    // identity and an error in the log.
    static Matrix4x4 Perspective(float fovYDeg, float aspect, float near, float far);
    // Orthographic projection of the view-space box [left, right] x [bottom, top] x [near, far]
    // (along +z) onto OpenGL clip space, w = 1. An empty box gives identity and an error log.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float near, float far);
    // The world-to-view matrix of a camera at `eye` looking at `target`: the inverse of
    // TRS(eye, Quaternion::LookRotation(target - eye, up), one). eye == target keeps the world's
    // orientation.
    static Matrix4x4 LookAt(const Vector3& eye, const Vector3& target, const Vector3& up = Vector3::up);
};

inline constexpr Matrix4x4 Matrix4x4::identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
inline constexpr Matrix4x4 Matrix4x4::zero{};

} // namespace dv
