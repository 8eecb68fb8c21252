#include "platform/assets/Template.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Quaternion.h"
#include "platform/world/BoundsComponent.h"
#include "platform/world/Camera.h"
#include "platform/world/Renderer.h"
#include "platform/world/Visibility.h"
#include "platform/world/WorldComponents.h"
#include "platform/world/WorldSystems.h"
#include "tests/support/TestWorld.h"
#include "tests/world/WorldTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using worldtest::LogOf;
using worldtest::MakeModel;
using worldtest::Notices;

// The world box as the plain formula gives it, term by term.
dv::Bounds Reference(const dv::Bounds& local, const dv::Matrix4x4& m) {
    dv::Bounds out;
    out.center = m.MultiplyPoint3x4(local.center);
    for (int row = 0; row < 3; ++row) {
        out.extents[row] = std::fabs(m(row, 0)) * local.extents.x + std::fabs(m(row, 1)) * local.extents.y +
                           std::fabs(m(row, 2)) * local.extents.z;
    }
    return out;
}

// The kept boxes of the visibility step are compared bit for bit, so the world box must come out
// of the same products and sums in the same order whatever the matrix holds.
TEST(LocalBounds, WorldBoxesAreThePlainFormulaToTheLastBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        dv::Matrix4x4 m;
        dv::Bounds local;
    } cases[] = {
        {"identity", dv::Matrix4x4::identity, dv::Bounds({0, 1, 0}, {1, 2, 1})},
        {"turned, scaled and moved",
         dv::Matrix4x4::TRS({3.1f, -0.7f, 1e4f}, dv::Quaternion::Euler(17, 123, -41), {1.3f, 0.2f, 7.0f}),
         dv::Bounds({0.3f, -1.7f, 2.2f}, {0.7f, 3.3f, 1.1f})},
        {"mirrored", dv::Matrix4x4::TRS({-5, 2, 9}, dv::Quaternion::Euler(0, 90, 0), {-1, 1, -2}),
         dv::Bounds({1, 1, 1}, {2, 2, 2})},
        {"sums that round differently in another order",
         dv::Matrix4x4::TRS({1e7f, 3e-3f, -1e7f}, dv::Quaternion::Euler(33, 71, 5), {1e3f, 1e-3f, 1}),
         dv::Bounds({1e-4f, 1e5f, -3.3e2f}, {1e6f, 1e-6f, 3})},
        {"negative zeros", dv::Matrix4x4::TRS({-0.0f, 0, -0.0f}, dv::Quaternion::identity, {-0.0f, 1, 1}),
         dv::Bounds({-0.0f, 0, 0}, {0, -0.0f, 0})},
        {"a flat box", dv::Matrix4x4::TRS({1, 2, 3}, dv::Quaternion::Euler(45, 45, 0), {1, 1, 1}),
         dv::Bounds({0, 0, 0}, {4, 0, 4})},
        {"huge values overflow alike",
         dv::Matrix4x4::TRS({3e38f, 0, 0}, dv::Quaternion::identity, {2e38f, 1, 1}),
         dv::Bounds({3, 0, 0}, {3, 1, 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const dv::Bounds got = c.local.Transformed(c.m);
        const dv::Bounds want = Reference(c.local, c.m);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof(dv::Bounds)), 0);
    }
    // Not-a-number and infinite entries go through the same sums (NaN compares unequal, so the
    // bits are compared as numbers one by one).
    dv::Matrix4x4 odd = dv::Matrix4x4::identity;
    odd(0, 1) = nan;
    odd(1, 3) = inf;
    odd(2, 0) = -inf;
    const dv::Bounds local({1, 2, 3}, {1, 1, 1});
    const dv::Bounds got = local.Transformed(odd);
    const dv::Bounds want = Reference(local, odd);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(std::isnan(got.center[axis]), std::isnan(want.center[axis])) << axis;
        EXPECT_EQ(std::isnan(got.extents[axis]), std::isnan(want.extents[axis])) << axis;
        if (!std::isnan(want.center[axis])) {
            EXPECT_EQ(got.center[axis], want.center[axis]) << axis;
        }
        if (!std::isnan(want.extents[axis])) {
            EXPECT_EQ(got.extents[axis], want.extents[axis]) << axis;
        }
    }
}

// A local box reads as the Bounds it holds, whichever way it was written.
TEST(LocalBounds, ReadsAsTheBoxLastWritten) {
    dvtest::TestWorld world;
    auto* go = dv::GameObject::Create("Model");
    auto* renderer = go->AddComponent<dv::MeshRenderer>();
    EXPECT_EQ(renderer->localBounds, dv::Bounds(dv::Vector3::zero, dv::Vector3::one));
    renderer->localBounds = dv::Bounds({1, 2, 3}, {4, 6, 8});
    EXPECT_EQ(renderer->localBounds, dv::Bounds({1, 2, 3}, {4, 6, 8}));
    renderer->localBounds.center = {-1, 0, 1};
    EXPECT_EQ(renderer->localBounds.Get(), dv::Bounds({-1, 0, 1}, {4, 6, 8}));
    renderer->localBounds.SetSize({2, 2, 2});
    EXPECT_EQ(dv::Vector3(renderer->localBounds.extents), dv::Vector3(1, 1, 1));
    renderer->localBounds.Encapsulate({-1, 5, 1});
    EXPECT_EQ(renderer->localBounds.Max(), dv::Vector3(0, 5, 2));
    EXPECT_EQ(renderer->localBounds.Min(), dv::Vector3(-2, -1, 0));
}

// The visibility step reads a component's local box only when the box says it was written. Each
// case writes the box of a model that has kept still long enough to sit in a cell, in one way,
// alone or with something that moves the model's place in the step's storage about; the next
// step must answer as a fresh test of every box.
TEST(LocalBounds, EveryWriteOfASettledBoxIsSeenAtTheNextStep) {
    struct Scene {
        dv::GameObject* model;  // at (0, 0, 10), in view unless the case starts it behind
        dv::GameObject* other;  // another model in view, made before it
        dv::GameObject* behind; // a model behind the camera, made after it
        std::vector<dv::GameObject*> fillers;
        dv::SkinnedMeshRenderer& Box() const { return *model->GetComponent<dv::SkinnedMeshRenderer>(); }
    };
    // What a hook of the model behind the camera does when it comes into view.
    struct OnSight : dv::Component {
        std::function<void()> then;
        void OnBecameVisible() override {
            if (then) {
                then();
            }
        }
    };
    const dv::Bounds aside({500, 0, 0}, {1, 2, 1});
    const struct {
        const char* what;
        bool startsInView;
        std::function<void(Scene&, dvtest::TestWorld&)> change;
        bool visible; // the model's answer after it
    } cases[] = {
        {"whole box assigned", true, [&](Scene& s, dvtest::TestWorld&) { s.Box().localBounds = aside; },
         false},
        {"centre assigned", true,
         [](Scene& s, dvtest::TestWorld&) {
             s.Box().localBounds.center = {0, 1, -40};
         },
         false},
        {"extents assigned (the box reaches into view from behind)", false,
         [](Scene& s, dvtest::TestWorld&) {
             s.Box().localBounds.extents = {1, 1, 40};
         },
         true},
        {"size set", false,
         [](Scene& s, dvtest::TestWorld&) {
             s.Box().localBounds.SetSize({2, 2, 80});
         },
         true},
        {"a point taken in", false,
         [](Scene& s, dvtest::TestWorld&) {
             s.Box().localBounds.Encapsulate({0, 0, 30});
         },
         true},
        {"copied from another component's box", true,
         [&](Scene& s, dvtest::TestWorld&) {
             auto* spare = dv::GameObject::Create("Spare")->AddComponent<dv::VisibilityProbe>();
             spare->localBounds = aside;
             s.Box().localBounds = spare->localBounds;
         },
         false},
        {"centre copied from another box's centre", true,
         [](Scene& s, dvtest::TestWorld&) {
             s.Box().localBounds.center =
                 s.behind->GetComponent<dv::SkinnedMeshRenderer>()->localBounds.center;
             s.Box().localBounds.center = {0, 1, -40};
         },
         false},
        {"written the same as it was, then moved off by the object", true,
         [](Scene& s, dvtest::TestWorld&) {
             s.Box().localBounds = s.Box().localBounds.Get();
             s.model->transform().SetPosition({0, 0, -40});
         },
         false},
        {"written while hidden, shown a step later", true,
         [&](Scene& s, dvtest::TestWorld& world) {
             s.model->SetActive(false);
             world.Step();
             s.Box().localBounds = aside;
             world.Step();
             s.model->SetActive(true);
         },
         false},
        {"written, then the bounds before it on the object destroyed (it takes their place)", true,
         [](Scene& s, dvtest::TestWorld&) {
             // The probe behind the camera is moved into view and the renderer in view goes: the
             // model stays visible only if the probe's new box is what is tested.
             s.model->GetComponent<dv::VisibilityProbe>()->localBounds = dv::Bounds({0, 1, 0}, {1, 2, 1});
             dv::DestroyImmediate(&s.Box());
         },
         true},
        {"written, then more bounds added to the object (its boxes move to the end)", true,
         [&](Scene& s, dvtest::TestWorld&) {
             s.Box().localBounds = aside;
             s.model->AddComponent<dv::VisibilityProbe>()->localBounds = dv::Bounds({0, 0, -30}, {1, 1, 1});
         },
         false},
        {"written, then most of the scene destroyed (the boxes are laid out anew)", true,
         [&](Scene& s, dvtest::TestWorld&) {
             s.Box().localBounds = aside;
             for (dv::GameObject* filler : s.fillers) {
                 dv::DestroyImmediate(filler);
             }
             s.fillers.clear();
         },
         false},
        {"written by another model's notice during a step", true,
         [&](Scene& s, dvtest::TestWorld& world) {
             s.behind->AddComponent<OnSight>()->then = [&s, aside] { s.Box().localBounds = aside; };
             s.behind->transform().SetPosition({2, 0, 10});
             world.Step();
             ASSERT_TRUE(s.model->GetComponent<dv::Renderer>()->isVisible()) << "written after the test";
         },
         false},
        {"written, and a copy of a renderer made with it (the copy's box comes in as a field)", true,
         [&](Scene& s, dvtest::TestWorld&) {
             dv::RegisterWorldComponents();
             s.Box().localBounds = aside;
             auto* source = dv::GameObject::Create("Source");
             source->transform().SetPosition({1, 0, 10});
             source->AddComponent<dv::MeshRenderer>()->localBounds = aside;
             dv::GameObject* copy = dv::Instantiate(*source);
             ASSERT_NE(copy, nullptr);
             EXPECT_EQ(copy->GetComponent<dv::MeshRenderer>()->localBounds, aside);
             s.fillers.push_back(source);
             s.fillers.push_back(copy);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dvtest::TestWorld world;
        auto* camGo = dv::GameObject::Create("Camera");
        auto* camera = camGo->AddComponent<dv::Camera>();
        camera->farClipPlane = 100.0f;
        Scene s{};
        s.other = MakeModel("Other", {-2, 0, 10});
        s.model = MakeModel("Model", {0, 0, c.startsInView ? 10.0f : -20.0f});
        s.model->AddComponent<dv::VisibilityProbe>()->localBounds = dv::Bounds({0, 0, -60}, {1, 1, 1});
        s.behind = MakeModel("Behind", {0, 0, -40});
        for (int i = 0; i < 150; ++i) {
            s.fillers.push_back(
                MakeModel("Filler" + std::to_string(i), {static_cast<float>(i % 30 * 5 - 75), 0, 40}));
        }
        world.Step(60);
        ASSERT_EQ(s.model->GetComponent<dv::Renderer>()->isVisible(), c.startsInView);
        LogOf(s.model).Take();

        c.change(s, world);
        world.Step();

        EXPECT_EQ(dv::WorldSystems::Get().Visibility().IsVisible(*s.model), c.visible);
        const Notices heard = LogOf(s.model).Take();
        if (c.visible == c.startsInView) {
            EXPECT_TRUE(heard.empty());
        } else {
            EXPECT_EQ(heard, Notices({c.visible ? "Visible" : "Invisible"}));
        }
        const dv::Frustum view =
            dv::Frustum::FromMatrix(camera->ProjectionMatrix() * camera->WorldToCameraMatrix());
        std::vector<dv::BoundsComponent*> all;
        for (dv::GameObject* go : {s.model, s.other, s.behind}) {
            go->GetComponents(all);
        }
        for (dv::GameObject* go : s.fillers) {
            go->GetComponents(all);
        }
        for (const dv::BoundsComponent* b : all) {
            ASSERT_EQ(b->IsVisible(), view.Intersects(b->WorldBounds())) << b->gameObject().Name();
        }
    }
}

} // namespace
