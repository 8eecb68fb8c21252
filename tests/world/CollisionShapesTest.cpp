/*
 * Runs tables of hand-worked cases against the engine's WorldShape geometry: whether two shapes
 * overlap, which bounding box a capsule carries, and how far along a ray a shape is entered. Rows
 * are built with the WorldShape factories, boxes through two small helpers, and each test loops
 * over its own table and labels a failure with the row's name. The tests share no state, so they
 * can run in any order. The expected values come from plain geometry, so a row can be worked out
 * on paper before it is changed.
 */
#include "platform/world/CollisionShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using dv::Vector3;
using dv::WorldShape;

// The half sizes reach both ways from the centre: centre x 2.1 with half 1 spans 1.1 to 3.1, which
// leaves 0.1 between it and a unit-half box at the origin.
WorldShape AxisBox(Vector3 center, Vector3 half) {
    const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    return WorldShape::Box(center, axes, half);
}

WorldShape TurnedBox(Vector3 center, Vector3 half, float yawDeg) {
    // std::cos and std::sin take radians. At 90 degrees the first axis becomes (0, 0, -1) and the
    // third (1, 0, 0), and the three stay perpendicular and of unit length.
    const float r = yawDeg * dv::Mathf::kDeg2Rad;
    // Yaw about +y in the engine's left-handed frame: forward turns towards right.
    const Vector3 axes[3] = {{std::cos(r), 0, -std::sin(r)}, {0, 1, 0}, {std::sin(r), 0, std::cos(r)}};
    return WorldShape::Box(center, axes, half);
}

struct OverlapCase {
    const char* name;
    WorldShape a;
    WorldShape b;
    bool overlap;
};

// Touching counts as overlap: two radii of 1 at distance 2 give true. The other rows sit close to
// the limit on either side. Crossed capsules of radius 0.3 meet at a gap of 0.5 but not at 0.7,
// and the line at (1.5, 1.5) is 0.707 from the box edge, so radius 0.6 misses and 0.75 reaches.
TEST(CollisionShapesTest, ExactOverlapOfEveryShapePair) {
    // Half the diagonal of a square with side 2. Two such boxes turned 45 degrees touch at centres
    // 2 * s2 = 2.828 apart, and the last rows step 0.05 to either side of that.
    const float s2 = std::sqrt(2.0f);
    const OverlapCase cases[] = {
        {"spheres apart", WorldShape::Sphere({0, 0, 0}, 1), WorldShape::Sphere({2.01f, 0, 0}, 1), false},
        {"spheres touching", WorldShape::Sphere({0, 0, 0}, 1), WorldShape::Sphere({2, 0, 0}, 1), true},
        {"sphere by capsule side", WorldShape::Sphere({1.4f, 0, 0}, 0.5f),
         WorldShape::Capsule({0, -1, 0}, {0, 1, 0}, 1), true},
        {"sphere past capsule end", WorldShape::Sphere({0, 2.6f, 0}, 0.5f),
         WorldShape::Capsule({0, -1, 0}, {0, 1, 0}, 1), false},
        {"crossed capsules", WorldShape::Capsule({-2, 0, 0}, {2, 0, 0}, 0.3f),
         WorldShape::Capsule({0, 0.5f, -2}, {0, 0.5f, 2}, 0.3f), true},
        {"crossed capsules apart", WorldShape::Capsule({-2, 0, 0}, {2, 0, 0}, 0.3f),
         WorldShape::Capsule({0, 0.7f, -2}, {0, 0.7f, 2}, 0.3f), false},
        {"parallel capsules", WorldShape::Capsule({0, 0, 0}, {0, 3, 0}, 0.5f),
         WorldShape::Capsule({0.9f, 1, 0}, {0.9f, 5, 0}, 0.5f), true},
        // The sphere sits off a box corner: inside the box's bounding box, outside the box.
        {"sphere off box corner", WorldShape::Sphere({1.6f, 1.6f, 0}, 0.8f), AxisBox({0, 0, 0}, {1, 1, 1}),
         false},
        {"sphere on box face", WorldShape::Sphere({1.7f, 0, 0}, 0.8f), AxisBox({0, 0, 0}, {1, 1, 1}), true},
        {"sphere inside box", WorldShape::Sphere({0, 0, 0}, 0.1f), AxisBox({0, 0, 0}, {5, 5, 5}), true},
        {"capsule across box", WorldShape::Capsule({-5, 0, 0}, {5, 0, 0}, 0.1f),
         AxisBox({0, 0, 0}, {1, 1, 1}), true},
        {"capsule beside box corner", WorldShape::Capsule({1.5f, 1.5f, -5}, {1.5f, 1.5f, 5}, 0.6f),
         AxisBox({0, 0, 0}, {1, 1, 1}), false},
        {"capsule reaching box corner", WorldShape::Capsule({1.5f, 1.5f, -5}, {1.5f, 1.5f, 5}, 0.75f),
         AxisBox({0, 0, 0}, {1, 1, 1}), true},
        {"boxes apart", AxisBox({0, 0, 0}, {1, 1, 1}), AxisBox({2.1f, 0, 0}, {1, 1, 1}), false},
        // A box turned 45 degrees reaches sqrt(2) along x: the gap of 0.3 closes.
        {"turned box reaching", AxisBox({0, 0, 0}, {1, 1, 1}), TurnedBox({2.3f, 0, 0}, {1, 1, 1}, 45), true},
        {"turned box corner gap", TurnedBox({0, 0, 0}, {1, 1, 1}, 45),
         TurnedBox({2 * s2 + 0.05f, 0, 0}, {1, 1, 1}, 45), false},
        // Two diamonds meeting corner to corner.
        {"turned boxes by corners", TurnedBox({0, 0, 0}, {1, 1, 1}, 45),
         TurnedBox({2 * s2 - 0.05f, 0, 0}, {1, 1, 1}, 45), true},
    };
    for (const OverlapCase& c : cases) {
        EXPECT_EQ(dv::ShapesOverlap(c.a, c.b), c.overlap) << c.name;
        // Overlap is symmetric, so a shape pair that is answered rightly in one argument order
        // only fails here.
        EXPECT_EQ(dv::ShapesOverlap(c.b, c.a), c.overlap) << c.name << " (swapped)";
    }
}

// Every direction in the table has unit length, so the expected value is a plain world distance
// from the origin.
struct RayCase {
    const char* name;
    WorldShape shape;
    Vector3 origin;
    Vector3 direction;
    float expected; // < 0: no hit
};

// A capsule's box runs from the lower to the higher end on each axis, grown by the radius; an end
// coordinate that is NaN leaves that axis to the other end, as std::fmin and std::fmax would.
TEST(CollisionShapesTest, CapsuleBoxSpansItsEndsGrownByTheRadius) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vector3 a, b;
        float radius;
        Vector3 boxCenter, boxExtents;
    };
    // In the first row x runs from 1 - 0.5 to 4 + 0.5, giving centre 2.5 and extent 2. In the NaN
    // row y has only the 2 of the second end, so the box is centred there with the radius as its
    // extent.
    const Case cases[] = {
        {"ends apart on two axes", {1, 2, 3}, {4, 0, 3}, 0.5f, {2.5f, 1, 3}, {2, 1.5f, 0.5f}},
        {"ends swapped", {4, 0, 3}, {1, 2, 3}, 0.5f, {2.5f, 1, 3}, {2, 1.5f, 0.5f}},
        {"a NaN in either end", {0, nan, 1}, {2, 2, nan}, 1.0f, {1, 2, 1}, {2, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts far from every row's ends, so a box or centre that PlaceCapsule failed to renew
        // would show. The radius has to survive the move, as PlaceCapsule is given only the ends.
        WorldShape moved = WorldShape::Capsule({9, 9, 9}, {9, 9, 9}, c.radius);
        moved.PlaceCapsule(c.a, c.b);
        for (const WorldShape& s : {WorldShape::Capsule(c.a, c.b, c.radius), moved}) {
            EXPECT_EQ(s.aabb.center, c.boxCenter);
            EXPECT_EQ(s.aabb.extents, c.boxExtents);
            for (int i = 0; i < 3; ++i) {
                // Unlike the box, the centre is the plain midpoint, so a NaN in either end carries
                // through. NaN never equals itself, hence the separate isnan branch.
                const float mid = (c.a[i] + c.b[i]) * 0.5f;
                EXPECT_TRUE(s.center[i] == mid || (std::isnan(s.center[i]) && std::isnan(mid))) << i;
            }
        }
    }
}

// A ray down z meets a sphere of radius 1 at z = 10 after 9 units. The slanted ray enters the box
// through the plane x = 9, so its length is 9 divided by the direction's x. An origin inside the
// box gives 0, not a miss.
TEST(CollisionShapesTest, RayEntryDistances) {
    const RayCase cases[] = {
        {"sphere", WorldShape::Sphere({0, 0, 10}, 1), {0, 0, 0}, {0, 0, 1}, 9.0f},
        {"sphere missed", WorldShape::Sphere({0, 1.1f, 10}, 1), {0, 0, 0}, {0, 0, 1}, -1.0f},
        {"sphere behind", WorldShape::Sphere({0, 0, -10}, 1), {0, 0, 0}, {0, 0, 1}, -1.0f},
        {"capsule side", WorldShape::Capsule({0, -5, 10}, {0, 5, 10}, 1), {0, 0, 0}, {0, 0, 1}, 9.0f},
        {"capsule cap", WorldShape::Capsule({0, 0, 10}, {0, 0, 20}, 1), {0, 0, 0}, {0, 0, 1}, 9.0f},
        {"capsule far cap", WorldShape::Capsule({0, 0, 20}, {0, 0, 10}, 1), {0, 0, 0}, {0, 0, 1}, 9.0f},
        {"capsule above cap",
         WorldShape::Capsule({0, -5, 10}, {0, 5, 10}, 1),
         {0, 6.5f, 0},
         {0, 0, 1},
         -1.0f},
        {"box", AxisBox({0, 0, 10}, {1, 1, 1}), {0, 0, 0}, {0, 0, 1}, 9.0f},
        {"box slanted",
         AxisBox({10, 0, 0}, {1, 1, 1}),
         {0, 0, 0},
         Vector3(1, 0.05f, 0).Normalized(),
         9.0f / Vector3(1, 0.05f, 0).Normalized().x},
        {"box inside", AxisBox({0, 0, 0}, {1, 1, 1}), {0, 0, 0}, {0, 0, 1}, 0.0f},
        {"turned box", TurnedBox({0, 0, 10}, {1, 1, 1}, 45), {0, 0, 0}, {0, 0, 1}, 10.0f - std::sqrt(2.0f)},
    };
    for (const RayCase& c : cases) {
        auto hit = dv::RayCastShape(c.shape, c.origin, c.direction, dv::Mathf::kInfinity);
        if (c.expected < 0.0f) {
            EXPECT_FALSE(hit.has_value()) << c.name;
        } else {
            // Must stop the test on a miss, because the next line dereferences the optional.
            ASSERT_TRUE(hit.has_value()) << c.name;
            EXPECT_NEAR(hit->distance, c.expected, 1e-4f) << c.name;
            // A limit 0.01 short of the entry point must turn the hit into a miss. The row that
            // starts inside its box expects 0 and is left out, since its limit would be negative.
            EXPECT_FALSE(dv::RayCastShape(c.shape, c.origin, c.direction, c.expected - 0.01f).has_value() &&
                         c.expected > 0.0f)
                << c.name << " (cut short)";
        }
    }
}

} // namespace
