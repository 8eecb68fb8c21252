// Transforms: local and world pose through a parent chain, re-parenting with and without keeping
// the world pose, the direction axes in the left-handed y-up frame, LookAt, and the cached world
// matrices following every change above them.

#include "tests/support/TestWorld.h"

#include "platform/core/GameObject.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Transform.h"
#include "platform/core/Vector3.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace dvtest {
namespace {

using dv::GameObject;
using dv::Matrix4x4;
using dv::Quaternion;
using dv::Transform;
using dv::Vector3;

std::string Str(const Vector3& v) {
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

::testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    // The distance is the largest difference on one axis, not the length of the difference, so the
    // tolerance bounds x, y and z separately.
    const float d = std::fmax(std::fabs(actual.x - expected.x),
                              std::fmax(std::fabs(actual.y - expected.y), std::fabs(actual.z - expected.z)));
    if (d <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << Str(actual) << " is not near " << Str(expected);
}

::testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected) {
    // Compares what the two quaternions do to the three axes instead of their components, because
    // q and -q are the same rotation with all four signs swapped and have to count as equal. The
    // first axis that differs ends the comparison and is named in the failure.
    for (const Vector3& axis : {Vector3::right, Vector3::up, Vector3::forward}) {
        if (auto r = Near(actual * axis, expected * axis); !r) {
            return r << " (axis " << Str(axis) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

struct Transforms : ::testing::Test {
    TestWorld world;
    // Names are not unique: tests that loop over cases make a new "Root" or "Parent" each time,
    // and the earlier ones stay in the same world until the test ends.
    Transform& Make(const char* name) { return GameObject::Create(name)->transform(); }
};

TEST_F(Transforms, DirectionAxesFollowTheLeftHandedYUpFrame) {
    const struct {
        Vector3 euler;
        Vector3 forward, right, up;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   // a positive yaw turns right
        {{0, 180, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, // a yaw of 180 faces -z
        {{0, -90, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{90, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, // a positive pitch tips forward down
        {{0, 0, 90}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    };
    Transform& t = Make("Axes");
    for (const auto& c : cases) {
        SCOPED_TRACE(Str(c.euler));
        // One transform serves all cases: each call replaces the whole world rotation, so nothing
        // carries over from the case before. In the last case a roll of 90 takes right to where up
        // was and up to -x.
        t.SetEulerAngles(c.euler);
        EXPECT_TRUE(Near(t.Forward(), c.forward));
        EXPECT_TRUE(Near(t.Right(), c.right));
        EXPECT_TRUE(Near(t.Up(), c.up));
    }
}

TEST_F(Transforms, WorldPoseComposesThroughTheParentChain) {
    Transform& parent = Make("Parent");
    Transform& child = Make("Child");
    child.SetParent(&parent, false);
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    child.SetLocalPosition({1, 0, 0});
    child.SetLocalEulerAngles({0, 90, 0});

    // The child's (1,0,0) is scaled to (2,0,0), turned right by the yaw to (0,0,-2), then moved.
    EXPECT_TRUE(Near(child.Position(), {10, 0, -2}));
    EXPECT_TRUE(Near(child.Forward(), {0, 0, -1})) << "two right turns face back";
    EXPECT_TRUE(Near(child.LossyScale(), {2, 2, 2}));
    EXPECT_TRUE(SameRotation(child.Rotation(), Quaternion::Euler(0, 180, 0)));
    // The child's origin in its parent's space is its local position, so mapping that point must
    // give the child's world position, and the inverse must lead back to it.
    EXPECT_TRUE(Near(parent.TransformPoint({1, 0, 0}), child.Position()));
    EXPECT_TRUE(Near(parent.InverseTransformPoint(child.Position()), {1, 0, 0}));
    EXPECT_TRUE(Near(child.LocalToWorldMatrix().MultiplyPoint({0, 0, 0}), child.Position()));

    // Writing the world pose stores the matching local one.
    child.SetPosition({10, 4, 0});
    // In the parent's frame the offset is (10,4,0) - (10,0,0) = (0,4,0); the yaw leaves y alone
    // and the scale of 2 halves it to 2.
    EXPECT_TRUE(Near(child.LocalPosition(), {0, 2, 0}));
    child.SetRotation(Quaternion::identity);
    // The parent already turns right by 90, so a world rotation of none needs a local turn of 90
    // to the left.
    EXPECT_TRUE(SameRotation(child.LocalRotation(), Quaternion::Euler(0, -90, 0)));
    EXPECT_TRUE(Near(child.Forward(), {0, 0, 1}));
    child.Translate({0, 0, 6});
    // The 6 units are world units: the parent's scale of 2 does not stretch them. With no world
    // rotation, the child's own axes and the world's coincide here, so this does not tell the two
    // apart.
    EXPECT_TRUE(Near(child.Position(), {10, 4, 6}));
}

TEST_F(Transforms, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
    for (bool keepWorld : {true, false}) {
        SCOPED_TRACE(keepWorld ? "keeping the world pose" : "keeping the local pose");
        Transform& parent = Make("Parent");
        parent.SetPosition({0, 0, 5});
        parent.SetEulerAngles({0, 180, 0});
        parent.SetLocalScale({2, 1, 1});
        Transform& child = Make("Child");
        child.SetPosition({1, 2, 3});
        child.SetEulerAngles({0, 90, 0});
        const Vector3 worldBefore = child.Position();
        const Quaternion rotationBefore = child.Rotation();

        child.SetParent(&parent, keepWorld);
        EXPECT_EQ(child.Parent(), &parent);
        EXPECT_EQ(parent.GetChild(0), &child);
        if (keepWorld) {
            EXPECT_TRUE(Near(child.Position(), worldBefore));
            EXPECT_TRUE(SameRotation(child.Rotation(), rotationBefore));
            EXPECT_TRUE(Near(child.LossyScale(), {1, 1, 1}));
            // Worked through: (1,2,3) - (0,0,5) = (1,2,-2); undoing the half turn gives (-1,2,2);
            // dividing x by 2 gives (-0.5,2,2).
            EXPECT_TRUE(Near(child.LocalPosition(), {-0.5f, 2, 2}));
        } else {
            EXPECT_TRUE(Near(child.LocalPosition(), {1, 2, 3}));
            // The other way round: (1,2,3) is scaled to (2,2,3), turned to (-2,2,-3), then moved
            // by (0,0,5).
            EXPECT_TRUE(Near(child.Position(), {-2, 2, 2}));
            EXPECT_TRUE(Near(child.Forward(), {-1, 0, 0}));
        }

        // And back out to the root.
        const Vector3 worldInside = child.Position();
        child.SetParent(nullptr, keepWorld);
        EXPECT_EQ(child.Parent(), nullptr);
        EXPECT_EQ(parent.ChildCount(), 0);
        if (keepWorld) {
            EXPECT_TRUE(Near(child.Position(), worldInside));
        } else {
            // At the root the local pose is the world pose, so the untouched local (1,2,3) becomes
            // the world position again.
            EXPECT_TRUE(Near(child.Position(), {1, 2, 3}));
        }
    }
}

TEST_F(Transforms, AParentCannotBecomeItsOwnDescendant) {
    Transform& a = Make("A");
    Transform& b = Make("B");
    Transform& c = Make("C");
    b.SetParent(&a);
    c.SetParent(&b);
    // Both calls would close a loop, first through the chain, then on itself, and have to leave
    // the hierarchy as it was. Walks up the parents, such as ChainRotation below, end only at a
    // null parent and would not stop in a loop.
    a.SetParent(&c);
    a.SetParent(&a);
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_TRUE(c.IsChildOf(a));
    EXPECT_FALSE(a.IsChildOf(c));
    EXPECT_EQ(c.Root(), &a);
}

TEST_F(Transforms, SiblingOrderCanBeChanged) {
    Transform& root = Make("Root");
    Transform& a = Make("A");
    Transform& b = Make("B");
    Transform& c = Make("C");
    for (Transform* t : {&a, &b, &c}) {
        t->SetParent(&root);
    }
    EXPECT_EQ(c.GetSiblingIndex(), 2);
    c.SetSiblingIndex(0);
    EXPECT_EQ(root.GetChild(0), &c);
    EXPECT_EQ(a.GetSiblingIndex(), 1);
    c.SetAsLastSibling();
    EXPECT_EQ(root.GetChild(2), &c);
    // An index past the end is not an error; it puts A last, giving B, C, A. Reading a child
    // outside 0 to 2, by contrast, returns null.
    a.SetSiblingIndex(99);
    EXPECT_EQ(root.GetChild(2), &a);
    EXPECT_EQ(root.GetChild(3), nullptr);
    EXPECT_EQ(root.GetChild(-1), nullptr);
}

TEST_F(Transforms, LookAtTurnsTheForwardAxisOntoTheTarget) {
    const struct {
        Vector3 from, target;
        Vector3 forward;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 5}, {0, 0, 1}},
        {{0, 0, 0}, {0, 0, -5}, {0, 0, -1}},
        {{0, 0, 0}, {3, 0, 0}, {1, 0, 0}},
        {{1, 1, 1}, {1, 1, -9}, {0, 0, -1}},
        {{0, 10, -10}, {0, 0, 0}, {0, -0.7071068f, 0.7071068f}}, // a camera looking down at its target
    };
    Transform& t = Make("Camera");
    for (const auto& c : cases) {
        SCOPED_TRACE(Str(c.target));
        t.SetPosition(c.from);
        // The rotation follows from target minus position, so the position has to be set first.
        // For the camera case that is (0,-10,10), of length 14.14, which gives the 0.7071 in y and
        // z.
        t.LookAt(c.target);
        EXPECT_TRUE(Near(t.Forward(), c.forward));
        EXPECT_GT(t.Up().y, 0.0f) << "stays upright";
        EXPECT_NEAR(t.Right().y, 0.0f, 1e-5f) << "no roll";
    }
    // Looking at its own position leaves the rotation alone.
    t.SetEulerAngles({0, 45, 0});
    const Quaternion before = t.Rotation();
    // Target minus position is the zero vector here, which has no direction to turn to, so the yaw
    // of 45 has to survive unchanged.
    t.LookAt(t.Position());
    EXPECT_TRUE(SameRotation(t.Rotation(), before));
}

TEST_F(Transforms, LookAtWorksInsideARotatedParent) {
    Transform& parent = Make("Rig");
    parent.SetEulerAngles({0, 90, 0});
    parent.SetPosition({5, 0, 0});
    Transform& child = Make("Eye");
    child.SetParent(&parent, false);
    // The child sits at the parent's origin, (5,0,0), so the target lies straight along -z, a
    // world yaw of 180. Storing that as the local rotation without undoing the parent's 90 would
    // give 270 and face -x instead.
    child.LookAt({5, 0, -10});
    EXPECT_TRUE(Near(child.Forward(), {0, 0, -1}));
}

TEST_F(Transforms, EveryLocalChangeBumpsTheVersion) {
    Transform& t = Make("Mover");
    Transform& parent = Make("Parent");
    uint32_t v = t.Version();
    t.SetLocalPosition({1, 0, 0});
    EXPECT_GT(t.Version(), v);
    v = t.Version();
    t.SetEulerAngles({0, 10, 0});
    EXPECT_GT(t.Version(), v);
    v = t.Version();
    t.SetParent(&parent);
    EXPECT_GT(t.Version(), v);
    v = t.Version();
    parent.SetPosition({9, 9, 9});
    // So a version alone does not tell whether the world pose is still current; that also depends
    // on the transforms above.
    EXPECT_EQ(t.Version(), v) << "a parent's move is the parent's change";
}

// The local-to-world matrix built from scratch through the chain, the way the transform builds it.
Matrix4x4 Uncached(const Transform& t) {
    // Reads only local values, so no cached matrix can leak into the expected result.
    const Matrix4x4 local = Matrix4x4::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    // The parent stands on the left: a point goes through the local matrix first, then up the
    // chain. The recursion ends at a root, whose local matrix is its world matrix.
    return t.Parent() != nullptr ? Uncached(*t.Parent()) * local : local;
}

TEST_F(Transforms, CachedWorldMatricesFollowEveryChangeAboveThem) {
    // Root -> Middle -> Leaf, and Other elsewhere. Each case reads every matrix (so each is
    // cached), changes something at or above the leaf and compares with matrices built from
    // scratch. One case reads the middle between two changes: the leaf's matrix must not survive
    // the second one.
    const struct {
        const char* what;
        std::function<void(Transform& root, Transform& middle, Transform& leaf, Transform& other)> change;
    } cases[] = {
        {"root moves",
         [](Transform& r, Transform&, Transform&, Transform&) {
             r.SetLocalPosition({3, 1, 2});
         }},
        {"root turns",
         [](Transform& r, Transform&, Transform&, Transform&) {
             r.SetLocalEulerAngles({0, 30, 5});
         }},
        {"root scales",
         [](Transform& r, Transform&, Transform&, Transform&) {
             r.SetLocalScale({2, 1, 3});
         }},
        {"middle moved in world space",
         [](Transform&, Transform& m, Transform&, Transform&) {
             m.SetPosition({-4, 0, 7});
         }},
        {"middle turned in world space", [](Transform&, Transform& m, Transform&,
                                            Transform&) { m.SetRotation(Quaternion::Euler(10, 80, 0)); }},
        {"middle read, then root moves",
         [](Transform& r, Transform& m, Transform&, Transform&) {
             m.SetLocalPosition({0, 2, 0});
             (void)m.LocalToWorldMatrix();
             r.SetLocalPosition({-1, -1, -1});
         }},
        {"leaf re-parented keeping its world pose",
         [](Transform&, Transform&, Transform& l, Transform& o) { l.SetParent(&o, true); }},
        {"leaf re-parented keeping its local pose",
         [](Transform&, Transform&, Transform& l, Transform& o) { l.SetParent(&o, false); }},
        {"middle taken out to the root",
         [](Transform&, Transform& m, Transform&, Transform&) { m.SetParent(nullptr, false); }},
        {"middle put under a moved object",
         [](Transform&, Transform& m, Transform&, Transform& o) {
             o.SetLocalPosition({0, 0, 9});
             m.SetParent(&o, false);
         }},
        {"middle scaled",
         [](Transform&, Transform& m, Transform&, Transform&) {
             m.SetLocalScale({1, 2, 1});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Transform& root = Make("Root");
        Transform& middle = Make("Middle");
        Transform& leaf = Make("Leaf");
        Transform& other = Make("Other");
        middle.SetParent(&root, false);
        leaf.SetParent(&middle, false);
        root.SetLocalPosition({1, 2, 3});
        root.SetLocalEulerAngles({0, 45, 0});
        middle.SetLocalPosition({0, 0, 4});
        middle.SetLocalScale({0.5f, 0.5f, 0.5f});
        leaf.SetLocalPosition({2, 0, 0});
        leaf.SetLocalEulerAngles({15, 0, 0});
        other.SetLocalPosition({5, 5, 5});
        other.SetLocalEulerAngles({0, -60, 0});
        for (const Transform* t : {&root, &middle, &leaf, &other}) {
            (void)t->LocalToWorldMatrix();
            (void)t->WorldToLocalMatrix();
        }
        // A copy, taken before the change, so it can prove further down that the case changed
        // something at all; a change without effect would pass the other checks.
        const Matrix4x4 before = leaf.LocalToWorldMatrix();

        c.change(root, middle, leaf, other);

        EXPECT_TRUE(leaf.LocalToWorldMatrix() == Uncached(leaf));
        EXPECT_TRUE(leaf.WorldToLocalMatrix() == Uncached(leaf).Inverse());
        EXPECT_FALSE(leaf.LocalToWorldMatrix() == before) << "every case moves the leaf";
        EXPECT_TRUE(Near(leaf.LocalToWorldMatrix().GetPosition(), leaf.Position()));
        // Some cases change or re-parent these two as well, so their caches are checked against a
        // fresh build too.
        for (const Transform* t : {&middle, &other}) {
            EXPECT_TRUE(t->LocalToWorldMatrix() == Uncached(*t)) << t->Name();
            EXPECT_TRUE(t->WorldToLocalMatrix() == Uncached(*t).Inverse()) << t->Name();
        }
    }
}

// The world position and rotation worked out through the chain from scratch, the way the
// transform works them out the first time they are asked for.
Vector3 ChainPosition(const Transform& t) {
    // A root's world position is its local position as stored, with no arithmetic that might alter
    // a bit. The parent's TransformPoint, used for the rest, is itself checked against
    // GeneralPoint further down.
    return t.Parent() != nullptr ? t.Parent()->TransformPoint(t.LocalPosition()) : t.LocalPosition();
}

Quaternion ChainRotation(const Transform& t) {
    Quaternion q = t.LocalRotation();
    for (const Transform* p = t.Parent(); p != nullptr; p = p->Parent()) {
        // Multiplies from the nearest parent outwards: for a leaf that is root * (middle * leaf).
        // Float products depend on the grouping, so another order would give the same rotation but
        // not necessarily the same bits.
        q = p->LocalRotation() * q;
    }
    return q;
}

Vector3 ChainInverse(const Transform& t, const Vector3& world) {
    // Comes down from the root: the point is first brought into the parent's space, then this
    // level is undone.
    const Vector3 p = t.Parent() != nullptr ? ChainInverse(*t.Parent(), world) : world;
    // Undoes the level in the reverse of the order it is applied: position off first, then
    // rotation, and the scale last, in the return.
    const Vector3 unrotated = Quaternion::Inverse(t.LocalRotation()) * (p - t.LocalPosition());
    // A scale of zero has flattened its axis, and the coordinate along it cannot be recovered; 0
    // stands in for it, so that the division by zero is not carried out.
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return Vector3(safeDiv(unrotated.x, t.LocalScale().x), safeDiv(unrotated.y, t.LocalScale().y),
                   safeDiv(unrotated.z, t.LocalScale().z));
}

// Bit for bit: a kept value must be the very float the chain gives, signed zeros included.
bool SameBits(const Vector3& a, const Vector3& b) {
    // Comparing with == would treat 0.0 and -0.0 as equal and a NaN as different from itself;
    // comparing bit patterns does neither, which the tests with NaN points need.
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

bool SameBits(const Quaternion& a, const Quaternion& b) {
    return SameBits(Vector3(a.x, a.y, a.z), Vector3(b.x, b.y, b.z)) &&
           std::bit_cast<uint32_t>(a.w) == std::bit_cast<uint32_t>(b.w);
}

TEST_F(Transforms, KeptWorldPositionsAndRotationsFollowEveryChangeAboveThem) {
    // Root -> Middle -> Leaf -> Tip, and Other elsewhere. `read` says which world poses are asked
    // for (and so kept) before the change; afterwards every transform's must be what the chain
    // gives from scratch. Cases that read only some of the chain check that a change still walks
    // down to a kept pose under transforms that keep nothing themselves.
    enum Read { kAll, kTipOnly, kMiddleOnly, kNone };
    const struct {
        const char* what;
        Read read;
        std::function<void(Transform& root, Transform& middle, Transform& leaf, Transform& other)> change;
    } cases[] = {
        {"root moves", kAll,
         [](Transform& r, Transform&, Transform&, Transform&) {
             r.SetLocalPosition({3, 1, 2});
         }},
        {"root moves, only the tip read", kTipOnly,
         [](Transform& r, Transform&, Transform&, Transform&) {
             r.SetPosition({-3, 1, 2});
         }},
        {"root turns, only the tip read", kTipOnly,
         [](Transform& r, Transform&, Transform&, Transform&) {
             r.SetLocalEulerAngles({0, 30, 5});
         }},
        {"root scales", kAll,
         [](Transform& r, Transform&, Transform&, Transform&) {
             r.SetLocalScale({2, 1, 3});
         }},
        {"middle moved in world space", kAll,
         [](Transform&, Transform& m, Transform&, Transform&) {
             m.SetPosition({-4, 0, 7});
         }},
        {"middle turned in world space, only the tip read", kTipOnly,
         [](Transform&, Transform& m, Transform&, Transform&) {
             m.SetRotation(Quaternion::Euler(10, 80, 0));
         }},
        {"middle read, root moved, tip read, root moved again", kMiddleOnly,
         [](Transform& r, Transform&, Transform& l, Transform&) {
             // Drops the pose kept in the middle. Reading the tip then keeps a fresh one further
             // down, and the turn that follows has to reach it as well.
             r.SetLocalPosition({0, 2, 0});
             (void)l.GetChild(0)->Position();
             (void)l.GetChild(0)->Rotation();
             r.SetLocalEulerAngles({0, -20, 0});
         }},
        {"leaf re-parented keeping its world pose", kAll,
         [](Transform&, Transform&, Transform& l, Transform& o) { l.SetParent(&o, true); }},
        {"leaf re-parented keeping its local pose, only the tip read", kTipOnly,
         [](Transform&, Transform&, Transform& l, Transform& o) { l.SetParent(&o, false); }},
        {"middle taken out to the root", kAll,
         [](Transform&, Transform& m, Transform&, Transform&) { m.SetParent(nullptr, false); }},
        {"leaf turned and moved, nothing read", kNone,
         [](Transform&, Transform&, Transform& l, Transform&) {
             l.SetLocalRotation(Quaternion::Euler(0, 0, 40));
             l.SetLocalPosition({-2, 0, 1});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Transform& root = Make("Root");
        Transform& middle = Make("Middle");
        Transform& leaf = Make("Leaf");
        Transform& tip = Make("Tip");
        Transform& other = Make("Other");
        middle.SetParent(&root, false);
        leaf.SetParent(&middle, false);
        tip.SetParent(&leaf, false);
        root.SetLocalPosition({1, 2, 3});
        root.SetLocalEulerAngles({0, 45, 0});
        middle.SetLocalPosition({0, 0, 4});
        middle.SetLocalScale({0.5f, 0.5f, 0.5f});
        middle.SetLocalEulerAngles({0, 0, 30});
        leaf.SetLocalPosition({2, 0, 0});
        leaf.SetLocalEulerAngles({15, 0, 0});
        tip.SetLocalPosition({0, 1, -0.0f});
        other.SetLocalPosition({5, 5, 5});
        other.SetLocalEulerAngles({0, -60, 0});
        Transform* const all[] = {&root, &middle, &leaf, &tip, &other};
        const Vector3 probe(0.25f, -3, 7);
        const Vector3 tipBefore = tip.Position();
        for (Transform* t : all) {
            const bool read = c.read == kAll || (c.read == kTipOnly && t == &tip) ||
                              (c.read == kMiddleOnly && t == &middle);
            if (read) {
                // Each read is compared with the chain at once, so a wrong value after the change
                // can be put down to the change and not to the first calculation.
                EXPECT_TRUE(SameBits(t->Position(), ChainPosition(*t))) << t->Name();
                EXPECT_TRUE(SameBits(t->Rotation(), ChainRotation(*t))) << t->Name();
                EXPECT_TRUE(SameBits(t->InverseTransformPoint(probe), ChainInverse(*t, probe))) << t->Name();
            }
        }

        c.change(root, middle, leaf, other);

        // Guards against a case with no effect, in which a stale kept value would still be right
        // and the checks below would prove nothing.
        EXPECT_FALSE(tip.Position() == tipBefore) << "every case moves the tip";
        for (Transform* t : all) {
            EXPECT_TRUE(SameBits(t->Position(), ChainPosition(*t))) << t->Name();
            EXPECT_TRUE(SameBits(t->Rotation(), ChainRotation(*t))) << t->Name();
            // The first question may work the value out and keep it; this one then reads what was
            // kept, so both paths are compared with the chain.
            EXPECT_TRUE(SameBits(t->Position(), ChainPosition(*t))) << t->Name() << ", asked again";
            EXPECT_TRUE(SameBits(t->InverseTransformPoint(probe), ChainInverse(*t, probe))) << t->Name();
        }
    }
}

// The general product through the chain, level by level, whatever the level's pose.
Vector3 GeneralPoint(const Transform& t, const Vector3& local) {
    // Applies scale, rotation and position in that order at each level and hands the result to the
    // parent, with no short way for an identity rotation or a scale of one. The results are thus
    // the reference for TransformPoint, down to how rounding, NaN and signed zeros come out.
    const Vector3 scaled(local.x * t.LocalScale().x, local.y * t.LocalScale().y, local.z * t.LocalScale().z);
    const Vector3 p = t.LocalRotation() * scaled + t.LocalPosition();
    return t.Parent() != nullptr ? GeneralPoint(*t.Parent(), p) : p;
}

TEST_F(Transforms, PointsThroughUnturnedUnscaledLevelsGiveTheGeneralProductsToTheLastBit) {
    // Levels without rotation or scale pass points through as sums and differences; those must
    // be the general products' very floats: zeros of either sign in the point, the position or
    // both, infinities, NaNs and the largest floats included.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // Among sums of these, big + big overflows to infinity and big - big gives 0: the point (big,
    // big, -big) at the place (big, -big, 1) meets both, on x and y.
    const Vector3 places[] = {
        {-166, -3.4f, -29}, {0, 0, 0}, {-0.0f, 5, -0.0f}, {big, -big, 1}, {tiny, 0, -tiny}};
    // Zero times infinity or NaN is NaN, so a full product with a rotation's zero terms can spread
    // one such component to the others, where a bare sum would not. The infinite and NaN points
    // hold the shortcut to the product's result.
    const Vector3 points[] = {{1.5f, -3.4f, 20}, {0, 0, 0},        {-0.0f, -0.0f, -0.0f}, {0, -0.0f, 7},
                              {166, 3.4f, 29},   {inf, 1, 2},      {1, -inf, 2},          {nan, 0, 1},
                              {big, big, -big},  {tiny, -tiny, 0}, {1e-30f, -1e30f, 3}};
    Transform& top = Make("Top");
    Transform& spawner = Make("Spawner");
    Transform& civilian = Make("Civilian");
    civilian.SetParent(&spawner, false);
    // The spawner as a root first (a civilian's world position is then kept as it is written),
    // then under the top.
    for (Transform* above : {static_cast<Transform*>(nullptr), &top}) {
        spawner.SetParent(above, false);
        for (const Vector3& place : places) {
            for (const Vector3& point : points) {
                std::ostringstream what;
                what << (above != nullptr ? "under the top " : "as a root ") << "at " << place.x << ","
                     << place.y << "," << place.z << " point " << point.x << "," << point.y << "," << point.z;
                SCOPED_TRACE(what.str());
                spawner.SetLocalPosition(place);
                top.SetLocalPosition(Vector3(place.y, place.z, place.x));
                EXPECT_TRUE(SameBits(spawner.TransformPoint(point), GeneralPoint(spawner, point)));
                EXPECT_TRUE(SameBits(top.TransformPoint(point), GeneralPoint(top, point)));
                EXPECT_TRUE(SameBits(spawner.InverseTransformPoint(point), ChainInverse(spawner, point)));
                civilian.SetPosition(point);
                EXPECT_TRUE(SameBits(civilian.LocalPosition(), ChainInverse(spawner, point)));
                // Reads back what the stored local position gives, which need not be the point
                // that was written. With the spawner at x = -166 as a root and a point at x =
                // 1e-30, the local x rounds to 166 and the position comes back as 0.
                EXPECT_TRUE(SameBits(civilian.Position(), GeneralPoint(spawner, civilian.LocalPosition())));
                // What was kept on the write goes when the spawner moves.
                civilian.SetPosition(point);
                // Moves the parent after the write, so a position kept for the civilian at that
                // moment is out of date and has to be worked out anew from the unchanged local
                // one.
                spawner.SetLocalPosition(Vector3(place.x + 1, place.y, place.z));
                EXPECT_TRUE(SameBits(civilian.Position(), GeneralPoint(spawner, civilian.LocalPosition())));
            }
        }
    }

    // A level that turns or scales, and one that is plain again, each take their own way.
    const Vector3 point(2, -0.0f, 5);
    // The steps build on one another and their order counts. The first four turn the spawner and
    // straighten it, then scale it and set it back to one; the fifth gives the top a yaw of 30,
    // which stays to the end. After the last, the spawner faces 180 in the world, a local yaw of
    // 150.
    const std::function<void()> changes[] = {
        [&] {
            spawner.SetLocalEulerAngles({0, 90, 0});
        },
        [&] { spawner.SetLocalRotation(Quaternion::identity); },
        [&] {
            spawner.SetLocalScale({1, 2, 1});
        },
        [&] {
            spawner.SetLocalScale({1, 1, 1});
        },
        [&] { top.SetRotation(Quaternion::Euler(0, 30, 0)); },
        [&] { spawner.SetParent(nullptr, true); }, // keeps the world pose: turned locally now
        [&] { spawner.SetParent(&top, true); },    // plain again under the turned top
        [&] { spawner.SetRotation(Quaternion::Euler(0, 180, 0)); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE("change " + std::to_string(i));
        changes[i]();
        // A change to an upper level reaches the levels under it, so all three are compared each
        // time, not just the one that was changed.
        for (const Transform* t : {&top, &spawner, &civilian}) {
            EXPECT_TRUE(SameBits(t->TransformPoint(point), GeneralPoint(*t, point))) << t->Name();
            EXPECT_TRUE(SameBits(t->InverseTransformPoint(point), ChainInverse(*t, point))) << t->Name();
        }
        // Runs the write path again too, with the spawner now turned, scaled or plain as the step
        // left it.
        civilian.SetPosition({-150, -3.4f, -20});
        EXPECT_TRUE(SameBits(civilian.Position(), GeneralPoint(spawner, civilian.LocalPosition())));
    }
}

TEST_F(Transforms, SettingPositionAndRotationTogetherIsSettingThemOneAfterTheOther) {
    // Two identical trees, one set in one call, the other in two; under a turned and scaled
    // parent, a plain root and none. Everything either shows must be the same to the last bit.
    struct Tree {
        Transform* parent;
        Transform* node;
        Transform* child;
    };
    // Kind 0 leaves the node a root, 1 puts it under a parent that is only moved, and 2 under one
    // that is also turned and scaled unevenly. Called twice with the same kind, it gives two trees
    // with equal local values.
    auto makeTree = [this](int parentKind) {
        Tree t{nullptr, &Make("Node"), &Make("Child")};
        t.child->SetParent(t.node, false);
        t.child->SetLocalPosition({0, 1, 2});
        if (parentKind > 0) {
            t.parent = &Make("Parent");
            t.parent->SetLocalPosition({-166, -3.4f, -29});
            if (parentKind == 2) {
                t.parent->SetLocalEulerAngles({0, 35, 10});
                t.parent->SetLocalScale({2, 1, 0.5f});
            }
            t.node->SetParent(t.parent, false);
        }
        t.node->SetLocalPosition({1, 0, 1});
        return t;
    };
    const Vector3 position(-150.5f, -3.4f, -20.25f);
    const Quaternion rotation = Quaternion::Euler(0, 72, 0);
    for (int parentKind : {0, 1, 2}) {
        SCOPED_TRACE("parent kind " + std::to_string(parentKind));
        Tree together = makeTree(parentKind);
        Tree apart = makeTree(parentKind);
        Transform::ChangeList togetherNotices;
        Transform::ChangeList apartNotices;
        for (Tree* t : {&together, &apart}) {
            // Everything kept and watched first, so that the change has all of it to drop.
            (void)t->node->Position();
            (void)t->node->Rotation();
            (void)t->child->LocalToWorldMatrix();
            (void)t->child->Position();
            // Both watchers use the same tag, 3, so the two lists can be compared directly.
            // Watching the child, while the node is what gets changed, shows that the notice
            // travels down the tree.
            t->child->Watch(t == &together ? &togetherNotices : &apartNotices, 3);
        }
        const uint32_t versionBefore = together.node->Version();
        together.node->SetPositionAndRotation(position, rotation);
        apart.node->SetPosition(position);
        apart.node->SetRotation(rotation);
        EXPECT_EQ(together.node->Version(), apart.node->Version());
        // The combined call counts as two changes, one for each value, so a caller that compares
        // versions sees no difference between the two ways.
        EXPECT_EQ(together.node->Version(), versionBefore + 2);
        EXPECT_TRUE(SameBits(together.node->LocalPosition(), apart.node->LocalPosition()));
        EXPECT_TRUE(SameBits(together.node->LocalRotation(), apart.node->LocalRotation()));
        EXPECT_EQ(togetherNotices, apartNotices);
        // One entry for two changes: after the first, the child's notice is still waiting to be
        // taken, so the second adds none.
        EXPECT_EQ(togetherNotices.size(), 1u);
        for (auto pick : {&Tree::node, &Tree::child}) {
            const Transform& a = *(together.*pick);
            const Transform& b = *(apart.*pick);
            EXPECT_TRUE(SameBits(a.Position(), b.Position())) << a.Name();
            EXPECT_TRUE(SameBits(a.Rotation(), b.Rotation())) << a.Name();
            // Agreeing with each other is not enough, as both trees could share one error; this
            // ties the pair to the chain worked out from scratch.
            EXPECT_TRUE(SameBits(a.Position(), ChainPosition(a))) << a.Name();
            EXPECT_TRUE(a.LocalToWorldMatrix() == b.LocalToWorldMatrix()) << a.Name();
        }
    }
}

// A watched transform notices every change of its world matrix and of its object's active
// state, once until the notice is taken; while it has none, its stamp and active state must be
// what they were. Root -> Middle -> Leaf (watched), and Other elsewhere; every matrix and kept
// position is asked for first, so that a drop walks the whole chain.
TEST_F(Transforms, AWatchedTransformNoticesEveryChangeOfItsMatrixOrActiveState) {
    using Change =
        std::function<void(Transform & root, Transform & middle, Transform & leaf, Transform & other)>;
    const Change nothing = [](Transform&, Transform&, Transform&, Transform&) {};
    const Change rootMoves = [](Transform& r, Transform&, Transform&, Transform&) {
        r.SetLocalPosition({4, 0, 0});
    };
    const struct {
        const char* what;
        Change before; // its notice is taken, the leaf's matrix is not read after it
        Change change;
        bool noticed;
    } cases[] = {
        {"leaf moves", nothing,
         [](Transform&, Transform&, Transform& l, Transform&) {
             l.SetLocalPosition({1, 0, 0});
         },
         true},
        {"root turns", nothing,
         [](Transform& r, Transform&, Transform&, Transform&) {
             r.SetLocalEulerAngles({0, 30, 0});
         },
         true},
        {"middle scales", nothing,
         [](Transform&, Transform& m, Transform&, Transform&) {
             m.SetLocalScale({2, 2, 2});
         },
         true},
        {"leaf re-parented", nothing,
         [](Transform&, Transform&, Transform& l, Transform& o) { l.SetParent(&o, false); }, true},
        {"root moves twice, the leaf read in between", nothing,
         [](Transform& r, Transform&, Transform& l, Transform&) {
             r.SetLocalPosition({0, 1, 0});
             (void)l.LocalToWorldMatrix();
             // The leaf's matrix has been built again and is dropped a second time, but the first
             // notice is still waiting, so the list keeps its single tag.
             r.SetLocalPosition({0, 2, 0});
         },
         true},
        {"middle hidden", nothing,
         [](Transform&, Transform& m, Transform&, Transform&) { m.gameObject().SetActive(false); }, true},
        {"leaf hidden, its matrix not built again since a move", rootMoves,
         [](Transform&, Transform&, Transform& l, Transform&) { l.gameObject().SetActive(false); }, true},
        {"hidden middle shown again",
         [](Transform&, Transform& m, Transform&, Transform&) { m.gameObject().SetActive(false); },
         [](Transform&, Transform& m, Transform&, Transform&) { m.gameObject().SetActive(true); }, true},
        {"other moves", nothing,
         [](Transform&, Transform&, Transform&, Transform& o) {
             o.SetLocalPosition({0, 0, 3});
         },
         false},
        {"root hidden over a hidden middle",
         [](Transform&, Transform& m, Transform&, Transform&) { m.gameObject().SetActive(false); },
         [](Transform& r, Transform&, Transform&, Transform&) { r.gameObject().SetActive(false); }, false},
        {"root moves again before the leaf's matrix is built", rootMoves,
         [](Transform& r, Transform&, Transform&, Transform&) {
             // The leaf's matrix was dropped by the first move and not read since, so there is
             // nothing new to drop and no notice comes. A watcher that takes a notice therefore
             // has to read the matrix before it can count on hearing of the next move.
             r.SetLocalPosition({5, 0, 0});
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Transform& root = Make("Root");
        Transform& middle = Make("Middle");
        Transform& leaf = Make("Leaf");
        Transform& other = Make("Other");
        middle.SetParent(&root, false);
        leaf.SetParent(&middle, false);
        leaf.SetLocalPosition({0, 0, 2});
        std::vector<uint32_t> notices;
        leaf.Watch(&notices, 7);
        for (const Transform* t : {&root, &middle, &leaf, &other}) {
            (void)t->LocalToWorldMatrix();
            (void)t->Position();
        }
        // A first change, its notice taken: the watch must outlive a drop.
        root.SetLocalPosition({0, 0, 1});
        ASSERT_EQ(notices, std::vector<uint32_t>{7});
        // Taking the notice and emptying the list are separate steps. Without the first, a later
        // change would add no tag; without the second, this tag would still be counted in the
        // checks below.
        leaf.TakeChangeNotice();
        notices.clear();
        (void)leaf.LocalToWorldMatrix();
        const uint64_t stamp = leaf.WorldMatrixStamp();
        c.before(root, middle, leaf, other);
        // Has to be asked before the list is emptied below, since the list is the only record of
        // what the first step did.
        const bool built = notices.empty(); // else the leaf's matrix was dropped and is not read again
        leaf.TakeChangeNotice();
        notices.clear();
        const bool active = leaf.gameObject().ActiveInHierarchy();

        c.change(root, middle, leaf, other);

        EXPECT_EQ(leaf.ChangeNoticed(), c.noticed);
        EXPECT_EQ(notices, c.noticed ? std::vector<uint32_t>{7} : std::vector<uint32_t>{});
        EXPECT_EQ(leaf.WatchTag(), 7u);
        if (!c.noticed) {
            EXPECT_EQ(leaf.gameObject().ActiveInHierarchy(), active);
            if (built) {
                // Reached by a row with no first step and no notice, such as "other moves": the
                // stamp taken before must still be that of the leaf's current matrix.
                EXPECT_EQ(leaf.WorldMatrixStamp(), stamp);
            }
        }
        // Nothing more is appended until the notice is taken; once the watch ends, nothing at all.
        leaf.SetLocalPosition({9, 9, 9});
        (void)leaf.LocalToWorldMatrix();
        leaf.SetLocalPosition({8, 8, 8});
        // One tag in all cases. A row with a notice pending adds none for either move. Without
        // one, the first move adds it if the leaf's matrix was built; after "root moves again" it
        // was not, so the read in between builds it and the second move adds the tag.
        EXPECT_EQ(notices.size(), 1u);
        // A null list ends the watch. The notice is then taken and the matrix read, so that the
        // root's move would be reported if the watch were still on.
        leaf.Watch(nullptr, 0);
        leaf.TakeChangeNotice();
        (void)leaf.LocalToWorldMatrix();
        root.SetLocalPosition({0, 7, 0});
        EXPECT_EQ(notices.size(), 1u);
    }
}

} // namespace
} // namespace dvtest
