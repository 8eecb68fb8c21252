// Checks the reports of two autoplay runs made by CTest with the same seed and fixed frame time
// (tests/CMakeLists.txt): each must be a sound record of its matches, and the two must agree in
// everything but their wall-clock figures.
#include "platform/assets/Json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Gives nullopt for an unset variable, so a null path never reaches the stream. A file that cannot
// be opened leaves the text empty, which is not a JSON document; the path goes to the parser as
// the name of what it reads.
std::optional<dv::OrderedJson> Load(const char* variable) {
    const char* path = std::getenv(variable);
    if (path == nullptr) {
        return std::nullopt;
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return dv::ParseOrderedJson(text.str(), path);
}

// Both reports are parsed anew for each test, so a test may erase members from its copy without
// changing what the others see.
class AutoplayReports : public ::testing::Test {
protected:
    void SetUp() override {
        // Variable A alone decides between skipping and running. With A set and B unset the test
        // fails below instead of being skipped.
        if (std::getenv("DV_AUTOPLAY_REPORT_A") == nullptr) {
            GTEST_SKIP() << "run through CTest (Autoplay.ReportsRepeat), which makes the reports";
        }
        a = Load("DV_AUTOPLAY_REPORT_A");
        b = Load("DV_AUTOPLAY_REPORT_B");
        // A fatal failure in SetUp keeps the test body from running, which is why the bodies
        // dereference a and b unchecked.
        ASSERT_TRUE(a.has_value());
        ASSERT_TRUE(b.has_value());
    }
    std::optional<dv::OrderedJson> a;
    std::optional<dv::OrderedJson> b;
};

TEST_F(AutoplayReports, RepeatApartFromWallTime) {
    // Pointers, so that erase changes the parsed reports themselves. Presence is asserted first
    // because erasing an absent key would pass unnoticed.
    for (dv::OrderedJson* r : {&*a, &*b}) {
        ASSERT_TRUE(r->contains("wall_seconds"));
        ASSERT_TRUE((*r)["startup"].contains("ready_wall_seconds"));
        EXPECT_GT((*r)["wall_seconds"].get<double>(), 0.0);
        r->erase("wall_seconds");
        (*r)["startup"].erase("ready_wall_seconds");
    }
    // The text of an ordered document is compared, so a changed member order fails as well as a
    // changed value.
    EXPECT_EQ(a->dump(1), b->dump(1));
}

TEST_F(AutoplayReports, EachMatchIsASoundRecord) {
    const dv::OrderedJson& r = *a;
    const int expected =
        std::atoi(std::getenv("DV_AUTOPLAY_MATCHES") ? std::getenv("DV_AUTOPLAY_MATCHES") : "0");
    ASSERT_EQ(static_cast<int>(r["matches"].size()), expected);
    EXPECT_GT(r["startup"]["ready_frame"].get<int>(), 0);
    double played = 0.0;
    // Carries the experience from one match to the next. It starts from the first match's own
    // figure, so the chain is really tested from the second match on.
    uint32_t exp = r["matches"][0]["user"]["exp_before"].get<uint32_t>();
    for (size_t i = 0; i < r["matches"].size(); ++i) {
        SCOPED_TRACE("match " + std::to_string(i + 1));
        const auto& m = r["matches"][i];
        EXPECT_EQ(m["index"].get<size_t>(), i + 1);
        const std::string ending = m["ending"];
        EXPECT_TRUE(ending == "timeout" || ending == "absorbed") << ending;
        EXPECT_GT(m["frames"].get<int>(), 0);
        const double seconds = m["match_seconds"].get<double>();
        // A timeout may lie between 119.5 and 120.5 seconds; an absorbed match must end before
        // 120.
        if (ending == "timeout") {
            EXPECT_NEAR(seconds, 120.0, 0.5);
        } else {
            EXPECT_LT(seconds, 120.0);
        }
        played += seconds;
        EXPECT_GT(m["civilians"].get<int>(), 0);

        // All eight leaders, places 1 to 8, largest crowd first, the user once.
        const auto& ranking = m["ranking"];
        ASSERT_EQ(ranking.size(), 8u);
        int users = 0;
        for (size_t p = 0; p < ranking.size(); ++p) {
            EXPECT_EQ(ranking[p]["place"].get<size_t>(), p + 1);
            // Place 1 has nobody ahead of it. Equal crowds may stand in either order.
            if (p > 0) {
                EXPECT_GE(ranking[p - 1]["crowd"].get<int>(), ranking[p]["crowd"].get<int>());
            }
            // Team 0 is the user.
            users += ranking[p]["team"].get<int>() == 0 ? 1 : 0;
        }
        EXPECT_EQ(users, 1);

        // The profile moves on from match to match: experience by place (1 after a failure),
        // one more match played, the best crowd never falling.
        const auto& u = m["user"];
        EXPECT_EQ(u["exp_before"].get<uint32_t>(), exp);
        // Every match must earn something: from 10, an absorbed user goes to exactly 11, and the
        // next match must then begin at 11.
        EXPECT_GT(u["exp_after"].get<uint32_t>(), u["exp_before"].get<uint32_t>());
        if (ending == "absorbed") {
            EXPECT_EQ(u["exp_after"].get<uint32_t>(), u["exp_before"].get<uint32_t>() + 1);
        }
        exp = u["exp_after"].get<uint32_t>();
        // Holds only for a run that begins with a profile of no played matches: the third match (i
        // = 2) must report 3.
        EXPECT_EQ(u["play_count"].get<size_t>(), i + 1);
        EXPECT_GE(u["best_crowd_after"].get<int>(), u["best_crowd_before"].get<int>());
        EXPECT_EQ(u["rank_up"].get<bool>(), u["rank_after"].get<int>() > u["rank_before"].get<int>());
        for (const char* counter : {"recruited", "taken", "absorbed_leaders", "boxes_picked", "items_used"}) {
            EXPECT_GE(m[counter].get<int>(), 0) << counter;
        }
    }
    // The run also simulates time outside the matches, so its total may exceed their sum but not
    // fall short of it.
    EXPECT_GE(r["simulated_seconds"].get<double>(), played);
}

} // namespace
