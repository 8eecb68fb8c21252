// The settings store killed at random moments: after every SIGKILL the reopened file holds the
// last write whose flush had returned, or the one after it, never less and never damaged.
#include "platform/core/Log.h"
#include "platform/io/SettingsStore.h"
#include "tests/support/KillTest.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr int kKeys = 20;

std::string Key(int i) {
    return "kill" + std::to_string(i);
}

// The child half: writes generation after generation (every key and a text), flushes, and
// acknowledges each flush that returned.
TEST(SettingsKillChild, Run) {
    const char* dir = dvtest::KillChildDir();
    if (dir == nullptr) {
        GTEST_SKIP() << "runs only as the child process of SettingsKill";
    }
    dv::Log::SetConsoleEnabled(false);
    auto store = dv::SettingsStore::Open(dir);
    if (!store) {
        _exit(3);
    }
    for (int generation = store->GetInt(Key(0)) + 1;; ++generation) {
        for (int i = 0; i < kKeys; ++i) {
            store->SetInt(Key(i), generation);
        }
        store->SetString("text", std::string(static_cast<size_t>(generation % 997), 'x'));
        if (!store->Flush()) {
            _exit(4);
        }
        dvtest::Acknowledge(generation);
    }
}

TEST(SettingsKill, EveryReopenedStoreHoldsTheLastAcknowledgedFlushOrTheNext) {
    dv::Log::SetConsoleEnabled(false);
    dvtest::TempDir dir;
    {
        // Generation 0, so that a kill before the first flush of all finds a whole generation too.
        auto store = dv::SettingsStore::Open(dir.Path());
        ASSERT_NE(store, nullptr);
        for (int i = 0; i < kKeys; ++i) {
            store->SetInt(Key(i), 0);
        }
        store->SetString("text", "");
        ASSERT_TRUE(store->Flush());
    }
    dvtest::KillTally tally;
    dvtest::RunKills(
        "SettingsKillChild.Run", dir.Path(), 40, "generation",
        [&](int64_t& reopened) {
            dv::LogCapture log;
            auto store = dv::SettingsStore::Open(dir.Path());
            ASSERT_NE(store, nullptr) << log.Dump();
            ASSERT_FALSE(store->SetAsidePath().has_value())
                << "the file was taken for damaged: " << log.Dump();
            EXPECT_EQ(log.CountLevel(dv::LogLevel::Warning) + log.CountLevel(dv::LogLevel::Error), 0)
                << log.Dump();
            const int generation = store->GetInt(Key(0), -1);
            for (int i = 1; i < kKeys; ++i) {
                ASSERT_EQ(store->GetInt(Key(i), -1), generation) << "a flush landed in part: " << Key(i);
            }
            ASSERT_EQ(store->GetString("text"), std::string(static_cast<size_t>(generation % 997), 'x'));
            reopened = generation;
        },
        &tally);
    std::printf("settings store: %d kills, reopened at the last acknowledged flush %d times, at the next %d "
                "times\n",
                tally.kills, tally.atLast, tally.atNext);
}

} // namespace
