// The user's control on the real city: the drag heading (its weights for short and long drags),
// the first touched frame, release, a touch that comes down on a UI touch area, the four keys and
// the leader's running speed.
#include "tests/match/MatchCoreKit.h"

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/ui/UIBoxCollider.h"
#include "ui/UIMgr.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dv::Vector2;
using dv::Vector3;
using matchcore::MatchFixture;

class PlayerControlTest : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        MakeMatch();
        Start();
    }

    // Finger down at `from` on the next frame, moved to `to` on the frame after.
    void DownThenMove(Vector2 from, Vector2 to) {
        const uint64_t frame = world.input().NextFrame();
        world.input().TouchDown(frame, 0, from);
        world.input().TouchMove(frame + 1, 0, to);
        world.Step(1);
    }

    Vector2 Centre() const { return {dv::Screen::Width() * 0.5f, dv::Screen::Height() * 0.5f}; }
};

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(PlayerControlTest, TheFirstTouchedFrameGivesNoHeading) {
    DownThenMove(Centre(), Centre() + Vector2(50, 0));
    EXPECT_EQ(game->StartTouchPos, Centre());
    EXPECT_EQ(User().MoveTargetLook, Vector3::zero) << "a drag of zero length";
    EXPECT_EQ(User().TargetPosUpdateDelay, 0.0f);
}

struct DragCase {
    const char* name;
    Vector2 drag;  // pixels from the anchor
    float forward; // the weight of the leader's forward direction
};

TEST_F(PlayerControlTest, TheHeadingBlendsTheDragWithTheCurrentForwardDirection) {
    // k = |v|^2 x 0.005; the forward weight is 2k below k = 10 and k from there on.
    const DragCase cases[] = {
        {"20 px right", {20, 0}, 4.0f},     // k = 2
        {"100 px right", {100, 0}, 50.0f},  // k = 50
        {"10 px up", {0, 10}, 1.0f},        // k = 0.5
        {"300 px left", {-300, 0}, 450.0f}, // k = 450: the forward direction dominates
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        world.Step(2); // no finger: the anchor is cleared
        ASSERT_EQ(game->StartTouchPos, Vector2(0, 0));
        const Vector3 forward = User().transform().Forward();
        const uint64_t frame = world.input().NextFrame();
        world.input().TouchDown(frame, 0, Centre());
        world.input().TouchMove(frame + 1, 0, Centre() + c.drag);
        world.input().TouchUp(frame + 2, 0, Centre() + c.drag);
        // The leader stands until the first heading, so its forward direction is the one read.
        User().MoveTargetLook = Vector3::zero;
        User().MoveUpdate = false;
        world.Step(2);
        const Vector3 v(c.drag.x, 0, c.drag.y);
        ExpectNear(User().MoveTargetLook, (v + forward * c.forward).Normalized(), 1e-5f);
        EXPECT_NEAR(User().MoveTargetLook.Magnitude(), 1.0f, 1e-5f);
        world.Step(2);
    }
}

TEST_F(PlayerControlTest, ReleasingKeepsTheHeadingAndTheLeaderRunsOn) {
    DownThenMove(Centre(), Centre() + Vector2(0, 30));
    world.input().TouchUp(world.input().NextFrame(), 0, Centre() + Vector2(0, 30));
    world.Step(3);
    EXPECT_EQ(game->StartTouchPos, Vector2(0, 0)) << "the anchor is cleared";
    const Vector3 heading = User().MoveTargetLook;
    ASSERT_NE(heading, Vector3::zero);
    const Vector3 before = User().transform().Position();
    world.StepSeconds(0.5);
    EXPECT_GT(Vector3::Distance(User().transform().Position(), before), 2.0f) << "it runs on after release";
    EXPECT_EQ(User().MoveTargetLook, heading);
}

TEST_F(PlayerControlTest, ATouchThatBeginsOnAUITouchAreaDoesNotSteer) {
    // A heading from an earlier drag, the finger lifted.
    DownThenMove(Centre(), Centre() + Vector2(40, 0));
    world.input().TouchUp(world.input().NextFrame(), 0, Centre() + Vector2(40, 0));
    world.Step(2);
    const Vector3 heading = User().MoveTargetLook;
    ASSERT_NE(heading, Vector3::zero);

    // A button in the middle of the screen, like the HUD's item buttons.
    dv::GameObject* button = dv::GameObject::Create("TestButton");
    button->transform().SetParent(&UIMgr::instance()->UICameraObject()->transform(), false);
    button->SetLayer(UIMgr::instance()->UILayer());
    button->AddComponent<dv::UIBoxCollider>()->size = Vector3(200, 200, 0);
    world.Step(1);

    const uint64_t frame = world.input().NextFrame();
    world.input().TouchDown(frame, 0, Centre());
    world.input().TouchMove(frame + 2, 0, Centre() + Vector2(0, -60));
    world.Step(1);
    EXPECT_EQ(User().MoveTargetLook, heading) << "tapping the button leaves the heading alone";
    EXPECT_EQ(game->StartTouchPos, Vector2(0, 0));
    const Vector3 before = User().transform().Position();
    world.Step(10);
    EXPECT_EQ(User().MoveTargetLook, heading) << "moving the finger that pressed the button does not steer";
    EXPECT_GT(Vector3::Distance(User().transform().Position(), before), 0.5f) << "the leader keeps running";
    world.input().TouchUp(world.input().NextFrame(), 0, Centre() + Vector2(0, -60));
    world.Step(2);

    // The next touch beside the button steers again.
    DownThenMove(Centre() + Vector2(0, 300), Centre() + Vector2(0, 340));
    world.Step(1);
    EXPECT_NE(User().MoveTargetLook, heading);
}

TEST_F(PlayerControlTest, TheFourKeysMoveTheLeaderAlongTheWorldAxes) {
    struct KeyCase {
        dv::Key key;
        Vector3 direction;
    };
    const KeyCase cases[] = {
        {dv::Key::A, {-1, 0, 0}}, {dv::Key::D, {1, 0, 0}}, {dv::Key::W, {0, 0, 1}}, {dv::Key::S, {0, 0, -1}}};
    for (const KeyCase& c : cases) {
        User().SetPosition(game->StartPoss[0]);
        User().MoveTargetLook = Vector3::zero;
        User().MoveUpdate = false;
        world.Step(2);
        const Vector3 before = User().transform().Position();
        world.input().HoldKey(c.key, 6);
        world.Step(7);
        const Vector3 moved = User().transform().Position() - before;
        // 40 units a second for 6 frames of 1/60 s, kept on the walkable surface.
        EXPECT_NEAR(Vector3::Dot(moved, c.direction), 4.0f, 0.3f) << static_cast<int>(c.key);
    }
}

TEST_F(PlayerControlTest, TheLeaderRunsAtItsSpeedAndFasterWithTheSpeedItem) {
    SetCrowd(User(), 0);
    for (const float expected : {8.3f, 12.3f}) {
        User().SetPosition(game->StartPoss[0]);
        User().transform().SetRotation(dv::Quaternion::Euler(0, 180, 0));
        // Straight along the street the leader starts on.
        User().MoveTargetLook = User().transform().Forward();
        world.Step(10);
        const Vector3 before = User().transform().Position();
        world.StepSeconds(0.5);
        const Vector3 moved = User().transform().Position() - before;
        EXPECT_NEAR(Vector3(moved.x, 0, moved.z).Magnitude() / 0.5f, expected, 0.6f);
        User().UseItem(static_cast<uint32_t>(eItemType::FastMove));
    }
}

} // namespace
