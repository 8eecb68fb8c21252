/*
 * Casts rays at a small fixed scene and checks which colliders are hit, in what order, and at what
 * distance, point and normal. The fixture rebuilds the scene for each test, which then moves,
 * turns, rescales, reparents or disables parts of it and casts again. The early tests compare with
 * distances worked out by hand. The later ones compare exact floats with a second route to the
 * same answer, either a cast at one collider or a shape posed afresh from its transforms. Those
 * later tests cast after every change, because a shape kept from the cast before is what could go
 * stale.
 */
#include "platform/world/Collider.h"
#include "platform/world/Physics.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <string>
#include <vector>

namespace {

// Reduces hits to object names without sorting them, so one comparison checks both which objects
// were hit and their order.
std::vector<std::string> Names(const std::vector<dv::RaycastHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) {
        out.push_back(h.gameObject().Name());
    }
    return out;
}

// A line of scenery along +z: a solid building on layer 0, a trigger sphere, a capsule.
class RaycastTest : public ::testing::Test {
protected:
    // Along z the ray from the origin enters the building at 10 - 1 = 9 and the sphere at 30 - 1 =
    // 29. The expected distances below rest on these positions and sizes, so a change here has to
    // be carried through to them.
    void SetUp() override {
        building = dv::GameObject::Create("Building");
        building->transform().SetPosition({0, 0, 10});
        auto* box = building->AddComponent<dv::BoxCollider>();
        box->size = {4, 4, 2};
        box->isStatic = true;

        // Layers 0, 20 and 30 differ so that a mask can pick out one object. Layer 7 is left free
        // for the tests that add colliders of their own.
        sphere = dv::GameObject::Create("Sphere");
        sphere->SetLayer(20);
        sphere->transform().SetPosition({0, 0, 30});
        auto* s = sphere->AddComponent<dv::SphereCollider>();
        s->isTrigger = true;
        s->radius = 1.0f;

        capsule = dv::GameObject::Create("Capsule");
        capsule->SetLayer(30);
        capsule->transform().SetPosition({0, 0, 1000});
        // The capsule keeps its default size; the 999.5 expected below means it reaches 0.5
        // towards the ray from z = 1000.
        capsule->AddComponent<dv::CapsuleCollider>();
    }

    // The world is a member, so it exists before SetUp creates the first object. The pointers
    // below it only refer to objects; the fixture never deletes them.
    dvtest::TestWorld world;
    dv::GameObject* building = nullptr;
    dv::GameObject* sphere = nullptr;
    dv::GameObject* capsule = nullptr;
};

// The direction is 2 long on purpose: distances must still come out in world units, so the
// building is at 9 and not at 4.5.
TEST_F(RaycastTest, InfiniteRayReturnsEveryHitNearestFirstTriggersIncluded) {
    auto hits = dv::Physics::RaycastAll({0, 0, 0}, {0, 0, 2});
    ASSERT_EQ(Names(hits), (std::vector<std::string>{"Building", "Sphere", "Capsule"}));
    EXPECT_NEAR(hits[0].distance, 9.0f, 1e-4f);
    EXPECT_NEAR(hits[0].normal.z, -1.0f, 1e-5f);
    EXPECT_NEAR(hits[1].distance, 29.0f, 1e-4f);
    EXPECT_NEAR(hits[1].point.z, 29.0f, 1e-4f);
    // The tolerance is wider here because neighbouring floats near 1000 already lie about 6e-5
    // apart.
    EXPECT_NEAR(hits[2].distance, 999.5f, 1e-3f);
}

TEST_F(RaycastTest, DistanceLayerMaskAndDirectionLimitTheHits) {
    struct Case {
        dv::Vector3 origin;
        dv::Vector3 direction;
        float distance;
        uint32_t mask;
        std::vector<std::string> expected;
    };
    // A range of 30 takes in the sphere's near side at 29, while 8.9 stops just short of the
    // building's face at 9. The mask ~1u clears only bit 0, which drops the building. A ray
    // pointing backwards, a zero direction and a negative distance each give an empty list. At
    // height 5 the ray clears the building's top at 2 and the sphere's at 1. The last ray starts
    // inside the building and must still report it.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, 30.0f, dv::kAllLayers, {"Building", "Sphere"}},
        {{0, 0, 0}, {0, 0, 1}, 8.9f, dv::kAllLayers, {}},
        {{0, 0, 0}, {0, 0, 1}, dv::Mathf::kInfinity, 1u << 20, {"Sphere"}},
        {{0, 0, 0}, {0, 0, 1}, dv::Mathf::kInfinity, ~1u, {"Sphere", "Capsule"}},
        {{0, 0, 0}, {0, 0, -1}, dv::Mathf::kInfinity, dv::kAllLayers, {}},
        {{0, 0, 0}, {0, 0, 0}, dv::Mathf::kInfinity, dv::kAllLayers, {}},
        {{0, 0, 0}, {0, 0, 1}, -1.0f, dv::kAllLayers, {}},
        {{0, 5, 0}, {0, 0, 1}, dv::Mathf::kInfinity, dv::kAllLayers, {}}, // passes over everything
        {{0, 0, 10}, {0, 0, 1}, dv::Mathf::kInfinity, dv::kAllLayers, {"Building", "Sphere", "Capsule"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names(dv::Physics::RaycastAll(c.origin, c.direction, c.distance, c.mask)), c.expected)
            << "origin z " << c.origin.z << " distance " << c.distance;
    }
}

TEST_F(RaycastTest, StartingInsideAShapeHitsItAtDistanceZero) {
    auto hits = dv::Physics::RaycastAll({0, 0, 10}, {0, 0, 1});
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].gameObject().Name(), "Building");
    // Compared exactly: a start inside gives 0 itself, not the distance of 1 to the far face at z
    // = 11.
    EXPECT_EQ(hits[0].distance, 0.0f);
}

// Covers two separate switches: the building's object stays active while its collider is off, and
// the sphere's collider stays enabled while its object is inactive. The capsule still being hit
// shows that the cast itself ran.
TEST_F(RaycastTest, DisabledCollidersAndInactiveObjectsAreNotHit) {
    building->GetComponent<dv::Collider>()->SetEnabled(false);
    sphere->SetActive(false);
    EXPECT_EQ(Names(dv::Physics::RaycastAll({0, 0, 0}, {0, 0, 1})), (std::vector<std::string>{"Capsule"}));
}

// Runs the one-collider cast against each hit of the full cast and demands identical floats. The
// building is turned 30 degrees so its normal is not along an axis, and the direction is 3 long so
// both casts have to normalise it alike.
TEST_F(RaycastTest, OneColliderAnswersAsItsHitInTheWholeCast) {
    building->transform().SetRotation(dv::Quaternion::Euler(0, 30, 0));
    const dv::Vector3 origin{0.5f, 0.25f, -3.0f};
    const dv::Vector3 direction{0.0f, 0.0f, 3.0f};
    const auto all = dv::Physics::RaycastAll(origin, direction);
    ASSERT_EQ(Names(all), (std::vector<std::string>{"Building", "Sphere", "Capsule"}));
    const dv::PhysicsWorld& physics = dv::PhysicsWorld::Current();
    for (const dv::RaycastHit& expected : all) {
        SCOPED_TRACE(expected.gameObject().Name());
        dv::RaycastHit hit;
        ASSERT_TRUE(physics.Raycast(*expected.collider, origin, direction, dv::Mathf::kInfinity, hit));
        EXPECT_EQ(hit.collider, expected.collider);
        EXPECT_EQ(hit.distance, expected.distance);
        EXPECT_EQ(hit.point, expected.point);
        EXPECT_EQ(hit.normal, expected.normal);
    }
    const dv::Collider& box = *building->GetComponent<dv::Collider>();
    struct Case {
        const char* name;
        dv::Vector3 origin, direction;
        float maxDistance;
    };
    // Turned or not, the building reaches at most sqrt(2 * 2 + 1 * 1), about 2.24, from its centre
    // line, so a ray at x = 10 misses it. The limit of 5 is in world units: from z = -3 the box is
    // more than 10 away. Were the limit counted in lengths of the direction, it would reach 15 and
    // hit. The NAN origin must give a plain false.
    const Case misses[] = {
        {"passes beside it", {10, 0, 0}, {0, 0, 1}, dv::Mathf::kInfinity},
        {"points away", origin, {0, 0, -1}, dv::Mathf::kInfinity},
        {"too short", origin, direction, 5.0f},
        {"no direction", origin, {0, 0, 0}, dv::Mathf::kInfinity},
        {"origin not finite", {NAN, 0, 0}, direction, dv::Mathf::kInfinity},
    };
    for (const Case& c : misses) {
        dv::RaycastHit hit;
        EXPECT_FALSE(physics.Raycast(box, c.origin, c.direction, c.maxDistance, hit)) << c.name;
    }
    // This comes last because the misses above mean something only while the collider is enabled.
    // The ray is the one that hit the box earlier, so only the switch can account for the miss.
    building->GetComponent<dv::Collider>()->SetEnabled(false);
    dv::RaycastHit hit;
    EXPECT_FALSE(physics.Raycast(box, origin, direction, dv::Mathf::kInfinity, hit)) << "disabled";
}

TEST_F(RaycastTest, RotatedAndMovedShapesAreHitWhereTheyAreNow) {
    // Moving the building from 10 to 50 puts it behind the sphere at 30, so the order of the hits
    // has to change along with the distance.
    building->transform().SetPosition({0, 0, 50});
    auto hits = dv::Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
    ASSERT_EQ(Names(hits), (std::vector<std::string>{"Sphere", "Building", "Capsule"}));
    building->transform().SetRotation(dv::Quaternion::Euler(0, 45, 0));
    hits = dv::Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
    ASSERT_EQ(hits.size(), 3u);
    // Half extents 2 (x) and 1 (z) turned 45 degrees: along the ray the thinner side limits the
    // box to |z - 50| <= 1 * sqrt(2).
    EXPECT_NEAR(hits[1].distance, 50.0f - std::sqrt(2.0f), 1e-3f);
}

// A collider's world shape is kept between casts; anything that changes it must show at once.
TEST_F(RaycastTest, ChangesToTheShapeOrAnyParentShowInTheNextCast) {
    auto* s = sphere->GetComponent<dv::SphereCollider>();
    // Casts anew on each call and sees only layer 20 within 100, so the building in front of the
    // sphere never gets into the list.
    auto nearest = [] { return dv::Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100.0f, 1u << 20); };
    ASSERT_EQ(nearest().size(), 1u);
    EXPECT_NEAR(nearest()[0].distance, 29.0f, 1e-4f);

    // The near side is the centre minus the radius: 30 - 2 = 28 here, then 30 - 10 - 2 = 18 once
    // the centre is shifted back by 10.
    s->radius = 2.0f;
    EXPECT_NEAR(nearest()[0].distance, 28.0f, 1e-4f);
    s->center = {0, 0, -10};
    EXPECT_NEAR(nearest()[0].distance, 18.0f, 1e-4f);

    auto* parent = dv::GameObject::Create("Parent");
    // Taking on a parent must not move the sphere in the world, so the distance stays 18. Moving
    // that parent by 5 then gives 23.
    sphere->transform().SetParent(&parent->transform());
    EXPECT_NEAR(nearest()[0].distance, 18.0f, 1e-4f);
    parent->transform().SetPosition({0, 0, 5});
    EXPECT_NEAR(nearest()[0].distance, 23.0f, 1e-4f);
    // Halved: the object 15 beyond the parent, its centre 5 back, radius 1.
    parent->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    EXPECT_NEAR(nearest()[0].distance, 5.0f + 15.0f - 5.0f - 1.0f, 1e-4f);
    auto* grandparent = dv::GameObject::Create("Grandparent");
    parent->transform().SetParent(&grandparent->transform());
    // Only the topmost object moves; the sphere and its parent are not touched. The sphere of
    // radius 1 is lifted by 10, clear of the ray at height 0.
    grandparent->transform().SetPosition({0, 10, 0});
    EXPECT_TRUE(nearest().empty());
}

// The world keeps the colliders' shapes by slot; a collider that leaves hands its slot to the last
// one, which must keep its own shape there and not take the one that left.
TEST_F(RaycastTest, ACollidersShapeStaysItsOwnWhenItChangesSlot) {
    auto distances = [] {
        std::vector<std::pair<std::string, float>> out;
        for (const auto& h : dv::Physics::RaycastAll({0, 0, 0}, {0, 0, 1})) {
            // Rounded to tenths so that the pairs can be compared with == against literals such as
            // 9.0f, without a tolerance for each.
            out.emplace_back(h.gameObject().Name(), std::round(h.distance * 10.0f) / 10.0f);
        }
        return out;
    };
    using Hits = std::vector<std::pair<std::string, float>>;
    ASSERT_EQ(distances(), (Hits{{"Building", 9.0f}, {"Sphere", 29.0f}, {"Capsule", 999.5f}}));
    building->GetComponent<dv::Collider>()->SetEnabled(false); // the capsule takes the first slot
    EXPECT_EQ(distances(), (Hits{{"Sphere", 29.0f}, {"Capsule", 999.5f}}));
    // The same cast again with nothing changed in between: the first may have to pose shapes after
    // the change of slots, the second must get the same answer from what was kept.
    EXPECT_EQ(distances(), (Hits{{"Sphere", 29.0f}, {"Capsule", 999.5f}})) << "kept shapes";
    building->GetComponent<dv::Collider>()->SetEnabled(true);
    // Now the sphere's slot is freed, with the building only just back, so a different collider is
    // at risk of answering with a shape that is not its own.
    sphere->GetComponent<dv::Collider>()->SetEnabled(false);
    EXPECT_EQ(distances(), (Hits{{"Building", 9.0f}, {"Capsule", 999.5f}}));
    EXPECT_EQ(distances(), (Hits{{"Building", 9.0f}, {"Capsule", 999.5f}})) << "kept shapes";
}

// A cast at `collider` from a little off its centre, on its layer alone, must meet it once, with
// the distance and normal its freshly posed shape gives (the direction made unit length as the
// cast makes it).
void ExpectTheHitOfAFreshPose(const dv::Collider& collider, int layer) {
    const dv::WorldShape fresh = collider.ComputeWorldShape();
    const dv::Vector3 origin = fresh.center + dv::Vector3(-7.0f, 3.0f, -11.0f);
    // Aims slightly beside the centre, so the ray does not run exactly through it but still meets
    // the small shapes used here. The result is about 13.4 long and goes to RaycastAll as it is,
    // while RayCastShape is given the unit direction.
    const dv::Vector3 dir = fresh.center + dv::Vector3(0.05f, 0.1f, 0) - origin;
    const auto expected = dv::RayCastShape(fresh, origin, dir.Normalized(), dv::Mathf::kInfinity);
    ASSERT_TRUE(expected.has_value());
    const auto hits = dv::Physics::RaycastAll(origin, dir, dv::Mathf::kInfinity, 1u << layer);
    // Exactly one hit is expected, so no other active collider may be on this layer when the
    // helper is called.
    ASSERT_EQ(hits.size(), 1u);
    // Exact equality is intended: a tolerance would hide a kept shape whose floats differ slightly
    // from a fresh one.
    EXPECT_EQ(hits[0].distance, expected->distance);
    EXPECT_EQ(hits[0].normal, expected->normal);
}

// A kept shape is placed anew when its object only moved and made anew when anything it was made
// from turned, grew or changed: either way a cast must give the very floats a fresh pose gives.
// Each collider sits at the end of a chain of transforms (under a root parent, whose turned
// centre is kept too, a longer one placed from kept parts, and one too deep for that); the
// steps move, turn and scale every link and change the settings.
TEST_F(RaycastTest, KeptShapesGiveTheSameHitsAsAFreshPose) {
    constexpr int kLayer = 7;
    // Returns the transforms from the root to the last link, so front() is the root and back() the
    // object that gets the collider. The uneven scales and differing turns make each link affect
    // where the shape ends up.
    auto makeChain = [](int links) {
        std::vector<dv::Transform*> chain;
        for (int i = 0; i < links; ++i) {
            auto* go = dv::GameObject::Create("Link");
            go->SetLayer(kLayer);
            if (!chain.empty()) {
                go->transform().SetParent(chain.back(), false);
            }
            // The local pose is written after the parent is set, so these numbers are relative to
            // the link above.
            go->transform().SetLocalPosition({0.3f * static_cast<float>(i), 0.7f, 0.1f});
            go->transform().SetLocalRotation(dv::Quaternion::Euler(3.0f, 17.0f * static_cast<float>(i), 0));
            go->transform().SetLocalScale({1.1f, 0.9f, 1.3f});
            chain.push_back(&go->transform());
        }
        return chain;
    };
    // Kind 0 is a sphere, 1 a capsule and anything else a box. Each centre lies off the object's
    // origin, so a turn or a scale moves the shape as well as reorienting it.
    auto addShape = [](dv::GameObject& go, int kind) -> dv::Collider* {
        if (kind == 0) {
            auto* c = go.AddComponent<dv::SphereCollider>();
            c->center = {0.1f, 0.4f, -0.2f};
            return c;
        }
        if (kind == 1) {
            auto* c = go.AddComponent<dv::CapsuleCollider>();
            c->center = {0, 0.9f, 0.05f};
            c->radius = 0.35f;
            c->height = 1.8f;
            return c;
        }
        auto* c = go.AddComponent<dv::BoxCollider>();
        c->center = {0.2f, 0.55f, 0};
        c->size = {0.9f, 1.2f, 0.7f};
        return c;
    };
    struct Step {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture; a step works only through
        // the chain and the collider handed to it.
        void (*apply)(const std::vector<dv::Transform*>& chain, dv::Collider& c);
    };
    // The steps build on each other and their order matters. A change that outdates the kept
    // shape, such as a turn, a growth or a new centre, is followed by a mere move, which has to
    // start from the renewed shape and not from the one before it.
    const Step steps[] = {
        {"first cast", [](const auto&, dv::Collider&) {}},
        {"object moves",
         [](const auto& ch, dv::Collider&) {
             ch.back()->SetLocalPosition({1.3f, 0.2f, -0.6f});
         }},
        {"object moves again",
         [](const auto& ch, dv::Collider&) {
             ch.back()->Translate({0.01f, 0, 0.37f});
         }},
        {"root moves",
         [](const auto& ch, dv::Collider&) {
             // The collider's own local position stays as it was; only its world position changes,
             // through the root.
             ch.front()->SetPosition({-2.5f, 0.1f, 3.3f});
         }},
        {"object turns",
         [](const auto& ch, dv::Collider&) { ch.back()->SetRotation(dv::Quaternion::Euler(0, 71, 5)); }},
        {"object moves after turning",
         [](const auto& ch, dv::Collider&) {
             ch.back()->SetLocalPosition({0.4f, -0.3f, 0.9f});
         }},
        {"parent turns",
         [](const auto& ch, dv::Collider&) {
             // The front link is the direct parent only in the chain of 2. In the longer chains
             // the turn has to reach the collider through the links between.
             ch.front()->SetLocalRotation(dv::Quaternion::Euler(0, -33, 0));
         }},
        {"object moves under the turned parent",
         [](const auto& ch, dv::Collider&) {
             ch.back()->SetLocalPosition({0.5f, -0.3f, 0.9f});
         }},
        {"parent grows",
         [](const auto& ch, dv::Collider&) {
             ch.front()->SetLocalScale({1.7f, 1.2f, 0.8f});
         }},
        {"object moves under the grown parent",
         [](const auto& ch, dv::Collider&) {
             ch.back()->SetLocalPosition({0.6f, -0.3f, 0.8f});
         }},
        {"same rotation written again",
         [](const auto& ch, dv::Collider&) {
             // Writing back the value just read changes nothing in the pose, but it is still a
             // write to the rotation. The move after it must come out right whether or not the
             // shape is made anew.
             ch.back()->SetLocalRotation(ch.back()->LocalRotation());
             ch.back()->SetLocalPosition({0.7f, -0.3f, 0.8f});
         }},
        {"centre changes",
         [](const auto&, dv::Collider& c) {
             // No transform is touched in this step, so the change can be noticed only from the
             // collider's own settings.
             c.center = {0.3f, -0.2f, 0.4f};
         }},
        {"object moves with the new centre",
         [](const auto& ch, dv::Collider&) {
             ch.back()->SetLocalPosition({0.2f, 0.3f, 0.1f});
         }},
        {"centre becomes the object's position",
         [](const auto& ch, dv::Collider& c) {
             // With a zero centre the shape sits at the object's own position, whatever the turn
             // and scale. Centre and position change between the same two casts, so both must be
             // taken up together.
             c.center = dv::Vector3::zero;
             ch.back()->SetLocalPosition({0.1f, 0.3f, 0.1f});
         }},
        {"moved with no centre",
         [](const auto& ch, dv::Collider&) {
             ch.back()->SetLocalPosition({0.1f, 0.2f, 0.3f});
         }},
        {"object leaves the chain", [](const auto& ch, dv::Collider&) { ch.back()->SetParent(nullptr); }},
        {"object moves as a root",
         [](const auto& ch, dv::Collider&) {
             ch.back()->SetPosition({4.1f, 0.2f, 1.9f});
         }},
    };
    for (int links : {2, 3, 7}) {
        for (int kind = 0; kind < 3; ++kind) {
            const auto chain = makeChain(links);
            dv::Collider* collider = addShape(chain.back()->gameObject(), kind);
            for (const Step& step : steps) {
                SCOPED_TRACE(testing::Message() << links << " links, shape " << kind << ": " << step.name);
                step.apply(chain, *collider);
                ExpectTheHitOfAFreshPose(*collider, kLayer);
            }
            // The last step took the end link out of the chain, so switching off the root no
            // longer covers it. If either collider stayed active on layer 7, the next chain could
            // get two hits where one is required.
            chain.front()->gameObject().SetActive(false);
            chain.back()->gameObject().SetActive(false);
        }
    }
}

// A crowd member as a match has it: a collider off its object's position, under a root that
// neither turns nor scales, the member and the root moving in turn, with coordinates at zero, minus
// zero and a denormal, and the root turning for a while. Each step must give the hit of a fresh pose.
TEST_F(RaycastTest, MembersOfAPlainRootAreHitWhereAFreshPosePutsThem) {
    constexpr int kLayer = 7;
    auto* root = dv::GameObject::Create("Root");
    auto* member = dv::GameObject::Create("Member");
    member->SetLayer(kLayer);
    member->transform().SetParent(&root->transform(), false);
    auto* collider = member->AddComponent<dv::CapsuleCollider>();
    collider->center = {0, 0.9f, 0};
    collider->radius = 0.35f;
    collider->height = 1.8f;
    // The smallest positive float, far below what adding the root's -4.3 can preserve.
    const float tiny = std::numeric_limits<float>::denorm_min();
    const dv::Quaternion plain = dv::Quaternion::identity;
    const dv::Quaternion turned = dv::Quaternion::Euler(0, 40, 0);
    struct Step {
        const char* name;
        dv::Vector3 local;  // the member's local position
        dv::Vector3 rootAt; // the root's position
        dv::Quaternion rootRotation;
    };
    // Each row gives the whole pose, not a change to the one before. Since -0.0f == 0.0f, a
    // comparison by value cannot tell the minus zero row from the row above it. In the row where
    // the height cancels the centre, -0.9 + 0.9 leaves the capsule's centre at the root's own
    // height.
    const Step steps[] = {
        {"first cast", {3.5f, 0.25f, -7.75f}, {0, 0, 0}, plain},
        {"member moves", {3.625f, 0.2f, -7.7f}, {0, 0, 0}, plain},
        {"root moves", {3.625f, 0.2f, -7.7f}, {10.5f, 0.1f, -4.3f}, plain},
        {"member at x zero", {0, 0.2f, -7.7f}, {10.5f, 0.1f, -4.3f}, plain},
        {"member at x minus zero", {-0.0f, 0.2f, -7.7f}, {10.5f, 0.1f, -4.3f}, plain},
        {"member at a denormal z", {1.5f, 0.2f, tiny}, {10.5f, 0.1f, -4.3f}, plain},
        {"height cancels the centre", {1.5f, -0.9f, 2.0f}, {10.5f, 0.1f, -4.3f}, plain},
        {"root turns", {1.5f, 0.3f, 2.0f}, {10.5f, 0.1f, -4.3f}, turned},
        {"member moves under the turned root", {1.75f, 0.3f, 2.5f}, {10.5f, 0.1f, -4.3f}, turned},
        {"root turns back", {1.75f, 0.3f, 2.5f}, {10.5f, 0.1f, -4.3f}, plain},
        {"member moves again", {2.0f, 0.35f, 2.5f}, {11.0f, 0.1f, -4.3f}, plain},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // All three values are written at every step, even those equal to the last, so writes that
        // change nothing are mixed in with real ones.
        member->transform().SetLocalPosition(step.local);
        root->transform().SetPosition(step.rootAt);
        root->transform().SetLocalRotation(step.rootRotation);
        ExpectTheHitOfAFreshPose(*collider, kLayer);
    }
}

TEST_F(RaycastTest, RaycastGivesTheNearestHit) {
    dv::RaycastHit hit;
    // Starting at z = 20 leaves the building behind, so the sphere is the nearest, 9 ahead. The
    // limit of 5 in the second cast therefore finds nothing.
    ASSERT_TRUE(dv::Physics::Raycast({0, 0, 20}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject().Name(), "Sphere");
    EXPECT_FALSE(dv::Physics::Raycast({0, 0, 20}, {0, 0, 1}, hit, 5.0f));
}

} // namespace
