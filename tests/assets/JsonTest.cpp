// The JSON helpers the game reads and writes through: parsing that logs, parsing that hands the
// reason back, and the compact form saved data is written in.
#include "platform/assets/Json.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonTest, ParsingLogsOrHandsTheReasonBack) {
    struct Case {
        const char* text;
        bool readable;
    };
    // Empty text is unreadable, while a bare number is a whole document.
    const Case cases[] = {{R"({"a": [1, 2]})", true}, {R"({"a": [1, )", false}, {"", false}, {"42", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new world for each case, so the log counts below concern this text alone.
        dvtest::TestWorld world;

        // The reason is written only on failure; the marker shows that a successful parse leaves
        // it alone.
        std::string reason = "untouched";
        const auto quiet = dv::TryParseJson(c.text, &reason);
        EXPECT_EQ(quiet.has_value(), c.readable);
        if (c.readable) {
            EXPECT_EQ(reason, "untouched");
        } else {
            EXPECT_NE(reason.find("parse error"), std::string::npos) << reason;
        }
        // A caller that does not want the reason may pass null, with the same result.
        EXPECT_EQ(dv::TryParseJson(c.text, nullptr).has_value(), c.readable);
        EXPECT_TRUE(world.log().Records().empty()) << "the quiet form logs nothing";

        const auto logged = dv::ParseJson(c.text, "table X");
        EXPECT_EQ(logged.has_value(), c.readable);
        // The logging form reports a failure once, under the name it was given.
        EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Error, "table X: "), c.readable ? 0 : 1);
        if (c.readable) {
            EXPECT_EQ(*logged, *quiet);
        }
    }
}

TEST(JsonTest, TheCompactFormKeepsMemberOrderAndReplacesBadUtf8) {
    dv::OrderedJson j = dv::OrderedJson::object();
    j["Zed"] = 1;
    j["Alpha"] = dv::OrderedJson::array({1, 2});
    // ED 95 9C is a valid UTF-8 sequence and passes unchanged. FF can never occur in UTF-8, so it
    // becomes the replacement character EF BF BD instead of making the dump fail.
    j["NickName"] = "\xED\x95\x9C ok \xFF";
    j["None"] = nullptr;
    EXPECT_EQ(dv::DumpCompact(j),
              "{\"Zed\":1,\"Alpha\":[1,2],\"NickName\":\"\xED\x95\x9C ok \xEF\xBF\xBD\",\"None\":null}");
}

} // namespace
