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
    dvtest::KillTally tally;
    dvtest::RunKills(
        "ProfileKillChild.Run", dir.Path(), 40, "the profile of match",
        [&](int64_t& reopened) {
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
            // The whole profile is of that one save.
            EXPECT_EQ(info.Exp, static_cast<uint32_t>(7 * played));
            EXPECT_EQ(info.BuyCostumeIds.size(), static_cast<size_t>(played / 10));
            reopened = played;
        },
        &tally);
    std::printf(
        "profile: %d kills, the next run loaded the last acknowledged save %d times, the next %d times\n",
        tally.kills, tally.atLast, tally.atNext);
}

} // namespace
