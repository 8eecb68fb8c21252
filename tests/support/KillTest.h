// Kill tests: this test program runs again as a child that saves and acknowledges each save
// that returned; the parent kills it with SIGKILL at a random moment, reopens what it saved and
// checks it holds the last acknowledged state or the next one.
//
//     TEST(StoreKillChild, Run) {                 // the child half
//         const char* dir = dvtest::KillChildDir();
//         if (dir == nullptr) GTEST_SKIP();
//         for (;;) { save(++n); dvtest::Acknowledge(n); }
//     }
//     auto child = dvtest::SpawnKillChild("StoreKillChild.Run", dir);
//     int64_t acked = dvtest::KillAtRandomMoment(child, rng, lastAcked);
//
// The number of kills a test makes is DV_KILL_COUNT when set (scripts/kill-tests sets 1000),
// else the small count the test names, so CI stays quick.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/types.h>

namespace dvtest {

int KillCount(int fallback);

struct KillChild {
    pid_t pid = -1;
    int ackFd = -1; // read end of the acknowledgement pipe
};

// Starts this program again running only the test `childTest`, told `dir` and where to
// acknowledge through the environment.
KillChild SpawnKillChild(const std::string& childTest, const std::filesystem::path& dir);

// In the child: the folder it was told; nullptr when the program is not running as a child.
const char* KillChildDir();
// In the child: one save has returned.
void Acknowledge(int64_t value);

struct KillResult {
    int64_t lastAcknowledged = 0; // `before` when the child acknowledged nothing
    bool killed = false;          // false: the child ended on its own (status in `status`)
    int status = 0;
};

// Kills the child at a random moment: a quarter of the time anywhere from its start (opening
// included), otherwise up to 4 ms after its first acknowledgement, in the middle of its saves.
KillResult KillAtRandomMoment(const KillChild& child, std::mt19937& rng, int64_t before);

// How many reopened states were the last acknowledged one and how many the next.
struct KillTally {
    int kills = 0;
    int atLast = 0;
    int atNext = 0;
};

// The whole parent half: KillCount(fallbackKills) times, starts `childTest` on `dir`, kills it
// at a random moment (the seed is in the trace) and calls `reopen`, which opens what the child
// saved, checks it with gtest assertions and sets `reopened` to the state it found. That state
// must be the last acknowledged one or the next (`what` names it in the failure).
void RunKills(const std::string& childTest, const std::filesystem::path& dir, int fallbackKills,
              const char* what, const std::function<void(int64_t& reopened)>& reopen, KillTally* tally);

} // namespace dvtest
