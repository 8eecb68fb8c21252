// The camera manager: finding the rig and the main camera, the missing-proxy error, Follow with
// and without snap, keeping the rig's camera-target object across scene loads; and the two
// pieces of the scripted scene.
#include "match/CameraManager.h"
#include "match/EventScene_Camera.h"
#include "match/EventScene_Run.h"
#include "match/MatchComponents.h"

#include "platform/assets/SceneManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/world/Camera.h"
#include "platform/world/CameraRig.h"
#include "platform/world/WorldComponents.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dv::Vector3;

// Matched against the log by text at error level, so this must stay the same as the message the
// manager logs. If the two drift apart, the checks for zero errors pass without testing anything.
constexpr const char* kNoProxy = "you must have TransformProxy Object in CameraManager.";

// Compares axis by axis, so the straight-line error may reach about 1.7 times the tolerance. The
// label tells apart failures that would otherwise all point at this helper.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// CameraManager > TransformProxy (rig) > Main Camera, woken as a scene would wake it.
CameraManager* MakeManager(bool smoothing) {
    // The tree is built dormant and woken only once it is complete. The manager looks for its
    // proxy as it comes alive, and one that wakes childless logs the error and keeps no rig.
    // Waking last also means the rig starts with the distance, tilt and smoothing set here. A
    // TestWorld must be alive when this is called, and the returned pointer is not to be used
    // after that world is gone.
    dv::GameObject* root = dv::GameObject::CreateDormant("CameraManager");
    auto* manager = root->AddComponent<CameraManager>();
    dv::GameObject* proxy = dv::GameObject::CreateDormant("TransformProxy");
    proxy->transform().SetParent(&root->transform());
    auto* rig = proxy->AddComponent<dv::CameraRig>();
    rig->distance = 22.0f;
    rig->tilt = 50.0f;
    rig->smoothing = smoothing;
    dv::GameObject* camera = dv::GameObject::CreateDormant("Main Camera");
    camera->transform().SetParent(&proxy->transform());
    camera->AddComponent<dv::Camera>()->isMainCamera = true;
    root->Awaken();
    return manager;
}

class CameraManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dv::RegisterWorldComponents();
        RegisterMatchComponents();
    }

    // Each test gets its own fixture and so its own world. The error counts therefore start at
    // zero, and a manager made by one test is not seen by the next.
    dvtest::TestWorld world;
};

TEST_F(CameraManagerTest, TheGameSceneCameraIsFoundUnderTheProxy) {
    ASSERT_TRUE(dv::SceneManager::LoadScene("GameScene_1"));
    CameraManager* manager = CameraManager::instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->gameObject().Name(), "CameraManager");
    ASSERT_TRUE(manager->proxyTrans);
    EXPECT_EQ(manager->proxyTrans->Name(), "TransformProxy");
    ASSERT_TRUE(manager->CameraRig);
    // The rig sits on the proxy object itself, not on a child of it.
    EXPECT_EQ(&manager->CameraRig->gameObject(), &manager->proxyTrans->gameObject());
    ASSERT_TRUE(manager->mainCamera);
    EXPECT_EQ(manager->mainCamera.Get(), dv::Camera::Main());
    EXPECT_EQ(world.log().Count(dv::LogLevel::Error, kNoProxy), 0);
}

TEST_F(CameraManagerTest, WithoutTransformProxyTheErrorIsLoggedAndFollowDoesNothing) {
    // A rig elsewhere in the scene that the manager must not reach.
    dv::GameObject* other = dv::GameObject::Create("OtherRig");
    // Created before the manager, so that a search through the whole scene would find this rig.
    // Its empty target and unmoved camera target then show that the lookup stays under the
    // manager's own object.
    auto* otherRig = other->AddComponent<dv::CameraRig>();
    dv::GameObject* target = dv::GameObject::Create("Leader");
    target->transform().SetPosition({40, 0, 40});

    // Made on first use, as a manager that no scene carries is: no child at all.
    CameraManager* manager = CameraManager::instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(world.log().Count(dv::LogLevel::Error, kNoProxy), 1) << world.log().Dump();
    EXPECT_FALSE(manager->proxyTrans);
    EXPECT_FALSE(manager->CameraRig);
    EXPECT_FALSE(manager->mainCamera);

    const Vector3 before = otherRig->CameraTarget()->transform().Position();
    manager->Follow(&target->transform(), true);
    manager->Follow(&target->transform(), false);
    // These frames give the manager's routine time to run without a rig, so a message repeated
    // every frame would push the count above one.
    world.Step(3);
    EXPECT_FALSE(otherRig->target);
    ExpectNear(otherRig->CameraTarget()->transform().Position(), before, 1e-4f, "untouched rig");
    // The error is the manager's only complaint, also while its routine keeps waiting for a rig.
    EXPECT_EQ(world.log().Count(dv::LogLevel::Error, kNoProxy), 1);
}

// A plain TEST, because the fixture would keep a world of its own alive beside the one each case
// creates.
TEST(CameraManagerFollowTest, WithAndWithoutSnap) {
    struct Case {
        const char* name;
        bool snap;
        bool smoothing;
        bool thereAtOnce;        // the camera target is at the leader right after the call
        bool thereAfterOneFrame; // ... after the next frame
    };
    // Snap places the camera target within the call, even on a smoothing rig. Without snap the rig
    // moves it on the next frame: all the way if smoothing is off, only part of the way if it is
    // on.
    const Case cases[] = {
        {"snap", true, false, true, true},
        {"snap, smoothing rig", true, true, true, true},
        {"no snap", false, false, false, true},
        {"no snap, smoothing rig", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dvtest::TestWorld caseWorld; // a fresh manager singleton for each case
        CameraManager* manager = MakeManager(c.smoothing);
        ASSERT_TRUE(manager->CameraRig);
        dv::GameObject* leader = dv::GameObject::Create("Leader");
        const Vector3 at(30, -3.4f, 12);
        leader->transform().SetPosition(at);
        caseWorld.Step();

        dv::GameObject* cameraTarget = manager->CameraRig->CameraTarget();
        ASSERT_NE(cameraTarget, nullptr);
        const Vector3 start = cameraTarget->transform().Position();
        manager->Follow(&leader->transform(), c.snap);
        EXPECT_EQ(manager->CameraRig->target.Get(), &leader->transform());
        const float atOnce = Vector3::Distance(cameraTarget->transform().Position(), at);
        // Comparing two booleans lets one line check both outcomes: a target that arrives too
        // early fails just like one that arrives too late.
        EXPECT_EQ(atOnce < 1e-3f, c.thereAtOnce) << atOnce;
        if (c.thereAtOnce) {
            // The camera is placed in the same call: 22 back and up along a 50-degree tilt.
            const Vector3 camera = manager->mainCamera->transform().Position();
            EXPECT_NEAR(Vector3::Distance(camera, at), 22.0f, 1e-3f);
            // 22 * sin(50 degrees) is about 16.85, so with the leader at y = -3.4 the camera
            // stands at about y = 13.45.
            EXPECT_NEAR(camera.y - at.y, 22.0f * std::sin(50.0f * dv::Mathf::kDeg2Rad), 1e-3f);
        } else {
            ExpectNear(cameraTarget->transform().Position(), start, 1e-4f, "not moved before the frame");
        }
        caseWorld.Step();
        const float afterFrame = Vector3::Distance(cameraTarget->transform().Position(), at);
        EXPECT_EQ(afterFrame < 1e-3f, c.thereAfterOneFrame) << afterFrame;
        if (!c.thereAfterOneFrame) {
            EXPECT_LT(afterFrame, Vector3::Distance(start, at)) << "a smoothing rig glides toward the leader";
        }
        // Whatever the snap, the rig keeps following: the leader moves, the target goes along.
        leader->transform().SetPosition(at + Vector3(5, 0, 0));
        // A smoothing rig needs time to close the gap to within 0.01; without smoothing, 0.05 s
        // (three frames) is enough.
        caseWorld.StepSeconds(c.smoothing ? 3.0 : 0.05);
        ExpectNear(cameraTarget->transform().Position(), at + Vector3(5, 0, 0), 0.01f, "following");
    }
}

TEST_F(CameraManagerTest, TheCameraTargetIsKeptAcrossASceneLoadFromTheFirstFrameOn) {
    ASSERT_TRUE(dv::SceneManager::LoadScene("GameScene_1"));
    CameraManager* manager = CameraManager::instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->CameraRig);
    // Held as a Ref because it turns empty when its object is destroyed, which the check after the
    // load relies on. A raw pointer would dangle instead.
    dv::Ref<dv::GameObject> cameraTarget = manager->CameraRig->CameraTarget();
    ASSERT_TRUE(cameraTarget);
    EXPECT_FALSE(cameraTarget->SurvivesLoads()) << "kept by the routine that starts on the first frame";

    // This frame has to come before the load: until the routine has run, the camera target is an
    // ordinary scene object and would go with its scene.
    world.Step();
    EXPECT_TRUE(cameraTarget->SurvivesLoads());

    ASSERT_TRUE(dv::SceneManager::LoadScene("StartScene"));
    world.Step();
    EXPECT_TRUE(cameraTarget) << "the camera-target object was destroyed by the load";
    EXPECT_EQ(CameraManager::instance(), manager);
    ASSERT_TRUE(manager->CameraRig);
    EXPECT_EQ(manager->CameraRig->CameraTarget(), cameraTarget.Get());
    EXPECT_FALSE(dv::GameObject::Find("StartPos_Player")) << "the game scene itself is gone";

    // The kept rig still works in the new scene.
    dv::GameObject* leader = dv::GameObject::Create("Leader");
    leader->transform().SetPosition({3, 0, 4});
    manager->Follow(&leader->transform(), true);
    ExpectNear(cameraTarget->transform().Position(), {3, 0, 4}, 1e-4f, "followed after the load");
}

TEST_F(CameraManagerTest, ScriptedCameraHoldsItsOpeningShotThenGlidesFasterAndFasterToTheStreet) {
    dv::GameObject* go = dv::GameObject::Create("EventCamera");
    auto* glide = go->AddComponent<EventScene_Camera>();
    const Vector3 opening(100, 22, -5);
    ExpectNear(go->transform().Position(), opening, 1e-4f, "opening shot");
    ExpectNear(go->transform().Forward(), dv::Quaternion::Euler(15, -90, 0) * Vector3::forward, 1e-4f,
               "opening direction");

    // 117 frames at 60 a second, ending just short of the two-second hold.
    world.StepSeconds(1.95);
    ExpectNear(go->transform().Position(), opening, 1e-4f, "held for two seconds");

    const Vector3 goal(17, -2, -5);
    float previous = Vector3::Distance(go->transform().Position(), goal);
    // Negative means no movement seen yet. The loop starts while the shot is still held, so the
    // first step is taken from the first frame that gets closer, not from frame one.
    float firstStep = -1.0f;
    float laterStep = 0.0f;
    int frames = 0;
    // The limit of 1200 frames (20 s) turns a glide that never arrives into a failure instead of
    // an endless loop.
    while (Vector3::Distance(go->transform().Position(), goal) >= 0.1f && frames < 60 * 20) {
        world.Step();
        ++frames;
        const float now = Vector3::Distance(go->transform().Position(), goal);
        EXPECT_LE(now, previous + 1e-4f);
        // The opening shot and the goal share z = -5, so the path between them must not drift
        // sideways.
        EXPECT_NEAR(go->transform().Position().z, -5.0f, 1e-4f);
        if (firstStep < 0.0f && now < previous) {
            firstStep = previous - now;
        }
        // About two seconds into the glide. Arriving before this frame would leave the later step
        // at zero and fail the comparison below.
        if (frames == 120) {
            laterStep = previous - now;
        }
        previous = now;
    }
    ASSERT_LT(frames, 60 * 20) << "never arrived";
    EXPECT_GT(laterStep, 10.0f * firstStep) << "the glide speeds up";
    // The expected value grows by 0.01 a second, so 300 frames would give 0.05. The tolerance
    // equals 12 frames, which covers the few held frames counted at the start of the loop.
    EXPECT_NEAR(glide->t, static_cast<float>(frames) / 60.0f * 0.01f, 0.002f);
    // Looser than the opening check because the loop stops once the position is within 0.1 of the
    // goal, when the turn may not be quite complete.
    ExpectNear(go->transform().Forward(), dv::Quaternion::Euler(0, -90, 0) * Vector3::forward, 0.05f,
               "level view at the end");

    // The routine has ended: nothing moves any more.
    const Vector3 rest = go->transform().Position();
    world.StepSeconds(1.0);
    ExpectNear(go->transform().Position(), rest, 1e-5f, "at rest after arriving");
}

TEST_F(CameraManagerTest, ScriptedRunnerWalksAlongItsOwnForwardAtThreeUnitsASecond) {
    dv::GameObject* go = dv::GameObject::Create("Runner");
    go->transform().SetPosition({1, 0, 2});
    go->transform().SetRotation(dv::Quaternion::Euler(0, 90, 0));
    go->AddComponent<EventScene_Run>();
    world.StepSeconds(2.0);
    // A yaw of 90 degrees turns forward from +z to +x, and 3 units a second for 2 s takes x from 1
    // to 7. One frame covers 0.05, so the tolerance allows for a single frame more or less.
    ExpectNear(go->transform().Position(), {7, 0, 2}, 0.06f, "two seconds along +x");
}

} // namespace
