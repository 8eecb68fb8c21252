// The match driver on the real city: preparation, the ready screen, the timed match, its two
// ends, the reset between matches, a costume change, spawn positions and bonus members, and a
// match that repeats exactly for the same seed.
#include "tests/match/MatchCoreKit.h"

#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "match/CameraManager.h"
#include "match/ModelColliderObj.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/world/CameraRig.h"
#include "platform/world/NavMesh.h"
#include "ui/markers/GetChildUI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

using dv::Vector3;
using matchcore::MatchFixture;

// Runs whole matches on the shared fixture, which supplies the registry, the user, the rivals and
// the panel checks. Unlike the encounter tests it does no set-up of its own: each test decides
// whether to stop at the ready screen after MakeMatch, go on with Start, or reset first. The
// object counts below let the reset test compare the scene before and after further matches.
class GameInfoTest : public MatchFixture {};

// Objects already marked for destruction are still visited by the walk, so they are skipped;
// otherwise a panel on its way out would count as a second one.
int CountObjectsNamed(const std::string& name) {
    int n = 0;
    dv::Engine::Get().ForEachObject([&](dv::GameObject& go) {
        if (go.Name() == name && !go.IsDestroyRequested()) {
            ++n;
        }
    });
    return n;
}

// The match's own objects by name: leaders, models and members, civilians, effects, markers and
// boxes (the panels come and go on their own terms).
std::map<std::string, int> CountMatchObjects() {
    // No entry is the start of another, and it must stay so: the loop below doesn't stop at the
    // first match, and an object fitting two entries would be counted twice.
    static const char* const kPrefixes[] = {"unit",        "TT_zombie",  "F_",          "CloudExplosion",
                                            "PowerOrb",    "MagicZone",  "MagicCharge", "ChildCountUI",
                                            "MainCheckUI", "GetChildUI", "ItemPosUI",   "GetItemUI",
                                            "Random_box",  "magic_ring", "MagicBuff"};
    std::map<std::string, int> counts;
    dv::Engine::Get().ForEachObject([&](dv::GameObject& go) {
        for (const char* prefix : kPrefixes) {
            // Matches only at the start of the name, but counts under the full name. A changed mix
            // of models therefore shows up even if the total stays the same.
            if (go.Name().rfind(prefix, 0) == 0 && !go.IsDestroyRequested()) {
                ++counts[go.Name()];
            }
        }
    });
    return counts;
}

TEST_F(GameInfoTest, PreparesTheFirstMatchAndOpensTheReadyScreen) {
    MakeMatch();
    ASSERT_EQ(game->CreateUnits.size(), 8u);
    EXPECT_EQ(game->CreateUnits[0]->UnitType, eUnitType::Player);
    EXPECT_EQ(game->CreateUnits[0]->TeamId, 0);
    std::set<std::string> names;
    // Rival numbers are the team numbers 1 to 7; slot 0 belongs to the user.
    for (int t = 1; t <= 7; ++t) {
        EXPECT_EQ(Rival(t).UnitType, eUnitType::Npc);
        EXPECT_EQ(Rival(t).TeamId, t);
        EXPECT_NE(Rival(t).PlayerName, "Player") << "rivals are given nicknames";
        names.insert(Rival(t).PlayerName);
        EXPECT_GT(Vector3::Distance(Rival(t).transform().Position(), User().transform().Position()), 10.0f)
            << "rival " << t << " starts away from the user";
    }
    EXPECT_EQ(names.size(), 7u);

    dv::GameObject* start = dv::GameObject::Find("StartPos_Player");
    ASSERT_NE(start, nullptr);
    const Vector3 at = User().transform().Position();
    EXPECT_NEAR(at.x, start->transform().Position().x, 0.5f);
    EXPECT_NEAR(at.z, start->transform().Position().z, 0.5f);
    EXPECT_NEAR(User().transform().EulerAngles().y, 180.0f, 0.01f);

    EXPECT_EQ(game->ChildCountUIs.size(), 10u);
    EXPECT_EQ(game->MainCheckUIs.size(), 10u);
    // These pools are filled during preparation. The 20 pop-ups and 40 effects are the limits that
    // the feedback test at the end runs into.
    EXPECT_EQ(game->GetChildUIs.size(), 20u);
    EXPECT_EQ(game->ItemPosUIs.size(), 10u);
    EXPECT_EQ(game->Effects.size(), 40u);
    EXPECT_EQ(game->FastMoveEffects.size(), 10u);
    EXPECT_EQ(game->ShieldEffects.size(), 10u);
    for (const auto& marker : game->GetChildUIs) {
        ASSERT_TRUE(marker);
        EXPECT_FALSE(marker->gameObject().ActiveSelf());
    }

    // 60 members for the user's model and 30 for each rival's, less the bonus members handed out.
    EXPECT_EQ(PooledCount() + CrowdCount(), game->ModelRecordCount());
    // 60 + 7 x 30 = 270 records. Each is either in a pool or in a crowd, a sum other tests use to
    // notice a lost or doubled member.
    EXPECT_EQ(game->ModelRecordCount(), 60u + 7u * 30u);
    EXPECT_EQ(game->ModelPools.at(User().ModelName).size() + User().ChildModelNavs.size(), 60u);
    EXPECT_GE(game->CreatePos.size(), 0u);

    EXPECT_TRUE(game->GameReady);
    EXPECT_FALSE(game->GameStart);
    EXPECT_TRUE(PanelOpen("InGameReadyPanel"));
}

TEST_F(GameInfoTest, AStoredCostumeTheTableLacksFallsBackToCostumeZero) {
    // Must be set before MakeMatch, as the user's model is chosen during preparation.
    UserDataMgr::instance()->MyUserDataInfo.SelectCostumeId = 9999;
    MakeMatch();
    const auto* fallback = LowDataMgr::instance()->GetCostumeInfo(0);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(User().ModelName, fallback->model);
    ASSERT_TRUE(User().Model);
    EXPECT_EQ(game->ModelPools.count(fallback->model), 1u);
}

TEST_F(GameInfoTest, StartingRunsTheMatchWithTheHud) {
    MakeMatch();
    const int plays = UserDataMgr::instance()->MyUserDataInfo.PlayCount;
    Start();
    EXPECT_TRUE(game->GameStart);
    EXPECT_TRUE(game->GameReady);
    EXPECT_EQ(UserDataMgr::instance()->MyUserDataInfo.PlayCount, plays + 1);
    for (const auto& unit : game->CreateUnits) {
        EXPECT_TRUE(unit->Active);
        EXPECT_TRUE(unit->Model->GetComponent<ModelColliderObj>()->Active);
    }
    EXPECT_TRUE(PanelOpen("InGameHudPanel"));
    dv::CameraRig* rig = CameraManager::instance()->CameraRig.Get();
    ASSERT_NE(rig, nullptr);
    EXPECT_FLOAT_EQ(rig->tilt, 50.0f);
    EXPECT_FLOAT_EQ(rig->height, 0.0f);
    // The camera backs off by 0.08 per member, up to 200 members: ten members give 22.8, and 200
    // or more give 38.
    const float crowd = static_cast<float>(std::min<size_t>(User().ChildModelNavs.size(), 200));
    EXPECT_FLOAT_EQ(rig->distance, crowd * 0.08f + 22.0f);
    // One frame of the match has already run when Start returns, so the full 120 s are never seen
    // here.
    EXPECT_NEAR(game->PlayTime, 120.0f - world.engine().clock().DeltaTime(), 1e-4f);
}

TEST_F(GameInfoTest, TheTimeRunningOutEndsTheMatchOnceWithTheResult) {
    MakeMatch();
    Start();
    game->PlayTime = 0.05f;
    int frames = 0;
    // Two frames leave about 0.0167 s, and the third brings the time to zero or just under. The
    // bound of ten keeps a match that never ends from hanging the test.
    while (game->GameStart && frames < 10) {
        world.Step(1);
        ++frames;
    }
    EXPECT_EQ(frames, 3) << "0.05 s is three frames of 1/60 s";
    EXPECT_FALSE(game->GameReady);
    EXPECT_LE(game->PlayTime, 0.0f);
    const float left = game->PlayTime;
    // Half a second more with the time at or below zero: an end that fired on each such frame
    // would open further result panels.
    world.Step(30);
    EXPECT_EQ(game->PlayTime, left) << "the timer stops with the match";
    EXPECT_TRUE(PanelOpen("ResultPanel"));
    EXPECT_FALSE(PanelOpen("InGameHudPanel"));
    EXPECT_FALSE(PanelOpen("FailPanel"));
    EXPECT_EQ(CountObjectsNamed("ResultPanel"), 1) << "the end comes once";
    for (const auto& unit : game->CreateUnits) {
        EXPECT_FALSE(unit->Active);
    }
}

TEST_F(GameInfoTest, ExactlyZeroTimeLeftEndsTheMatch) {
    MakeMatch();
    Start();
    // Whatever the frame time, a match whose time left is set to exactly one frame ends on it.
    const float dt = world.engine().clock().DeltaTime();
    // Subtracting the same frame time gives exactly 0, not a small negative number. The match must
    // end on zero itself, so a test for less than zero would miss it.
    game->PlayTime = dt;
    world.Step(1);
    EXPECT_EQ(game->PlayTime, 0.0f);
    EXPECT_FALSE(game->GameStart);
    world.Step(5);
    EXPECT_EQ(CountObjectsNamed("ResultPanel"), 1);
}

TEST_F(GameInfoTest, EndingInFailureOpensTheFailurePanel) {
    MakeMatch();
    Start();
    world.Step(10);
    const float left = game->PlayTime;
    game->GameEnd(true);
    world.Step(10);
    EXPECT_TRUE(PanelOpen("FailPanel"));
    EXPECT_FALSE(PanelOpen("ResultPanel"));
    EXPECT_FALSE(PanelOpen("InGameHudPanel"));
    EXPECT_EQ(game->PlayTime, left);
}

TEST_F(GameInfoTest, GameEndWithoutTheHudStillOpensTheEndPanel) {
    MakeMatch();
    // Start was never called, so there is no HUD to close. The end panel must not depend on
    // finding one.
    game->GameEnd(false);
    world.Step(2);
    EXPECT_TRUE(PanelOpen("ResultPanel"));
}

TEST_F(GameInfoTest, ResetReturnsEveryMemberAndTheNextMatchStartsClean) {
    MakeMatch();
    Start();
    // Leaves the match as untidy as possible before the reset: two grown crowds, an absorbed rival
    // and two items still in effect.
    SetCrowd(User(), 25);
    SetCrowd(Rival(3), 12);
    Rival(3).Active = false;
    Rival(3).gameObject().SetActive(false); // as if absorbed
    User().UseItem(static_cast<uint32_t>(eItemType::Shield));
    User().UseItem(static_cast<uint32_t>(eItemType::FastMove));
    world.Step(5);
    game->GameEnd(false);
    world.Step(5);
    // Taken after the panels have settled and before the reset. It is compared again only after
    // two more preparations, so anything made anew each time would show.
    const std::map<std::string, int> before = CountMatchObjects();
    const size_t records = game->ModelRecordCount();

    game->ResetGame();
    EXPECT_EQ(CrowdCount(), 0u);
    // The crowds are empty, so the pools must hold the full record count; a member dropped on the
    // way back would make it smaller.
    EXPECT_EQ(PooledCount(), records) << "every member is back in a pool";
    for (const auto& [name, pool] : game->ModelPools) {
        for (ChildModelInfo* member : pool) {
            EXPECT_EQ(member->Trn->gameObject().Layer(), 0);
            EXPECT_FALSE(member->ColliderObj->Active);
            EXPECT_FALSE(member->Nav->Enabled());
        }
    }
    EXPECT_TRUE(Rival(3).gameObject().ActiveSelf());
    // The reset also ends running items: the shield's Invincibility and the extra speed from
    // FastMove must not carry over into the next match.
    EXPECT_FALSE(User().Invincibility);
    EXPECT_EQ(User().AddMoveSpeed, 0.0f);
    for (const auto& record : game->ShieldEffects) {
        EXPECT_FALSE(record->Active);
        EXPECT_FALSE(record->EffectObj->ActiveSelf());
    }

    game->GameReadyDone();
    world.Step(12); // new nicknames arrive a few frames later
    EXPECT_TRUE(game->GameReady);
    // Bonus members may have been handed out again, so pools alone can't be compared; only the sum
    // with the crowds stays constant.
    EXPECT_EQ(PooledCount() + CrowdCount(), records);
    Start();
    EXPECT_TRUE(game->GameStart);
    EXPECT_TRUE(Rival(3).Active);
    world.Step(5);
    game->GameEnd(false);
    // The second round goes through RestartGame instead of ResetGame followed by GameReadyDone, so
    // both ways back to the ready screen are held to the same counts.
    game->RestartGame();
    world.Step(12);
    // Nothing made or left behind between matches beyond the panels' own come and go.
    EXPECT_EQ(game->ModelRecordCount(), records);
    EXPECT_EQ(CountMatchObjects(), before);
    // One user and seven rivals: leaders are used again from match to match, not created anew.
    EXPECT_EQ(CountObjectsNamed("unit"), 8);
}

TEST_F(GameInfoTest, ChangingCostumeReplacesOnlyTheUsersPool) {
    MakeMatch();
    const std::string old = User().ModelName;
    const std::string rivalModel = Rival(1).ModelName;
    const size_t rivalPool = game->ModelPools.at(rivalModel).size();
    const std::string next = "TT_zombie_C_05";
    User().ChangeModel(next);
    // The flag asks for the exchange and Start carries it out: the old pool goes, a full pool of
    // 60 for the new model is made, and the flag is cleared. The rivals' pools must keep their
    // size.
    UserDataMgr::instance()->ChangeCostume = true;
    Start();
    EXPECT_FALSE(UserDataMgr::instance()->ChangeCostume);
    EXPECT_EQ(game->ModelPools.count(old), 0u);
    ASSERT_EQ(game->ModelPools.count(next), 1u);
    EXPECT_EQ(game->ModelPools.at(next).size(), 60u);
    EXPECT_EQ(game->ModelPools.at(rivalModel).size(), rivalPool);
    world.Step(2);
    for (ChildModelInfo* member : game->ModelPools.at(next)) {
        EXPECT_EQ(member->Trn->gameObject().Name(), next);
    }
}

TEST_F(GameInfoTest, SpawnPositionsAreSampledOnTheStreetsUpToAHundredAndNine) {
    MakeMatch(false);
    world.Step(1);
    // One frame adds at most ten positions, so reaching the hundred takes several frames.
    EXPECT_LE(game->CreatePos.size(), 10u);
    world.Step(40);
    EXPECT_GE(game->CreatePos.size(), 100u);
    // With 99 positions another round of up to ten may still begin, which gives 109 as the most
    // there can be.
    EXPECT_LE(game->CreatePos.size(), 109u);
    for (const Vector3& p : game->CreatePos) {
        dv::NavMeshHit hit;
        // The small radius of 0.1 demands that the stored position lies on the mesh, not merely
        // near it.
        EXPECT_TRUE(dv::NavMesh::SamplePosition(p, hit, 0.1f, 9)) << p.x << "," << p.z;
    }
}

TEST_F(GameInfoTest, SpawnPositionsNearTheUserAreSkippedOrReplacedByARandomPoint) {
    MakeMatch();
    const Vector3 user = User().transform().Position();
    // Distances of 1, 5 and 30 from the user. With the check on, the first two are passed over and
    // the third is taken out of the list, leaving two.
    game->CreatePos = {user + Vector3(1, 0, 0), user + Vector3(0, 0, 5), user + Vector3(30, 0, 0)};
    EXPECT_EQ(game->GetCreatePos(true), user + Vector3(30, 0, 0));
    ASSERT_EQ(game->CreatePos.size(), 2u);
    // Both remaining positions are too near, so a made-up point is returned: height 0 and a
    // whole-number x from -70 up to but not including 70.
    const Vector3 random = game->GetCreatePos(true);
    EXPECT_EQ(game->CreatePos.size(), 2u) << "nothing is taken when every sample is too near";
    EXPECT_EQ(random.y, 0.0f);
    EXPECT_GE(random.x, -70.0f);
    EXPECT_LT(random.x, 70.0f);
    EXPECT_EQ(random.x, std::floor(random.x));
    // Without the check the first entry is taken, however near the user it is.
    EXPECT_EQ(game->GetCreatePos(false), user + Vector3(1, 0, 0));
    // Leaders are numbered 0 to 7, so 9 is out of range and must give a count of zero and a null
    // leader instead of reading past the list.
    EXPECT_EQ(game->GetPlayerCount(9), 0u);
    EXPECT_EQ(game->GetPlayer(9), nullptr);
    EXPECT_EQ(game->GetPlayer(4), &Rival(4));
}

TEST_F(GameInfoTest, BonusMembersStandInFormationThenScatter) {
    MakeMatch();
    // Empties the crowds first, so that the members checked below are bonus members only and index
    // j in the list matches slot j.
    game->ResetGame();
    LowDataMgr* data = LowDataMgr::instance();
    const auto& rows = data->_DuskvaleTableLowData.ExpInfoList;
    uint32_t exp = 0;
    for (const auto& row : rows) {
        // Fourteen members fill the formation, so the test needs a row that brings at least 15 to
        // have someone left to scatter.
        if (data->GetAddUnit(row.exp()) >= 15) {
            exp = row.exp();
            break;
        }
    }
    ASSERT_GT(data->GetAddUnit(exp), 14u) << "the experience table brings 15 or more somewhere";
    UserDataMgr::instance()->MyUserDataInfo.Exp = exp;
    game->CreateAddUnit();
    Unit& user = User();
    const dv::Transform& t = user.transform();
    const Vector3 o = t.Position();
    ASSERT_EQ(user.ChildModelNavs.size(), data->GetAddUnit(exp));
    // The order is part of the rule: four beside the user, five behind, then five in front. The
    // offsets follow the user's facing, so they hold whichever way the user is turned.
    const Vector3 slots[14] = {t.Right(),
                               -t.Right(),
                               t.Right() * 2,
                               -t.Right() * 2,
                               -t.Forward(),
                               -t.Forward() + t.Right(),
                               -t.Forward() - t.Right(),
                               -t.Forward() + t.Right() * 2,
                               -t.Forward() - t.Right() * 2,
                               t.Forward(),
                               t.Forward() + t.Right(),
                               t.Forward() - t.Right(),
                               t.Forward() + t.Right() * 2,
                               t.Forward() - t.Right() * 2};
    for (int j = 0; j < 14; ++j) {
        const Vector3 p = user.ChildModelNavs[static_cast<size_t>(j)]->Trn->Position();
        EXPECT_NEAR(p.x, (o + slots[j]).x, 1e-3f) << "slot " << j;
        EXPECT_NEAR(p.z, (o + slots[j]).z, 1e-3f) << "slot " << j;
    }
    for (size_t j = 14; j < user.ChildModelNavs.size(); ++j) {
        const Vector3 d = user.ChildModelNavs[j]->Trn->Position() - o;
        // From the fifteenth member on, the place is random within a square around the user.
        // Measuring along the user's own axes keeps the bound valid for any facing, and 1e-3
        // allows for rounding.
        EXPECT_LE(std::fabs(Vector3::Dot(d, t.Forward())), 6.1f + 1e-3f);
        EXPECT_LE(std::fabs(Vector3::Dot(d, t.Right())), 6.1f + 1e-3f);
    }
}

TEST_F(GameInfoTest, RivalsAtLowRanksGetExactlyTheTablesBonus) {
    MakeMatch();
    game->ResetGame();
    UserDataMgr::instance()->MyUserDataInfo.Exp = 0;
    // The exact bonus for rivals is expected only at low ranks. If the table ever ranks zero
    // experience above 2, the test stops here instead of failing further down.
    ASSERT_LE(LowDataMgr::instance()->GetRank(0), 2u);
    game->CreateAddUnit();
    const size_t bonus = LowDataMgr::instance()->GetAddUnit(0);
    for (const auto& unit : game->CreateUnits) {
        EXPECT_EQ(unit->ChildModelNavs.size(), bonus);
    }
}

TEST_F(GameInfoTest, RecruitmentFeedbackOnlyNearTheUser) {
    MakeMatch();
    Start();
    dv::GameObject* near = dv::GameObject::Create("near");
    // 39 and 41 lie on either side of a limit of 40 units, inside which recruitment is shown.
    near->transform().SetPosition(User().transform().Position() + Vector3(39, 0, 0));
    dv::GameObject* far = dv::GameObject::Create("far");
    far->transform().SetPosition(User().transform().Position() + Vector3(41, 0, 0));

    auto activePopups = [this] {
        int n = 0;
        for (const auto& popup : game->GetChildUIs) {
            n += popup->gameObject().ActiveSelf() ? 1 : 0;
        }
        return n;
    };
    auto activeEffects = [this] {
        int n = 0;
        for (const auto& e : game->Effects) {
            n += e->Active ? 1 : 0;
        }
        return n;
    };
    game->AddChild(&User(), far, 1);
    EXPECT_EQ(activePopups(), 0);
    EXPECT_EQ(activeEffects(), 0);
    game->AddChild(&User(), near, 3);
    // Three members gained in one call make a single pop-up and a single effect, not three.
    EXPECT_EQ(activePopups(), 1);
    EXPECT_EQ(activeEffects(), 1);

    // With every pop-up busy an effect still shows, and with every effect busy a pop-up does.
    for (int i = 0; i < 25; ++i) {
        game->AddChild(&User(), near, 1);
    }
    // 26 pop-ups have been asked for by now, but the pool has 20; the surplus is dropped. Effects
    // have a larger pool, so all 26 of them show.
    EXPECT_EQ(activePopups(), 20);
    EXPECT_EQ(activeEffects(), 26);
    for (int i = 0; i < 20; ++i) {
        game->AddChild(&User(), near, 1);
    }
    // 26 + 20 = 46 requests meet a pool of 40. No frame has run since the first call, so nothing
    // has been given back in between.
    EXPECT_EQ(activeEffects(), 40);
    // Effects go back a second later.
    world.StepSeconds(1.1);
    EXPECT_EQ(activeEffects(), 0);
    for (const auto& e : game->Effects) {
        EXPECT_FALSE(e->EffectObj->ActiveSelf());
    }
}

} // namespace
