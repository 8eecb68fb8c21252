// The table lookups and the random nickname routine.

#include "data/LowDataMgr.h"
#include "tests/support/TestWorld.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using dv::LogLevel;

// Builds one rank row: `exp` is the total at which `level` begins and `addunit` the bonus held
// from there on. Both go in through setter calls, while `level` is a plain member.
DuskvaleTableLowData::ExpInfo Rank(uint32_t level, uint32_t exp, uint32_t addunit) {
    DuskvaleTableLowData::ExpInfo row;
    row.level = level;
    row.exp(exp);
    row.addunit(addunit);
    return row;
}

// Leaves `icon` unset, since the lookup test compares only ids, models and row addresses.
DuskvaleTableLowData::CostumeInfo Costume(uint32_t id, uint32_t needLv, std::string model) {
    DuskvaleTableLowData::CostumeInfo row;
    row.id = id;
    row.needLv(needLv);
    row.model = std::move(model);
    return row;
}

// The tests put rows straight into the manager's tables and never call LoadData, so each expected
// value follows from the rows visible in the test. `world` is declared before `mgr` so that it is
// already up when instance() is called.
class LowDataMgrTest : public ::testing::Test {
protected:
    dvtest::TestWorld world;
    LowDataMgr* mgr = LowDataMgr::instance();

    // Replaces the whole list. Every caller passes rows in rising `exp` order, which the threshold
    // expectations rely on.
    void SetRanks(std::vector<DuskvaleTableLowData::ExpInfo> rows) {
        mgr->_DuskvaleTableLowData.ExpInfoList = std::move(rows);
    }
    // Clears first because one test calls this once per case. Ids count from 1, so the name at
    // index 0 gets id 1.
    void SetNames(const std::vector<std::string>& names) {
        auto& list = mgr->_English_IDLowData.IDInfoList;
        list.clear();
        for (size_t i = 0; i < names.size(); ++i) {
            list.push_back({static_cast<uint32_t>(i + 1), names[i]});
        }
    }
};

TEST_F(LowDataMgrTest, RankAndBonusFollowTheThresholds) {
    SetRanks({Rank(1, 0, 0), Rank(2, 100, 3), Rank(3, 300, 5)});
    struct Case {
        uint32_t exp, rank, addunit;
    };
    // Each threshold is tried one below and exactly on it: 99 is still rank 1, 100 is already rank
    // 2. UINT32_MAX checks that the last row has no upper end.
    const Case cases[] = {
        {0, 1, 0}, {99, 1, 0}, {100, 2, 3}, {299, 2, 3}, {300, 3, 5}, {UINT32_MAX, 3, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mgr->GetRank(c.exp), c.rank) << c.exp;
        EXPECT_EQ(mgr->GetAddUnit(c.exp), c.addunit) << c.exp;
    }
}

TEST_F(LowDataMgrTest, BelowTheFirstRowOrWithoutRowsTheRankIsOneAndTheBonusZero) {
    // The first row is level 4 on purpose: 49 must give the fixed fallback of 1, not the level of
    // the nearest row.
    SetRanks({Rank(4, 50, 2), Rank(5, 100, 4)});
    EXPECT_EQ(mgr->GetRank(0), 1u);
    EXPECT_EQ(mgr->GetAddUnit(0), 0u);
    EXPECT_EQ(mgr->GetRank(49), 1u);
    EXPECT_EQ(mgr->GetRank(50), 4u);
    EXPECT_EQ(mgr->GetAddUnit(50), 2u);
    EXPECT_FLOAT_EQ(mgr->GetNowRankPer(25), 0.5f) << "from 0 towards the first threshold";

    SetRanks({});
    EXPECT_EQ(mgr->GetRank(0), 1u);
    EXPECT_EQ(mgr->GetAddUnit(1000), 0u);
    // A NaN would fail this comparison, because NaN equals nothing.
    EXPECT_EQ(mgr->GetNowRankPer(0), 0.0f) << "nothing to divide by: an empty bar, not NaN";
    EXPECT_EQ(mgr->GetNowRankPer(10), 0.0f);
}

TEST_F(LowDataMgrTest, RankProgressRunsFromEachThresholdToTheNext) {
    SetRanks({Rank(1, 0, 0), Rank(2, 100, 1), Rank(3, 300, 2)});
    struct Case {
        uint32_t exp;
        float per;
    };
    // Progress is measured within the current rank: 200 gives (200 - 100) / (300 - 100) = 0.5, and
    // 299 gives 199 / 200 = 0.995. Landing on 100 starts again at 0.
    const Case cases[] = {{0, 0.0f}, {50, 0.5f}, {100, 0.0f}, {200, 0.5f}, {299, 0.995f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(mgr->GetNowRankPer(c.exp), c.per) << c.exp;
    }
    // At and past the last threshold the bar shows empty: zero or below.
    EXPECT_LE(mgr->GetNowRankPer(300), 0.0f);
    // The value equals (450 - 300) / (0 - 300), the same formula with 0 in place of a next
    // threshold.
    EXPECT_FLOAT_EQ(mgr->GetNowRankPer(450), -0.5f);
}

TEST_F(LowDataMgrTest, CostumesAreFoundByIdFirstRowWinning) {
    auto& list = mgr->_DuskvaleTableLowData.CostumeInfoList;
    list = {Costume(0, 1, "TT_zombie_M_01"), Costume(5, 4, "first five"), Costume(5, 9, "second five")};
    ASSERT_NE(mgr->GetCostumeInfo(0), nullptr);
    EXPECT_EQ(mgr->GetCostumeInfo(0)->model, "TT_zombie_M_01");
    ASSERT_NE(mgr->GetCostumeInfo(5), nullptr);
    EXPECT_EQ(mgr->GetCostumeInfo(5)->model, "first five");
    // Comparing addresses shows that the result points into the list itself, so replacing the
    // list's rows would leave such a pointer dangling.
    EXPECT_EQ(mgr->GetCostumeInfo(5), &list[1]);
    EXPECT_EQ(mgr->GetCostumeInfo(3), nullptr);
}

// ---- Random nicknames ---------------------------------------------------------------------------

const std::vector<std::string> kTenNames = {"Ann", "Bob", "Cid", "Dee", "Eve",
                                            "Fay", "Gus", "Hal", "Ivy", "Last"};

TEST_F(LowDataMgrTest, NineNamesFromTenAreTheFirstNineEachOnce) {
    SetNames(kTenNames);
    // Sized before any request starts: the callbacks hold references to the elements, so the
    // vector must not grow while they are pending.
    std::vector<std::vector<std::string>> results(20);
    int calls = 0;
    // Several requests at once, each with its own list.
    for (auto& result : results) {
        mgr->GetRandomNames(9, [&result, &calls](std::vector<std::string> names) {
            result = std::move(names);
            ++calls;
        });
    }
    // Nine different rows out of nine take about 25 draws on average because of repeats, so the
    // limit is generous.
    ASSERT_TRUE(world.StepUntil([&] { return calls == 20; }, 2000));
    // Drops "Last". The table is already alphabetical, so this compares directly with a sorted
    // result.
    const std::vector<std::string> firstNine(kTenNames.begin(), kTenNames.end() - 1);
    for (const auto& result : results) {
        std::vector<std::string> sorted = result;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, firstNine) << "never the last row, no repeats";
    }
    EXPECT_FALSE(world.log().CountLevel(LogLevel::Error) > 0) << world.log().Dump();
}

TEST_F(LowDataMgrTest, NamesArriveOneDrawPerFrameTheCallbackOneStepAfterTheLast) {
    SetNames(kTenNames);
    for (uint64_t seed : {1ull, 2ull, 77ull, 12345ull}) {
        // Replay the routine's draws to know how many repeats it will meet.
        dv::RandomGenerator replay(seed);
        std::set<int> seen;
        int draws = 0;
        std::vector<std::string> expected;
        while (seen.size() < 9) {
            const int index = replay.Range(0, 9);
            ++draws;
            // insert().second is true only for a new index, so a repeat costs a draw but adds no
            // name: 4, 4, 2 makes three draws and two names.
            if (seen.insert(index).second) {
                expected.push_back(kTenNames[static_cast<size_t>(index)]);
            }
        }
        // Seeding has to come right before the request, since the first draw happens inside the
        // GetRandomNames call and any other draw in between would shift the sequence away from the
        // replay.
        dv::Random::InitState(seed);
        std::optional<std::vector<std::string>> result;
        uint64_t frameOfCallback = 0;
        const uint64_t start = world.engine().clock().FrameCount();
        mgr->GetRandomNames(9, [&](std::vector<std::string> names) {
            result = std::move(names);
            frameOfCallback = world.engine().clock().FrameCount();
        });
        EXPECT_FALSE(result.has_value()) << "the first step only draws";
        ASSERT_TRUE(world.StepUntil([&] { return result.has_value(); }, 200));
        // One draw on each step (the first at the start), the callback on the step after the
        // ninth name: with no repeat, nine frames after the start.
        EXPECT_EQ(frameOfCallback - start, static_cast<uint64_t>(draws)) << "seed " << seed;
        // Compared unsorted: names must arrive in the order they were first drawn.
        EXPECT_EQ(*result, expected) << "seed " << seed;
    }
}

TEST_F(LowDataMgrTest, TooFewNamesEndWithRepeatsAndAnErrorInsteadOfDrawingForever) {
    struct Case {
        std::vector<std::string> table;
        std::set<std::string> allowed;
    };
    // With the last row left out, the first table offers four rows but only three different names,
    // too few for nine. The other two offer no row at all, and the nine results are then empty
    // strings.
    const Case cases[] = {
        {{"Ann", "Bob", "Ann", "Cid", "Last"}, {"Ann", "Bob", "Cid"}},
        {{"Only"}, {""}}, // the single row is the last, never drawn
        {{}, {""}},
    };
    for (const Case& c : cases) {
        SetNames(c.table);
        // Clearing per case lets the check below expect exactly one error from this request alone.
        world.log().Clear();
        std::optional<std::vector<std::string>> result;
        mgr->GetRandomNames(9, [&](std::vector<std::string> names) { result = std::move(names); });
        ASSERT_TRUE(world.StepUntil([&] { return result.has_value(); }, 200)) << c.table.size();
        ASSERT_EQ(result->size(), 9u);
        std::set<std::string> got(result->begin(), result->end());
        // Equality, not just membership: every name that can be drawn must also turn up among the
        // nine.
        EXPECT_EQ(got, c.allowed);
        EXPECT_EQ(
            world.log().CountContaining(LogLevel::Error, "LowDataMgr.GetRandomNames: 9 names asked for"), 1)
            << world.log().Dump();
    }
}

TEST_F(LowDataMgrTest, TheUnstartedRoutineRunsWhereverItIsStarted) {
    SetNames(kTenNames);
    // A bare component on its own object serves as host, showing that the routine does not depend
    // on the manager to run it.
    auto* host = dv::GameObject::Create("GameInfo")->AddComponent<dv::Component>();
    std::optional<std::vector<std::string>> result;
    dv::Routine routine =
        mgr->GetRandomNameUpdate(3, [&](std::vector<std::string> names) { result = names; });
    world.Step(5);
    EXPECT_FALSE(result.has_value()) << "nothing runs before it is started";
    // The routine is moved into the host, which drives it from here on; the local variable must
    // not be used again.
    host->StartRoutine(std::move(routine));
    ASSERT_TRUE(world.StepUntil([&] { return result.has_value(); }, 100));
    EXPECT_EQ(result->size(), 3u);
}

} // namespace
