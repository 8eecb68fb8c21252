/*
 * Checks the visibility answers and the "Visible"/"Invisible" notices that follow when objects,
 * boxes and cameras change. The first tests share a fixture and compare a model's log with the
 * expected notices after stepping the world; reading that log also empties it, so a check covers
 * what came since the last read. The later tests change a scene, step once or more, and compare
 * the stored answers with a frustum test computed on the spot. A change shows in the answers after
 * the next step, so the order is change, step, then check.
 */
#include "platform/world/Visibility.h"
#include "platform/world/BoundsComponent.h"
#include "platform/world/Camera.h"
#include "platform/world/Renderer.h"
#include "platform/world/WorldSystems.h"
#include "tests/support/TestWorld.h"
#include "tests/world/WorldTestKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using worldtest::LogOf;
using worldtest::MakeModel;
using worldtest::NoticeLog;
using worldtest::Notices;

// A camera at the origin looking along +z, and a model with a renderer.
class VisibilityTest : public ::testing::Test {
protected:
    // No step is taken here, so the model's first notice is still to come when a test body starts.
    // A test can therefore add components, switch things off or move the model before the first
    // answer is worked out.
    void SetUp() override {
        auto* camGo = dv::GameObject::Create("Camera");
        camera = camGo->AddComponent<dv::Camera>();
        // The depths used in the tests lean on this value: z = 200 is beyond it, and a centre at
        // 99.9 lies just inside.
        camera->farClipPlane = 100.0f;
        model = MakeModel("Model", {0, 0, 10});
    }

    // A member, so it is constructed before SetUp creates the camera and the model, and destroyed
    // after the test body has ended.
    dvtest::TestWorld world;
    dv::Camera* camera = nullptr;
    dv::GameObject* model = nullptr;
};

TEST_F(VisibilityTest, NoticesComeOnlyWhenTheStateChanges) {
    world.Step();
    EXPECT_EQ(LogOf(model).Take(), Notices({"Visible"}));
    // Three more steps with nothing moved: the state stays visible, so a notice sent per step
    // instead of per change would show up here.
    world.Step(3);
    EXPECT_TRUE(LogOf(model).Take().empty());

    model->transform().SetPosition({0, 0, -10}); // behind the camera
    world.Step(3);
    EXPECT_EQ(LogOf(model).Take(), Notices({"Invisible"}));
    // From behind the camera to past the far plane is invisible to invisible, so the log must stay
    // empty although the object moved.
    model->transform().SetPosition({0, 0, 200}); // past the far plane
    world.Step();
    EXPECT_TRUE(LogOf(model).Take().empty());
    model->transform().SetPosition({0, 0, 99.9f}); // its box reaches inside
    world.Step();
    EXPECT_EQ(LogOf(model).Take(), Notices({"Visible"}));
}

// With a starting state of visible, the first step would send "Invisible" to this model. Two steps
// are run so that a late notice would be caught too.
TEST_F(VisibilityTest, BoundsStartInvisibleSoAnOffScreenModelHearsNothing) {
    auto* off = MakeModel("Off", {0, 0, -50});
    world.Step(2);
    EXPECT_TRUE(LogOf(off).Take().empty());
    EXPECT_FALSE(off->GetComponent<dv::Renderer>()->isVisible());
}

// Switching the renderer off stops neither the test nor the notices: the model hears both changes,
// just as an enabled one would.
TEST_F(VisibilityTest, ASwitchedOffRendererIsStillTested) {
    model->GetComponent<dv::Renderer>()->SetEnabled(false);
    world.Step();
    EXPECT_EQ(LogOf(model).Take(), Notices({"Visible"}));
    model->transform().SetPosition({0, 0, -10});
    world.Step();
    EXPECT_EQ(LogOf(model).Take(), Notices({"Invisible"}));
}

TEST_F(VisibilityTest, OnlyTheObjectCarryingTheBoundsIsNotified) {
    // The probe lives on the root; the renderer on a child. Each object hears its own bounds.
    auto* root = dv::GameObject::Create("Root");
    root->transform().SetPosition({0, 0, 20});
    root->AddComponent<dv::VisibilityProbe>();
    root->AddComponent<NoticeLog>();
    auto* child = dv::GameObject::Create("Mesh");
    child->transform().SetParent(&root->transform(), false);
    // The local offset adds to the root's position: 20 - 40 puts the child at z = -20, while the
    // root's probe stays in view at 20.
    child->transform().SetLocalPosition({0, 0, -40}); // behind the camera
    child->AddComponent<dv::MeshRenderer>();
    child->AddComponent<NoticeLog>();
    world.Step();
    EXPECT_EQ(LogOf(root).Take(), Notices({"Visible"}));
    EXPECT_TRUE(LogOf(child).Take().empty());
}

TEST_F(VisibilityTest, SeveralBoundsOnOneObjectGiveOneNotice) {
    model->AddComponent<dv::VisibilityProbe>();
    // The box centre is local, so with the model at z = 10 it lands at z = -20. One box out of
    // view must not add an "Invisible" or hold back the "Visible" earned by the others.
    model->AddComponent<dv::MeshRenderer>()->localBounds = dv::Bounds({0, 0, -30}, {1, 1, 1}); // behind
    world.Step();
    EXPECT_EQ(LogOf(model).Take(), Notices({"Visible"}));
}

TEST_F(VisibilityTest, OnlyEnabledWorldCamerasSee) {
    camera->SetEnabled(false);
    world.Step();
    EXPECT_TRUE(LogOf(model).Take().empty());

    auto* uiGo = dv::GameObject::Create("UICamera");
    auto* ui = uiGo->AddComponent<dv::Camera>();
    ui->orthographic = true;
    // Large enough to take in the model at z = 10, so the empty log below comes from the kind of
    // camera and not from its view missing the model.
    ui->orthographicSize = 100.0f;
    world.Step();
    EXPECT_TRUE(LogOf(model).Take().empty()) << "UI cameras do not count";

    // A second world camera looking the other way sees what the first cannot.
    auto* backGo = dv::GameObject::Create("Back");
    backGo->transform().SetEulerAngles({0, 180, 0});
    backGo->AddComponent<dv::Camera>();
    model->transform().SetPosition({0, 0, -10});
    world.Step();
    EXPECT_EQ(LogOf(model).Take(), Notices({"Visible"}));
    // Both changes fall before one step. The first camera gains the model as the second loses it,
    // and the answer is taken over all counting cameras together, so no "Invisible" and "Visible"
    // pair may appear.
    camera->SetEnabled(true);
    model->transform().SetPosition({0, 0, 10});
    world.Step();
    EXPECT_TRUE(LogOf(model).Take().empty()) << "still seen, by the other camera now";
}

TEST_F(VisibilityTest, AHiddenObjectKeepsItsStateAndIsToldOnReturnWhenItChanged) {
    world.Step();
    // Drops the first "Visible", so the later checks hear just what hiding and showing cause.
    LogOf(model).Take();
    model->SetActive(false);
    model->transform().SetPosition({0, 0, -10});
    // While hidden, the model is told nothing, neither for being hidden nor for the move. Its last
    // state, visible, is kept and compared with the new answer once it is active again.
    world.Step(2);
    EXPECT_TRUE(LogOf(model).Take().empty());
    model->SetActive(true);
    world.Step();
    EXPECT_EQ(LogOf(model).Take(), Notices({"Invisible"}));
}

TEST_F(VisibilityTest, ANoticeMayDestroyOrHideOtherModels) {
    // Each of the two models targets the other, and both come into view in the same step. The
    // notice loop must cope with an object disappearing after its change was found but before it
    // was told.
    struct HideOthers : dv::Component {
        dv::Ref<dv::GameObject> victim;
        void OnBecameVisible() override {
            // The reference reads as null once its object is destroyed, so it is checked before
            // use.
            if (auto* v = victim.Get()) {
                dv::DestroyImmediate(v);
            }
        }
    };
    auto* other = MakeModel("Other", {1, 0, 10});
    model->AddComponent<HideOthers>()->victim = other;
    other->AddComponent<HideOthers>()->victim = model;
    dv::Ref<dv::GameObject> first = model;
    dv::Ref<dv::GameObject> second = other;
    // This must be the first step, since both models then turn visible together and either one may
    // be told first.
    world.Step();
    // Exactly one of them heard the notice and removed the other.
    EXPECT_NE(static_cast<bool>(first), static_cast<bool>(second));
}

// The world box is kept between steps while nothing changes: a move of a parent, a new local
// box, or a scale must each be seen at the next step.
TEST_F(VisibilityTest, KeptWorldBoxesFollowParentsLocalBoxesAndScale) {
    auto* holder = dv::GameObject::Create("Holder");
    model->transform().SetParent(&holder->transform(), false);
    model->transform().SetLocalPosition({0, 0, 10});
    auto* renderer = model->GetComponent<dv::SkinnedMeshRenderer>();
    // The rows run in order on the same objects and build on each other, so a row that moves
    // something out of view is followed by one that puts it back, or does so itself.
    const struct {
        const char* what;
        std::function<void()> change;
        bool visible;
    } steps[] = {
        {"in front", [] {}, true},
        {"parent moved behind the camera",
         [&] {
             // The model's own transform is untouched; its world z becomes -30 + 10 = -20.
             holder->transform().SetPosition({0, 0, -30});
         },
         false},
        {"parent back",
         [&] {
             holder->transform().SetPosition({0, 0, 0});
         },
         true},
        {"local box moved far to the side",
         [&] {
             renderer->localBounds.center = {500, 0, 0};
         },
         false},
        {"local box back",
         [&] {
             renderer->localBounds.center = {0, 1, 0};
         },
         true},
        {"parent scaled: the model lands past the far plane",
         [&] {
             // The scale also stretches the local offset: 10 * 20 = 200, past the far plane at
             // 100.
             holder->transform().SetLocalScale({1, 1, 20});
         },
         false},
        {"parent turned round, scale kept: behind the camera",
         [&] {
             // The scale is reset in the same change as the turn, so the model ends at z = -10 and
             // not at -200.
             holder->transform().SetLocalScale({1, 1, 1});
             holder->transform().SetEulerAngles({0, 180, 0});
         },
         false},
        {"parent turned back",
         [&] {
             holder->transform().SetEulerAngles({0, 0, 0});
         },
         true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        world.Step();
        EXPECT_EQ(renderer->IsVisible(), s.visible);
        // Recomputed from the local box and the current matrix, so a kept box that missed a change
        // differs here even when the visible answer happens to agree.
        const dv::Bounds fresh = renderer->localBounds.Transformed(model->transform().LocalToWorldMatrix());
        EXPECT_TRUE(renderer->WorldBounds() == fresh);
    }
}

// Boxes that kept still are gathered into cells and settled a cell at a time; moves, new local
// boxes, hiding, new and removed bounds must all reach the answers. After every step each box's
// answer must be what a fresh test of its current world box gives.
TEST_F(VisibilityTest, KeptAndGatheredBoxesAnswerAsAFreshTest) {
    auto* holder = dv::GameObject::Create("Holder");
    std::vector<dv::Ref<dv::GameObject>> city;
    auto build = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            // A grid of 31 columns spaced 9 apart around the camera. For i = 40 the column is 9
            // and the row 1, giving x = -54 and z = -126. Rows repeat after 31, so from i = 961
            // on, buildings start again at the first row's places.
            const float x = static_cast<float>(i % 31 - 15) * 9.0f;
            const float z = static_cast<float>(i / 31 % 31 - 15) * 9.0f;
            dv::GameObject* go = MakeModel("B" + std::to_string(i), {x, 0, z});
            if (i % 9 == 0) {
                // Passing true keeps the world position, so every ninth building stays in its grid
                // place but follows the holder afterwards.
                go->transform().SetParent(&holder->transform(), true);
            }
            // Entries of destroyed buildings stay in the list as null references, so indexes keep
            // their meaning for the later steps that pick every nth one.
            city.push_back(go);
        }
    };
    build(0, 900);
    int checked = 0;
    auto check = [&](const std::string& when) {
        // Built after the step from the camera's present matrices. The fixture's camera is the
        // sole one here, so this one frustum gives the whole answer.
        const dv::Frustum view =
            dv::Frustum::FromMatrix(camera->ProjectionMatrix() * camera->WorldToCameraMatrix());
        for (const auto& ref : city) {
            dv::GameObject* go = ref.Get();
            // An inactive object keeps its old state, which need not agree with a fresh test.
            if (go == nullptr || !go->ActiveInHierarchy()) {
                continue;
            }
            std::vector<dv::BoundsComponent*> bounds;
            go->GetComponents(bounds);
            bool any = false;
            for (const dv::BoundsComponent* b : bounds) {
                const bool fresh = view.Intersects(b->WorldBounds());
                any = any || fresh;
                ASSERT_EQ(b->IsVisible(), fresh) << go->Name() << " " << when;
            }
            // The object's answer is the "or" of its boxes: one box in view is enough.
            ASSERT_EQ(dv::WorldSystems::Get().Visibility().IsVisible(*go), any) << go->Name() << " " << when;
            ++checked;
        }
    };
    auto run = [&](const std::string& what, int frames, const std::function<void(int)>& each) {
        for (int f = 0; f < frames; ++f) {
            each(f);
            world.Step();
            check(what + ", frame " + std::to_string(f));
        }
    };
    auto every = [&](int n, const std::function<void(dv::GameObject&)>& change) {
        for (size_t i = 0; i < city.size(); i += static_cast<size_t>(n)) {
            if (dv::GameObject* go = city[i].Get()) {
                change(*go);
            }
        }
    };
    auto turn = [&](int) {
        // The angles are not reset between steps, so each step begins with the view the previous
        // turning left behind.
        camera->transform().SetEulerAngles(camera->transform().EulerAngles() + dv::Vector3(3, 11, 0));
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"the city as built", [] {}},
        {"still buildings moved",
         [&] { every(7, [](dv::GameObject& go) {
                   // Half the grid spacing.
                   go.transform().Translate({4.5f, 0, 0});
               }); }},
        {"their parent moved",
         [&] {
             holder->transform().Translate({0, 0, 13});
         }},
        {"local boxes grown",
         [&] {
             every(5, [](dv::GameObject& go) {
                 // At 40 wide, a box reaches 20 to each side, past its second neighbours at 18.
                 go.GetComponent<dv::SkinnedMeshRenderer>()->localBounds.SetSize({40, 2, 40});
             });
         }},
        {"hidden, moved and shown",
         [&] {
             every(4, [](dv::GameObject& go) { go.SetActive(false); });
             // A step while they are hidden, so that hiding is dealt with before the move and the
             // return; without it, the three changes would merge into one frame.
             world.Step();
             every(4, [](dv::GameObject& go) {
                 go.transform().Translate({-20, 0, 0});
                 go.SetActive(true);
             });
         }},
        {"second bounds on early objects",
         [&] {
             every(11, [](dv::GameObject& go) {
                 // The probe's box sits 30 ahead of the building's, so the two can answer
                 // differently and the combined answer gets tested.
                 go.AddComponent<dv::VisibilityProbe>()->localBounds = dv::Bounds({0, 0, 30}, {2, 2, 2});
             });
         }},
        {"most of the city destroyed",
         [&] {
             for (size_t i = 0; i < city.size(); ++i) {
                 // Keeps every fifth of the 900 buildings, 180 in all.
                 if (i % 5 != 0 && city[i]) {
                     dv::DestroyImmediate(city[i].Get());
                 }
             }
         }},
        {"new buildings", [&] { build(900, 1200); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        run(s.what, 1, [](int) {});
        // The long still run lets boxes settle before the camera turns, so the next run tests
        // settled boxes against a changing view.
        run(std::string(s.what) + ", camera still", 40, [](int) {});
        run(std::string(s.what) + ", camera turning", 35, turn);
    }
    // Guards against a check that passes by visiting nothing. With 76 frames per step, six steps
    // over 900 buildings, one over 180 and one over 480 come to 460560 visits.
    EXPECT_GT(checked, 100000) << "the check ran over the city";
}

// Only objects that left a change notice have their transform read again, so every way an
// object's box or active state can change must leave one, also for boxes long settled in a
// cell. Each case starts from a fresh scene: the model under a parent under a holder, other
// models before and after it (whose removal moves the watched objects' places around), every
// box settled; after the change every box must answer as a fresh test, the model included.
TEST(VisibilityNotices, EveryChangeToASettledModelIsSeenAtTheNextStep) {
    // The changes get this by reference because some destroy an object and must then clear its
    // pointer, which the final check reads.
    struct Scene {
        dv::GameObject* holder;
        dv::GameObject* parent;
        dv::GameObject* model; // in view, at (0, 0, 10)
        dv::GameObject* first; // the first model made, in view
        dv::GameObject* last;  // the last one made, in view
    };
    const struct {
        const char* what;
        std::function<void(Scene&, dvtest::TestWorld&)> change;
        bool visible; // the model's answer after it
    } cases[] = {
        {"holder moved behind the camera",
         [&](Scene& s, dvtest::TestWorld&) {
             s.holder->transform().SetPosition({0, 0, -40});
         },
         false},
        {"parent turned round",
         [&](Scene& s, dvtest::TestWorld&) {
             s.parent->transform().SetEulerAngles({0, 180, 0});
         },
         false},
        {"model put under an object behind the camera",
         [&](Scene& s, dvtest::TestWorld&) {
             auto* behind = dv::GameObject::Create("Behind");
             behind->transform().SetPosition({0, 0, -40});
             // Passing false keeps the local position (0, 0, 10), so the model lands at z = -30.
             s.model->transform().SetParent(&behind->transform(), false);
         },
         false},
        {"local box moved to the side",
         [&](Scene& s, dvtest::TestWorld&) {
             s.model->GetComponent<dv::SkinnedMeshRenderer>()->localBounds.center = {500, 0, 0};
         },
         false},
        {"parent hidden, holder moved away, parent shown",
         [](Scene& s, dvtest::TestWorld& world) {
             s.parent->SetActive(false);
             // The step lets the hiding take effect first, so the holder moves while the model is
             // inactive and the move has to be noticed on its return.
             world.Step();
             s.holder->transform().SetPosition({0, 0, -40});
             s.parent->SetActive(true);
         },
         false},
        {"model hidden and shown in the same frame after a move",
         [&](Scene& s, dvtest::TestWorld&) {
             s.model->SetActive(false);
             s.model->transform().SetLocalPosition({0, 0, -50});
             s.model->SetActive(true);
         },
         false},
        {"the first model destroyed, the last one moved away",
         [&](Scene& s, dvtest::TestWorld&) {
             dv::DestroyImmediate(s.first);
             s.first = nullptr;
             // Adds a model right after a removal, so places freed by the first one may be filled
             // again while the last one's change is waiting.
             MakeModel("New", {3, 0, 10});
             s.last->transform().SetPosition({0, 0, -40});
         },
         true},
        {"a moved model destroyed before the step",
         [&](Scene& s, dvtest::TestWorld&) {
             s.first->transform().SetPosition({0, 0, -40});
             // The destroyed object has a change pending when the step begins. It must be passed
             // over without losing the model's own change, made just after.
             dv::DestroyImmediate(s.first);
             s.first = nullptr;
             s.model->transform().SetPosition({0, 0, -40});
         },
         false},
        {"the model's renderer destroyed, a probe behind it left",
         [&](Scene& s, dvtest::TestWorld&) {
             // The probe lands at 10 - 30 = -20. It is added before the renderer goes, so the
             // model still has bounds and must be told "Invisible" through them.
             s.model->AddComponent<dv::VisibilityProbe>()->localBounds = dv::Bounds({0, 0, -30}, {1, 1, 1});
             dv::DestroyImmediate(s.model->GetComponent<dv::SkinnedMeshRenderer>());
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop, so one case's world is destroyed before the next is built.
        dvtest::TestWorld fresh;
        auto* camGo = dv::GameObject::Create("Camera");
        camGo->AddComponent<dv::Camera>()->farClipPlane = 100.0f;
        Scene s{};
        s.first = MakeModel("First", {-2, 0, 10});
        for (int i = 0; i < 20; ++i) {
            // Spread from x = -50 to 45 at z = 30, beside and behind the watched models.
            MakeModel("Filler" + std::to_string(i), {static_cast<float>(i * 5 - 50), 0, 30});
        }
        s.holder = dv::GameObject::Create("Holder");
        s.parent = dv::GameObject::Create("Parent");
        s.parent->transform().SetParent(&s.holder->transform(), false);
        s.model = MakeModel("Model", {0, 0, 10});
        s.model->transform().SetParent(&s.parent->transform(), true);
        s.last = MakeModel("Last", {2, 0, 10});
        // Enough steps for the boxes to settle; with a short run, the change would meet boxes
        // still treated as recently moved.
        fresh.Step(60);
        ASSERT_TRUE(s.model->GetComponent<dv::Renderer>()->isVisible());
        // Removes the "Visible" from the first step, so the log below holds just what the change
        // caused.
        LogOf(s.model).Take();

        c.change(s, fresh);
        fresh.Step();

        EXPECT_EQ(dv::WorldSystems::Get().Visibility().IsVisible(*s.model), c.visible);
        // A model that stays in view must hear nothing, so the expected list is empty in that
        // case.
        EXPECT_EQ(LogOf(s.model).Take(), c.visible ? Notices{} : Notices({"Invisible"}));
        const dv::Frustum view =
            dv::Frustum::FromMatrix(camGo->GetComponent<dv::Camera>()->ProjectionMatrix() *
                                    camGo->GetComponent<dv::Camera>()->WorldToCameraMatrix());
        std::vector<dv::BoundsComponent*> all;
        for (dv::GameObject* go : {s.model, s.first, s.last}) {
            // Null when the change destroyed the first model.
            if (go != nullptr) {
                go->GetComponents(all);
            }
        }
        for (const dv::BoundsComponent* b : all) {
            EXPECT_EQ(b->IsVisible(), view.Intersects(b->WorldBounds())) << b->gameObject().Name();
        }
    }
}

} // namespace
