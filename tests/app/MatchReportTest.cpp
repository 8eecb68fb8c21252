/*
 * Builds a fixed run report in memory and checks the texts made from it: the JSON document, the
 * progress line of a match and the closing summary, and then the writing of the JSON to disk.
 * Match() fills a record from the few values that matter to a test, and Report() wraps two of
 * them, one for each ending. Tests that need something else alter their own copy. The JSON is
 * parsed back into an order-keeping document, so the order of the members can be checked as well
 * as their values.
 */
#include "app/duskvale/MatchReport.h"

#include "platform/assets/Json.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using duskvale::LeaderRecord;
using duskvale::MatchEnding;
using duskvale::MatchRecord;
using duskvale::RunReport;

// The user takes `userPlace` as team 0 and the other rows use their place as team. The crowds are
// not put in order: place 2 with a crowd of 41 gives 49, 41, 47 and so on, so these records suit
// tests of formatting, not of ranking.
MatchRecord Match(int index, MatchEnding ending, uint32_t userPlace, uint32_t userCrowd) {
    MatchRecord m;
    m.index = index;
    m.ending = ending;
    m.frames = 7200;
    // A hair over 120, so that the JSON test can see the rounding.
    m.matchSeconds = 120.000000001;
    m.civilians = 336;
    // Filled by position: a member added to or moved within the user record shifts these values.
    m.user = {10, 30, 1, 2, true, 3, 12, 40, 5};
    for (uint32_t place = 1; place <= 8; ++place) {
        LeaderRecord l;
        l.place = place;
        l.team = place == userPlace ? 0 : place;
        l.name = place == userPlace ? "Player" : "좀비 " + std::to_string(place);
        // One digit is enough after the 0, since teams stay within 0 to 8: the user gets 01 and
        // team 8 gets 09.
        l.model = "TT_zombie_M_0" + std::to_string(l.team + 1);
        l.crowd = place == userPlace ? userCrowd : 50 - place;
        l.kills = static_cast<int32_t>(place % 2);
        m.ranking.push_back(l);
    }
    m.recruited = 35;
    m.taken = 6;
    m.absorbedLeaders = 1;
    m.boxesPicked = 2;
    m.itemsUsed = 1;
    return m;
}

RunReport Report() {
    RunReport r;
    r.seed = 7;
    r.fixedDt = 1.0 / 60.0;
    // By position: the ready frame, its game time and its wall time. 35 frames of 1/60 s make the
    // 0.5833 s.
    r.startup = {35, 0.5833333333, 0.16};
    r.matches = {Match(1, MatchEnding::Timeout, 2, 41), Match(2, MatchEnding::Absorbed, 8, 0)};
    r.simulatedSeconds = 251.0;
    r.wallSeconds = 3.5;
    return r;
}

// Names in document order. With an object type that sorts its keys, a misplaced member would go
// unseen.
std::vector<std::string> Keys(const dv::OrderedJson& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) {
        keys.push_back(it.key());
    }
    return keys;
}

TEST(MatchReport, JsonHasTheMembersInTheirOrder) {
    const std::string text = duskvale::ReportJson(Report());
    const auto root = dv::ParseOrderedJson(text, "report");
    ASSERT_TRUE(root.has_value());
    // Whole lists are compared, so a missing, an extra and a moved member each fail.
    EXPECT_EQ(Keys(*root), (std::vector<std::string>{"seed", "fixed_dt", "startup", "matches",
                                                     "simulated_seconds", "wall_seconds"}));
    EXPECT_EQ(Keys((*root)["startup"]),
              (std::vector<std::string>{"ready_frame", "ready_seconds", "ready_wall_seconds"}));
    const auto& match = (*root)["matches"][0];
    EXPECT_EQ(Keys(match), (std::vector<std::string>{"index", "ending", "frames", "match_seconds",
                                                     "civilians", "user", "ranking", "recruited", "taken",
                                                     "absorbed_leaders", "boxes_picked", "items_used"}));
    EXPECT_EQ(Keys(match["user"]),
              (std::vector<std::string>{"exp_before", "exp_after", "rank_before", "rank_after", "rank_up",
                                        "play_count", "best_crowd_before", "best_crowd_after", "costume"}));
    EXPECT_EQ(Keys(match["ranking"][0]),
              (std::vector<std::string>{"place", "team", "name", "model", "crowd", "kills"}));
}

TEST(MatchReport, JsonValues) {
    const auto root = dv::ParseOrderedJson(duskvale::ReportJson(Report()), "report");
    ASSERT_TRUE(root.has_value());
    const auto& r = *root;
    EXPECT_EQ(r["seed"], 7);
    EXPECT_DOUBLE_EQ(r["fixed_dt"].get<double>(), 1.0 / 60.0);
    EXPECT_EQ(r["startup"]["ready_frame"], 35);
    // Game-time figures are rounded to microseconds, so runs print the same short text.
    EXPECT_EQ(r["startup"]["ready_seconds"].dump(), "0.583333");
    // The dumped text is compared because a numeric tolerance would let the stray digits of
    // 120.000000001 through.
    EXPECT_EQ(r["matches"][0]["match_seconds"].dump(), "120.0");
    EXPECT_EQ(r["matches"][0]["ending"], "timeout");
    EXPECT_EQ(r["matches"][1]["ending"], "absorbed");
    EXPECT_EQ(r["matches"][0]["user"]["rank_up"], true);
    EXPECT_EQ(r["matches"][0]["ranking"].size(), 8u);
    EXPECT_EQ(r["matches"][0]["ranking"][2]["name"], "좀비 3"); // UTF-8 kept as it is
    EXPECT_EQ(r["matches"][0]["absorbed_leaders"], 1);
    EXPECT_EQ(r["simulated_seconds"], 251.0);
}

TEST(MatchReport, NoFixedFrameTimeIsNull) {
    RunReport r = Report();
    // Without a fixed frame time the member stays in the document and holds null, so readers find
    // the same keys in both kinds of run.
    r.fixedDt.reset();
    const auto root = dv::ParseOrderedJson(duskvale::ReportJson(r), "report");
    ASSERT_TRUE(root.has_value());
    EXPECT_TRUE((*root)["fixed_dt"].is_null());
}

TEST(MatchReport, ProgressLines) {
    struct Case {
        MatchRecord match;
        const char* line;
    };
    // The 10 is the length of the run, passed in beside the record. Seconds are cut to two
    // decimals here, unlike the six of the JSON.
    const Case cases[] = {
        {Match(1, MatchEnding::Timeout, 2, 41), "match 1/10: timeout, place 2 of 8, crowd 41, 120.00 s"},
        {Match(7, MatchEnding::Absorbed, 8, 0), "match 7/10: absorbed, place 8 of 8, crowd 0, 120.00 s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(duskvale::ProgressLine(c.match, 10), c.line);
    }
}

TEST(MatchReport, SummaryCountsEndingsAndWins) {
    RunReport r = Report();
    // The user's places are now 2, 8 and 1, which gives one first place, and the crowds 41, 0 and
    // 90, which gives the best crowd of 90.
    r.matches.push_back(Match(3, MatchEnding::Timeout, 1, 90));
    const std::string summary = duskvale::SummaryLines(r);
    EXPECT_NE(
        summary.find("3 matches (2 timeout, 1 absorbed), 1st place 1 time, best place 1st, best crowd 90"),
        std::string::npos)
        << summary;
    // 251.0 / 3.5 is 71.71, printed with one decimal.
    EXPECT_NE(summary.find("251.0 s of game time in 3.5 s (71.7x)"), std::string::npos) << summary;
}

TEST(MatchReport, WritesAWholeFileOrNothing) {
    dvtest::TempDir dir;
    const auto path = dir.Path() / "run.json";
    ASSERT_TRUE(duskvale::WriteReport(path, Report()));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), duskvale::ReportJson(Report()));
    // No partial file may remain beside the finished report.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "run.json.part"));

    // Capturing starts only now, so the count covers the failing write alone. The folder is not
    // created for the caller: the write returns false and logs an error.
    dv::LogCapture log;
    EXPECT_FALSE(duskvale::WriteReport(dir.Path() / "no-such-folder" / "run.json", Report()));
    EXPECT_GT(log.CountContaining(dv::LogLevel::Error, "report: cannot write"), 0) << log.Dump();
}

} // namespace
