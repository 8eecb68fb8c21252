// The match's world inside a whole match on the real city, driven as the game drives it: rivals
// recruiting civilians who return to the streets, a rival running from a bigger crowd, boxes
// coming out and being taken, and a reset that sends everyone back to the waiting queues.
#include "match/EnemySpawner.h"
#include "match/EnemySpawnerMgr.h"
#include "match/ItemBoxMgr.h"
#include "match/Npc.h"
#include "tests/match/MatchCoreKit.h"

#include <gtest/gtest.h>

namespace {

using dv::Vector3;

class MatchWorldInAMatchTest : public matchcore::MatchFixture {
protected:
    // Counts by the Active flag because the list also holds waiting civilians: it is 336 long
    // while only 120 are out on the ready screen.
    static size_t OnStreet() {
        size_t count = 0;
        for (const EnemyInfo* info : EnemySpawnerMgr::instance()->TotlaSpawnEnemys) {
            count += info->Active ? 1 : 0;
        }
        return count;
    }
    // Every spawner still holds exactly its capacity between street and queue.
    static void ExpectEveryCivilianAccountedFor() {
        for (const auto& spawner : EnemySpawnerMgr::instance()->EnemySpawners) {
            ASSERT_TRUE(spawner);
            // Moving a civilian between street and queue must leave this sum alone; a lost record
            // lowers it and one held twice raises it.
            EXPECT_EQ(spawner->SpawnEnemys.size() + spawner->CreateEnemyReadys.size(),
                      spawner->CreateEnemyCount);
        }
    }
};

TEST_F(MatchWorldInAMatchTest, RivalsRecruitCiviliansWhoComeBackToTheStreets) {
    MakeMatch();
    ASSERT_EQ(EnemySpawnerMgr::instance()->TotlaSpawnEnemys.size(), 336u);
    world.StepSeconds(10); // on the ready screen
    // 336 civilians over 24 spawners is 14 each; 30% of that is 4.2, and the expected count is the
    // next whole number, 5, so 120 in all.
    EXPECT_EQ(OnStreet(), 24u * 5u) << "30% of every spawner before the start";
    Start();
    size_t before = 0;
    for (int team = 1; team <= 7; ++team) {
        before += Rival(team).ChildModelNavs.size();
    }
    world.StepSeconds(40);
    size_t after = 0;
    int grew = 0;
    for (int team = 1; team <= 7; ++team) {
        after += Rival(team).ChildModelNavs.size();
        grew += Rival(team).ChildModelNavs.size() > 0 ? 1 : 0;
    }
    EXPECT_GT(after, before + 20) << "rivals hunt civilians";
    EXPECT_GE(grew, 5);
    ExpectEveryCivilianAccountedFor();
    EXPECT_GT(OnStreet(), 24u * 10u) << "recruited civilians are put back on the street";
}

TEST_F(MatchWorldInAMatchTest, ARivalRunsFromTheUsersBiggerCrowd) {
    MakeMatch();
    Start();
    Npc& rival = static_cast<Npc&>(Rival(3));
    SetCrowd(User(), 30);
    SetCrowd(rival, 3);
    const Vector3 at = rival.transform().Position();
    Place(User(), at + Vector3(0, 0, 12));
    rival.RunningAwayCheckTime = 0.0f; // its next tick checks for danger
    bool fled = false;
    // Allows 600 frames, or ten seconds, for a check to end in flight. The rival may move
    // meanwhile, so the user is put back 12 units from it after each frame without one; once it
    // flees, the gap is left to grow.
    for (int frame = 0; frame < 60 * 10 && !fled; ++frame) {
        world.Step();
        fled = rival.RunningAwayTime > 0.0f;
        if (!fled) {
            Place(User(), rival.transform().Position() + Vector3(0, 0, 12));
        }
    }
    ASSERT_TRUE(fled);
    world.StepSeconds(1.5);
    // Flight starts from a gap of about 12, so the rival must gain more than 6 in 1.5 seconds; at
    // the leader speed of 8.3 it could cover about 12.
    EXPECT_GT(Vector3::Distance(rival.transform().Position(), User().transform().Position()), 12.0f + 6.0f);
}

TEST_F(MatchWorldInAMatchTest, BoxesComeOutInWavesAndLeadersTakeThem) {
    MakeMatch();
    Start();
    world.Step();
    EXPECT_GE(ItemBoxMgr::instance()->GetActiveItemCount(), 2) << "a wave on the match's first frame";
    int taken = 0;
    int used = 0;
    for (int frame = 0; frame < 60 * 30; ++frame) {
        const int out = ItemBoxMgr::instance()->GetActiveItemCount();
        world.Step();
        // Counts frames on which the number out fell, so two boxes gone on one frame add one, and
        // a wave on that frame can hide a take.
        taken += ItemBoxMgr::instance()->GetActiveItemCount() < out ? 1 : 0;
    }
    for (int team = 1; team <= 7; ++team) {
        used += Rival(team).UseItemCount;
    }
    EXPECT_GT(taken, 0);
    EXPECT_GT(used, 0) << "rivals go for boxes and use them at once";
}

TEST_F(MatchWorldInAMatchTest, AResetSendsEveryCivilianBackAndTheNextMatchFillsTheStreetsAgain) {
    MakeMatch();
    Start();
    world.StepSeconds(20);
    game->GameEnd(false);
    // No frame is stepped before the checks below, so the reset must empty the streets at once.
    game->ResetGame();
    EXPECT_EQ(OnStreet(), 0u);
    EXPECT_EQ(ItemBoxMgr::instance()->GetActiveItemCount(), 0);
    ExpectEveryCivilianAccountedFor();
    // Back to the ready screen: ten seconds must bring out the same 120 as before a first match.
    game->GameReadyDone();
    world.StepSeconds(10);
    EXPECT_EQ(OnStreet(), 24u * 5u);
    Start();
    world.StepSeconds(20);
    EXPECT_GT(OnStreet(), 24u * 10u);
    ExpectEveryCivilianAccountedFor();
}

} // namespace
