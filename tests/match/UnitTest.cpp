// Leaders on the real city: paths (refused destinations, corner merging, corner skipping), the
// timed items and their pooled effects, the camera distance from the crowd size, and the crowd's
// follow and separation steps.
#include "tests/match/MatchCoreKit.h"

#include "match/CameraManager.h"
#include "match/CrowdSeparation.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/world/CameraRig.h"
#include "platform/world/NavMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using dv::Vector3;
using matchcore::MatchFixture;

class UnitTest : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        MakeMatch();
        Start();
        // The rivals' own moves play no part here.
        for (int t = 1; t <= 7; ++t) {
            Rival(t).gameObject().SetActive(false);
        }
    }
    // The user's leader standing, with no heading and no path.
    Player& StandingUser() {
        Player& user = User();
        user.MoveTargetLook = Vector3::zero;
        user.MoveUpdate = false;
        user.ClearPath();
        return user;
    }
    float Now() const { return static_cast<float>(dv::Time::GameTime()); }
};

TEST_F(UnitTest, ADestinationThatIsNotANumberIsRefused) {
    Player& user = StandingUser();
    const Vector3 at = user.transform().Position();
    ASSERT_TRUE(user.CalculatePath(at + Vector3(0, 0, -6), false));
    const auto corners = user.movePath.corners;
    const Vector3 target = user.TargetMovePos;
    EXPECT_FALSE(user.CalculatePath(Vector3(std::numeric_limits<float>::quiet_NaN(), 0, 0), false));
    EXPECT_EQ(user.movePath.corners, corners);
    EXPECT_EQ(user.TargetMovePos, target);
    EXPECT_EQ(user.movePathIndex, 1);
}

TEST_F(UnitTest, LongPathsAcrossTheCityHaveNoCloseInnerCornersLeft) {
    Player& user = StandingUser();
    int checked = 0;
    for (int i = 0; i < 20; ++i) {
        const Vector3 far = game->GetCreatePos(false);
        if (!user.CalculatePath(far, false)) {
            continue;
        }
        const auto& c = user.movePath.corners;
        for (size_t j = 1; j + 1 < c.size(); ++j) {
            const float sqr = (c[j] - c[j + 1]).SqrMagnitude();
            EXPECT_TRUE(sqr >= 2.0f || c[j] == c[j + 1]) << "corners " << j << " and " << j + 1;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0) << "some of the paths have inner corners";
}

TEST_F(UnitTest, MoveToPathStopsAtTheEndAndSkipsCornersWithinOneFramesReach) {
    Player& user = StandingUser();
    const Vector3 p = user.transform().Position();
    user.movePath.corners = {p};
    user.movePathIndex = 1;
    EXPECT_FALSE(user.MoveToPath(1.0f)) << "a path of a single corner is used up at once";

    // One frame's reach is 8.3 / 60 = 0.138: corners 1 to 3 lie within it, corner 4 does not.
    const Vector3 step = user.transform().Forward() * 0.04f;
    user.movePath.corners = {p, p + step, p + step * 2.0f, p + step * 3.0f, p + step * 100.0f};
    user.movePathIndex = 1;
    EXPECT_TRUE(user.MoveToPath(1.0f));
    EXPECT_EQ(user.movePathIndex, 4);
    EXPECT_TRUE(user.MoveToPath(1.0f));
    EXPECT_EQ(user.movePathIndex, 4) << "the far corner is still ahead";
    const Vector3 v = user.navAgent->Velocity();
    EXPECT_NEAR(Vector3(v.x, 0, v.z).Magnitude(), 8.3f, 1e-3f);
}

TEST_F(UnitTest, TheSpeedItemUsedTwiceAddsItsBonusOnceAndEndsFiveSecondsLater) {
    Player& user = StandingUser();
    const float start = Now();
    user.UseItem(static_cast<uint32_t>(eItemType::FastMove));
    EXPECT_FLOAT_EQ(user.AddMoveSpeed, 4.0f);
    EXPECT_FLOAT_EQ(user.MoveSpeed(), 12.3f);
    world.StepSeconds(2.0);
    user.UseItem(static_cast<uint32_t>(eItemType::FastMove));
    EXPECT_FLOAT_EQ(user.AddMoveSpeed, 4.0f) << "no second bonus";
    ASSERT_EQ(user.UseItemInfos.size(), 1u);
    EXPECT_FLOAT_EQ(user.UseItemInfos[0].EndTime, start + 10.0f);
    EXPECT_EQ(user.UseEffectDic[eItemType::FastMove].size(), 1u);
    ASSERT_TRUE(user.FastMoveEffect);
    EXPECT_TRUE(user.FastMoveEffect->ActiveSelf());
    world.StepSeconds(7.9 - (Now() - start));
    EXPECT_FLOAT_EQ(user.AddMoveSpeed, 4.0f);
    world.StepSeconds(10.1 - (Now() - start));
    EXPECT_FLOAT_EQ(user.AddMoveSpeed, 0.0f);
    EXPECT_TRUE(user.UseItemInfos.empty());
    EXPECT_FALSE(user.FastMoveEffect->ActiveSelf());
    for (const auto& record : game->FastMoveEffects) {
        EXPECT_FALSE(record->Active);
        EXPECT_EQ(record->EffectObj->transform().Parent(), nullptr);
    }
}

TEST_F(UnitTest, ItemsEndingOnTheSameFrameEndOnConsecutiveFrames) {
    Player& user = StandingUser();
    user.UseItem(static_cast<uint32_t>(eItemType::Shield));
    user.UseItem(static_cast<uint32_t>(eItemType::FastMove));
    user.UseItemInfos[1].EndTime = user.UseItemInfos[0].EndTime;
    EXPECT_TRUE(user.Invincibility);
    ASSERT_TRUE(world.StepUntil([&] { return !user.Invincibility; }, 400));
    EXPECT_FLOAT_EQ(user.AddMoveSpeed, 4.0f) << "one item ends per frame";
    world.Step(1);
    EXPECT_FLOAT_EQ(user.AddMoveSpeed, 0.0f);
}

TEST_F(UnitTest, TheShieldWorksWhenEveryShieldEffectIsBusy) {
    Player& user = StandingUser();
    for (auto& record : game->ShieldEffects) {
        record->Active = true;
    }
    const float start = Now();
    user.UseItem(static_cast<uint32_t>(eItemType::Shield));
    EXPECT_TRUE(user.Invincibility);
    EXPECT_TRUE(user.UseEffectDic[eItemType::Shield].empty());
    world.StepSeconds(4.9);
    EXPECT_TRUE(user.Invincibility);
    world.StepSeconds(5.1 - (Now() - start));
    EXPECT_FALSE(user.Invincibility);
}

TEST_F(UnitTest, TheShieldEffectSitsOnTheLeaderAtSevenTenths) {
    Player& user = StandingUser();
    user.UseItem(static_cast<uint32_t>(eItemType::Shield));
    ASSERT_EQ(user.UseEffectDic[eItemType::Shield].size(), 1u);
    const EffectInfo* shield = user.UseEffectDic[eItemType::Shield][0];
    EXPECT_EQ(shield, game->ShieldEffects[0].get());
    EXPECT_EQ(shield->EffectObj->transform().Parent(), &user.transform());
    EXPECT_EQ(shield->EffectObj->transform().LocalScale(), Vector3(0.7f, 0.7f, 0.7f));
    EXPECT_TRUE(shield->EffectObj->ActiveSelf());
}

TEST_F(UnitTest, TheCameraPullsBackWithTheCrowd) {
    dv::CameraRig* rig = CameraManager::instance()->CameraRig.Get();
    ASSERT_NE(rig, nullptr);
    const std::pair<int, float> cases[] = {{0, 22.0f}, {100, 30.0f}, {250, 38.0f}};
    for (const auto& [crowd, distance] : cases) {
        SetCrowd(User(), crowd);
        world.Step(1);
        EXPECT_FLOAT_EQ(rig->distance, distance) << crowd << " members";
    }
}

TEST_F(UnitTest, MembersRunStraightAtTheLeaderAtItsSpeed) {
    Player& user = StandingUser();
    SetCrowd(user, 1);
    ChildModelInfo* member = user.ChildModelNavs[0];
    member->Nav->SetEnabled(false); // positions only, no surface in the way
    const Vector3 leader = user.transform().Position();
    member->Trn->SetPosition(leader + Vector3(10, 0, 0));
    world.Step(1);
    const float dt = world.engine().clock().DeltaTime();
    EXPECT_NEAR(member->Trn->Position().x, leader.x + 10.0f - 8.3f * dt, 1e-3f);
    EXPECT_EQ(member->Trn->Rotation(), user.transform().Rotation());
}

TEST_F(UnitTest, OnlyTheUsersCrowdIsPushedApartTheNearerMemberStaying) {
    Player& user = StandingUser();
    SetCrowd(user, 2);
    const Vector3 leader = user.transform().Position();
    for (ChildModelInfo* m : user.ChildModelNavs) {
        m->Nav->SetEnabled(false);
        m->CameraRangActive = true;
    }
    // Both members stand still this frame (the follow step is held back), 0.5 apart.
    user.ChildMoveUpdateDelay = 1.0f;
    user.ChildPosUpdateDelay = 0.0f;
    const Vector3 nearer = leader + Vector3(3, 0, 0);
    user.ChildModelNavs[0]->Trn->SetPosition(nearer + Vector3(0.5f, 0, 0));
    user.ChildModelNavs[1]->Trn->SetPosition(nearer);
    world.Step(1);
    EXPECT_EQ(user.ChildModelNavs[1]->Trn->Position(), nearer) << "the member nearer the leader stays";
    EXPECT_NEAR(Vector3::Distance(user.ChildModelNavs[0]->Trn->Position(), nearer), 1.3f, 1e-4f);

    // A rival's crowd has the follow step alone.
    Unit& rival = Rival(2);
    rival.gameObject().SetActive(true);
    rival.SetPosition(leader + Vector3(0, 0, 20));
    SetCrowd(rival, 2);
    for (ChildModelInfo* m : rival.ChildModelNavs) {
        m->Nav->SetEnabled(false);
    }
    rival.ChildMoveUpdateDelay = 1.0f;
    rival.ChildPosUpdateDelay = 0.0f;
    const Vector3 r = rival.transform().Position() + Vector3(3, 0, 0);
    rival.ChildModelNavs[0]->Trn->SetPosition(r + Vector3(0.5f, 0, 0));
    rival.ChildModelNavs[1]->Trn->SetPosition(r);
    world.Step(1);
    EXPECT_EQ(rival.ChildModelNavs[0]->Trn->Position(), r + Vector3(0.5f, 0, 0));
}

TEST_F(UnitTest, OffScreenMembersArePushedOnlyEveryTenthOfASecond) {
    Player& user = StandingUser();
    SetCrowd(user, 2);
    for (ChildModelInfo* m : user.ChildModelNavs) {
        m->Nav->SetEnabled(false);
        m->CameraRangActive = false;
        m->RangUpdateDelay = 0.05f;
    }
    user.ChildMoveUpdateDelay = 100.0f;
    user.ChildPosUpdateDelay = 0.0f;
    const Vector3 nearer = user.transform().Position() + Vector3(3, 0, 0);
    user.ChildModelNavs[0]->Trn->SetPosition(nearer + Vector3(0.5f, 0, 0));
    user.ChildModelNavs[1]->Trn->SetPosition(nearer);
    // The visibility step would set the flag back for members in view; hold it for the test.
    auto hold = [&] {
        for (ChildModelInfo* m : user.ChildModelNavs) {
            m->CameraRangActive = false;
        }
    };
    world.Step(1);
    hold();
    world.Step(1);
    hold();
    EXPECT_EQ(user.ChildModelNavs[0]->Trn->Position(), nearer + Vector3(0.5f, 0, 0)) << "still waiting";
    world.Step(2);
    EXPECT_NEAR(Vector3::Distance(user.ChildModelNavs[0]->Trn->Position(), nearer), 1.3f, 1e-4f);
}

// Both forms of the separation (lanes for small crowds, the grid for large ones) against the plain
// pairwise loop, on crowds of many shapes, bit for bit (a zero's sign and a NaN's bits included).
TEST(CrowdSeparationTest, TheGridGivesThePairwiseLoopsResultsToTheLastBit) {
    struct Case {
        const char* name;
        int count;
        float spread;   // half-width of the square the members start in
        float height;   // spread of their heights
        bool line;      // 0.4 apart along x instead
        bool nonFinite; // one member's x is not a number, another's z infinite
    };
    constexpr int kLanes = CrowdSeparation::kLanesBelow;
    const Case cases[] = {
        {"two", 2, 0.3f, 0.0f, false, false},
        {"a few, not a whole block of four", 7, 1.0f, 0.3f, false, false},
        {"a packed heap", 300, 4.0f, 0.0f, false, false},
        {"a loose crowd", 400, 30.0f, 0.5f, false, false},
        {"a line", 200, 0.0f, 0.0f, true, false},
        {"a short line", 37, 0.0f, 0.0f, true, false},
        {"one spot", 50, 0.0f, 0.0f, false, false},
        {"the largest crowd on lanes", kLanes - 1, 5.0f, 0.2f, false, false},
        {"the smallest crowd on the grid", kLanes, 5.0f, 0.2f, false, false},
        {"a small crowd with broken members", 40, 3.0f, 0.0f, false, true},
        {"a large crowd with broken members", 300, 6.0f, 0.0f, false, true},
        {"a big packed crowd", 1000, 12.0f, 0.2f, false, false},
        // So far apart that the grid's cells grow wider than the separation.
        {"a crowd spread far", 2000, 200.0f, 0.0f, false, false},
    };
    const auto bits = [](const std::vector<Vector3>& points) {
        std::vector<std::array<uint32_t, 3>> out;
        for (const Vector3& p : points) {
            out.push_back(
                {std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y), std::bit_cast<uint32_t>(p.z)});
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dv::RandomGenerator random(static_cast<uint64_t>(c.count) * 7919u);
        std::vector<Vector3> points;
        for (int i = 0; i < c.count; ++i) {
            const float along = c.line ? static_cast<float>(i) * 0.4f : random.Range(-c.spread, c.spread);
            points.emplace_back(along, random.Range(-c.height, c.height), random.Range(-c.spread, c.spread));
        }
        // Sorted by distance to the leader at the origin, as the crowd step hands them over.
        std::sort(points.begin(), points.end(),
                  [](const Vector3& a, const Vector3& b) { return a.Magnitude() < b.Magnitude(); });
        if (c.nonFinite) {
            points[1].x = std::numeric_limits<float>::quiet_NaN();
            points[3].z = std::numeric_limits<float>::infinity();
        }
        std::vector<Vector3> pairwise = points;
        std::vector<Vector3> grid = points;
        CrowdSeparation::PushApartPairwise(pairwise, 1.3f);
        CrowdSeparation separation;
        separation.PushApart(grid, 1.3f);
        ASSERT_EQ(grid.size(), pairwise.size());
        const auto gridBits = bits(grid);
        const auto pairwiseBits = bits(pairwise);
        int moved = 0;
        for (size_t i = 0; i < grid.size(); ++i) {
            EXPECT_EQ(gridBits[i], pairwiseBits[i]) << "member " << i;
            moved += grid[i] != points[i] ? 1 : 0;
        }
        if (c.spread > 0.0f || c.line) {
            EXPECT_GT(moved, 0);
        }
        // Reusing the instance gives the same again.
        std::vector<Vector3> again = points;
        separation.PushApart(again, 1.3f);
        EXPECT_EQ(bits(again), gridBits);
    }
}

// The yaw-only turn every leader and civilian takes each step stands for
// Quaternion::Euler(0, q.eulerAngles().y, 0): any difference, a zero's sign included, would move
// the match off its course.
TEST(YawRotationTest, GivesEulerOfTheYawToTheLastBit) {
    const auto bits = [](const dv::Quaternion& q) {
        return std::array<uint32_t, 4>{std::bit_cast<uint32_t>(q.x), std::bit_cast<uint32_t>(q.y),
                                       std::bit_cast<uint32_t>(q.z), std::bit_cast<uint32_t>(q.w)};
    };
    std::vector<dv::Quaternion> rotations = {
        dv::Quaternion::identity,
        {0.0f, 0.0f, 0.0f, -1.0f},                    // the identity's other sign
        {0.0f, 1.0f, 0.0f, 0.0f},                     // half a turn
        {0.0f, -1.0f, 0.0f, 0.0f},                    // half a turn the other way
        {-0.0f, 0.0f, -0.0f, 1.0f},                   // signed zeros
        {0.0f, 0.0f, 0.0f, 0.0f},                     // no rotation at all: normalised to identity
        {0.0f, 3.0f, 0.0f, 4.0f},                     // not unit length
        dv::Quaternion::Euler(90.0f, 30.0f, 0.0f),    // straight down: the gimbal branch
        dv::Quaternion::Euler(-90.0f, 200.0f, 10.0f), // straight up, with roll
        dv::Quaternion::Euler(89.95f, 45.0f, 0.0f),   // just outside the gimbal band
        dv::Quaternion::Euler(0.0f, 359.9999f, 0.0f), // wraps to 0
        dv::Quaternion::Euler(0.0f, -0.00001f, 0.0f), // just below 0
        dv::Quaternion::Euler(0.0f, 180.0f, 0.0f),
    };
    dv::RandomGenerator random(4242u);
    for (int i = 0; i < 2000; ++i) {
        rotations.push_back(dv::Quaternion::Euler(
            random.Range(-180.0f, 180.0f), random.Range(-720.0f, 720.0f), random.Range(-180.0f, 180.0f)));
    }
    for (int i = 0; i < 500; ++i) {
        // Level turns, the common case, with the pitch and roll left by lerping toward a look.
        rotations.push_back(dv::Quaternion::Lerp(
            dv::Quaternion::Euler(0.0f, random.Range(0.0f, 360.0f), 0.0f),
            dv::Quaternion::LookRotation(
                Vector3(random.Range(-1.0f, 1.0f), random.Range(-0.1f, 0.1f), random.Range(-1.0f, 1.0f))),
            random.Range(0.0f, 1.0f)));
    }
    for (size_t i = 0; i < rotations.size(); ++i) {
        const dv::Quaternion& q = rotations[i];
        ASSERT_EQ(bits(Unit::YawRotation(q)), bits(dv::Quaternion::Euler(0.0f, q.eulerAngles().y, 0.0f)))
            << "rotation " << i << ": " << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
}

} // namespace
