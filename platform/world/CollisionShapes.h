// World-space collision shapes and the exact tests between them.
//
// Colliders turn their local description (centre, size, radius, height, direction) into a
// `WorldShape` once per physics step; everything here works on those. All tests treat touching
// shapes (distance exactly zero) as overlapping. Boxes are oriented (OBB); their axes are unit
// length and orthogonal (sheared parents are not supported: the axes are taken from the matrix
// columns as they are).
#pragma once

#include "platform/world/Bounds.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace dv {

enum class ShapeKind : uint8_t { Sphere, Capsule, Box };

struct WorldShape {
    ShapeKind kind = ShapeKind::Sphere;
    Vector3 center;      // sphere and box centre; capsule midpoint
    float radius = 0.0f; // sphere and capsule, world units
    Vector3 segmentA;    // capsule: centres of the two end caps
    Vector3 segmentB;
    Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // box: unit axes
    Vector3 halfExtents;                                 // box: half size along each axis, world units
    Bounds aabb;                                         // world box around the shape

    static WorldShape Sphere(const Vector3& center, float radius);
    static WorldShape Capsule(const Vector3& a, const Vector3& b, float radius);
    static WorldShape Box(const Vector3& center, const Vector3 axes[3], const Vector3& halfExtents);

    // The same shape somewhere else, in place: what the factory above would make with these
    // values and the shape's own radius, axes and half extents.
    void PlaceSphere(const Vector3& center);
    void PlaceCapsule(const Vector3& a, const Vector3& b);
    void PlaceBox(const Vector3& center);
};

// Defined here: every collider makes one of these per physics step.
inline void WorldShape::PlaceSphere(const Vector3& c) {
    center = c;
    segmentA = segmentB = c;
    aabb = Bounds(c, Vector3(radius, radius, radius) * 2.0f);
}

inline WorldShape WorldShape::Sphere(const Vector3& center, float radius) {
    WorldShape s;
    s.kind = ShapeKind::Sphere;
    s.radius = radius;
    s.PlaceSphere(center);
    return s;
}

// Three axes at a time (GCC / Clang vector types: SSE on x86-64, NEON on ARM), each lane with the
// operations of one axis: the centre (a + b) * 0.5, and the box from the lower and higher ends
// grown by the radius, as Bounds::FromMinMax makes it. The lower end is std::fmin's (the second
// when they are equal, the number when the other is NaN), without the library call.
inline void WorldShape::PlaceCapsule(const Vector3& a, const Vector3& b) {
    using F4 = float __attribute__((vector_size(16)));
    auto load = [](const Vector3& v) { return F4{v.x, v.y, v.z, 0.0f}; };
    auto store = [](Vector3& out, F4 v) { out = Vector3(v[0], v[1], v[2]); };
    const F4 va = load(a);
    const F4 vb = load(b);
    const F4 r{radius, radius, radius, 0.0f};
    const F4 half{0.5f, 0.5f, 0.5f, 0.5f};
    // The lower: a when a < b or b is NaN, else b; the higher alike with a > b.
    const auto bNaN = vb != vb;
    const F4 lo = ((va < vb) | bNaN) ? va : vb;
    const F4 hi = ((va > vb) | bNaN) ? va : vb;
    const F4 min = lo - r;
    const F4 max = hi + r;
    store(center, (va + vb) * half);
    segmentA = a;
    segmentB = b;
    store(aabb.center, (min + max) * half);
    store(aabb.extents, (max - min) * half);
}

inline WorldShape WorldShape::Capsule(const Vector3& a, const Vector3& b, float radius) {
    WorldShape s;
    s.kind = ShapeKind::Capsule;
    s.radius = radius;
    s.PlaceCapsule(a, b);
    return s;
}

// The box's extents follow from its axes and half extents alone, which stay.
inline void WorldShape::PlaceBox(const Vector3& c) {
    center = c;
    aabb.center = c;
}

inline WorldShape WorldShape::Box(const Vector3& center, const Vector3 axes[3], const Vector3& halfExtents) {
    WorldShape s;
    s.kind = ShapeKind::Box;
    for (int i = 0; i < 3; ++i) {
        s.axes[i] = axes[i];
    }
    s.halfExtents = halfExtents;
    s.PlaceBox(center);
    for (int row = 0; row < 3; ++row) {
        s.aabb.extents[row] = std::fabs(axes[0][row]) * halfExtents.x +
                              std::fabs(axes[1][row]) * halfExtents.y +
                              std::fabs(axes[2][row]) * halfExtents.z;
    }
    return s;
}

bool ShapesOverlap(const WorldShape& a, const WorldShape& b);

struct ShapeRayHit {
    float distance = 0.0f; // along the ray, world units
    Vector3 normal;        // surface normal at the hit; -direction when the ray starts inside
};

// The first point where the ray (unit `direction`) enters the shape within `maxDistance`
// (infinity allowed). A ray that starts inside the shape hits it at distance 0.
std::optional<ShapeRayHit> RayCastShape(const WorldShape& shape, const Vector3& origin,
                                        const Vector3& direction, float maxDistance);

// Closest point to p on the segment ab.
Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b);
// Squared distance between segments p1q1 and p2q2.
float SegmentSegmentSqrDistance(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2);
// Closest point to p inside or on the box shape.
Vector3 ClosestPointOnBox(const WorldShape& box, const Vector3& p);

} // namespace dv
