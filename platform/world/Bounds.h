// Axis-aligned boxes in world or local space, and rays.
//
// `Bounds` is stored as a centre and half-extents (world units). A box of zero size is a point;
// negative extents are not produced by anything here.
#pragma once

#include "platform/core/Lanes.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Vector3.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace dv {

struct Bounds {
    Vector3 center;
    Vector3 extents; // half the size along each axis

    constexpr Bounds() = default;
    // From a centre and a full size.
    constexpr Bounds(const Vector3& center_, const Vector3& size) : center(center_), extents(size * 0.5f) {}

    static Bounds FromMinMax(const Vector3& min, const Vector3& max) {
        Bounds b;
        b.center = (min + max) * 0.5f;
        b.extents = (max - min) * 0.5f;
        return b;
    }

    Vector3 Size() const { return extents * 2.0f; }
    void SetSize(const Vector3& size) { extents = size * 0.5f; }
    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }

    // Touching boxes intersect.
    bool Intersects(const Bounds& o) const {
        return std::fabs(center.x - o.center.x) <= extents.x + o.extents.x &&
               std::fabs(center.y - o.center.y) <= extents.y + o.extents.y &&
               std::fabs(center.z - o.center.z) <= extents.z + o.extents.z;
    }
    bool Contains(const Vector3& p) const {
        return std::fabs(p.x - center.x) <= extents.x && std::fabs(p.y - center.y) <= extents.y &&
               std::fabs(p.z - center.z) <= extents.z;
    }
    void Encapsulate(const Vector3& p) { *this = FromMinMax(Vector3::Min(Min(), p), Vector3::Max(Max(), p)); }

    // The world box around this local box carried through an affine matrix (rotation and scale
    // grow the box so that it still holds every corner): the centre is m.MultiplyPoint3x4(center)
    // and each extent |m(row, 0)| * x + |m(row, 1)| * y + |m(row, 2)| * z.
    Bounds Transformed(const Matrix4x4& m) const;

    constexpr bool operator==(const Bounds&) const = default;
};

// A matrix made ready to carry local boxes into world space, for Bounds::Transformed and for
// passes that carry many: the three rows side by side, a column at a time, so that a box costs a
// few vector products; the same products and sums in the same order as the plain formula, to
// the last bit.
struct BoundsCarrier {
    using F4 = lanes::F4;
    F4 column[4];

    explicit BoundsCarrier(const Matrix4x4& m) { std::memcpy(column, m.m, sizeof(column)); }
    // The world box's centre and extents in lanes 0-2 (lane 3 comes from the bottom row).
    void Carry(const Bounds& local, F4& center, F4& extents) const {
        auto abs = [](F4 v) { return reinterpret_cast<F4>(reinterpret_cast<lanes::I4>(v) & 0x7fffffff); };
        center =
            column[0] * local.center.x + column[1] * local.center.y + column[2] * local.center.z + column[3];
        extents = abs(column[0]) * local.extents.x + abs(column[1]) * local.extents.y +
                  abs(column[2]) * local.extents.z;
    }
};

inline Bounds Bounds::Transformed(const Matrix4x4& m) const {
    BoundsCarrier::F4 c;
    BoundsCarrier::F4 e;
    BoundsCarrier(m).Carry(*this, c, e);
    Bounds out;
    out.center = {c[0], c[1], c[2]};
    out.extents = {e[0], e[1], e[2]};
    return out;
}

// A half-line from `origin` along `direction` (kept unit length by the makers here).
struct Ray {
    Vector3 origin;
    Vector3 direction{0.0f, 0.0f, 1.0f};

    Ray() = default;
    Ray(const Vector3& origin_, const Vector3& direction_)
        : origin(origin_), direction(direction_.Normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// False only when the ray from `origin` along `dir` surely passes the box from `lo` to `hi`
// (per axis) without meeting it within `maxDistance`: the slab test, a cheap one in front of an
// exact test that decides. A NaN on the way turns nothing away.
inline bool RayMayMeetBox(const float lo[3], const float hi[3], const Vector3& origin, const Vector3& dir,
                          float maxDistance) {
    float tMin = 0.0f;
    float tMax = maxDistance;
    for (int i = 0; i < 3; ++i) {
        const float o = origin[i];
        const float d = dir[i];
        if (d == 0.0f) {
            if (o < lo[i] || o > hi[i]) {
                return false;
            }
            continue;
        }
        float t1 = (lo[i] - o) / d;
        float t2 = (hi[i] - o) / d;
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        if (t1 > tMin) {
            tMin = t1;
        }
        if (t2 < tMax) {
            tMax = t2;
        }
        if (tMin > tMax) {
            return false;
        }
    }
    return true;
}

} // namespace dv
