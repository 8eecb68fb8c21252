/*
 * Checks where a camera rig puts its camera while it follows, jumps to or loses a target. The rig
 * moves an object of its own, the camera target, and derives its pose from that object plus
 * distance, height, tilt and heading. Tests move the leader or change a setting, step the world,
 * and compare the camera with Expected(), which computes the same pose independently from the
 * rig's current fields. Smoothing affects only how the camera target travels, so several tests
 * look at that object directly.
 */
#include "platform/world/CameraRig.h"
#include "platform/world/Camera.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kTol = 1e-3f;

void ExpectNear(const dv::Vector3& a, const dv::Vector3& b, float tol = kTol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The rig on "TransformProxy" with its camera on a child, as the camera manager lays it out.
class CameraRigTest : public ::testing::Test {
protected:
    // The camera is parented without an offset of its own, so its world position is the rig's.
    // Height is 0 to keep the leader on the view axis.
    void SetUp() override {
        auto* proxy = dv::GameObject::Create("TransformProxy");
        rig = proxy->AddComponent<dv::CameraRig>();
        auto* camGo = dv::GameObject::Create("Main Camera");
        camGo->transform().SetParent(&proxy->transform(), false);
        camera = camGo->AddComponent<dv::Camera>();
        leader = dv::GameObject::Create("Leader");
        leader->transform().SetPosition({10, 0, 20});
        rig->distance = 22.0f;
        rig->height = 0.0f;
        rig->tilt = 50.0f;
    }

    // Where the formula in CameraRig.h puts the camera for a target at `p`.
    dv::Vector3 Expected(const dv::Vector3& p) const {
        // Reads the rig's fields at call time, so a test that changes them gets the new pose. With
        // the SetUp values and a target at (10, 0, 20) the result is about (10, 16.85, 5.86).
        const dv::Quaternion rotation = dv::Quaternion::Euler(rig->tilt, rig->heading, 0);
        return p + dv::Vector3(0, rig->height, 0) - rotation * dv::Vector3::forward * rig->distance;
    }

    dvtest::TestWorld world;
    dv::CameraRig* rig = nullptr;
    dv::Camera* camera = nullptr;
    dv::GameObject* leader = nullptr;
};

TEST_F(CameraRigTest, FollowWithSnapPlacesTheCameraAtOnceLookingAtTheTarget) {
    rig->Follow(&leader->transform(), true);
    ExpectNear(camera->transform().Position(), Expected({10, 0, 20}));
    // 50 degrees down from 22 units away: about 16.85 up and 14.14 back.
    EXPECT_NEAR(camera->transform().Position().y, 22.0f * std::sin(50.0f * dv::Mathf::kDeg2Rad), kTol);
    // The target sits on the view axis, so it lands in the middle of the 540 x 960 screen, with
    // the rig's distance as its depth.
    const dv::Vector3 s = camera->WorldToScreenPoint(leader->transform().Position());
    EXPECT_NEAR(s.x, 270.0f, 0.01f);
    EXPECT_NEAR(s.y, 480.0f, 0.01f);
    EXPECT_NEAR(s.z, 22.0f, kTol);
}

TEST_F(CameraRigTest, WithoutSmoothingTheRigKeepsUpInTheSameFrame) {
    rig->Follow(&leader->transform(), false);
    // Follow was called without snap, so this step is what brings the camera to the leader.
    world.Step();
    ExpectNear(camera->transform().Position(), Expected({10, 0, 20}));
    leader->transform().SetPosition({-5, 0, 3});
    world.Step();
    ExpectNear(camera->transform().Position(), Expected({-5, 0, 3}));
    ExpectNear(rig->CameraTarget()->transform().Position(), {-5, 0, 3});
}

TEST_F(CameraRigTest, SmoothingTrailsTheTargetAndCatchesUp) {
    rig->smoothing = true;
    rig->Follow(&leader->transform(), true);
    leader->transform().SetPosition({30, 0, 20});
    world.Step();
    // After one frame the camera target must have left x = 10 but not yet reached 30. The later
    // checks use a looser tolerance, as a glide may leave a small gap.
    const float x = rig->CameraTarget()->transform().Position().x;
    EXPECT_GT(x, 10.0f);
    EXPECT_LT(x, 30.0f);
    world.StepSeconds(3.0);
    ExpectNear(rig->CameraTarget()->transform().Position(), {30, 0, 20}, 0.01f);
    ExpectNear(camera->transform().Position(), Expected({30, 0, 20}), 0.01f);
}

TEST_F(CameraRigTest, DistanceHeightAndTiltApplyInTheFrameTheyAreSet) {
    rig->smoothing = true;
    rig->Follow(&leader->transform(), true);
    // The snap already put the camera target on the leader, so smoothing has nothing left to close
    // and only the three settings change the pose.
    world.Step();
    rig->distance = 9.0f;
    rig->height = 1.7f;
    rig->tilt = 21.0f;
    world.Step();
    ExpectNear(camera->transform().Position(), Expected({10, 0, 20}));
    EXPECT_NEAR(camera->transform().EulerAngles().x, 21.0f, 1e-2f);
}

TEST_F(CameraRigTest, JumpToRestsOnTheObjectAndStopsFollowing) {
    rig->Follow(&leader->transform(), true);
    auto* spot = dv::GameObject::Create("Spot");
    spot->transform().SetPosition({100, 0, 100});
    rig->JumpTo(spot, true);
    ExpectNear(camera->transform().Position(), Expected({100, 0, 100}));
    // Both the old leader and the spot move, which shows that the rig kept the spot's position and
    // tracks neither object.
    leader->transform().SetPosition({0, 0, 0});
    spot->transform().SetPosition({0, 0, 50});
    world.Step();
    ExpectNear(camera->transform().Position(), Expected({100, 0, 100}));

    // Without snap a smoothing rig glides to the new spot.
    rig->smoothing = true;
    rig->JumpTo(spot, false);
    world.Step();
    // The glide starts from z = 100 and heads for 50, so after one frame it is still above 50.
    EXPECT_GT(rig->CameraTarget()->transform().Position().z, 50.0f);
    world.StepSeconds(3.0);
    ExpectNear(rig->CameraTarget()->transform().Position(), {0, 0, 50}, 0.01f);
}

TEST_F(CameraRigTest, TheCameraTargetIsTheRigsOwnObject) {
    dv::GameObject* target = rig->CameraTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->Name(), "CameraTarget");
    EXPECT_EQ(target->transform().Parent(), nullptr);
    // The camera target has no parent, so destroying the rig's object does not take it along as a
    // child. The handle turning false shows that the rig cleans it up itself.
    dv::Ref<dv::GameObject> handle = target;
    dv::Destroy(&rig->gameObject());
    world.Step();
    EXPECT_FALSE(handle);
}

TEST_F(CameraRigTest, ADestroyedTargetLeavesTheRigWhereItWas) {
    rig->Follow(&leader->transform(), true);
    dv::Destroy(leader);
    world.Step(3);
    ExpectNear(camera->transform().Position(), Expected({10, 0, 20}));
}

TEST_F(CameraRigTest, TheHeadingComesFromTheRigsRotationInTheScene) {
    auto* go = dv::GameObject::CreateDormant("Proxy2");
    // The rotation is set while the object is dormant, because the rig takes its heading from it
    // on waking.
    go->transform().SetEulerAngles({0, 90, 0});
    auto* turned = go->AddComponent<dv::CameraRig>();
    go->Awaken();
    EXPECT_NEAR(turned->heading, 90.0f, 1e-3f);
    turned->distance = 10.0f;
    turned->tilt = 0.0f;
    turned->Follow(&leader->transform(), true);
    ExpectNear(go->transform().Position(), {0, 0, 20}); // 10 units back along -x
}

} // namespace
