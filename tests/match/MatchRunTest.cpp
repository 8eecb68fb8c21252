// Whole stretches of a running match through the engine's own contacts and input: crowds that
// meet in the street, and a match that repeats exactly for the same seed and the same drags.
#include "tests/match/MatchCoreKit.h"

#include "data/DataComponents.h"
#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "foundation/FoundationComponents.h"
#include "match/EnemyInfo.h"
#include "match/EnemySpawnerMgr.h"
#include "match/MatchComponents.h"
#include "match/ModelColliderObj.h"
#include "platform/assets/SceneManager.h"
#include "platform/core/Input.h"
#include "platform/ui/UIComponents.h"
#include "platform/world/WorldComponents.h"
#include "ui/GameUIComponents.h"
#include "ui/UIMgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dv::Vector2;
using dv::Vector3;
using matchcore::MatchFixture;

// Starts from a match already in play with teams 2 to 7 switched off, so any take or kill counted
// comes from the user and team 1.
class MatchRunTest : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        MakeMatch();
        Start();
        // Only the two crowds under test stay in the street.
        for (int t = 2; t <= 7; ++t) {
            Rival(t).gameObject().SetActive(false);
        }
    }
    // Both crowds on one spot, every member overlapping the other crowd's, held there.
    void Meet(int userCrowd, int rivalCrowd) {
        // The order matters. Sizing a crowd hands members out, and those ignore contacts for a
        // moment, so the wait comes before the crowds are put together. Placing them first would
        // use up that time while they already overlap.
        SetCrowd(User(), userCrowd);
        SetCrowd(Rival(1), rivalCrowd);
        LetHandOutsSettle();
        const Vector3 at = game->StartPoss[0];
        Place(User(), at);
        // The 0.3 shift keeps the crowds overlapping without sharing exactly one point.
        Place(Rival(1), at + Vector3(0.3f, 0, 0));
        // Both leaders are stopped, so the crowds stay in contact for the whole stretch that is
        // stepped.
        User().MoveTargetLook = Vector3::zero;
        User().MoveUpdate = false;
        Rival(1).MoveUpdate = false;
        Rival(1).Active = true;
    }
};

TEST_F(MatchRunTest, CrowdsOfFiveTouchingMemberToMemberExchangeNothing) {
    Meet(5, 5);
    // 20 frames are a third of a second, enough for the uneven crowds in the next test to exchange
    // members, so zero here is due to the equal sizes.
    world.Step(20);
    EXPECT_EQ(User().TakeCount, 0);
    EXPECT_EQ(Rival(1).TakeCount, 0);
    EXPECT_EQ(User().KillCount + Rival(1).KillCount, 0);
    EXPECT_TRUE(game->GameStart);
}

TEST_F(MatchRunTest, TheLargerCrowdTakesMembersWhenTheCrowdsTouch) {
    Meet(8, 3);
    world.Step(20);
    EXPECT_GT(User().TakeCount, 0) << "contacts between members are encounters";
    EXPECT_EQ(Rival(1).TakeCount, 0);
    // The loss has to show in the rival's crowd itself, not just in the user's counter.
    EXPECT_LT(Rival(1).ChildModelNavs.size(), 3u);
}

// One match of 10 s with scripted drags, returning what a replay would compare.
std::vector<float> PlayTenSeconds(uint64_t seed) {
    // Each run owns its world, which ends on return, so nothing in it carries into the next run.
    // The fixture is not used because the seed has to be chosen per run.
    dvtest::TestWorld world({seed, 1.0 / 60.0, true});
    dv::RegisterWorldComponents();
    dv::RegisterUIComponents();
    RegisterFoundationComponents();
    RegisterDataComponents();
    RegisterGameUIComponents();
    RegisterMatchComponents();
    EXPECT_TRUE(dv::SceneManager::LoadScene("GameScene_1"));
    LowDataMgr::instance()->LoadData();
    UserDataMgr::instance()->LoadLocalData();
    GameInfo* game = dv::GameObject::Create("GameInfo")->AddComponent<GameInfo>();
    game->Init();
    EXPECT_TRUE(world.StepUntil([&] { return game->GameReady; }, 900));
    world.Step(1);
    if (dv::GameObject* ready = UIMgr::GetUI("InGameReadyPanel")) {
        UIMgr::Close(ready);
    }
    game->StartGame();
    // Derived from the screen size, so the drags start at the same relative point at any
    // resolution.
    const Vector2 centre(dv::Screen::Width() * 0.5f, dv::Screen::Height() * 0.6f);
    world.input().Drag(centre, centre + Vector2(60, 30), 20);
    world.StepSeconds(3.0);
    world.input().Drag(centre, centre + Vector2(-40, -70), 30);
    // 3 s after the first drag and 7 s after the second make up the 10 s.
    world.StepSeconds(7.0);

    std::vector<float> state;
    for (const auto& unit : game->CreateUnits) {
        const Vector3 p = unit->transform().Position();
        // The crowd size is stored beside the position, so a member gained or lost shows up even
        // before its coordinates are compared. Height is left out.
        state.insert(state.end(), {p.x, p.z, static_cast<float>(unit->ChildModelNavs.size())});
        for (ChildModelInfo* member : unit->ChildModelNavs) {
            const Vector3 m = member->Trn->Position();
            state.insert(state.end(), {m.x, m.z});
        }
    }
    for (EnemyInfo* civilian : EnemySpawnerMgr::instance()->TotlaSpawnEnemys) {
        const Vector3 c = civilian->Trn->Position();
        // The active flag is stored as 1 or 0, so a civilian that is switched off in one run and
        // not in the other makes the results differ.
        state.insert(state.end(), {c.x, c.z, civilian->Active ? 1.0f : 0.0f});
    }
    state.push_back(game->PlayTime);
    // Cleared before the world goes, so the next run does not start with a pointer to this match.
    GameInfo::_GameInfo = nullptr;
    return state;
}

TEST(MatchReplayTest, TheSameSeedAndDragsGiveTheSameMatch) {
    const std::vector<float> first = PlayTenSeconds(42);
    const std::vector<float> second = PlayTenSeconds(42);
    // Two empty results would compare equal, so a minimum size is required first.
    ASSERT_GT(first.size(), 30u);
    // The floats are compared exactly, with no tolerance: one differing bit of movement counts as
    // a broken replay.
    EXPECT_EQ(first, second);
    // Without this run, a recorded state that ignored the seed would pass as well.
    const std::vector<float> other = PlayTenSeconds(43);
    EXPECT_NE(first, other) << "the seed matters";
}

} // namespace
