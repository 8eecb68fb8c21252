// The rival leader's decisions on the real city: the threat check against the user's rank (chase
// or flight), fleeing from a bigger crowd, choosing civilians by rank, dropping a civilian that is
// gone or held too long, going for item boxes, and wandering when every civilian is taken.
#include "match/Npc.h"
#include "match/EnemySpawnerMgr.h"
#include "match/GameInfo.h"
#include "match/ItemBoxMgr.h"
#include "platform/core/GameObject.h"
#include "platform/world/NavMesh.h"
#include "tests/match/MatchWorldKit.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using dv::Vector3;

constexpr float kNoThreatCheck = 1.0e6f; // a threat-check count-down that never runs out in a test
// Ticks come every 6 or 7 frames of 1/60 s (0.1 s in float steps): 7 frames always hold one tick.
constexpr int kTickFrames = 7;

class NpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(matchtest::LoadCity()) << world.log().Dump();
        street = dv::GameObject::Find("StartPos_Player")->transform().Position();
        game = matchtest::MakeRegistry(true, true);
        user = matchtest::AddLeader(*game, eUnitType::Player, 0, street + Vector3(0, 0, 10));
        rival = static_cast<Npc*>(matchtest::AddLeader(*game, eUnitType::Npc, 1, street));
        matchtest::SetUserRank(1);
    }
    void TearDown() override { dv::NavMesh::Unload(); }

    // A civilian on the street: a record with an object of its own, in the list rivals scan.
    EnemyInfo* AddCivilian(const Vector3& at) {
        auto record = std::make_unique<EnemyInfo>();
        dv::GameObject* model = dv::GameObject::Create("civilian");
        model->transform().SetPosition(at);
        record->Model = model;
        record->Trn = &model->transform();
        record->Active = true;
        EnemySpawnerMgr::instance()->TotlaSpawnEnemys.push_back(record.get());
        civilians.push_back(std::move(record));
        return civilians.back().get();
    }

    // The next frame runs a decision tick that starts with a threat check.
    void ArmThreatCheck() {
        rival->UpdateDelay = 0.0f;
        rival->RunningAwayTime = 0.0f;
        rival->RunningAwayCheckTime = 0.0f;
    }
    // The next frame runs a decision tick with no target, skipping the threat check.
    void ArmNewChoice() {
        if (rival->TargetEnemy != nullptr) {
            auto& list = rival->TargetEnemy->MeSelectUnits;
            list.erase(std::remove(list.begin(), list.end(), rival), list.end());
        }
        rival->TargetEnemy = nullptr;
        rival->TargetItemBoxInfo = nullptr;
        rival->UpdateDelay = 0.0f;
        rival->RunningAwayTime = 0.0f;
        rival->RunningAwayCheckTime = kNoThreatCheck;
    }
    bool Chasing() const {
        return rival->TargetEnemy != nullptr && rival->TargetEnemy->UnitType == eUnitType::Player;
    }

    dvtest::TestWorld world;
    Vector3 street;
    GameInfo* game = nullptr;
    Unit* user = nullptr;
    Npc* rival = nullptr;
    matchtest::Crowds crowds;
    std::vector<std::unique_ptr<EnemyInfo>> civilians;
};

TEST_F(NpcTest, RivalsWearTheModelsTwoToEightAndRunAtLeaderSpeed) {
    EXPECT_EQ(rival->ModelName, "TT_zombie_M_02");
    EXPECT_FLOAT_EQ(rival->MoveSpeed(), 8.3f);
    EXPECT_TRUE(rival->Model);
    Unit* last = matchtest::AddLeader(*game, eUnitType::Npc, 7, street + Vector3(0, 0, -10));
    EXPECT_EQ(last->ModelName, "TT_zombie_M_08");
}

// The threat check draws f from 0 to 999 and hunts the user's leader when f is above the rank's
// threshold (so at rank 20 with probability 799/1000), else looks for danger.
TEST_F(NpcTest, TheThreatCheckChasesASmallerUserAboveTheRanksThreshold) {
    crowds.Give(*user, 2);
    crowds.Give(*rival, 5);
    struct Case {
        uint32_t rank;
        int draw;
        bool chase;
    };
    const Case cases[] = {{20, 200, false}, {20, 201, true}, {15, 300, false}, {15, 301, true},
                          {11, 400, false}, {11, 401, true}, {8, 500, false},  {8, 501, true},
                          {5, 600, false},  {5, 601, true},  {4, 700, false},  {4, 701, true},
                          {1, 999, true},   {20, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rank " << c.rank << " draw " << c.draw);
        matchtest::SetUserRank(c.rank);
        rival->TargetEnemy = nullptr;
        ArmThreatCheck();
        matchtest::NextThousandDrawIs(c.draw);
        world.Step();
        EXPECT_EQ(Chasing(), c.chase);
        if (c.chase) {
            EXPECT_TRUE(rival->TargetEnemy->Active);
            EXPECT_EQ(rival->TargetEnemy->Model, user->Model);
            EXPECT_GE(rival->RunningAwayCheckTime, 2.0f);
            EXPECT_LE(rival->RunningAwayCheckTime, 7.0f);
            EXPECT_TRUE(rival->TargetEnemy->MeSelectUnits.empty()) << "a chase marker belongs to no spawner";
        } else {
            EXPECT_FLOAT_EQ(rival->RunningAwayCheckTime, 0.8f);
        }
    }
}

TEST_F(NpcTest, NoChaseWhenTheUserIsFarOrNotSmaller) {
    matchtest::SetUserRank(20);
    crowds.Give(*rival, 5);
    crowds.Give(*user, 5);
    ArmThreatCheck();
    matchtest::NextThousandDrawIs(999);
    world.Step();
    EXPECT_FALSE(Chasing()) << "equal crowds";

    crowds.Give(*rival, 1);
    user->SetPosition(street + Vector3(0, 0, 25));
    ArmThreatCheck();
    matchtest::NextThousandDrawIs(999);
    world.Step();
    EXPECT_FALSE(Chasing()) << "25 away";
}

TEST_F(NpcTest, ARivalFleesFromABiggerCrowdCloseByAlongTheLineAwayFromIt) {
    // The user's leader 15 away with 30 members, the rival with 10.
    crowds.Give(*user, 30);
    crowds.Give(*rival, 10);
    user->SetPosition(street + Vector3(0, 0, 15));
    ArmThreatCheck();
    matchtest::NextThousandDrawIs(0); // a flight check at every rank
    world.Step();
    EXPECT_FLOAT_EQ(rival->RunningAwayTime, 2.0f);
    EXPECT_FLOAT_EQ(rival->RunningAwayCheckTime, 3.0f);
    const Vector3 away = (rival->transform().Position() - user->transform().Position()).Normalized();
    EXPECT_NEAR(Vector3::Distance(rival->RunningAwayLook, away), 0.0f, 1e-4f);

    // The next tick runs: 10 units ahead along the flight.
    const Vector3 from = rival->transform().Position();
    world.Step(kTickFrames);
    EXPECT_TRUE(rival->MoveUpdate);
    EXPECT_NEAR(Vector3::Distance(rival->TargetMovePos, from + away * 10.0f), 0.0f, 0.5f);
    world.StepSeconds(1.0);
    EXPECT_GT(Vector3::Distance(rival->transform().Position(), user->transform().Position()), 15.0f + 5.0f);
    EXPECT_GT(rival->RunningAwayTime, 0.0f) << "a flight of 2 lasts 120 ticks";
}

TEST_F(NpcTest, AChaseIsDroppedAtTheNextThreatCheckWhichThenLooksForDanger) {
    matchtest::SetUserRank(20);
    crowds.Give(*user, 2);
    crowds.Give(*rival, 5);
    ArmThreatCheck();
    matchtest::NextThousandDrawIs(999);
    world.Step();
    ASSERT_TRUE(Chasing());
    // Whatever the draw, the forced threshold of 1000 makes it a flight check; nothing bigger
    // is near, so the rival chooses anew.
    ArmThreatCheck();
    matchtest::NextThousandDrawIs(999);
    world.Step();
    EXPECT_FALSE(Chasing());
    EXPECT_FLOAT_EQ(rival->RunningAwayCheckTime, 0.8f);
}

TEST_F(NpcTest, ASingleCandidateIsChosenAtEveryRank) {
    EnemyInfo* only = AddCivilian(street + Vector3(6, 0, -4));
    for (uint32_t rank : {1u, 3u, 7u, 10u, 20u}) {
        SCOPED_TRACE(::testing::Message() << "rank " << rank);
        matchtest::SetUserRank(rank);
        ArmNewChoice();
        world.Step();
        ASSERT_EQ(rival->TargetEnemy, only);
        EXPECT_EQ(only->MeSelectUnits.size(), 1u);
        EXPECT_EQ(only->MeSelectUnits[0].Get(), rival);
        const float low = rank >= 10 ? 3.0f : 5.0f;
        EXPECT_GE(rival->ChangeDelay, low);
        EXPECT_LE(rival->ChangeDelay, low + (rank >= 10 ? 2.0f : 4.0f));
        EXPECT_EQ(rival->TargetMovePos, only->Trn->Position());
        EXPECT_FLOAT_EQ(rival->TargetMovePosUpdateDelay, 0.0f);
    }
}

TEST_F(NpcTest, TheRankDecidesHowManyOfTheNearestCiviliansArePickedAmong) {
    // Five candidates at distances 3 to 7; one chosen by another rival, one inactive, one far.
    std::vector<EnemyInfo*> near;
    for (int i = 0; i < 5; ++i) {
        near.push_back(AddCivilian(street + Vector3(0, 0, -3.0f - static_cast<float>(i))));
    }
    EnemyInfo* taken = AddCivilian(street + Vector3(0, 0, -1));
    taken->MeSelectUnits.emplace_back(user);
    AddCivilian(street + Vector3(0, 0, -2))->Active = false;

    struct Case {
        uint32_t rank;
        size_t possible; // the nearest this many can be chosen (the pool less its farthest)
    };
    for (const Case c : {Case{1, 4}, Case{4, 2}, Case{8, 1}, Case{12, 1}}) {
        SCOPED_TRACE(::testing::Message() << "rank " << c.rank);
        matchtest::SetUserRank(c.rank);
        std::vector<int> picked(near.size(), 0);
        for (int round = 0; round < 200; ++round) {
            ArmNewChoice();
            world.Step();
            const auto at = std::find(near.begin(), near.end(), rival->TargetEnemy);
            ASSERT_NE(at, near.end()) << "never one chosen by another rival or off the street";
            ++picked[static_cast<size_t>(at - near.begin())];
        }
        for (size_t i = 0; i < near.size(); ++i) {
            if (i < c.possible) {
                EXPECT_GT(picked[i], 0) << "candidate " << i;
            } else {
                EXPECT_EQ(picked[i], 0) << "candidate " << i;
            }
        }
    }
}

TEST_F(NpcTest, ACivilianRecruitedByAnotherIsDroppedAndTheNextTickChoosesAgain) {
    EnemyInfo* first = AddCivilian(street + Vector3(4, 0, -4));
    ArmNewChoice();
    world.Step();
    ASSERT_EQ(rival->TargetEnemy, first);
    EXPECT_FALSE(rival->MoveUpdate) << "the path is asked for; steering starts on the next tick";
    world.Step(kTickFrames);
    EXPECT_TRUE(rival->MoveUpdate) << "heading for it";

    first->Active = false;
    EnemyInfo* second = AddCivilian(street + Vector3(-4, 0, -4));
    world.Step(kTickFrames);
    EXPECT_EQ(rival->TargetEnemy, nullptr);
    EXPECT_FALSE(rival->MoveUpdate);
    EXPECT_EQ(first->MeSelectUnits.size(), 1u) << "the stale entry stays until the civilian is out again";
    world.Step(kTickFrames);
    EXPECT_EQ(rival->TargetEnemy, second);
}

TEST_F(NpcTest, ARivalGivesUpACivilianItHeldTooLongAndChoosesOnTheNextFrame) {
    EnemyInfo* first = AddCivilian(street + Vector3(4, 0, -30));
    ArmNewChoice();
    world.Step();
    ASSERT_EQ(rival->TargetEnemy, first);
    AddCivilian(street + Vector3(-4, 0, -40));
    rival->ChangeDelay = 0.001f;
    world.Step(kTickFrames);
    EXPECT_TRUE(first->MeSelectUnits.empty()) << "it takes itself off the civilian";
    EXPECT_EQ(rival->TargetEnemy, nullptr);
    EXPECT_FLOAT_EQ(rival->UpdateDelay, 0.0f);
    world.Step();
    EXPECT_NE(rival->TargetEnemy, nullptr) << "a new choice on the very next frame";
}

TEST_F(NpcTest, AnIdleRivalGoesForAnActiveItemBoxAboveTheRanksThreshold) {
    AddCivilian(street + Vector3(4, 0, -4));
    ItemBoxMgr* boxes = ItemBoxMgr::instance();
    boxes->Setup();
    boxes->RespawnDelay = 1.0e6f; // no waves: this one box is the only one out
    ItemBoxInfo& box = boxes->ItemBoxInfos[0];
    box.Active = true;
    box.Model->SetActive(true);
    box.Model->transform().SetPosition(street + Vector3(0, 0, -12));

    struct Case {
        uint32_t rank;
        int draw;
        bool box;
    };
    for (const Case c : {Case{3, 500, false}, Case{3, 501, true}, Case{1, 700, false}, Case{1, 701, true},
                         Case{6, 300, false}, Case{6, 301, true}, Case{9, 150, false}, Case{9, 151, true}}) {
        SCOPED_TRACE(::testing::Message() << "rank " << c.rank << " draw " << c.draw);
        matchtest::SetUserRank(c.rank);
        ArmNewChoice();
        matchtest::NextThousandDrawIs(c.draw);
        world.Step();
        EXPECT_EQ(rival->TargetItemBoxInfo, c.box ? &box : nullptr);
        EXPECT_EQ(rival->TargetEnemy != nullptr, !c.box) << "else it takes the civilian";
    }

    // Heading for it until someone takes it.
    world.Step(kTickFrames);
    EXPECT_TRUE(rival->MoveUpdate);
    EXPECT_NEAR(Vector3::Distance(rival->TargetMovePos, box.Model->transform().Position()), 0.0f, 1e-4f);
    box.Active = false;
    world.Step(kTickFrames);
    EXPECT_EQ(rival->TargetItemBoxInfo, nullptr);
    EXPECT_FALSE(rival->MoveUpdate);
}

TEST_F(NpcTest, WithEveryCivilianTakenARivalWandersBetweenSampledPlaces) {
    EnemyInfo* taken = AddCivilian(street + Vector3(4, 0, -4));
    taken->MeSelectUnits.emplace_back(user);
    const Vector3 first = street + Vector3(0, 0, -8);
    const Vector3 second = street + Vector3(0, 0, -20);
    game->CreatePos = {first, second};
    ArmNewChoice();
    world.Step();
    EXPECT_EQ(rival->TargetEnemy, nullptr);
    EXPECT_EQ(rival->RandomPos, first);
    EXPECT_EQ(rival->TargetMovePos, first);
    EXPECT_TRUE(rival->MoveUpdate);
    ASSERT_TRUE(world.StepUntil([&] { return rival->RandomPos == second; }, 60 * 5));
    EXPECT_LT(Vector3::Distance(rival->transform().Position(), first), 3.5f) << "it got there first";
    EXPECT_TRUE(game->CreatePos.empty());
}

} // namespace
