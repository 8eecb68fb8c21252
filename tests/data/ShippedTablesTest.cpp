// The tables we ship: they load cleanly and hold what the game relies on.

#include "data/LowDataMgr.h"
#include "tests/data/DataTestSupport.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

using dv::LogLevel;

// Experience a match can award at once (first place), and what a player who mostly places in
// the top three earns per match on average.
constexpr uint32_t kLargestAward = 20;
constexpr uint32_t kTopThreeAverage = 10;

class ShippedTables : public ::testing::Test {
protected:
    datatest::ShippedResources shipped;
    dvtest::TestWorld world;
    LowDataMgr* mgr = LowDataMgr::instance();

    void SetUp() override { mgr->LoadData(); }
    const DuskvaleTableLowData& tables() const { return mgr->_DuskvaleTableLowData; }
};

TEST_F(ShippedTables, LoadWithoutErrors) {
    EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 0) << world.log().Dump();
    EXPECT_EQ(world.log().CountLevel(LogLevel::Warning), 0) << world.log().Dump();
}

TEST_F(ShippedTables, ThirtyRanksNoneSkippedByOneAward) {
    const auto& ranks = tables().ExpInfoList;
    ASSERT_EQ(ranks.size(), 30u);
    EXPECT_EQ(ranks.front().exp(), 0u);
    EXPECT_EQ(ranks.front().addunit(), 0u);
    for (size_t i = 0; i < ranks.size(); ++i) {
        EXPECT_EQ(ranks[i].level, i + 1);
        if (i > 0) {
            // Every rank is reached on the way up: no award jumps from below one threshold past
            // the next, so each rank's unlocks are announced.
            EXPECT_GE(ranks[i].exp(), ranks[i - 1].exp() + kLargestAward) << "rank " << i + 1;
            EXPECT_GE(ranks[i].addunit(), ranks[i - 1].addunit()) << "rank " << i + 1;
        }
        EXPECT_EQ(mgr->GetRank(ranks[i].exp()), ranks[i].level);
        if (i > 0) {
            EXPECT_EQ(mgr->GetRank(ranks[i].exp() - 1), ranks[i - 1].level);
        }
    }
    EXPECT_GE(ranks.back().addunit(), 25u);
    EXPECT_LE(ranks.back().addunit(), 35u);
}

TEST_F(ShippedTables, RankTenTakesAnEveningAndRankThirtyWeeks) {
    // Three minutes a match with its screens: an evening is 40 to 80 matches, weeks of evenings
    // many hundreds.
    const uint32_t matchesToTen = tables().ExpInfoList[9].exp() / kTopThreeAverage;
    const uint32_t matchesToThirty = tables().ExpInfoList[29].exp() / kTopThreeAverage;
    EXPECT_GE(matchesToTen, 40u);
    EXPECT_LE(matchesToTen, 80u);
    EXPECT_GE(matchesToThirty, 800u);
}

TEST_F(ShippedTables, CostumesZeroToThirtyFive) {
    const auto& costumes = tables().CostumeInfoList;
    ASSERT_EQ(costumes.size(), 36u);
    std::set<uint32_t> ids;
    std::map<uint32_t, int> perRank;
    uint32_t previousNeedLv = 0;
    for (const auto& row : costumes) {
        EXPECT_TRUE(ids.insert(row.id).second) << "id " << row.id << " twice";
        EXPECT_GE(row.needLv(), 1u);
        EXPECT_LE(row.needLv(), 30u);
        EXPECT_GE(row.needLv(), previousNeedLv) << "listed in unlock order";
        previousNeedLv = row.needLv();
        ++perRank[row.needLv()];
        if (row.id == 0) {
            continue;
        }
        char model[32];
        char icon[32];
        std::snprintf(model, sizeof model, "TT_zombie_C_%02u", row.id);
        std::snprintf(icon, sizeof icon, "Costume_icon_%02u", row.id);
        EXPECT_EQ(row.model, model);
        EXPECT_EQ(row.icon, icon);
        if (row.id <= 21) {
            // A daily gift (day d gives 3d-2 .. 3d): worth having well before the rank unlocks it.
            EXPECT_GE(row.needLv(), 12u) << "gift " << row.id;
        } else {
            EXPECT_GE(row.needLv(), 2u) << "costume " << row.id;
        }
    }
    EXPECT_EQ(ids.size(), 36u);
    EXPECT_EQ(*ids.rbegin(), 35u);

    const auto* first = mgr->GetCostumeInfo(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->needLv(), 1u);
    EXPECT_EQ(first->model, "TT_zombie_M_01");
    EXPECT_EQ(first->icon, "Costume_icon_00");
    EXPECT_EQ(&costumes.front(), first) << "the default costume heads the list";

    // The ready screen's unlock panel sees ranks with two costumes and ranks with none.
    int ranksWithTwo = 0;
    int ranksWithNone = 0;
    for (uint32_t rank = 2; rank <= 30; ++rank) {
        ranksWithTwo += perRank[rank] >= 2 ? 1 : 0;
        ranksWithNone += perRank[rank] == 0 ? 1 : 0;
    }
    EXPECT_GE(ranksWithTwo, 1);
    EXPECT_GE(ranksWithNone, 1);
}

TEST_F(ShippedTables, AtLeastTwoHundredShortDistinctNicknames) {
    const auto& names = mgr->_English_IDLowData.IDInfoList;
    ASSERT_GE(names.size(), 201u);
    std::set<std::string> distinct;
    for (const auto& row : names) {
        EXPECT_FALSE(row.name.empty());
        EXPECT_LE(row.name.size(), 12u) << row.name << " does not fit a crowd label";
        EXPECT_TRUE(distinct.insert(row.name).second) << row.name << " twice";
    }
    // The draw never takes the last row; the others give far more than the nine a match needs.
    EXPECT_GE(distinct.size() - 1, 200u);
}

} // namespace
