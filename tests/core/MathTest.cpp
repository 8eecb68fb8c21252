// The math conventions the rest of the game leans on: axis directions, Euler order, look
// rotations, interpolation along the short arc, and the camera matrices' clip space.

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Random.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

namespace dv {
namespace {

std::string Str(const Vector3& v) {
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

std::string Str(const Quaternion& q) {
    std::ostringstream out;
    out << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
    return out.str();
}

::testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    // Takes the largest difference on a single axis, not the distance: (0, 0, 0) against (3, 4, 0)
    // is off by 4, not 5.
    const float d = std::fmax(std::fabs(actual.x - expected.x),
                              std::fmax(std::fabs(actual.y - expected.y), std::fabs(actual.z - expected.z)));
    if (d <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << Str(actual) << " is not near " << Str(expected) << " (off by " << d << ")";
}

// Compares what the rotations do to the three axes: exact about q versus -q, and far more
// sensitive to small angle errors than comparing dot products.
::testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected,
                                        float tolerance = 1e-4f) {
    for (const Vector3& axis : {Vector3::right, Vector3::up, Vector3::forward}) {
        const float d = Vector3::Distance(actual * axis, expected * axis);
        // Written as a negation so that a NaN distance fails. Every comparison with NaN is false,
        // so "d > tolerance" would let it through.
        if (!(d <= tolerance)) {
            return ::testing::AssertionFailure() << Str(actual) << " is not the rotation " << Str(expected)
                                                 << " (axis " << Str(axis) << " off by " << d << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult NearIdentity(const Matrix4x4& m, float tolerance = 1e-4f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float expected = r == c ? 1.0f : 0.0f;
            if (std::fabs(m(r, c) - expected) > tolerance) {
                return ::testing::AssertionFailure() << "element (" << r << ", " << c << ") is " << m(r, c);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The difference of two angles in degrees, folded into [0, 180].
float AngleGap(float a, float b) {
    // DeltaAngle is signed and wraps, so 359.99 and 0 are 0.01 apart and not 359.99.
    return std::fabs(Mathf::DeltaAngle(a, b));
}

// ---------------------------------------------------------------------------------------------
// Vectors

TEST(MathVector, CrossFollowsTheLeftHandedAxes) {
    struct Case {
        Vector3 a, b, expected;
    };
    // The first three cases go round the axes in cycle. The last one swaps the operands of the
    // first and must give the opposite direction.
    const Case cases[] = {
        {Vector3::right, Vector3::up, Vector3::forward},
        {Vector3::up, Vector3::forward, Vector3::right},
        {Vector3::forward, Vector3::right, Vector3::up},
        {Vector3::up, Vector3::right, Vector3::back},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Vector3::Cross(c.a, c.b), c.expected) << Str(c.a) << " x " << Str(c.b);
    }
    EXPECT_EQ(Vector3::left, -Vector3::right);
    EXPECT_EQ(Vector3::down, -Vector3::up);
    EXPECT_EQ(Vector3::back, -Vector3::forward);
}

TEST(MathVector, NormalizedGivesZeroForNearZeroVectors) {
    struct Case {
        Vector3 input, expected;
    };
    // The inputs 2e-5 and 9e-6 enclose the length below which a vector counts as having no
    // direction. The first still becomes a unit vector and the second gives zero, so callers get
    // neither NaN nor a huge value.
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}}, {{0, 0, -7}, Vector3::back},    {{2e-5f, 0, 0}, Vector3::right},
        {{0, 0, 0}, Vector3::zero},   {{9e-6f, 0, 0}, Vector3::zero}, {{1e-6f, -1e-6f, 1e-6f}, Vector3::zero},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(c.input.Normalized(), c.expected)) << "input " << Str(c.input);
        // Normalize and Normalized must agree, the zero result for tiny vectors included.
        Vector3 inPlace = c.input;
        inPlace.Normalize();
        EXPECT_TRUE(Near(inPlace, c.expected)) << "in place, input " << Str(c.input);
    }
    EXPECT_EQ(Vector2(1e-6f, 0).Normalized(), Vector2::zero);
    EXPECT_FLOAT_EQ(Vector2(0, -5).Normalized().y, -1.0f);
}

TEST(MathVector, AnglesProjectionsAndClamps) {
    EXPECT_NEAR(Vector3::Angle(Vector3::forward, Vector3::right), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(Vector3::forward, {1, 0, 1}), 45.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(Vector3::forward, Vector3::back * 3.0f), 180.0f, 1e-4f);
    // A zero vector has no direction, so the angle is defined as 0 and not left as NaN.
    EXPECT_EQ(Vector3::Angle(Vector3::zero, Vector3::right), 0.0f);
    // Positive about up means turning right, like a positive yaw.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::up), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::left, Vector3::up), -90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right, Vector2::up), 90.0f, 1e-4f);

    // The normal has length 4, so its length has to be divided out: only y = 5 is removed. With a
    // zero normal there is no plane and the vector comes back unchanged. Project has the same
    // duty: 3 x 2 / 4 = 1.5 times (2, 0, 0) gives (3, 0, 0).
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({3, 5, -2}, Vector3::up * 4.0f), {3, 0, -2}));
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({3, 5, -2}, Vector3::zero), {3, 5, -2}));
    EXPECT_TRUE(Near(Vector3::Project({3, 5, -2}, Vector3::right * 2.0f), {3, 0, 0}));

    // (0, 30, 40) is 50 long, so it is scaled by 5 / 50. The next vector, of length 5, lies under
    // its limit of 10 and keeps its length; a clamp must not stretch.
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 30, 40}, 5.0f), {0, 3, 4}));
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 3, 4}, 10.0f), {0, 3, 4}));
    EXPECT_EQ(Vector3::Scale({1, 2, 3}, {4, -5, 6}), Vector3(4, -10, 18));
}

TEST(MathVector, LerpAndMoveTowards) {
    const Vector3 a{0, 0, 0};
    const Vector3 b{10, -20, 4};
    EXPECT_TRUE(Near(Vector3::Lerp(a, b, 0.25f), {2.5f, -5, 1}));
    // Out-of-range t is clamped, and the ends must be exact, hence the comparison without a
    // tolerance. LerpUnclamped with the same 1.5 runs past b to (15, -30, 6).
    EXPECT_EQ(Vector3::Lerp(a, b, 1.5f), b);
    EXPECT_EQ(Vector3::Lerp(a, b, -1.0f), a);
    EXPECT_TRUE(Near(Vector3::LerpUnclamped(a, b, 1.5f), {15, -30, 6}));

    EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 3.0f), {0, 0, 3}));
    // A step longer than the way left lands exactly on the target. In the next case start and
    // target coincide, so the distance to divide by is zero.
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 30.0f), Vector3(0, 0, 10));
    EXPECT_EQ(Vector3::MoveTowards({1, 1, 1}, {1, 1, 1}, 1.0f), Vector3(1, 1, 1));
    EXPECT_EQ(Vector2::MoveTowards({0, 0}, {3, 4}, 10.0f), Vector2(3, 4));
    // The distance is 5, so a step of 2.5 covers half of it and x becomes 1.5.
    EXPECT_FLOAT_EQ(Vector2::MoveTowards({0, 0}, {3, 4}, 2.5f).x, 1.5f);
}

TEST(MathVector, SlerpTurnsAlongTheArcAndInterpolatesLength) {
    struct Case {
        const char* name;
        Vector3 a, b;
    };
    const Case cases[] = {
        {"quarter turn", Vector3::forward * 2.0f, Vector3::right * 4.0f},
        {"oblique", {1, 2, 3}, {-3, 0.5f, 1}},
        {"nearly opposite", {1, 0, 0}, {-1, 0.01f, 0}},
    };
    for (const Case& c : cases) {
        // The nearly opposite pair still has a usable plane: its cross product is 0.01 long, well
        // above the length at which Normalized gives zero. Exactly opposite vectors have none and
        // are tested separately.
        const Vector3 normal = Vector3::Cross(c.a, c.b).Normalized();
        const float total = Vector3::Angle(c.a, c.b);
        for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
            const Vector3 s = Vector3::Slerp(c.a, c.b, t);
            EXPECT_NEAR(s.Magnitude(), Mathf::Lerp(c.a.Magnitude(), c.b.Magnitude(), t), 1e-3f)
                << c.name << " t=" << t;
            // The angle from a must be the fraction t of the whole, and the angle still to go must
            // be the rest. A straight lerp already misses this in the oblique case, where it turns
            // faster near the middle.
            EXPECT_NEAR(Vector3::Angle(c.a, s), total * t, 0.05f) << c.name << " t=" << t;
            EXPECT_NEAR(Vector3::Angle(s, c.b), total * (1.0f - t), 0.05f) << c.name << " t=" << t;
            EXPECT_NEAR(Vector3::Dot(s.Normalized(), normal), 0.0f, 1e-3f)
                << c.name << " leaves the plane, t=" << t;
        }
    }
    // Halfway through a quarter turn of lengths 2 and 4: 45° between them, length 3.
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::forward * 2.0f, Vector3::right * 4.0f, 0.5f),
                     Vector3(1, 0, 1).Normalized() * 3.0f));
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::forward, Vector3::right, 2.0f), Vector3::right));
}

TEST(MathVector, SlerpOfParallelOppositeAndZeroVectors) {
    EXPECT_TRUE(
        Near(Vector3::Slerp(Vector3::forward, Vector3::forward * 3.0f, 0.5f), Vector3::forward * 2.0f));

    // Opposite: some perpendicular direction halfway, with the interpolated length.
    const Vector3 half = Vector3::Slerp(Vector3::forward * 2.0f, Vector3::back * 4.0f, 0.5f);
    // Lengths 2 and 4 average to 3. The direction is only required to be perpendicular, since no
    // arc between opposite vectors is preferred to another.
    EXPECT_NEAR(half.Magnitude(), 3.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Dot(half, Vector3::forward), 0.0f, 1e-4f) << Str(half);
    EXPECT_TRUE(
        Near(Vector3::Slerp(Vector3::forward * 2.0f, Vector3::back * 4.0f, 1.0f), Vector3::back * 4.0f));
    // Up and down get a case of their own: a perpendicular built by crossing with up would vanish
    // for this pair.
    const Vector3 upHalf = Vector3::Slerp(Vector3::up, Vector3::down, 0.5f);
    EXPECT_NEAR(upHalf.Magnitude(), 1.0f, 1e-4f);
    EXPECT_NEAR(upHalf.y, 0.0f, 1e-4f);

    // Without a direction there is no arc: a plain lerp.
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::zero, Vector3::right * 2.0f, 0.5f), Vector3::right));
}

TEST(MathVector, ConversionsNameTheDroppedComponent) {
    // Going up, z is 0 unless given. Going down, ToVector2 drops z while ToVector2XZ drops y;
    // FromVector2XZ puts the second component into z and takes y as its own argument.
    EXPECT_EQ(ToVector3(Vector2(1, 2)), Vector3(1, 2, 0));
    EXPECT_EQ(ToVector3(Vector2(1, 2), 5.0f), Vector3(1, 2, 5));
    EXPECT_EQ(ToVector2(Vector3(1, 2, 3)), Vector2(1, 2));
    EXPECT_EQ(ToVector2XZ(Vector3(1, 2, 3)), Vector2(1, 3));
    EXPECT_EQ(FromVector2XZ(Vector2(1, 3), -3.0f), Vector3(1, -3, 3));
}

// ---------------------------------------------------------------------------------------------
// Quaternions

TEST(MathQuaternion, EulerAnglesTurnTheAxesAsTheGameExpects) {
    struct Case {
        Vector3 euler, input, expected;
    };
    // The vector holds pitch, yaw and roll about x, y and z in degrees. Positive yaw turns forward
    // to the right, positive pitch turns forward down, and positive roll turns right up. The signs
    // are easy to get backwards, so both directions of yaw and pitch are listed.
    const Case cases[] = {
        {{0, 180, 0}, Vector3::forward, Vector3::back},
        {{0, 90, 0}, Vector3::forward, Vector3::right},
        {{0, -90, 0}, Vector3::forward, Vector3::left},
        {{0, 90, 0}, Vector3::right, Vector3::back},
        {{90, 0, 0}, Vector3::forward, Vector3::down},
        {{-90, 0, 0}, Vector3::forward, Vector3::up},
        {{0, 0, 90}, Vector3::right, Vector3::up},
        {{0, 0, 90}, Vector3::up, Vector3::left},
        {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.input, c.expected))
            << "Euler" << Str(c.euler) << " * " << Str(c.input);
    }
    EXPECT_TRUE(Near(Quaternion::AngleAxis(90, Vector3::up) * Vector3::forward, Vector3::right));
}

TEST(MathQuaternion, EulerAppliesZThenXThenY) {
    // All three angles are non-zero in each entry. With two of them at zero, any order of
    // multiplication would give the same result and the test would prove nothing.
    const Vector3 angles[] = {{30, 60, 45}, {-20, 135, 10}, {80, -45, 170}, {10, 20, 30}};
    const Vector3 probes[] = {Vector3::forward, Vector3::right, {0.3f, -0.7f, 0.2f}};
    for (const Vector3& e : angles) {
        const Quaternion euler = Quaternion::Euler(e.x, e.y, e.z);
        // The rightmost factor acts first, so the product reads y, x, z for turns applied in the
        // order z, x, y.
        const Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::up) *
                                    Quaternion::AngleAxis(e.x, Vector3::right) *
                                    Quaternion::AngleAxis(e.z, Vector3::forward);
        EXPECT_TRUE(SameRotation(euler, composed)) << "Euler" << Str(e);
        for (const Vector3& p : probes) {
            // Applying the three turns one at a time, z first, must land in the same place.
            const Vector3 stepwise = Quaternion::AngleAxis(e.y, Vector3::up) *
                                     (Quaternion::AngleAxis(e.x, Vector3::right) *
                                      (Quaternion::AngleAxis(e.z, Vector3::forward) * p));
            EXPECT_TRUE(Near(euler * p, stepwise)) << "Euler" << Str(e) << " on " << Str(p);
        }
    }
}

TEST(MathQuaternion, EulerAnglesRoundTrip) {
    // Pitch in [0, 90) or (270, 360): the ranges eulerAngles reports, so the numbers come back.
    const Vector3 cases[] = {
        {0, 0, 0}, {0, 180, 0}, {10, 20, 30}, {45, 300, 5}, {300, 90, 180}, {89, 10, 20}, {271, 200, 359},
    };
    for (const Vector3& e : cases) {
        // Compared with AngleGap because a value may come back from the other side of the wrap,
        // such as 359.999 for 0.
        const Vector3 back = Quaternion::Euler(e).eulerAngles();
        EXPECT_LT(AngleGap(back.x, e.x), 1e-2f) << Str(e) << " came back as " << Str(back);
        EXPECT_LT(AngleGap(back.y, e.y), 1e-2f) << Str(e) << " came back as " << Str(back);
        EXPECT_LT(AngleGap(back.z, e.z), 1e-2f) << Str(e) << " came back as " << Str(back);
    }

    // Any rotation, gimbal poles included: the angles reported rebuild the same rotation and lie
    // in [0, 360).
    RandomGenerator random(2024);
    // The first four entries are fixed: both poles with yaw and roll, a pole without them, and a
    // pitch of 180 that eulerAngles reports in another form. The loop below fills the other sixty
    // from a fixed seed, so a failure repeats.
    Quaternion rotations[64] = {Quaternion::Euler(90, 40, 20), Quaternion::Euler(-90, 40, 20),
                                Quaternion::Euler(90, 0, 0), Quaternion::Euler(180, 0, 0)};
    for (int i = 4; i < 64; ++i) {
        rotations[i] = Quaternion::Euler(random.Range(-360.0f, 360.0f), random.Range(-360.0f, 360.0f),
                                         random.Range(-360.0f, 360.0f));
    }
    for (const Quaternion& q : rotations) {
        const Vector3 e = q.eulerAngles();
        for (float angle : {e.x, e.y, e.z}) {
            EXPECT_GE(angle, 0.0f) << Str(q);
            EXPECT_LT(angle, 360.0f) << Str(q);
        }
        // Compares rotations and not numbers. At a pitch of 90 yaw and roll turn about the same
        // line, so many pairs describe one rotation and the original pair need not come back.
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q)) << Str(q) << " gave " << Str(e);
    }
}

TEST(MathQuaternion, LookRotationFacesTheGivenDirection) {
    // Several directions are not unit length, and up and down are parallel to the default up
    // vector, where crossing the two gives no right axis.
    const Vector3 directions[] = {
        Vector3::forward, Vector3::back,       Vector3::right, {1, 0, 1},
        {-3, 4, 12},      {0.2f, -0.9f, 0.1f}, Vector3::up,    Vector3::down,
    };
    for (const Vector3& d : directions) {
        const Quaternion q = Quaternion::LookRotation(d);
        EXPECT_NEAR(std::sqrt(Quaternion::Dot(q, q)), 1.0f, 1e-5f) << Str(d);
        EXPECT_TRUE(Near(q * Vector3::forward, d.Normalized())) << "looking along " << Str(d);
        const Vector3 up = q * Vector3::up;
        EXPECT_NEAR(Vector3::Dot(up, d.Normalized()), 0.0f, 1e-4f) << Str(d);
        // Leaves out only the nearly vertical directions, for which "upright" has no meaning.
        // (0.2, -0.9, 0.1) has a normalized y of about -0.97, so it is still checked.
        if (std::fabs(d.Normalized().y) < 0.99f) {
            // Up stays as upright as the direction allows, and right stays level.
            EXPECT_GT(up.y, 0.0f) << Str(d);
            EXPECT_NEAR((q * Vector3::right).y, 0.0f, 1e-4f) << Str(d);
        }
    }
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::back), Quaternion::Euler(0, 180, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation({1, 0, 0}), Quaternion::Euler(0, 90, 0)));
    // Looking nowhere gives exactly identity, without a tolerance.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);

    // A custom up: looking forward with the head tilted to the right.
    const Quaternion tilted = Quaternion::LookRotation(Vector3::forward, Vector3::right);
    // Forward stays where it is, and the requested up becomes the actual one because it is already
    // perpendicular to forward. This equals a roll of -90 degrees.
    EXPECT_TRUE(Near(tilted * Vector3::up, Vector3::right));
}

TEST(MathQuaternion, FromToRotationTurnsOneDirectionOntoAnother) {
    struct Case {
        Vector3 from, to;
    };
    // The opposite pairs have no unique axis, since their cross product is zero, and the equal
    // pair needs no turn. Lengths must not matter, as in (2, 0, 0) onto (0, 0, -5).
    const Case cases[] = {
        {Vector3::forward, Vector3::right},
        {Vector3::up, {1, 1, 0}},
        {{2, 0, 0}, {0, 0, -5}},
        {Vector3::forward, Vector3::back},
        {Vector3::up, Vector3::down},
        {{1, 2, 3}, {-1, -2, -3}},
        {{1, 2, 3}, {1, 2, 3}},
        {{0.3f, -0.2f, 0.9f}, {-4, 1, 2}},
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_TRUE(Near(q * c.from.Normalized(), c.to.Normalized())) << Str(c.from) << " -> " << Str(c.to);
        // Reaching the target is not enough, because a rotation could also add a spin about it.
        // The angle of q must equal the angle between the vectors, such as 45 for up onto (1, 1,
        // 0).
        EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, q), Vector3::Angle(c.from, c.to), 1e-2f)
            << "not the shortest turn: " << Str(c.from) << " -> " << Str(c.to);
    }
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero, Vector3::up), Quaternion::identity);
}

TEST(MathQuaternion, InterpolationsTakeTheShortArc) {
    const Quaternion a = Quaternion::identity;
    const Quaternion b = Quaternion::AngleAxis(90, Vector3::up);
    // Negating all four components gives the same rotation, but the dot product with identity
    // becomes about -0.707. An interpolation that ignored that sign would go the long way round.
    const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    // 270° about up is -90°: the short way is back through -45°.
    const Quaternion longWay = Quaternion::AngleAxis(270, Vector3::up);
    struct Case {
        const char* name;
        Quaternion to, expectedHalf;
    };
    const Case cases[] = {
        {"q", b, Quaternion::AngleAxis(45, Vector3::up)},
        {"-q", negB, Quaternion::AngleAxis(45, Vector3::up)},
        {"270", longWay, Quaternion::AngleAxis(-45, Vector3::up)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, c.to, 0.5f), c.expectedHalf)) << "Lerp " << c.name;
        EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, c.to, 0.5f), c.expectedHalf)) << "Slerp " << c.name;
        EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, c.to, 1.0f), c.to)) << "Lerp end " << c.name;
        // t is clamped at both ends: 7 gives the target, and -1, tried with Slerp, gives the
        // start.
        EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, c.to, 7.0f), c.to)) << "Lerp clamps " << c.name;
        EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, c.to, -1.0f), a)) << "Slerp clamps " << c.name;
    }
}

TEST(MathQuaternion, SlerpTurnsAtConstantSpeed) {
    const Quaternion from = Quaternion::Euler(10, 20, 0);
    // The turn is applied on the right, so its axis is in the local frame of "from". The axis has
    // length 1.41 and must be normalized by AngleAxis, or the angle would not be 120.
    const Quaternion to = from * Quaternion::AngleAxis(120, {1, 1, 0});
    for (float t : {0.1f, 0.25f, 0.5f, 0.8f}) {
        // Equal parts of t must give equal angles: 30 degrees at t = 0.25. A normalized lerp would
        // reach only about 27.8 there and fail.
        EXPECT_NEAR(Quaternion::Angle(from, Quaternion::Slerp(from, to, t)), 120.0f * t, 1e-2f) << "t=" << t;
    }
    // Nearly equal rotations take the linear path without dividing by a vanishing sine.
    const Quaternion close = from * Quaternion::AngleAxis(0.01f, Vector3::up);
    const Quaternion mid = Quaternion::Slerp(from, close, 0.5f);
    EXPECT_FALSE(std::isnan(mid.w));
    EXPECT_NEAR(Quaternion::Angle(from, mid), 0.005f, 1e-3f);
}

TEST(MathQuaternion, RotateTowardsStopsAtTheTarget) {
    const Quaternion from = Quaternion::identity;
    const Quaternion to = Quaternion::AngleAxis(90, Vector3::up);
    // Of the 90 degrees, 30 are covered and 60 are left; the limit is in degrees per call. A limit
    // of 500 stops at the target, and with no turn left the target comes back unchanged.
    EXPECT_NEAR(Quaternion::Angle(from, Quaternion::RotateTowards(from, to, 30)), 30.0f, 1e-2f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::RotateTowards(from, to, 30), to), 60.0f, 1e-2f);
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 500), to));
    EXPECT_EQ(Quaternion::RotateTowards(to, to, 5), to);
}

TEST(MathQuaternion, InverseComposeAndAngle) {
    const Quaternion q = Quaternion::Euler(33, -71, 12);
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::identity));
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * Vector3{1, 2, 3}), {1, 2, 3}));
    // a * b applies b first.
    const Quaternion yaw = Quaternion::AngleAxis(90, Vector3::up);
    const Quaternion pitch = Quaternion::AngleAxis(90, Vector3::right);
    EXPECT_TRUE(Near((yaw * pitch) * Vector3::forward, yaw * (pitch * Vector3::forward)));
    // Pitch goes first and takes forward to down, which the yaw about up leaves alone. In the
    // other order forward would become right, and the pitch about right would keep it there.
    EXPECT_TRUE(Near((yaw * pitch) * Vector3::forward, Vector3::down));

    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::AngleAxis(30, {1, 2, 3})), 30.0f, 1e-3f);
    // Guards the precision of small angles. The cosine of half this angle is 1 - 9.5e-8, while
    // floats just below 1 are about 6e-8 apart, so an angle taken from the dot product alone would
    // miss the tolerance.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::AngleAxis(0.05f, Vector3::up)), 0.05f,
                1e-4f);
    EXPECT_NEAR(Quaternion::Angle(yaw, Quaternion{-yaw.x, -yaw.y, -yaw.z, -yaw.w}), 0.0f, 1e-4f);
}

TEST(MathQuaternion, DegenerateInputsGiveIdentity) {
    // A zero axis or a zero quaternion cannot be normalized, and identity is the agreed answer.
    // The input (0, 2, 0, 2) only has the wrong length and becomes a 90 degree turn about up.
    EXPECT_EQ(Quaternion::AngleAxis(45, Vector3::zero), Quaternion::identity);
    EXPECT_EQ(Quaternion::Normalize({0, 0, 0, 0}), Quaternion::identity);
    EXPECT_EQ(Quaternion::Inverse({0, 0, 0, 0}), Quaternion::identity);
    EXPECT_TRUE(SameRotation(Quaternion::Normalize({0, 2, 0, 2}), Quaternion::AngleAxis(90, Vector3::up)));

    // Starts at a value that is no valid result, so the check shows that ToAngleAxis really wrote
    // to it.
    float degrees = -1.0f;
    Vector3 axis;
    Quaternion::AngleAxis(70, {0, 0, -2}).ToAngleAxis(degrees, axis);
    EXPECT_NEAR(degrees, 70.0f, 1e-3f);
    EXPECT_TRUE(Near(axis, Vector3::back));
    Quaternion::identity.ToAngleAxis(degrees, axis);
    // Only the angle is checked for identity, since a turn of zero has no particular axis.
    EXPECT_EQ(degrees, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Matrices

TEST(MathMatrix, TRSScalesThenRotatesThenMoves) {
    const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    // (1,0,0) scaled to (2,0,0), yawed right-to-back to (0,0,-2), moved by (1,2,3).
    EXPECT_TRUE(Near(m.MultiplyPoint3x4({1, 0, 0}), {1, 2, 1}));
    EXPECT_TRUE(Near(m.MultiplyPoint({1, 0, 0}), {1, 2, 1}));
    // A direction takes the scale and the rotation but not the translation, so the same input ends
    // at (0, 0, -2) and not at (1, 2, 1).
    EXPECT_TRUE(Near(m.MultiplyVector({1, 0, 0}), {0, 0, -2}));
    // OpenGL layout: the translation sits in elements 12, 13, 14.
    EXPECT_EQ(m.Data()[12], 1.0f);
    EXPECT_EQ(m.Data()[13], 2.0f);
    EXPECT_EQ(m.Data()[14], 3.0f);
    EXPECT_EQ(m.GetPosition(), Vector3(1, 2, 3));

    const Vector3 position{-4, 0.5f, 9};
    const Quaternion rotation = Quaternion::Euler(25, 140, -30);
    const Vector3 scale{1, 3, 0.5f};
    const Matrix4x4 trs = Matrix4x4::TRS(position, rotation, scale);
    const Matrix4x4 product =
        Matrix4x4::Translate(position) * Matrix4x4::Rotate(rotation) * Matrix4x4::Scale(scale);
    for (const Vector3& p : {Vector3{1, 2, 3}, Vector3{-5, 0, 0.25f}}) {
        // Worked out without any matrix: scale, then rotate, then move. TRS and the product of
        // three matrices are both held against it, so they cannot agree on a shared mistake.
        const Vector3 expected = rotation * Vector3::Scale(p, scale) + position;
        EXPECT_TRUE(Near(trs.MultiplyPoint3x4(p), expected)) << Str(p);
        EXPECT_TRUE(Near(product.MultiplyPoint3x4(p), expected)) << Str(p);
    }
}

TEST(MathMatrix, InverseUndoesTheMatrix) {
    struct Case {
        const char* name;
        Matrix4x4 m;
        // Set per case, because rounding grows with the size of the numbers in the inverse.
        float tolerance;
    };
    const Case cases[] = {
        {"identity", Matrix4x4::identity, 1e-6f},
        {"rigid", Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {1, 1, 1}), 1e-5f},
        {"non-uniform scale", Matrix4x4::TRS({-50, 7, 120}, Quaternion::Euler(-80, 200, 5), {0.5f, 2, 3}),
         1e-4f},
        // Small but valid: a tiny model far from the origin must still invert. The inverse holds
        // translations near 15000, so float rounding alone is around 1e-3.
        {"tiny and far", Matrix4x4::TRS({150, -3, 90}, Quaternion::Euler(0, 45, 0), {0.01f, 0.01f, 0.01f}),
         5e-3f},
        {"perspective", Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.3f, 1000), 1e-4f},
        {"view projection",
         Matrix4x4::Perspective(60, 1.5f, 0.3f, 200) * Matrix4x4::LookAt({0, 20, -15}, {0, 0, 0}), 1e-4f},
    };
    for (const Case& c : cases) {
        const std::optional<Matrix4x4> inverse = c.m.TryInverse();
        ASSERT_TRUE(inverse.has_value()) << c.name;
        // TryInverse is multiplied from the left and Inverse from the right, so both functions and
        // both sides are covered.
        EXPECT_TRUE(NearIdentity(*inverse * c.m, c.tolerance)) << c.name;
        EXPECT_TRUE(NearIdentity(c.m * c.m.Inverse(), c.tolerance)) << c.name;
    }
    // Zero scale on y squashes space onto a plane, which cannot be undone. TryInverse says so with
    // an empty optional and Inverse returns the zero matrix, so callers of Inverse have to check
    // for that.
    const Matrix4x4 flattened = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 30, 0), {1, 0, 1});
    EXPECT_FALSE(flattened.TryInverse().has_value());
    EXPECT_EQ(flattened.Inverse(), Matrix4x4::zero);
    EXPECT_FALSE(Matrix4x4::zero.TryInverse().has_value());
    EXPECT_NEAR(Matrix4x4::Scale({2, 3, 4}).Determinant(), 24.0f, 1e-4f);

    // Uses the non-uniform scale case because it is not symmetric; a Transpose that did nothing
    // would pass with identity.
    const Matrix4x4 t = cases[2].m.Transpose();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(t(r, c), cases[2].m(c, r));
        }
    }
}

// World matrices are built with the shortened affine product; it must give the very floats of
// the general one, signed zeros included, or a same-seed match would come out differently.
TEST(MathMatrix, AffineProductIsBitForBitTheGeneralProduct) {
    auto sameBits = [](const Matrix4x4& a, const Matrix4x4& b) {
        for (int i = 0; i < 16; ++i) {
            // Compares bit patterns because == calls -0 and +0 equal, and would call two NaNs
            // different. The "huge" case needs the second point, as 3e38 x 3e38 overflows to
            // infinity.
            if (std::bit_cast<uint32_t>(a.m[i]) != std::bit_cast<uint32_t>(b.m[i])) {
                return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
            }
        }
        return ::testing::AssertionSuccess();
    };
    struct Case {
        const char* name;
        Matrix4x4 parent;
        Matrix4x4 child;
    };
    const float nz = -0.0f;
    const Case cases[] = {
        {"identities", Matrix4x4::identity, Matrix4x4::identity},
        // Negative zeros everywhere they can be: products of -0 and +0 terms must still sum to +0.
        {"negative zeros", Matrix4x4::TRS({nz, nz, nz}, Quaternion::identity, {-1, 1, -1}),
         Matrix4x4::TRS({nz, 0, nz}, Quaternion(nz, 0, nz, 1), {1, -1, 1})},
        {"quarter turns", Matrix4x4::TRS({0, 0, 0}, Quaternion::Euler(0, 90, 0), {1, 1, 1}),
         Matrix4x4::TRS({nz, 3, nz}, Quaternion::Euler(90, 0, 180), {-2, 1, 1})},
        {"flattened", Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 30, 0), {1, 0, 1}),
         Matrix4x4::TRS({nz, 0, 5}, Quaternion::Euler(-45, 10, 0), {0, 0, 0})},
        {"far and tiny",
         Matrix4x4::TRS({1e6f, -3e5f, 7e4f}, Quaternion::Euler(3, 200, -7), {1e-3f, 1e-3f, 1e-3f}),
         Matrix4x4::TRS({1e-7f, -2e-7f, 0}, Quaternion::Euler(170, -20, 33), {1e4f, 3, 1e-4f})},
        // Children that sit on their parent unturned and unscaled: products with exact ones.
        {"child unturned", Matrix4x4::TRS({nz, 2, nz}, Quaternion::Euler(0, 90, 0), {-1, 1, 0}),
         Matrix4x4::Translate({4, nz, -0.5f})},
        {"child at its parent's place", Matrix4x4::TRS({nz, nz, 1}, Quaternion(nz, 0, nz, 1), {nz, 1, 1}),
         Matrix4x4::identity},
        {"child at the parent's place, -0 in its corner",
         Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(5, 6, 7), {1, 1, 1}),
         Matrix4x4::TRS({nz, nz, nz}, Quaternion(nz, nz, nz, 1), {1, 1, 1})},
        {"huge", Matrix4x4::TRS({3e38f, -3e38f, 1}, Quaternion::Euler(10, 20, 30), {3e38f, 1, 1}),
         Matrix4x4::TRS({3e38f, 1, -3e38f}, Quaternion::Euler(-10, 5, 0), {2, 1, 1})},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameBits(c.parent.MultiplyAffine(c.child), c.parent * c.child)) << c.name;
        // The pair is tried the other way round too, so poses written as children also stand on
        // the left, where other terms of the product are zero or one.
        EXPECT_TRUE(sameBits(c.child.MultiplyAffine(c.parent), c.child * c.parent)) << c.name;
    }
    // Chains of random poses, as a deep hierarchy builds them.
    RandomGenerator random(11);
    auto pose = [&random] {
        auto value = [&random](float range) {
            const float v = random.Range(-range, range);
            return random.Range(0, 8) == 0 ? 0.0f * v : v; // now and then a zero of v's sign
        };
        const Vector3 position{value(500), value(50), value(500)};
        // Roughly a third of the poses are pure translations, so chains mix children with exact
        // ones and zeros with fully turned and scaled ones.
        if (random.Range(0, 3) == 0) {
            return Matrix4x4::TRS(position, Quaternion::identity, Vector3::one); // unturned child
        }
        return Matrix4x4::TRS(position, Quaternion::Euler(value(360), value(360), value(360)),
                              {value(4), value(4), value(4)});
    };
    for (int chain = 0; chain < 200; ++chain) {
        Matrix4x4 affine = pose();
        // Both products start from the same pose and take the same local at each depth. From then
        // on each feeds on its own result, so a difference in one bit would be carried down the
        // chain. The assertion stops at the depth where it first appears.
        Matrix4x4 general = affine;
        for (int depth = 0; depth < 5; ++depth) {
            const Matrix4x4 local = pose();
            affine = affine.MultiplyAffine(local);
            general = general * local;
            ASSERT_TRUE(sameBits(affine, general)) << "chain " << chain << ", depth " << depth;
        }
    }
}

TEST(MathMatrix, PerspectiveMapsTheFrustumIntoOpenGLClipSpace) {
    const float fov = 60.0f;
    const float aspect = 2.0f;
    const float near = 0.5f;
    const float far = 100.0f;
    const Matrix4x4 p = Matrix4x4::Perspective(fov, aspect, near, far);
    // About 0.577 for 60 degrees. At a distance of 10 the top edge is then at y = 5.77, and the
    // right edge at twice that, 11.55, because the aspect is 2.
    const float halfHeight = std::tan(fov * 0.5f * Mathf::kDeg2Rad); // at view z = 1

    struct Case {
        const char* name;
        Vector3 view, ndc; // ndc.z NaN: depth not checked
    };
    // Depth runs from -1 at the near plane to 1 at the far plane. The edge points check x and y
    // only, since their depth is not linear in distance and would need its own formula.
    const Case cases[] = {
        {"centre at near", {0, 0, near}, {0, 0, -1}},
        {"centre at far", {0, 0, far}, {0, 0, 1}},
        {"top edge", {0, halfHeight * 10.0f, 10.0f}, {0, 1, std::nanf("")}},
        {"right edge", {halfHeight * aspect * 10.0f, 0, 10.0f}, {1, 0, std::nanf("")}},
        {"bottom left", {-halfHeight * aspect * 4.0f, -halfHeight * 4.0f, 4.0f}, {-1, -1, std::nanf("")}},
    };
    for (const Case& c : cases) {
        // Here w is still available; MultiplyPoint below has already divided by it. The sign has
        // to be looked at before the division, because afterwards a point behind the camera can
        // look like one in front.
        const Vector4 clip = p * Vector4{c.view, 1.0f};
        EXPECT_GT(clip.w, 0.0f) << c.name;
        const Vector3 ndc = p.MultiplyPoint(c.view);
        EXPECT_NEAR(ndc.x, c.ndc.x, 1e-4f) << c.name;
        EXPECT_NEAR(ndc.y, c.ndc.y, 1e-4f) << c.name;
        if (!std::isnan(c.ndc.z)) {
            EXPECT_NEAR(ndc.z, c.ndc.z, 1e-4f) << c.name;
        }
    }

    // In front and inside: within the clip volume, depth growing with distance.
    const Vector4 inFront = p * Vector4{{1, -1, 10}, 1.0f};
    EXPECT_GT(inFront.w, 0.0f);
    for (float v : {inFront.x, inFront.y, inFront.z}) {
        // Inside the frustum means that each of x, y and z lies within -w and w, which can be
        // tested without dividing.
        EXPECT_LE(std::fabs(v), inFront.w);
    }
    EXPECT_LT(p.MultiplyPoint({0, 0, 5}).z, p.MultiplyPoint({0, 0, 50}).z);

    // Behind the camera: negative w, so the renderer and world-to-screen can reject it.
    EXPECT_LT((p * Vector4{{1, -1, -10}, 1.0f}).w, 0.0f);
}

TEST(MathMatrix, OrthoMapsTheBoxOntoTheClipCube) {
    const Matrix4x4 o = Matrix4x4::Ortho(-8, 8, -4.5f, 4.5f, 1, 51);
    // Opposite corners of the box go to opposite corners of the cube. The middle depth, (1 + 51) /
    // 2 = 26, goes to 0, and w stays 1 because nothing shrinks with distance.
    EXPECT_TRUE(Near(o.MultiplyPoint({-8, -4.5f, 1}), {-1, -1, -1}));
    EXPECT_TRUE(Near(o.MultiplyPoint({8, 4.5f, 51}), {1, 1, 1}));
    EXPECT_TRUE(Near(o.MultiplyPoint({0, 0, 26}), {0, 0, 0}));
    EXPECT_EQ((o * Vector4{{3, 2, 10}, 1.0f}).w, 1.0f);
}

TEST(MathMatrix, UnusableProjectionsLogAndFallBackToIdentity) {
    LogCapture capture;
    Log::SetConsoleEnabled(false);
    struct Case {
        float fov, aspect, near, far;
    };
    // One bad input at a time: no opening angle, a half-circle angle, zero aspect, near at zero,
    // near equal to far, and a NaN far plane. Each call logs one error, which makes the six
    // counted below.
    const Case cases[] = {{0, 1, 0.1f, 10}, {180, 1, 0.1f, 10}, {60, 0, 0.1f, 10},
                          {60, 1, 0, 10},   {60, 1, 5, 5},      {60, 1, 0.1f, std::nanf("")}};
    for (const Case& c : cases) {
        EXPECT_EQ(Matrix4x4::Perspective(c.fov, c.aspect, c.near, c.far), Matrix4x4::identity)
            << c.fov << " " << c.aspect << " " << c.near << " " << c.far;
    }
    EXPECT_EQ(capture.CountContaining(LogLevel::Error, "Matrix4x4::Perspective"), 6) << capture.Dump();
    // Left equals right, so the box has no width to divide by.
    EXPECT_EQ(Matrix4x4::Ortho(1, 1, 0, 1, 0, 1), Matrix4x4::identity);
    EXPECT_EQ(capture.CountContaining(LogLevel::Error, "Matrix4x4::Ortho"), 1) << capture.Dump();
    // The console switch is static, so it is turned on again for whatever runs later in the
    // process.
    Log::SetConsoleEnabled(true);
}

TEST(MathMatrix, LookAtPutsTheTargetStraightAhead) {
    struct Case {
        Vector3 eye, target;
    };
    // The last case has the eye on its target. There the direction is zero, LookRotation gives
    // identity, and the target lands on the view's origin at distance 0.
    const Case cases[] = {
        {{0, 0, -10}, {0, 0, 0}}, {{10, 0, 0}, {0, 0, 0}}, {{3, 20, -15}, {1, 0, 2}}, {{5, 5, 5}, {5, 5, 5}}};
    for (const Case& c : cases) {
        const Matrix4x4 view = Matrix4x4::LookAt(c.eye, c.target);
        // View space looks along +z, so the target must appear at x = y = 0 with its distance as
        // z. The negative z of an OpenGL-style view would fail here.
        EXPECT_TRUE(Near(view.MultiplyPoint3x4(c.target), {0, 0, Vector3::Distance(c.eye, c.target)}, 1e-3f))
            << Str(c.eye) << " -> " << Str(c.target);
        // The camera's pose built as an ordinary object transform. The view matrix has to be its
        // inverse, which ties LookAt to LookRotation: changing the convention of one breaks this
        // check.
        const Matrix4x4 cameraToWorld =
            Matrix4x4::TRS(c.eye, Quaternion::LookRotation(c.target - c.eye), Vector3::one);
        EXPECT_TRUE(NearIdentity(view * cameraToWorld)) << Str(c.eye) << " -> " << Str(c.target);
    }
    // A camera on +x looking back at the origin has world +z on its right and world up above.
    const Matrix4x4 view = Matrix4x4::LookAt({10, 0, 0}, Vector3::zero);
    EXPECT_TRUE(Near(view.MultiplyPoint3x4({0, 0, 3}), {3, 0, 10}));
    EXPECT_TRUE(Near(view.MultiplyPoint3x4({0, 2, 0}), {0, 2, 10}));
}

// ---------------------------------------------------------------------------------------------
// Scalars

TEST(MathScalar, WrappingAndAngles) {
    struct RepeatCase {
        float t, length, expected;
    };
    // Negative input wraps upwards, so -10 becomes 350 and not -10 as with fmod. A length of zero
    // gives 0 and does not divide by it.
    const RepeatCase repeats[] = {{370, 360, 10},  {-10, 360, 350},  {720, 360, 0},
                                  {5.5f, 2, 1.5f}, {-0.5f, 2, 1.5f}, {3, 0, 0}};
    for (const RepeatCase& c : repeats) {
        EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.expected, 1e-4f) << c.t << " mod " << c.length;
    }
    // Floats near 360 are about 3e-5 apart, so 360 - 1e-7 rounds to 360 itself. The result must
    // still stay below the length.
    EXPECT_LT(Mathf::Repeat(-1e-7f, 360.0f), 360.0f);

    struct DeltaCase {
        float from, to, expected;
    };
    // The short way is taken with its sign: 350 to 10 is +20 and the reverse -20. Exactly half a
    // turn gives +180, and whole turns such as -720 drop out.
    const DeltaCase deltas[] = {{10, 30, 20}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {-720, 90, 90}};
    for (const DeltaCase& c : deltas) {
        EXPECT_NEAR(Mathf::DeltaAngle(c.from, c.to), c.expected, 1e-3f) << c.from << " -> " << c.to;
    }
    // The result continues from the start angle and is not wrapped: 350 + 0.5 x 20 = 360, not 0.
    // The move in the next line also goes up through 360, although 10 is the smaller number.
    EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360.0f, 1e-3f);
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f, 1e-3f);
}

TEST(MathScalar, ClampLerpAndFriends) {
    EXPECT_EQ(Mathf::Clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(Mathf::Clamp(-5, 0, 10), 0);
    EXPECT_EQ(Mathf::Clamp01(-0.5f), 0.0f);
    EXPECT_EQ(Mathf::Lerp(2, 4, 1.5f), 4.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(2, 4, 1.5f), 5.0f);
    EXPECT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    EXPECT_EQ(Mathf::InverseLerp(2, 4, 9), 1.0f);
    // An empty range has no position within it, so the answer is 0 and not 0 / 0.
    EXPECT_EQ(Mathf::InverseLerp(3, 3, 3), 0.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 4), 4.0f);
    // The step is given as a positive amount whichever way the target lies.
    EXPECT_EQ(Mathf::MoveTowards(0, -10, 4), -4.0f);
    EXPECT_EQ(Mathf::MoveTowards(9, 10, 4), 10.0f);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    // The tolerance grows with the values: 0.5 is a tiny part of a million, while 0.001 beside 1
    // is already too much.
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-3f));

    struct RoundCase {
        float value;
        int expected;
    };
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. std::round would turn 2.5
    // into 3.
    const RoundCase rounds[] = {{2.5f, 2}, {3.5f, 4},   {-2.5f, -2}, {-3.5f, -4},
                                {1.4f, 1}, {-1.6f, -2}, {0.5f, 0}};
    for (const RoundCase& c : rounds) {
        EXPECT_EQ(Mathf::RoundToInt(c.value), c.expected) << c.value;
    }
    // Floor goes down and not towards zero; a plain cast to int would give 0.
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(0.1f), 1);
}

TEST(MathScalar, SmoothDampSettlesWithoutOvershoot) {
    struct Case {
        const char* name;
        float start, target, smoothTime, maxSpeed;
    };
    // An infinite maxSpeed makes the per-frame bound below infinite too, so that check only bites
    // in the third case.
    const Case cases[] = {
        {"up", 0, 10, 0.3f, Mathf::kInfinity},
        {"down", 5, -5, 0.5f, Mathf::kInfinity},
        {"speed limited", 0, 100, 0.2f, 20.0f},
    };
    const float dt = 1.0f / 60.0f;
    for (const Case& c : cases) {
        float value = c.start;
        // Carried from call to call and updated by SmoothDamp through the reference. Each movement
        // needs its own, starting from rest.
        float velocity = 0.0f;
        // Multiplying by this sign lets the same two checks serve both directions. For "down" a
        // value of 4 gives (4 + 5) x -1 = -9, which still counts as short of the target.
        const float direction = c.target > c.start ? 1.0f : -1.0f;
        float previous = value;
        // Ten seconds of frames. The speed-limited case needs about five of them for 100 units at
        // 20 per second, which leaves time to settle.
        for (int frame = 0; frame < 600; ++frame) {
            value = Mathf::SmoothDamp(value, c.target, velocity, c.smoothTime, c.maxSpeed, dt);
            ASSERT_LE((value - c.target) * direction, 1e-5f) << c.name << " overshot at frame " << frame;
            ASSERT_GE((value - previous) * direction, 0.0f) << c.name << " turned back at frame " << frame;
            // maxSpeed bounds the offset being closed, so one frame moves at most a bit over
            // maxSpeed * dt.
            ASSERT_LE(std::fabs(value - previous), c.maxSpeed * dt * 1.5f) << c.name << " frame " << frame;
            previous = value;
        }
        EXPECT_NEAR(value, c.target, 1e-3f) << c.name;
    }
    // Roughly smoothTime to get most of the way there.
    float value = 0.0f;
    float velocity = 0.0f;
    // Thirty frames of 1/60 s are exactly the smoothTime of 0.5. By then more than half of the way
    // must be done, yet not practically all of it.
    for (int frame = 0; frame < 30; ++frame) {
        value = Mathf::SmoothDamp(value, 1.0f, velocity, 0.5f, Mathf::kInfinity, 1.0f / 60.0f);
    }
    EXPECT_GT(value, 0.5f);
    EXPECT_LT(value, 0.99f);

    // With a zero delta, as when the time scale is 0, neither value nor velocity may change. A
    // velocity found by dividing by the delta would turn into NaN or infinity.
    velocity = 3.0f;
    EXPECT_EQ(Mathf::SmoothDamp(2.0f, 5.0f, velocity, 0.3f, 10.0f, 0.0f), 2.0f);
    EXPECT_EQ(velocity, 3.0f);
}

TEST(MathScalar, VectorSmoothDampApproachesWithinTheSpeedLimit) {
    Vector3 position{0, 10, -10};
    Vector3 velocity;
    const Vector3 target{5, 2, 8};
    const float dt = 1.0f / 30.0f;
    float previousDistance = Vector3::Distance(position, target);
    for (int frame = 0; frame < 300; ++frame) {
        const Vector3 before = position;
        position = Vector3::SmoothDamp(position, target, velocity, 0.4f, 15.0f, dt);
        const float distance = Vector3::Distance(position, target);
        // The distance may not grow from one frame to the next, apart from rounding. This rules
        // out overshoot without naming a direction, which the scalar test could do by sign.
        ASSERT_LE(distance, previousDistance + 1e-5f) << "frame " << frame;
        // The limit applies to the length of the whole movement and not to each axis: 15 / 30 x
        // 1.5 = 0.75 units per frame.
        ASSERT_LE(Vector3::Distance(before, position), 15.0f * dt * 1.5f) << "frame " << frame;
        previousDistance = distance;
    }
    EXPECT_TRUE(Near(position, target, 1e-3f));
    // The target is moved away first, so a position that stays put shows that the zero delta held
    // it and not that it had arrived.
    EXPECT_EQ(Vector3::SmoothDamp(position, target * 2.0f, velocity, 0.4f, 15.0f, 0.0f), position);
}

} // namespace
} // namespace dv
