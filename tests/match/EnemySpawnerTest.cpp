// Civilians and their spawners on the real city: the 336 civilians of the committed scene, two
// spawners of capacity 20 before and after the start, the order road points are walked in, a
// route of two points, a route moved while it is walked, recruitment back into the waiting queue, and a reset
// during the match.
#include "match/EnemySpawner.h"
#include "match/EnemySpawnerMgr.h"
#include "match/GameInfo.h"
#include "match/ModelColliderObj.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/world/NavMesh.h"
#include "tests/match/MatchWorldKit.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using dv::Vector3;

// Waiting civilians are held at this value on all three axes. The tests compare the position
// exactly, so a parked civilian must not drift or be pulled back to the ground.
constexpr float kParked = 9999.0f;

// Holds plain copies, so a route outlives the scene objects it was read from. The rotation matters
// too, because a civilian's lane is offset along the road point's own right side.
struct RoadPoint {
    Vector3 position;
    dv::Quaternion rotation;
};
using Route = std::vector<RoadPoint>;

// Loads the city for each test and drives the civilians through the spawner manager. Tests either
// use the city's own 24 spawners or take their routes, destroy them and build new ones. Spawners
// must stand before StartCreation, which hands the civilians out; after that the clock and the
// GameStart flag decide how many walk the streets.
class EnemySpawnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The city has to be loaded before the manager is looked up. The log goes into the failure
        // text, so a broken load explains itself.
        ASSERT_TRUE(matchtest::LoadCity()) << world.log().Dump();
        manager = EnemySpawnerMgr::instance();
        ASSERT_NE(manager, nullptr);
    }
    // The mesh is held behind static functions, not by the fixture, so it is unloaded here to keep
    // it from reaching the next test.
    void TearDown() override { dv::NavMesh::Unload(); }

    // The city's routes, then the city's spawners gone, so a test can set up spawners of its own
    // on the city's streets.
    std::vector<Route> TakeCityRoutes() {
        std::vector<Route> routes;
        dv::GameObject* group = dv::GameObject::Find("EnemySpawners");
        for (dv::Transform* spawner : group->transform().Children()) {
            Route route;
            for (const auto& road : spawner->gameObject().GetComponent<EnemySpawner>()->Roads) {
                route.push_back({road->Position(), road->Rotation()});
            }
            routes.push_back(route);
        }
        // Destroyed at once and only after the routes were copied. A spawner left over would take
        // civilians and upset the totals, such as the 28 expected from two spawners.
        dv::DestroyImmediate(group);
        return routes;
    }

    // A spawner built as the scene builds one: its road points as children, then woken.
    EnemySpawner* MakeSpawner(const Route& route, uint32_t capacity) {
        // Built dormant so that the capacity and the road points are in place before it wakes. On
        // waking it scales the capacity and checks its roads; woken too early it would find none.
        dv::GameObject* root = dv::GameObject::CreateDormant("EnemySpawner");
        auto* spawner = root->AddComponent<EnemySpawner>();
        spawner->CreateEnemyCount = capacity;
        for (size_t i = 0; i < route.size(); ++i) {
            dv::GameObject* road = dv::GameObject::CreateDormant("Road_" + std::to_string(i));
            // Children are added in route order, which becomes the order of Roads and so the index
            // that RoadIndex reports.
            road->transform().SetParent(&root->transform());
            road->transform().SetPositionAndRotation(route[i].position, route[i].rotation);
        }
        root->Awaken();
        return spawner;
    }

    // A registry with the spawn positions the creation routine waits for, then the start.
    GameInfo* StartCreation() {
        // The registry and its spawn positions must exist before StartSpawn, and two frames then
        // let the creation routine finish. The match is not started; tests that need it running
        // set GameStart on the returned registry.
        GameInfo* game = matchtest::MakeRegistry(true, false);
        matchtest::AddSpawnPositions(*game, 50, Vector3(0, -3.4f, 0), Vector3(0.1f, 0, 0));
        manager->StartSpawn();
        world.Step(2);
        return game;
    }

    // Gives the position in Roads of the point being walked to. An unknown or empty target yields
    // Roads.size(), which no expected index equals.
    static size_t RoadIndex(const EnemySpawner& spawner, const EnemyInfo& info) {
        const auto at = std::find(spawner.Roads.begin(), spawner.Roads.end(), info.TargetMovePos);
        return static_cast<size_t>(at - spawner.Roads.begin());
    }

    dvtest::TestWorld world;
    EnemySpawnerMgr* manager = nullptr;
};

TEST_F(EnemySpawnerTest, TheCityMakes336CiviliansAndPutsThirtyPercentOnTheStreetsBeforeTheStart) {
    ASSERT_EQ(manager->EnemySpawners.size(), 24u);
    for (const auto& spawner : manager->EnemySpawners) {
        EXPECT_EQ(spawner->CreateEnemyCount, 14u) << "20 scaled by 0.7";
        EXPECT_GE(spawner->Roads.size(), 2u);
        for (const auto& road : spawner->Roads) {
            EXPECT_FALSE(road->gameObject().ActiveSelf()) << "road points are hidden";
        }
    }
    StartCreation();
    // 24 spawners with 14 places each make 336, and the empty CreateEnemys list shows that each
    // record found a place.
    EXPECT_EQ(manager->MaxEnemyCount, 336u);
    EXPECT_EQ(manager->TotlaSpawnEnemys.size(), 336u);
    EXPECT_TRUE(manager->CreateEnemys.empty());
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Info, "남은 몬스터"), 0);

    std::set<std::string> models;
    for (const EnemyInfo* info : manager->TotlaSpawnEnemys) {
        ASSERT_TRUE(info->Model);
        models.insert(info->Model->Name());
        ASSERT_TRUE(info->ColliderObj);
        // The contact record says Enemy while the civilian's own record says Child, so the two
        // UnitType fields can't be used in place of each other. The empty Parent marks a civilian
        // without a leader.
        EXPECT_EQ(info->ColliderObj->UnitType, eUnitType::Enemy);
        EXPECT_FALSE(info->ColliderObj->Parent);
        EXPECT_EQ(info->UnitType, eUnitType::Child);
        ASSERT_TRUE(info->navAgent);
        EXPECT_FLOAT_EQ(info->navAgent->radius, 0.6f);
        EXPECT_EQ(info->navAgent->avoidancePriority, 50);
        EXPECT_FALSE(info->Renderer.empty());
    }
    // The set folds 336 names down to the distinct models, so it fails both when a model is never
    // used and when an unexpected one turns up.
    EXPECT_EQ(models, (std::set<std::string>{"F_police(Clone)", "F_civilian_06(Clone)",
                                             "F_civilian_11(Clone)", "F_civilian_13(Clone)"}));

    world.StepSeconds(20);
    size_t onStreet = 0;
    for (const auto& spawner : manager->EnemySpawners) {
        // The limit of 4.2 is rounded up in effect: four civilians are still below it, five are
        // not.
        EXPECT_EQ(spawner->SpawnEnemys.size(), 5u) << "14 x 0.3 = 4.2";
        EXPECT_EQ(spawner->SpawnEnemys.size() + spawner->CreateEnemyReadys.size(), 14u);
        for (const EnemyInfo* info : spawner->SpawnEnemys) {
            EXPECT_TRUE(info->Active);
            EXPECT_EQ(info->Model->Layer(), kCivilianLayer);
            EXPECT_TRUE(info->navAgent->IsOnNavMesh())
                << info->Trn->Position().x << ", " << info->Trn->Position().z;
            EXPECT_TRUE(info->ColliderObj->Active);
            EXPECT_TRUE(info->ColliderObj->Enabled());
            ++onStreet;
        }
        for (const EnemyInfo* info : spawner->CreateEnemyReadys) {
            EXPECT_FALSE(info->Active);
            EXPECT_EQ(info->Trn->Position(), Vector3(kParked, kParked, kParked));
        }
    }
    // 24 spawners with 5 each; the other 216 civilians stay parked.
    EXPECT_EQ(onStreet, 120u);

    // A second start finds nothing left to hand out.
    manager->StartSpawn();
    world.Step(2);
    EXPECT_EQ(manager->TotlaSpawnEnemys.size(), 336u);
}

TEST_F(EnemySpawnerTest, TwoSpawnersOfCapacity20GetFourteenEachAndFillUpOnceTheMatchRuns) {
    const std::vector<Route> routes = TakeCityRoutes();
    EnemySpawner* first = MakeSpawner(routes[0], 20);
    EnemySpawner* second = MakeSpawner(routes[1], 20);
    EXPECT_EQ(first->CreateEnemyCount, 14u);

    GameInfo* game = StartCreation();
    EXPECT_EQ(manager->MaxEnemyCount, 28u) << "the city's own spawners are gone";
    EXPECT_EQ(manager->TotlaSpawnEnemys.size(), 28u);
    for (EnemySpawner* spawner : {first, second}) {
        EXPECT_EQ(spawner->SpawnEnemys.size() + spawner->CreateEnemyReadys.size(), 14u);
        // Capacity counts street and queue together: with 5 out and 9 waiting a spawner is as full
        // as with 14 out.
        EXPECT_FALSE(spawner->Spawn(manager->TotlaSpawnEnemys[0])) << "a full spawner refuses";
    }

    // Thirty seconds would be ample to send out all 14, so staying at 5 shows that the limit
    // before the start holds, not that time ran short.
    world.StepSeconds(30);
    EXPECT_EQ(first->SpawnEnemys.size(), 5u);
    EXPECT_EQ(second->SpawnEnemys.size(), 5u);

    game->GameStart = true;
    // At one civilian per 1 or 2 s, five seconds add roughly two to five to the first 5. The 25 s
    // in total allow at least twelve, more than the nine still waiting.
    world.StepSeconds(5);
    EXPECT_GT(first->SpawnEnemys.size(), 5u);
    EXPECT_LT(first->SpawnEnemys.size(), 14u) << "one civilian per 1 or 2 s";
    world.StepSeconds(20);
    EXPECT_EQ(first->SpawnEnemys.size(), 14u);
    EXPECT_EQ(second->SpawnEnemys.size(), 14u);
    EXPECT_TRUE(first->CreateEnemyReadys.empty());
}

TEST_F(EnemySpawnerTest, CiviliansWalkToRoadPointZeroThenRoundTheLoopFromPointOne) {
    const Route route = TakeCityRoutes()[0];
    ASSERT_GE(route.size(), 5u);
    // 2 x 0.7 = 1.4 gives one place. Thirty percent of one is 0.3, and zero is below that, so the
    // single civilian does go out before the start.
    EnemySpawner* spawner = MakeSpawner(route, 2); // one civilian
    StartCreation();
    world.StepSeconds(2.5);
    ASSERT_EQ(spawner->SpawnEnemys.size(), 1u);
    const EnemyInfo& walker = *spawner->SpawnEnemys[0];

    // Road points visited, in order, over two laps' worth of walking.
    std::vector<size_t> visited;
    // Ends after one full pass and three more points, or after 200 s of frames if the walker gets
    // stuck. A target is noted only when it changes, not on each frame.
    for (int frame = 0; frame < 60 * 200 && visited.size() < route.size() + 3; ++frame) {
        world.Step();
        if (walker.TargetMovePos && (visited.empty() || visited.back() != RoadIndex(*spawner, walker))) {
            visited.push_back(RoadIndex(*spawner, walker));
        }
    }
    std::vector<size_t> expected;
    for (size_t i = 0; i < route.size(); ++i) {
        expected.push_back(i);
    }
    // After the last point the walk resumes at 1, not 0. A route of five points reads 0, 1, 2, 3,
    // 4, 1, 2, 3.
    expected.insert(expected.end(), {1, 2, 3});
    EXPECT_EQ(visited, expected);
}

TEST_F(EnemySpawnerTest, ARouteOfTwoPointsEndsAtTheSecondAndStaysThere) {
    const Route route = TakeCityRoutes()[0];
    EnemySpawner* spawner = MakeSpawner({route[1], route[2]}, 2);
    StartCreation();
    ASSERT_TRUE(world.StepUntil([&] { return spawner->SpawnEnemys.size() == 1; }, 60 * 3));
    const EnemyInfo& walker = *spawner->SpawnEnemys[0];
    // Each walker keeps its own sideways offset from the road, so distances are measured to the
    // point shifted along its right side, not to the point itself.
    const Vector3 lane0 = route[1].position + (route[1].rotation * Vector3::right) * walker.TargetPosAddValue;
    EXPECT_LT(Vector3::Distance(walker.Trn->Position(), lane0), 0.5f) << "the spawn point is always point 0";

    world.StepSeconds(20);
    ASSERT_TRUE(walker.TargetMovePos);
    // Resuming at point 1 means that on a two-point route the last point follows itself, so the
    // target no longer changes. The second look ten seconds later confirms it.
    EXPECT_EQ(RoadIndex(*spawner, walker), 1u);
    const Vector3 lane1 = route[2].position + (route[2].rotation * Vector3::right) * walker.TargetPosAddValue;
    EXPECT_LT(Vector3::Distance(walker.Trn->Position(), lane1), 4.5f);
    world.StepSeconds(10);
    EXPECT_EQ(RoadIndex(*spawner, walker), 1u);
    EXPECT_LT(Vector3::Distance(walker.Trn->Position(), lane1), 4.5f);
}

TEST_F(EnemySpawnerTest, ACivilianFollowsItsRoadPointWhenTheSpawnerIsMoved) {
    const Route route = TakeCityRoutes()[0];
    EnemySpawner* spawner = MakeSpawner({route[1], route[2]}, 2);
    StartCreation();
    ASSERT_TRUE(world.StepUntil([&] { return spawner->SpawnEnemys.size() == 1; }, 60 * 3));
    const EnemyInfo& walker = *spawner->SpawnEnemys[0];
    world.StepSeconds(20);
    ASSERT_EQ(RoadIndex(*spawner, walker), 1u);

    // The whole route moves along the street: the point walked to now lies where point 3 was.
    dv::Transform& root = spawner->transform();
    // Road points are children of the spawner and move with it. Point 1 stood at route[2]; adding
    // route[3] - route[2] puts it exactly on route[3].
    root.SetPosition(root.Position() + (route[3].position - route[2].position));
    world.StepSeconds(20);
    // The position is that of route[3] but the rotation stays that of route[2], because the
    // spawner was shifted and not turned. Using route[3]'s rotation would put the lane in the
    // wrong place.
    const Vector3 lane = route[3].position + (route[2].rotation * Vector3::right) * walker.TargetPosAddValue;
    EXPECT_LT(Vector3::Distance(walker.Trn->Position(), lane), 4.5f);
}

TEST_F(EnemySpawnerTest, ARecruitedCivilianLeavesAtOnceAndQueuesBehindTheWaitingOnes) {
    const std::vector<Route> routes = TakeCityRoutes();
    EnemySpawner* spawner = MakeSpawner(routes[2], 20);
    StartCreation();
    world.StepSeconds(15);
    ASSERT_EQ(spawner->SpawnEnemys.size(), 5u);
    EnemyInfo* recruited = spawner->SpawnEnemys[1];
    // A copy, since the queue itself changes below. It holds the nine civilians left from 14 after
    // five went out.
    const std::vector<EnemyInfo*> waiting = spawner->CreateEnemyReadys;

    // An object that is no civilian and a null pointer are both turned down without touching the
    // lists.
    EXPECT_FALSE(manager->EnemyDieSpawn(dv::GameObject::Find("StartPos_Player"))) << "no civilian";
    EXPECT_FALSE(manager->EnemyDieSpawn(nullptr));
    EXPECT_EQ(spawner->SpawnEnemys.size(), 5u);

    EXPECT_TRUE(manager->EnemyDieSpawn(recruited->Model.Get()));
    EXPECT_FALSE(recruited->Active);
    EXPECT_EQ(std::count(spawner->SpawnEnemys.begin(), spawner->SpawnEnemys.end(), recruited), 0);
    ASSERT_EQ(spawner->CreateEnemyReadys.size(), waiting.size() + 1);
    EXPECT_EQ(spawner->CreateEnemyReadys.back(), recruited);
    EXPECT_EQ(recruited->Trn->Position(), Vector3(kParked, kParked, kParked));
    EXPECT_EQ(recruited->Model->Layer(), 0);
    // Recruitment clears the road point, unlike a reset, which keeps it.
    EXPECT_FALSE(recruited->TargetMovePos);
    EXPECT_FALSE(recruited->navAgent->Enabled());
    EXPECT_FALSE(recruited->ColliderObj->Active);
    EXPECT_FALSE(recruited->ColliderObj->Enabled());
    // The link from the contact record back to the civilian survives while the rest is switched
    // off, as the same record is queued to go out again.
    EXPECT_EQ(recruited->ColliderObj->_EnemyInfo, recruited);
    EXPECT_FALSE(manager->EnemyDieSpawn(recruited->Model.Get())) << "already off the street";

    // Back to 5 on the street: the first waiting civilian goes out, not the recruited one.
    world.StepSeconds(2.5);
    ASSERT_EQ(spawner->SpawnEnemys.size(), 5u);
    // The queue is served from the front, so the recruited civilian at its back has nine others
    // ahead of it.
    EXPECT_EQ(spawner->SpawnEnemys.back(), waiting.front());
    EXPECT_TRUE(waiting.front()->MeSelectUnits.empty());
}

TEST_F(EnemySpawnerTest, AResetDuringTheMatchQueuesEveryoneAndRefillsToThirtyPercentUntilTheNextStart) {
    const std::vector<Route> routes = TakeCityRoutes();
    EnemySpawner* spawner = MakeSpawner(routes[3], 20);
    GameInfo* game = StartCreation();
    game->GameStart = true;
    world.StepSeconds(30);
    ASSERT_EQ(spawner->SpawnEnemys.size(), 14u);
    // Copied because the reset empties the street list. All 14 are out and nobody is waiting, so
    // the queue afterwards must equal this list exactly.
    const std::vector<EnemyInfo*> out = spawner->SpawnEnemys;
    std::vector<dv::Transform*> targets;
    for (const EnemyInfo* info : out) {
        targets.push_back(info->TargetMovePos.Get());
    }

    // Cleared along with the reset because the flag decides how far the street refills: 5 while it
    // is false, 14 once it is set again.
    game->GameStart = false;
    manager->ResetEnemy();
    EXPECT_TRUE(spawner->SpawnEnemys.empty());
    EXPECT_EQ(spawner->CreateEnemyReadys, out) << "queued in street order";
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_FALSE(out[i]->Active);
        EXPECT_EQ(out[i]->Trn->Position(), Vector3(kParked, kParked, kParked));
        EXPECT_EQ(out[i]->TargetMovePos.Get(), targets[i]) << "a reset keeps the road point";
    }

    world.StepSeconds(20);
    EXPECT_EQ(spawner->SpawnEnemys.size(), 5u);
    game->GameStart = true;
    world.StepSeconds(30);
    EXPECT_EQ(spawner->SpawnEnemys.size(), 14u);
}

TEST_F(EnemySpawnerTest, RecordsNoSpawnerHasRoomForStayParkedAndAreReported) {
    const std::vector<Route> routes = TakeCityRoutes();
    EnemySpawner* spawner = MakeSpawner(routes[0], 20);
    EnemyInfo stranger; // a record from elsewhere already fills one place
    ASSERT_TRUE(spawner->Spawn(&stranger));
    StartCreation();
    // The spawner has 14 places and 14 records are made for it, but the stranger already holds one
    // place. Thirteen fit, and the one left over is the number in the log line.
    EXPECT_EQ(manager->TotlaSpawnEnemys.size(), 13u);
    ASSERT_EQ(manager->CreateEnemys.size(), 1u);
    EXPECT_EQ(world.log().Count(dv::LogLevel::Info, "남은 몬스터 1"), 1);
    const EnemyInfo& left = *manager->CreateEnemys[0];
    EXPECT_FALSE(left.Active);
    EXPECT_EQ(left.Trn->Position(), Vector3(kParked, kParked, kParked));
}

TEST_F(EnemySpawnerTest, ASpawnerWithFewerThanTwoRoadPointsWarnsAndKeepsItsCiviliansWaiting) {
    const Route route = TakeCityRoutes()[0];
    EnemySpawner* spawner = MakeSpawner({route[0]}, 20);
    // Checked before StartCreation because the warning comes when the spawner wakes, inside
    // MakeSpawner.
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "at least two road points"), 1);
    StartCreation();
    world.StepSeconds(5);
    EXPECT_TRUE(spawner->SpawnEnemys.empty());
    // The spawner still accepts its 14 civilians; having no second point only keeps them from
    // being sent out.
    EXPECT_EQ(spawner->CreateEnemyReadys.size(), 14u);
}

} // namespace
