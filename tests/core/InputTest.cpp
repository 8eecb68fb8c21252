// Touches and keys as a frame sees them, fed through the scripted input source the way a finger
// or the autoplay bot would.

#include "tests/support/TestWorld.h"

#include "platform/core/Engine.h"
#include "platform/core/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dvtest {
namespace {

using dv::Key;
using dv::TouchPhase;
using dv::Vector2;

// One frame's view of one finger: -1 phase means "no such touch this frame".
struct Seen {
    // Counts the touches of all fingers in the frame, while the other fields describe only the
    // finger that ExpectFrames is asked about.
    int count;
    // An int and not a TouchPhase, so that kGone fits beside the real phases. ExpectFrames takes a
    // negative value as "absent" and then ignores position and delta.
    int phase;
    Vector2 position;
    Vector2 delta;
};

std::string Describe(const dv::InputState& input) {
    std::string out = std::to_string(input.TouchCount()) + " touches:";
    for (const dv::Touch& t : input.Touches()) {
        out += " [finger " + std::to_string(t.fingerId) + " phase " +
               std::to_string(static_cast<int>(t.phase)) + " at " + std::to_string(t.position.x) + "," +
               std::to_string(t.position.y) + "]";
    }
    return out;
}

// Looks up by finger id, which is not the index that GetTouch takes. The result points into the
// input state's own touches, so fetch it again after each Step and expect null when the finger is
// absent.
const dv::Touch* Finger(const dv::InputState& input, int fingerId) {
    for (const dv::Touch& t : input.Touches()) {
        if (t.fingerId == fingerId) {
            return &t;
        }
    }
    return nullptr;
}

// Runs one frame per entry and then compares, so the script must be queued before the call, and
// the world ends up frames.size() frames further on. Entry 0 describes the first frame after the
// call.
void ExpectFrames(TestWorld& world, int fingerId, const std::vector<Seen>& frames) {
    for (size_t i = 0; i < frames.size(); ++i) {
        world.Step();
        const dv::InputState& input = world.engine().input();
        const Seen& want = frames[i];
        SCOPED_TRACE("frame " + std::to_string(i + 1) + ": " + Describe(input));
        EXPECT_EQ(input.TouchCount(), want.count);
        const dv::Touch* t = Finger(input, fingerId);
        if (want.phase < 0) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        // Stops this helper before the null pointer would be read. It returns only from here: the
        // calling test goes on with its next statement.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(static_cast<int>(t->phase), want.phase);
        EXPECT_FLOAT_EQ(t->position.x, want.position.x);
        EXPECT_FLOAT_EQ(t->position.y, want.position.y);
        EXPECT_FLOAT_EQ(t->deltaPosition.x, want.delta.x);
        EXPECT_FLOAT_EQ(t->deltaPosition.y, want.delta.y);
    }
}

constexpr int kBegan = static_cast<int>(TouchPhase::Began);
constexpr int kMoved = static_cast<int>(TouchPhase::Moved);
constexpr int kStationary = static_cast<int>(TouchPhase::Stationary);
constexpr int kEnded = static_cast<int>(TouchPhase::Ended);
constexpr int kGone = -1;

TEST(Input, ATapIsSeenForOneFrameAndEndsOnTheNext) {
    TestWorld world;
    // One call scripts both the press and the lift. Began and Ended fall on consecutive frames at
    // the same position, and the third frame has no touch. Idle then confirms that the script is
    // used up.
    world.input().Tap(Vector2(120, 300));
    ExpectFrames(world, 0,
                 {{1, kBegan, {120, 300}, {0, 0}}, {1, kEnded, {120, 300}, {0, 0}}, {0, kGone, {}, {}}});
    EXPECT_TRUE(world.input().Idle());
}

TEST(Input, ADragMovesTheTouchAndReportsEachStep) {
    TestWorld world;
    // Three steps over (30, 60) give (10, 20) per frame. The press takes a frame of its own ahead
    // of them, and the lift one more behind, at the end position with no movement.
    world.input().Drag(Vector2(0, 0), Vector2(30, 60), 3);
    ExpectFrames(world, 0,
                 {{1, kBegan, {0, 0}, {0, 0}},
                  {1, kMoved, {10, 20}, {10, 20}},
                  {1, kMoved, {20, 40}, {10, 20}},
                  {1, kMoved, {30, 60}, {10, 20}},
                  {1, kEnded, {30, 60}, {0, 0}},
                  {0, kGone, {}, {}}});
}

TEST(Input, AFingerHeldStillIsStationary) {
    TestWorld world;
    const uint64_t f = world.input().NextFrame();
    world.input().TouchDown(f, 3, Vector2(5, 5));
    // Down at f and up at f + 3 leave f + 1 and f + 2 with no event for the finger, and those are
    // the two Stationary frames. Finger 3 is used so that its id differs from its index, 0.
    world.input().TouchUp(f + 3, 3, Vector2(5, 5));
    ExpectFrames(world, 3,
                 {{1, kBegan, {5, 5}, {0, 0}},
                  {1, kStationary, {5, 5}, {0, 0}},
                  {1, kStationary, {5, 5}, {0, 0}},
                  {1, kEnded, {5, 5}, {0, 0}},
                  {0, kGone, {}, {}}});
}

// Between two frames a finger can touch and lift; the frame still sees the touch begin, and
// its end arrives on the next frame.
TEST(Input, DownAndUpBetweenTwoFramesAreSeenOnTwoFrames) {
    TestWorld world;
    const uint64_t f = world.input().NextFrame();
    world.input().TouchDown(f, 0, Vector2(10, 10));
    world.input().TouchMove(f, 0, Vector2(12, 10));
    // All three events belong to frame f. Down and move merge into a Began at 12 with a delta of
    // 12 - 10 = 2; the lift is held back one frame and brings its own movement of 14 - 12 = 2.
    world.input().TouchUp(f, 0, Vector2(14, 10));
    ExpectFrames(world, 0,
                 {{1, kBegan, {12, 10}, {2, 0}}, {1, kEnded, {14, 10}, {2, 0}}, {0, kGone, {}, {}}});
}

// A quick second tap: the finger lifts and comes down again between two frames. The first
// touch ends on that frame and the second begins on the next, so neither is lost.
TEST(Input, LiftingAndTouchingAgainBetweenFramesLosesNeither) {
    TestWorld world;
    const uint64_t f = world.input().NextFrame();
    world.input().TouchDown(f, 0, Vector2(10, 10));
    world.input().TouchUp(f + 2, 0, Vector2(10, 10));
    // Arrives in the same frame as the lift, so its Began is put off to f + 3. The lift at f + 4
    // then finds the second touch already begun and ends it without further delay.
    world.input().TouchDown(f + 2, 0, Vector2(200, 200));
    world.input().TouchUp(f + 4, 0, Vector2(200, 200));
    ExpectFrames(world, 0,
                 {{1, kBegan, {10, 10}, {0, 0}},
                  {1, kStationary, {10, 10}, {0, 0}},
                  {1, kEnded, {10, 10}, {0, 0}},
                  {1, kBegan, {200, 200}, {0, 0}},
                  {1, kEnded, {200, 200}, {0, 0}},
                  {0, kGone, {}, {}}});
}

TEST(Input, TwoTapsBetweenTheSameTwoFramesAreBothSeen) {
    TestWorld world;
    const uint64_t f = world.input().NextFrame();
    // Four events for one finger in a single frame. The frame can show only one phase per finger,
    // so they spread over four frames in order: Began, Ended, Began, Ended.
    for (Vector2 at : {Vector2(1, 1), Vector2(2, 2)}) {
        world.input().TouchDown(f, 0, at);
        world.input().TouchUp(f, 0, at);
    }
    ExpectFrames(world, 0,
                 {{1, kBegan, {1, 1}, {0, 0}},
                  {1, kEnded, {1, 1}, {0, 0}},
                  {1, kBegan, {2, 2}, {0, 0}},
                  {1, kEnded, {2, 2}, {0, 0}},
                  {0, kGone, {}, {}}});
}

TEST(Input, FingersAreTrackedApart) {
    TestWorld world;
    world.input().Tap(Vector2(50, 50), 0);
    // Finger 1 goes from y = 100 to 200 in two steps, so the second frame has it at 150 while
    // finger 0 is already ending. In the third frame finger 0 is gone, and index 0 now gives
    // finger 1: an index is not stable from frame to frame.
    world.input().Drag(Vector2(100, 100), Vector2(100, 200), 2, 1);
    world.Step();
    EXPECT_EQ(dv::Input::TouchCount(), 2);
    world.Step();
    const dv::InputState& input = world.engine().input();
    ASSERT_NE(Finger(input, 0), nullptr);
    ASSERT_NE(Finger(input, 1), nullptr);
    EXPECT_EQ(Finger(input, 0)->phase, TouchPhase::Ended);
    EXPECT_EQ(Finger(input, 1)->phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(Finger(input, 1)->position.y, 150.0f);
    world.Step();
    EXPECT_EQ(dv::Input::TouchCount(), 1);
    EXPECT_EQ(dv::Input::GetTouch(0).fingerId, 1);
}

TEST(Input, MovesAndLiftsOfUnknownFingersAreIgnored) {
    TestWorld world;
    dv::InputState& input = world.engine().input();
    // Pushed straight into the input state, past the scripted source. No touch-down came before
    // for finger 7, so none of the three may create a touch.
    input.PushTouchMove(7, Vector2(1, 1));
    input.PushTouchUp(7, Vector2(1, 1));
    input.PushTouchCancel(7);
    world.Step();
    EXPECT_EQ(input.TouchCount(), 0);
}

// ---- keys --------------------------------------------------------------------------------------

TEST(Input, HeldKeysReadDownWhileHeldAndChangeOnTheirEdges) {
    TestWorld world;
    world.input().HoldKey(Key::A, 3);
    world.input().HoldKey(Key::W, 1);
    const dv::InputState& input = world.engine().input();
    // One row per frame. A is held for three frames, and its up edge comes in the fourth, when it
    // no longer reads as held. W is held for one frame, so only the first row has it down.
    const struct {
        bool a, aDown, aUp, w;
    } frames[] = {
        {true, true, false, true},   {true, false, false, false},  {true, false, false, false},
        {false, false, true, false}, {false, false, false, false},
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i + 1);
        world.Step();
        // Some checks go through the static dv::Input and some through the engine's own state;
        // both must give the same picture of the frame.
        EXPECT_EQ(dv::Input::GetKey(Key::A), frames[i].a);
        EXPECT_EQ(dv::Input::GetKeyDown(Key::A), frames[i].aDown);
        EXPECT_EQ(input.GetKeyUp(Key::A), frames[i].aUp);
        EXPECT_EQ(input.GetKey(Key::W), frames[i].w);
        EXPECT_FALSE(input.GetKey(Key::S));
        EXPECT_FALSE(input.GetKey(Key::D));
    }
}

// A press shorter than a frame (the Back key, quickly) still reaches the game.
TEST(Input, AKeyPressedAndReleasedBetweenFramesIsSeenDown) {
    TestWorld world;
    const uint64_t f = world.input().NextFrame();
    world.input().Key(f, Key::Back, true);
    // Press and release share frame f. The press wins that frame, so the key reads as held; the
    // release is delayed to the next frame, where the up edge shows for that frame alone.
    world.input().Key(f, Key::Back, false);
    world.Step();
    EXPECT_TRUE(dv::Input::GetKeyDown(Key::Back));
    EXPECT_TRUE(dv::Input::GetKey(Key::Back));
    world.Step();
    EXPECT_FALSE(dv::Input::GetKey(Key::Back));
    EXPECT_TRUE(world.engine().input().GetKeyUp(Key::Back));
    world.Step();
    EXPECT_FALSE(world.engine().input().GetKeyUp(Key::Back));
}

TEST(Input, PausingDropsTouchesAndReleasesKeys) {
    TestWorld world;
    const uint64_t f = world.input().NextFrame();
    // Thirty steps, of which only the beginning has played when the pause comes two frames later.
    // The script therefore still holds most of the drag and its lift.
    world.input().Drag(Vector2(10, 10), Vector2(10, 400), 30);
    world.input().Key(f, Key::D, true);
    world.Step(2);
    ASSERT_EQ(dv::Input::TouchCount(), 1);
    ASSERT_TRUE(dv::Input::GetKey(Key::D));

    // Dropped touches are simply gone in the next frame, with no Ended or Canceled entry left to
    // read. A held key does report its release, so code that waits for the up edge still gets it.
    world.engine().NotifyPause(true);
    world.Step();
    EXPECT_EQ(dv::Input::TouchCount(), 0);
    EXPECT_FALSE(dv::Input::GetKey(Key::D));
    EXPECT_TRUE(world.engine().input().GetKeyUp(Key::D));
    world.engine().NotifyPause(false);
    // The rest of the drag belongs to the finger that was lost: it does not come back.
    for (int i = 0; i < 40; ++i) {
        // Forty frames outlast what is left of the thirty-step drag, so its remaining moves and
        // its final lift all arrive, and each must be ignored as belonging to an unknown finger.
        world.Step();
        EXPECT_EQ(dv::Input::TouchCount(), 0);
    }
    // An explicit cancel is reported as one.
    world.input().TouchDown(world.input().NextFrame(), 2, Vector2(1, 1));
    world.Step(2);
    // Sent while the finger is down. Unlike the pause, this leaves the touch in the list for one
    // frame with the Canceled phase before it disappears.
    world.engine().input().PushTouchCancel(2);
    world.Step();
    ASSERT_EQ(dv::Input::TouchCount(), 1);
    EXPECT_EQ(dv::Input::GetTouch(0).phase, TouchPhase::Canceled);
    world.Step();
    EXPECT_EQ(dv::Input::TouchCount(), 0);
}

} // namespace
} // namespace dvtest
