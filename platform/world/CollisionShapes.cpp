/*
 * Decides whether two posed shapes overlap and where a ray first enters one. ShapesOverlap rejects
 * a pair by its world boxes first, then picks a test by kind: separating axes for two boxes,
 * closest point or a search along the segment for a box and a round shape, and segment distance
 * for two round shapes. RayCastShape switches on the kind and applies the distance limit at the
 * end. The functions keep no state between calls, and distances are compared squared where
 * possible to avoid square roots.
 */
#include "platform/world/CollisionShapes.h"

#include <algorithm>
#include <cmath>

namespace dv {

namespace {

// Compared with different quantities: against a squared length it means about 1e-4 world units,
// against the dot product of unit vectors it is a cosine, and in SegmentSegmentSqrDistance it also
// scales a product of squared lengths.
constexpr float kParallelEpsilon = 1e-8f;

float SqrDistancePointBox(const WorldShape& box, const Vector3& p) {
    return (ClosestPointOnBox(box, p) - p).SqrMagnitude();
}

// Separating-axis test of two oriented boxes (the 15 axes of Gottschalk et al.). The small
// epsilon keeps near-parallel edge pairs from producing a false separating axis.
bool BoxBox(const WorldShape& a, const WorldShape& b) {
    float r[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Row i, column j is axis j of b seen along axis i of a, so the tests below can work
            // in a's frame with no further vector products.
            r[i][j] = Vector3::Dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::fabs(r[i][j]) + 1e-6f;
        }
    }
    const Vector3 d = b.center - a.center;
    const float t[3] = {Vector3::Dot(d, a.axes[0]), Vector3::Dot(d, a.axes[1]), Vector3::Dot(d, a.axes[2])};
    const Vector3& ea = a.halfExtents;
    const Vector3& eb = b.halfExtents;
    // The face normals of a: its own reach is just the half extent, while b's is the sum of its
    // projected half extents. The comparison is strict, so touching boxes are not separated.
    for (int i = 0; i < 3; ++i) {
        const float ra = ea[i];
        const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::fabs(t[i]) > ra + rb) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        const float rb = eb[j];
        if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + rb) {
            return false;
        }
    }
    // The cross products of a's axis i and b's axis j. They are left unnormalized because both
    // sides of the comparison carry the same length factor. For i = 0, j = 0 the centre distance
    // is |t[2] * r[1][0] - t[1] * r[2][0]|.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            const float dist = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
            if (dist > ra + rb) {
                return false;
            }
        }
    }
    return true;
}

// The distance from a segment to a convex box is a convex function of the segment parameter, so
// a golden-section search finds its minimum; it stops early as soon as a point is close enough.
bool CapsuleBox(const WorldShape& capsule, const WorldShape& box) {
    const float rr = capsule.radius * capsule.radius;
    const Vector3 a = capsule.segmentA;
    const Vector3 ab = capsule.segmentB - capsule.segmentA;
    auto f = [&](float s) { return SqrDistancePointBox(box, a + ab * s); };
    float lo = 0.0f;
    float hi = 1.0f;
    if (f(lo) <= rr || f(hi) <= rr) {
        return true;
    }
    // Both ends of such a short segment have just failed, so there is nothing between them to
    // search.
    if (ab.SqrMagnitude() < kParallelEpsilon) {
        return false;
    }
    // With this ratio one of the two inner points can be reused after each cut, leaving one new
    // evaluation per step. From 0..1 the points are 0.382 and 0.618; if the first is nearer, the
    // range becomes 0..0.618, the old 0.382 serves as x2 and the new x1 is 0.236.
    constexpr float kInvPhi = 0.6180339887f;
    float x1 = hi - (hi - lo) * kInvPhi;
    float x2 = lo + (hi - lo) * kInvPhi;
    float f1 = f(x1);
    float f2 = f(x2);
    // Each step keeps about 0.618 of the range, so 48 steps leave roughly 1e-10 of it, finer than
    // a float resolves near 1.
    for (int i = 0; i < 48; ++i) {
        if (f1 <= rr || f2 <= rr) {
            return true;
        }
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - (hi - lo) * kInvPhi;
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + (hi - lo) * kInvPhi;
            f2 = f(x2);
        }
    }
    // The last step of the loop computed a value that has not been compared yet.
    return std::min(f1, f2) <= rr;
}

// Ray against a sphere; t of the entry point, or nothing.
std::optional<float> RaySphere(const Vector3& origin, const Vector3& dir, const Vector3& center,
                               float radius) {
    // Solves t * t + 2 * b * t + c = 0, which holds only for a unit `dir`. An origin 5 units
    // before the centre of a sphere of radius 1 gives b = -5, c = 24, disc = 1 and t = 4.
    const Vector3 m = origin - center;
    const float b = Vector3::Dot(m, dir);
    const float c = m.SqrMagnitude() - radius * radius;
    // Outside the sphere and heading away from its centre, so both roots lie behind the origin.
    if (c > 0.0f && b > 0.0f) {
        return std::nullopt;
    }
    const float disc = b * b - c;
    if (disc < 0.0f) {
        return std::nullopt;
    }
    const float t = -b - std::sqrt(disc);
    // A negative smaller root means the ray starts inside, which counts as a hit at 0.
    return t < 0.0f ? 0.0f : t;
}

} // namespace

Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = b - a;
    const float len2 = ab.SqrMagnitude();
    // Too short to divide by its squared length; either end will do.
    if (len2 < kParallelEpsilon) {
        return a;
    }
    const float t = Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2);
    return a + ab * t;
}

// Ericson, Real-Time Collision Detection, 5.1.9.
float SegmentSegmentSqrDistance(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2) {
    const Vector3 d1 = q1 - p1;
    const Vector3 d2 = q2 - p2;
    const Vector3 r = p1 - p2;
    const float a = d1.SqrMagnitude();
    const float e = d2.SqrMagnitude();
    const float f = Vector3::Dot(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    if (a <= kParallelEpsilon && e <= kParallelEpsilon) {
        return r.SqrMagnitude();
    }
    if (a <= kParallelEpsilon) {
        t = Mathf::Clamp01(f / e);
    } else {
        const float c = Vector3::Dot(d1, r);
        if (e <= kParallelEpsilon) {
            s = Mathf::Clamp01(-c / a);
        } else {
            const float b = Vector3::Dot(d1, d2);
            const float denom = a * e - b * b;
            // The denominator is a * e times the squared sine of the angle between the segments,
            // so scaling the threshold by a * e makes it independent of their lengths.
            // Near-parallel segments start from s = 0, and t is then fitted to that.
            s = denom > kParallelEpsilon * a * e ? Mathf::Clamp01((b * f - c * e) / denom) : 0.0f;
            t = (b * s + f) / e;
            // Clamping t moves the point on the second segment, so the best s must be solved again
            // for that end.
            if (t < 0.0f) {
                t = 0.0f;
                s = Mathf::Clamp01(-c / a);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = Mathf::Clamp01((b - c) / a);
            }
        }
    }
    const Vector3 c1 = p1 + d1 * s;
    const Vector3 c2 = p2 + d2 * t;
    return (c1 - c2).SqrMagnitude();
}

Vector3 ClosestPointOnBox(const WorldShape& box, const Vector3& p) {
    const Vector3 d = p - box.center;
    Vector3 q = box.center;
    // Clamping each axis separately is valid because the axes are orthogonal and unit length. With
    // half extents of 1, the local point (3, 0.5, 0) becomes (1, 0.5, 0); a point inside keeps its
    // coordinates.
    for (int i = 0; i < 3; ++i) {
        const float dist =
            Mathf::Clamp(Vector3::Dot(d, box.axes[i]), -box.halfExtents[i], box.halfExtents[i]);
        q += box.axes[i] * dist;
    }
    return q;
}

bool ShapesOverlap(const WorldShape& a, const WorldShape& b) {
    if (!a.aabb.Intersects(b.aabb)) {
        return false;
    }
    if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Box) {
        return BoxBox(a, b);
    }
    if (a.kind == ShapeKind::Box || b.kind == ShapeKind::Box) {
        const WorldShape& box = a.kind == ShapeKind::Box ? a : b;
        const WorldShape& round = a.kind == ShapeKind::Box ? b : a;
        if (round.kind == ShapeKind::Sphere) {
            return SqrDistancePointBox(box, round.center) <= round.radius * round.radius;
        }
        return CapsuleBox(round, box);
    }
    // Spheres are capsules with coinciding ends.
    const float r = a.radius + b.radius;
    return SegmentSegmentSqrDistance(a.segmentA, a.segmentB, b.segmentA, b.segmentB) <= r * r;
}

std::optional<ShapeRayHit> RayCastShape(const WorldShape& shape, const Vector3& origin,
                                        const Vector3& direction, float maxDistance) {
    // Written as a negation so that NaN is refused along with negative limits.
    if (!(maxDistance >= 0.0f)) {
        return std::nullopt;
    }
    std::optional<ShapeRayHit> hit;
    switch (shape.kind) {
    case ShapeKind::Sphere: {
        auto t = RaySphere(origin, direction, shape.center, shape.radius);
        if (t) {
            const Vector3 p = origin + direction * *t;
            hit = ShapeRayHit{*t, *t == 0.0f ? -direction : (p - shape.center).Normalized()};
        }
        break;
    }
    case ShapeKind::Box: {
        // Slabs in the box's own frame.
        const Vector3 d = origin - shape.center;
        // Starting at 0 ignores faces behind the origin. If no slab raises it, entryAxis stays -1
        // and the ray began in the box.
        float tMin = 0.0f;
        float tMax = Mathf::kInfinity;
        int entryAxis = -1;
        float entrySign = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float o = Vector3::Dot(d, shape.axes[i]);
            const float v = Vector3::Dot(direction, shape.axes[i]);
            const float e = shape.halfExtents[i];
            // The ray runs along this slab: it either misses the box altogether or is not limited
            // by this axis, and dividing by v would be meaningless.
            if (std::fabs(v) < kParallelEpsilon) {
                if (o < -e || o > e) {
                    return std::nullopt;
                }
                continue;
            }
            float t1 = (-e - o) / v;
            float t2 = (e - o) / v;
            float sign = -1.0f; // entering through the -axis face
            // A ray running against the axis meets the + face first. With e = 1, o = 5, v = -1 the
            // values are 6 and 4, swapped to enter at 4 with sign 1.
            if (t1 > t2) {
                std::swap(t1, t2);
                sign = 1.0f;
            }
            if (t1 > tMin) {
                tMin = t1;
                entryAxis = i;
                entrySign = sign;
            }
            tMax = std::min(tMax, t2);
            if (tMin > tMax) {
                return std::nullopt;
            }
        }
        hit = ShapeRayHit{tMin, entryAxis < 0 ? -direction : shape.axes[entryAxis] * entrySign};
        break;
    }
    case ShapeKind::Capsule: {
        const Vector3 a = shape.segmentA;
        const Vector3 b = shape.segmentB;
        const float r = shape.radius;
        // Settles starts inside first, so the code below only has to look for entry points.
        if ((ClosestPointOnSegment(origin, a, b) - origin).SqrMagnitude() <= r * r) {
            hit = ShapeRayHit{0.0f, -direction};
            break;
        }
        float best = Mathf::kInfinity;
        Vector3 bestNormal;
        // The cylinder between the caps.
        const Vector3 axis = b - a;
        const float axisLen2 = axis.SqrMagnitude();
        if (axisLen2 > kParallelEpsilon) {
            const float axisLen = std::sqrt(axisLen2);
            const Vector3 u = axis / axisLen;
            const Vector3 m = origin - a;
            // Dropping the parts along the axis reduces the infinite cylinder to a circle in the
            // perpendicular plane.
            const Vector3 dPerp = direction - u * Vector3::Dot(direction, u);
            const Vector3 mPerp = m - u * Vector3::Dot(m, u);
            const float qa = dPerp.SqrMagnitude();
            const float qb = 2.0f * Vector3::Dot(dPerp, mPerp);
            const float qc = mPerp.SqrMagnitude() - r * r;
            const float disc = qb * qb - 4.0f * qa * qc;
            // When qa is near zero the ray runs parallel to the axis and can only enter through a
            // cap.
            if (qa > kParallelEpsilon && disc >= 0.0f) {
                const float t = (-qb - std::sqrt(disc)) / (2.0f * qa);
                if (t >= 0.0f) {
                    const float along = Vector3::Dot(m + direction * t, u);
                    // Hits on the infinite cylinder beyond the segment's ends are left to the
                    // caps.
                    if (along >= 0.0f && along <= axisLen) {
                        best = t;
                        const Vector3 p = origin + direction * t;
                        bestNormal = (p - (a + u * along)).Normalized();
                    }
                }
            }
        }
        for (const Vector3& cap : {a, b}) {
            auto t = RaySphere(origin, direction, cap, r);
            if (t && *t < best) {
                best = *t;
                bestNormal = (origin + direction * *t - cap).Normalized();
            }
        }
        if (best < Mathf::kInfinity) {
            hit = ShapeRayHit{best, bestNormal};
        }
        break;
    }
    }
    if (hit && hit->distance > maxDistance) {
        return std::nullopt;
    }
    return hit;
}

} // namespace dv
