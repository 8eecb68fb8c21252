// The saved profile killed at random moments through SaveLocalData: after every SIGKILL the next
// run loads the last profile whose save had returned, or the one after it, and never finds it
// unreadable.
#include "data/UserDataMgr.h"
#include "platform/core/Log.h"
#include "platform/io/Settings.h"
#include "platform/io/SettingsStore.h"
#include "tests/support/KillTest.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The child half: a run of the game that finishes match after match, each saving the profile.
TEST(ProfileKillChild, Run) {
    const char* dir = dvtest::KillChildDir();
    if (dir == nullptr) {
        GTEST_SKIP() << "runs only as the child process of ProfileKill";
    }
    dvtest::TestWorld world;
    auto store = dv::SettingsStore::Open(dir);
    if (!store) {
        _exit(3);
    }
    dv::Settings::Use(store.get());
    UserDataMgr* mgr = UserDataMgr::instance();
    mgr->LoadLocalData();
    UserDataInfo& info = mgr->MyUserDataInfo;
    for (;;) {
        ++info.PlayCount;
        info.Exp += 7;
        info.PrevMaxChildCount = static_cast<uint32_t>(info.PlayCount % 300);
        if (info.PlayCount % 10 == 0) {
            info.BuyCostumeIds.push_back(static_cast<uint32_t>(info.PlayCount / 10));
        }
        mgr->SaveLocalData();
        dvtest::Acknowledge(info.PlayCount);
    }
}

TEST(ProfileKill, EveryNextRunLoadsTheLastAcknowledgedSaveOrTheNext) {
    dvtest::TempDir dir;
    const uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const int kills = dvtest::KillCount(40);
    int64_t acknowledged = 0;
    int atLast = 0;
    int atNext = 0;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const dvtest::KillChild child = dvtest::SpawnKillChild("ProfileKillChild.Run", dir.Path());
        ASSERT_GT(child.pid, 0);
        const dvtest::KillResult result = dvtest::KillAtRandomMoment(child, rng, acknowledged);
        ASSERT_TRUE(result.killed) << "the child ended on its own with status " << result.status;

        dvtest::TestWorld world;
        auto store = dv::SettingsStore::Open(dir.Path());
        ASSERT_NE(store, nullptr) << world.log().Dump();
        ASSERT_FALSE(store->SetAsidePath().has_value()) << world.log().Dump();
        dv::Settings::Use(store.get());
        UserDataMgr* mgr = UserDataMgr::instance();
        mgr->LoadLocalData();
        dv::Settings::Use(nullptr);
        ASSERT_EQ(world.log().CountLevel(dv::LogLevel::Error), 0) << world.log().Dump();
        const UserDataInfo& info = mgr->MyUserDataInfo;
        const int64_t played = info.PlayCount;
        ASSERT_TRUE(played == result.lastAcknowledged || played == result.lastAcknowledged + 1)
            << "loaded the profile of match " << played << ", last acknowledged " << result.lastAcknowledged;
        // The whole profile is of that one save.
        EXPECT_EQ(info.Exp, static_cast<uint32_t>(7 * played));
        EXPECT_EQ(info.BuyCostumeIds.size(), static_cast<size_t>(played / 10));
        (played == result.lastAcknowledged ? atLast : atNext)++;
        acknowledged = played;
    }
    std::printf(
        "profile: %d kills, the next run loaded the last acknowledged save %d times, the next %d times\n",
        kills, atLast, atNext);
}

} // namespace
