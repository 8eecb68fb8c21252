/*
 * Places overlapping colliders in a test world, steps it, and compares the trigger notices the
 * objects received with the ones expected. Spheres from MakeSphere carry a log; Take hands over
 * its entries and empties it, so a check covers just the steps since the last Take. Single cases
 * pin down when a contact begins, lasts and ends, and which layers, triggers and static flags
 * allow one. The two crowd tests compare the world's contact count with a plain loop over pairs.
 * The last tests cover reading the layer matrix from project settings and falling back to the
 * built-in one.
 */
#include "platform/assets/Resources.h"
#include "platform/core/Random.h"
#include "platform/world/Collider.h"
#include "platform/world/Physics.h"
#include "tests/support/ResourceFolder.h"
#include "tests/support/TestWorld.h"
#include "tests/world/WorldTestKit.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <set>
#include <utility>

namespace {

using worldtest::LogOf;
using worldtest::MakeSphere;
using worldtest::Notices;

// googletest builds a new fixture object for each test, so a test starts with its own world rather
// than the contacts of the one before.
class ContactTest : public ::testing::Test {
protected:
    dvtest::TestWorld world;
};

TEST_F(ContactTest, BeginContinueEndReachBothObjectsOncePerStep) {
    auto* a = MakeSphere("A", {0, 0, 0}, 20);
    auto* b = MakeSphere("B", {0.8f, 0, 0}, 21, /*trigger=*/false);

    world.Step();
    EXPECT_EQ(LogOf(a).Take(), Notices({"Enter B"}));
    EXPECT_EQ(LogOf(b).Take(), Notices({"Enter A"}));

    // Two steps give two Stay notices per log: one per step, not one for each side of the pair.
    world.Step(2);
    EXPECT_EQ(LogOf(a).Take(), Notices({"Stay B", "Stay B"}));
    EXPECT_EQ(LogOf(b).Take(), Notices({"Stay A", "Stay A"}));

    // 3 is beyond the 1.0 reach of the two radii, so the next step ends the contact by distance,
    // which does send Exit.
    b->transform().SetPosition({3, 0, 0});
    world.Step();
    EXPECT_EQ(LogOf(a).Take(), Notices({"Exit B"}));
    EXPECT_EQ(LogOf(b).Take(), Notices({"Exit A"}));

    // Exit is sent once; further steps apart add nothing.
    world.Step(2);
    EXPECT_TRUE(LogOf(a).Take().empty());
    EXPECT_TRUE(LogOf(b).Take().empty());
}

TEST_F(ContactTest, ContactsArriveBeforeUpdateOfTheSameFrame) {
    struct Order : dv::Component {
        // Has no initial value, and both hooks write through it, so it must be set before the
        // first step.
        std::vector<std::string>* out;
        void OnTriggerEnter(dv::Collider&) override { out->push_back("enter"); }
        void Update() override { out->push_back("update"); }
    };
    std::vector<std::string> order;
    auto* a = MakeSphere("A", {0, 0, 0}, 20);
    MakeSphere("B", {0.5f, 0, 0}, 21);
    a->AddComponent<Order>()->out = &order;
    world.Step(); // Start runs this frame; the contact is found in the same frame, before Update
    // ASSERT rather than EXPECT, because the two lines below index the vector and must not run
    // when it is shorter.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "enter");
    EXPECT_EQ(order[1], "update");
}

// The spheres overlap and layers 20 and 21 touch in the built-in matrix, so the missing trigger is
// the one thing that keeps the logs empty.
TEST_F(ContactTest, TwoSolidCollidersNeverMakeContact) {
    auto* a = MakeSphere("A", {0, 0, 0}, 20, false);
    auto* b = MakeSphere("B", {0.5f, 0, 0}, 21, false);
    world.Step(3);
    EXPECT_TRUE(LogOf(a).Take().empty());
    EXPECT_TRUE(LogOf(b).Take().empty());
}

struct LayerCase {
    int a;
    int b;
    bool touches;
};

class LayerMatrixTest : public ::testing::TestWithParam<LayerCase> {};

// Both spheres are triggers and 0.5 apart, so the layers alone decide. The answer is checked
// twice, by stepping a world and by asking the matrix directly, so a step that ignored the matrix
// would show up.
TEST_P(LayerMatrixTest, BuiltInMatrixDecidesContacts) {
    dvtest::TestWorld world;
    const LayerCase c = GetParam();
    auto* a = MakeSphere("A", {0, 0, 0}, c.a);
    MakeSphere("B", {0.5f, 0, 0}, c.b);
    world.Step();
    EXPECT_EQ(!LogOf(a).Take().empty(), c.touches) << c.a << " / " << c.b;
    EXPECT_EQ(dv::LayerContactMatrix::BuiltIn().Touches(c.a, c.b), c.touches);
}

// Pairs such as 27/20 and 30/27 put the higher number first, so the order of the two layers must
// not matter. 19 and 28 sit just outside the range 20 to 27 and guard its ends. 20/20 and 30/30
// show that a layer in a touching pair need not touch itself.
INSTANTIATE_TEST_SUITE_P(Layers, LayerMatrixTest,
                         ::testing::Values(LayerCase{20, 21, true}, LayerCase{27, 20, true},
                                           LayerCase{20, 30, true}, LayerCase{30, 27, true},
                                           LayerCase{20, 20, false}, LayerCase{30, 30, false},
                                           LayerCase{0, 20, false}, LayerCase{0, 0, false},
                                           LayerCase{19, 20, false}, LayerCase{28, 30, false},
                                           LayerCase{5, 8, false}));

TEST_F(ContactTest, CollidersOfOneObjectDoNotTouchEachOther) {
    auto* a = MakeSphere("A", {0, 0, 0}, 20);
    a->AddComponent<dv::BoxCollider>()->isTrigger = true;
    world.Step(2);
    EXPECT_TRUE(LogOf(a).Take().empty());
}

// What leaving the world does to a contact: disabling the collider or hiding its object ends it
// silently, and coming back while still overlapping begins it again.
struct LeaveCase {
    // Becomes the end of the test's name, so it must be unique in the list and made of letters,
    // digits or underscores.
    const char* name;
    // Plain function pointers; the lambdas below fit because they capture nothing. The back
    // function must undo what leave did, or the last part of the test cannot see a new contact.
    void (*leave)(dv::GameObject*);
    void (*back)(dv::GameObject*);
};

class LeaveTest : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(LeaveTest, LeavingEndsSilentlyAndComingBackBeginsAgain) {
    dvtest::TestWorld world;
    auto* a = MakeSphere("A", {0, 0, 0}, 20);
    auto* b = MakeSphere("B", {0.5f, 0, 0}, 30);
    world.Step();
    ASSERT_EQ(LogOf(a).Take(), Notices({"Enter B"}));
    // Drops B's own Enter, so that the empty check after leaving speaks of the later steps only.
    LogOf(b).Take();

    // Neither Exit nor Stay may come. A moved collider gets an Exit, but one that has left the
    // world does not cause one.
    GetParam().leave(b);
    world.Step(2);
    EXPECT_TRUE(LogOf(a).Take().empty());
    EXPECT_TRUE(LogOf(b).Take().empty());

    // Enter rather than Stay shows that the contact was forgotten while B was away, not merely
    // paused.
    GetParam().back(b);
    world.Step();
    EXPECT_EQ(LogOf(a).Take(), Notices({"Enter B"}));
    EXPECT_EQ(LogOf(b).Take(), Notices({"Enter A"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeaveTest,
    ::testing::Values(LeaveCase{
                          "DisabledCollider",
                          [](dv::GameObject* go) { go->GetComponent<dv::Collider>()->SetEnabled(false); },
                          [](dv::GameObject* go) { go->GetComponent<dv::Collider>()->SetEnabled(true); }},
                      LeaveCase{"InactiveObject", [](dv::GameObject* go) { go->SetActive(false); },
                                [](dv::GameObject* go) { go->SetActive(true); }}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return info.param.name; });

// B and C both overlap A on layers that touch, and are switched off before the first step, so no
// contact exists that could be ended. This checks beginning; LeaveTest checks ending.
TEST_F(ContactTest, ADisabledColliderOrInactiveObjectNeverBeginsAContact) {
    auto* a = MakeSphere("A", {0, 0, 0}, 20);
    auto* b = MakeSphere("B", {0.5f, 0, 0}, 21);
    auto* c = MakeSphere("C", {-0.5f, 0, 0}, 21);
    b->GetComponent<dv::Collider>()->SetEnabled(false);
    c->SetActive(false);
    world.Step(2);
    EXPECT_TRUE(LogOf(a).Take().empty());
}

TEST_F(ContactTest, DestroyingOneSideEndsTheContactWithoutNotices) {
    auto* a = MakeSphere("A", {0, 0, 0}, 20);
    auto* b = MakeSphere("B", {0.5f, 0, 0}, 21);
    world.Step();
    LogOf(a).Take();
    // Destroy is deferred: B still takes part in the following step and A hears one more Stay.
    // After that the contact is gone without an Exit.
    dv::Destroy(b);
    world.Step(); // destruction takes effect at the end of this frame
    EXPECT_EQ(LogOf(a).Take(), Notices({"Stay B"}));
    world.Step(2);
    EXPECT_TRUE(LogOf(a).Take().empty());
}

TEST_F(ContactTest, MovingToLayerZeroEndsTheContactWithExit) {
    auto* a = MakeSphere("A", {0, 0, 0}, 20);
    auto* b = MakeSphere("B", {0.5f, 0, 0}, 21);
    world.Step();
    LogOf(a).Take();
    // B stays in the world here, unlike a hidden or disabled collider, so the pair is still known
    // and ends with Exit. Layers 0 and 20 do not touch in the built-in matrix although the spheres
    // still overlap.
    b->SetLayer(0);
    world.Step();
    EXPECT_EQ(LogOf(a).Take(), Notices({"Exit B"}));
}

// A component that hides the object it touches, as taking a crowd member does.
class HideOther : public dv::Component {
public:
    // Acts at once, in the middle of handing out the notices, before the other object has been
    // told of the contact.
    void OnTriggerEnter(dv::Collider& other) override { other.gameObject().SetActive(false); }
};

TEST_F(ContactTest, AnObjectHiddenByTheOtherSidesHookHearsNothingMore) {
    auto* a = MakeSphere("A", {0, 0, 0}, 20);
    auto* b = MakeSphere("B", {0.5f, 0, 0}, 21);
    // A was created first, so A's components hear the contact first.
    a->AddComponent<HideOther>();
    world.Step();
    EXPECT_EQ(LogOf(a).Take(), Notices({"Enter B"}));
    // No step runs between showing B again and reading its log, so the log holds what B heard in
    // the step above: nothing, although B was half of the contact.
    b->SetActive(true);
    EXPECT_TRUE(LogOf(b).Take().empty());
}

// Trigger notices go to every component of the object, also disabled ones.
TEST_F(ContactTest, DisabledComponentsHearContactsToo) {
    auto* a = MakeSphere("A", {0, 0, 0}, 20);
    MakeSphere("B", {0.5f, 0, 0}, 21);
    // Disables the log component itself, not the collider, so the contact is still made and just
    // the listener is off.
    LogOf(a).SetEnabled(false);
    world.Step();
    EXPECT_EQ(LogOf(a).Take(), Notices({"Enter B"}));
}

TEST_F(ContactTest, StaticCollidersTouchMovingOnesButNotEachOther) {
    auto* box = dv::GameObject::Create("Box");
    box->SetLayer(30);
    auto* boxCollider = box->AddComponent<dv::BoxCollider>();
    boxCollider->isStatic = true;
    boxCollider->isTrigger = true;
    boxCollider->size = {4, 4, 4};
    box->AddComponent<worldtest::NoticeLog>();
    // Lies inside the box, which reaches to x = 2, on a layer that touches 30, and the box is a
    // trigger. Being static on both sides is all that prevents the contact.
    auto* other = MakeSphere("Other", {1, 0, 0}, 20);
    other->GetComponent<dv::Collider>()->isStatic = true;
    world.Step();
    EXPECT_TRUE(LogOf(box).Take().empty());

    auto* mover = MakeSphere("Mover", {10, 0, 0}, 21);
    world.Step();
    EXPECT_TRUE(LogOf(box).Take().empty());
    // The sphere's near side is at 2.3 - 0.5 = 1.8, inside the box's 2. Its centre is 1.3 from
    // Other, more than the two radii of 1.0, so Mover hears of the box alone.
    mover->transform().SetPosition({2.3f, 0, 0}); // sphere reaches into the box (half size 2)
    world.Step();
    EXPECT_EQ(LogOf(box).Take(), Notices({"Enter Mover"}));
    EXPECT_EQ(LogOf(mover).Take(), Notices({"Enter Box"}));
}

TEST_F(ContactTest, WorldScaleGrowsTheShape) {
    auto* a = MakeSphere("A", {0, 0, 0}, 20);
    auto* b = MakeSphere("B", {2.0f, 0, 0}, 21);
    world.Step();
    EXPECT_TRUE(LogOf(a).Take().empty());
    // The scale grows along y while the spheres are apart along x, so this also checks that the
    // largest axis counts for the whole sphere: 0.5 + 2 = 2.5 covers the distance of 2.0, where
    // 1.0 did not.
    b->transform().SetLocalScale({1, 4, 1}); // radius 0.5 * 4 = 2 reaches A
    world.Step();
    EXPECT_EQ(LogOf(a).Take(), Notices({"Enter B"}));
}

// The grid must find exactly the pairs a test of every pair finds, also with colliders far
// bigger than the cells, static ones, and some far outside the grid's coordinate range.
TEST_F(ContactTest, GridFindsTheSamePairsAsTestingEveryPair) {
    // A fixed seed repeats the same layout from run to run, so a failure can be reproduced.
    dv::Random::InitState(7);
    std::vector<dv::GameObject*> objects;
    for (int i = 0; i < 600; ++i) {
        const dv::Vector3 p(dv::Random::Range(0.0f, 40.0f), dv::Random::Range(0.0f, 2.0f),
                            dv::Random::Range(0.0f, 40.0f));
        auto* go =
            MakeSphere("S" + std::to_string(i), p, 20 + i % 8, i % 3 != 0, dv::Random::Range(0.2f, 0.8f));
        // These objects have two colliders, which may both meet the same neighbour and then count
        // as two contacts. For i = 30 the sphere is solid and the capsule a trigger, so the
        // trigger rule has to be applied per collider, not per object.
        if (i % 10 == 0) {
            auto* capsule = go->AddComponent<dv::CapsuleCollider>();
            capsule->isTrigger = true;
            capsule->direction = i % 20 == 0 ? 0 : 2;
            capsule->height = 3.0f;
        }
        objects.push_back(go);
    }
    auto* big = MakeSphere("Big", {20, 0, 20}, 30, true, 15.0f);
    objects.push_back(big);
    auto* building = dv::GameObject::Create("Building");
    building->SetLayer(30);
    building->transform().SetPosition({10, 0, 10});
    building->transform().SetRotation(dv::Quaternion::Euler(0, 30, 0));
    auto* buildingBox = building->AddComponent<dv::BoxCollider>();
    buildingBox->isStatic = true;
    buildingBox->size = {6, 4, 3};
    building->AddComponent<worldtest::NoticeLog>();
    objects.push_back(building);
    // Layers 21 and 22 touch and the spheres are 0.5 apart, so this pair must be found even out
    // there.
    objects.push_back(MakeSphere("Far", {99999, 99999, 99999}, 21));
    objects.push_back(MakeSphere("Far2", {99999.5f, 99999, 99999}, 22));

    std::vector<dv::Collider*> colliders;
    for (auto* go : objects) {
        // Relies on GetComponents adding to the vector; if it cleared it first, only the last
        // object's colliders would be compared.
        go->GetComponents(colliders);
    }
    const auto& matrix = dv::PhysicsWorld::Current().Contacts();
    // Keyed by the smaller id first, so a pair has one form whichever collider comes first in the
    // list.
    std::set<std::pair<int, int>> expected;
    for (size_t i = 0; i < colliders.size(); ++i) {
        for (size_t j = i + 1; j < colliders.size(); ++j) {
            auto* x = colliders[i];
            auto* y = colliders[j];
            // Repeats the contact rules by hand: different objects, at least one trigger, layers
            // that touch, not both static. A new rule in the physics step needs its match here, or
            // the counts part.
            if (&x->gameObject() == &y->gameObject() || (!x->isTrigger && !y->isTrigger) ||
                !matrix.Touches(x->gameObject().Layer(), y->gameObject().Layer()) ||
                (x->isStatic && y->isStatic)) {
                continue;
            }
            if (dv::ShapesOverlap(x->ComputeWorldShape(), y->ComputeWorldShape())) {
                expected.emplace(std::min(x->GetInstanceID(), y->GetInstanceID()),
                                 std::max(x->GetInstanceID(), y->GetInstanceID()));
            }
        }
    }
    world.Step();
    // Guards against an empty comparison: with no expected pairs, the checks below would pass
    // without testing anything.
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(dv::PhysicsWorld::Current().ContactCount(), expected.size());
    size_t enters = 0;
    for (auto* go : objects) {
        for (const auto& n : LogOf(go).Take()) {
            // rfind with position 0 can match at the start only, so this is a prefix test.
            enters += n.rfind("Enter ", 0) == 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(enters, 2 * expected.size()); // each contact begins on both sides
}

// A collider whose box is not finite (a NaN or infinite position, an infinite radius) touches
// nothing, and the pairs around it go on as before; back at a finite place it touches again.
TEST_F(ContactTest, ACollidersBoxThatIsNotFiniteTouchesNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        dv::Vector3 position;
        float radius;
    };
    const Case cases[] = {
        {"NaN position", {nan, 0, 0}, 0.5f},
        {"infinite position", {0, 0, -inf}, 0.5f},
        {"infinite radius", {0, 0, 0}, inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* a = MakeSphere("A", {0, 0, 0}, 20);
        auto* b = MakeSphere("B", {0.5f, 0, 0}, 21);
        // An infinite radius would cover A and B if it were let through, while A and B still have
        // to find each other in the same step.
        auto* odd = MakeSphere("Odd", c.position, 22, true, c.radius);
        world.Step();
        EXPECT_EQ(LogOf(a).Take(), Notices({"Enter B"}));
        EXPECT_EQ(LogOf(odd).Take(), Notices({}));
        // Both values are reset because the cases spoil different ones. From (0, 0, 0.5) A is 0.5
        // away and B about 0.71, both under 1.0.
        odd->GetComponent<dv::SphereCollider>()->radius = 0.5f;
        odd->transform().SetPosition({0, 0, 0.5f});
        world.Step();
        EXPECT_EQ(LogOf(odd).Take(), Notices({"Enter A", "Enter B"}));
        // Removed at once, since a deferred Destroy would leave these spheres overlapping those of
        // the next case during its first step.
        for (auto* go : {a, b, odd}) {
            dv::DestroyImmediate(go);
        }
    }
}

// Step after step, the contacts are those of every pair that touches while the colliders move a
// little (their kept order needs a few swaps), some jump across the area (it is sorted anew), some
// leave and come back (other colliders take their slots), and new ones replace destroyed ones.
// A crowd above the sweep's limit goes through the fine grid instead, with the same pairs.
struct MovingCase {
    const char* name;
    int count;
    float area; // the colliders stand in a square of this side
    int steps;
};

// googletest finds this overload by argument type when it prints a parameter; without it the
// struct would be shown as raw bytes.
void PrintTo(const MovingCase& c, std::ostream* out) {
    *out << c.name;
}

class MovingContactTest : public ::testing::TestWithParam<MovingCase> {
protected:
    dvtest::TestWorld world;
};

TEST_P(MovingContactTest, MovingCollidersKeepMeetingEveryPairThatTouches) {
    const MovingCase& c = GetParam();
    dv::Random::InitState(11);
    std::vector<dv::GameObject*> objects;
    auto make = [&](int i) {
        // All spheres stand at y = 0, so a small area is enough to make them crowd.
        const dv::Vector3 p(dv::Random::Range(0.0f, c.area), 0, dv::Random::Range(0.0f, c.area));
        return MakeSphere("S" + std::to_string(i), p, 20 + i % 4, i % 2 == 0, dv::Random::Range(0.3f, 0.7f));
    };
    for (int i = 0; i < c.count; ++i) {
        objects.push_back(make(i));
    }
    const auto& matrix = dv::PhysicsWorld::Current().Contacts();
    // Counts the pairs from scratch out of the present positions. It skips hidden objects, and
    // needs no check for the same object or for static pairs, since each object here has one
    // collider and none is made static.
    auto touchingPairs = [&] {
        std::vector<const dv::Collider*> colliders;
        std::vector<dv::WorldShape> shapes;
        for (auto* go : objects) {
            if (go->ActiveInHierarchy()) {
                colliders.push_back(go->GetComponent<dv::Collider>());
                shapes.push_back(colliders.back()->ComputeWorldShape());
            }
        }
        size_t pairs = 0;
        for (size_t i = 0; i < colliders.size(); ++i) {
            for (size_t j = i + 1; j < colliders.size(); ++j) {
                const dv::Collider* x = colliders[i];
                const dv::Collider* y = colliders[j];
                if ((x->isTrigger || y->isTrigger) &&
                    matrix.Touches(x->gameObject().Layer(), y->gameObject().Layer()) &&
                    dv::ShapesOverlap(shapes[i], shapes[j])) {
                    ++pairs;
                }
            }
        }
        return pairs;
    };
    size_t contactsSeen = 0;
    for (int step = 0; step < c.steps; ++step) {
        for (size_t i = 0; i < objects.size(); ++i) {
            dv::Transform& t = objects[i]->transform();
            // On steps 9, 19 and so on, every seventh object jumps: 43 of the 300. The rest, and
            // everyone on other steps, drift by at most 0.2 along each axis.
            if (step % 10 == 9 && i % 7 == 0) {
                t.SetPosition({dv::Random::Range(0.0f, c.area), 0, dv::Random::Range(0.0f, c.area)});
            } else {
                t.SetPosition(t.Position() +
                              dv::Vector3(dv::Random::Range(-0.2f, 0.2f), 0, dv::Random::Range(-0.2f, 0.2f)));
            }
        }
        // Spreads the changes over the list: step 1 picks 37, step 5 picks 185 of 300.
        const auto pick = static_cast<size_t>(step * 37) % objects.size();
        // Hidden on step 1, the pair stays away through step 2 and returns on step 3, so the world
        // runs without it for two steps.
        if (step % 4 == 1) {
            objects[pick]->SetActive(false);
            objects[(pick + 1) % objects.size()]->SetActive(false);
        } else if (step % 4 == 3) {
            for (auto* go : objects) {
                go->SetActive(true);
            }
        }
        // At step 5 this meets the hiding above: object 185 is destroyed while inactive and its
        // replacement is active. DestroyImmediate comes before the pointer is overwritten, so the
        // list never holds a dead object.
        if (step % 6 == 5) {
            dv::DestroyImmediate(objects[pick]);
            objects[pick] = make(1000 + step);
        }
        world.Step();
        // Counted after the step, from positions that have not changed since it began. Doing it
        // before the changes above would compare with the wrong layout.
        const size_t expected = touchingPairs();
        ASSERT_EQ(dv::PhysicsWorld::Current().ContactCount(), expected) << "step " << step;
        contactsSeen += expected;
    }
    // Asks for more than 20 contacts per step on average, 800 over the 40 steps of the first case,
    // so agreement on nearly nothing does not pass.
    EXPECT_GT(contactsSeen, static_cast<size_t>(c.steps) * 20u);
}

// The density matches: 300 / 900 is about 0.33 per unit of area and 1300 / 3844 about 0.34. The
// cases thus differ in the number of colliders, not in how crowded they are.
INSTANTIATE_TEST_SUITE_P(Crowds, MovingContactTest,
                         ::testing::Values(MovingCase{"Swept", 300, 30.0f, 40},
                                           // Past the sweep's limit, as dense as the swept case.
                                           MovingCase{"InCells", 1300, 62.0f, 20}),
                         [](const ::testing::TestParamInfo<MovingCase>& info) { return info.param.name; });

// ---- the project's matrix -----------------------------------------------------------------------

TEST(LayerContactsTest, ProjectSettingsPairsReplaceTheBuiltInMatrix) {
    // The names have to be set before parsing, which looks up "Team0" and "Civilian" to find
    // layers 20 and 30.
    dv::Layers::SetName(20, "Team0");
    dv::Layers::SetName(30, "Civilian");
    std::string error;
    auto m = dv::LayerContactMatrix::FromProjectSettings(
        dv::Json::parse(R"({"layerContacts": [[3, 4], ["Team0", "Civilian"], [9, 9]]})"), &error);
    ASSERT_TRUE(m.has_value()) << error;
    EXPECT_TRUE(m->Touches(3, 4));
    // The file lists 3 before 4, and the reverse must hold as well.
    EXPECT_TRUE(m->Touches(4, 3));
    EXPECT_TRUE(m->Touches(20, 30));
    EXPECT_TRUE(m->Touches(9, 9));
    // 20 and 21 touch in the built-in matrix, so this shows that the file's pairs replace it
    // instead of adding to it.
    EXPECT_FALSE(m->Touches(20, 21));
    // Names outlive this test's own objects, so they are cleared for the tests that follow.
    dv::Layers::ClearNames();
}

TEST(LayerContactsTest, UnreadableOrMissingMemberGivesNoMatrix) {
    // The flag says whether an error text is expected. The result is empty for all of them, so the
    // text alone tells a file without the member from one with a bad value.
    const std::pair<const char*, bool> cases[] = {
        {R"({"layers": {}})", false}, // no member: not an error
        {R"({"layerContacts": 5})", true},
        {R"({"layerContacts": [[1]]})", true},
        {R"({"layerContacts": [[1, 40]]})", true},
        {R"({"layerContacts": [["NoSuchLayer", 1]]})", true},
    };
    for (const auto& [text, isError] : cases) {
        // Made anew for each case, so a text left by an earlier one cannot count as this one's
        // error.
        std::string error;
        EXPECT_FALSE(dv::LayerContactMatrix::FromProjectSettings(dv::Json::parse(text), &error).has_value())
            << text;
        EXPECT_EQ(!error.empty(), isError) << text;
    }
}

TEST(LayerContactsTest, TheWorldReadsTheMatrixFromTheProjectSettingsResource) {
    dvtest::ResourceFolder res;
    // Written before the world is made, so the file is in place whenever the world reads it.
    res.Write("ProjectSettings.json", R"({"layerContacts": [[2, 3]]})");
    dvtest::TestWorld world;
    auto* a = MakeSphere("A", {0, 0, 0}, 2);
    auto* b = MakeSphere("B", {0.5f, 0, 0}, 3);
    // Overlaps A as B does, so its layer is what keeps it out.
    auto* c = MakeSphere("C", {-0.5f, 0, 0}, 21);
    world.Step();
    EXPECT_EQ(LogOf(a).Take(), Notices({"Enter B"}));
    EXPECT_EQ(LogOf(b).Take(), Notices({"Enter A"}));
    EXPECT_TRUE(LogOf(c).Take().empty()); // team layers touch nothing under this matrix
    EXPECT_FALSE(dv::Physics::LayersTouch(20, 21));
}

TEST(LayerContactsTest, ABrokenMatrixLogsAnErrorAndKeepsTheBuiltInOne) {
    dvtest::ResourceFolder res;
    res.Write("ProjectSettings.json", R"({"layerContacts": "all"})");
    dvtest::TestWorld world;
    MakeSphere("A", {0, 0, 0}, 20);
    // Exactly one error is expected, and no step is run: it must be in the log once the world and
    // a first collider exist.
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Error, "ProjectSettings: "), 1) << world.log().Dump();
    // True in the built-in matrix, so the unreadable value did not leave an empty one behind.
    EXPECT_TRUE(dv::Physics::LayersTouch(20, 21));
}

} // namespace
