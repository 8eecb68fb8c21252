/*
 * Checks decoding UTF-8 into code points and appending code points as UTF-8, with broken input
 * turned into replacement characters instead of being dropped or stopping the work.
 */
#include "platform/render/Utf8.h"

#include <gtest/gtest.h>

namespace {

using dv::Utf8::Decode;
// Short, so that the expected strings below show at a glance how many replacements there are.
constexpr char32_t R = dv::Utf8::kReplacement;

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u32string expected;
};

class Utf8Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, GivesTheCodePointsAndOneReplacementPerBrokenPart) {
    EXPECT_EQ(Decode(GetParam().bytes), GetParam().expected);
}

// A valid beginning that is cut short counts as one broken part: EC B9 before z gives one
// replacement. Bytes that cannot begin a valid sequence together count singly: 80 is not allowed
// after E0, so E0 80 AF gives three.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    ::testing::Values(DecodeCase{"Ascii", "x12(25M)", U"x12(25M)"}, DecodeCase{"Hangul", "친구", U"친구"},
                      DecodeCase{"MixedKoreanLatin", "좀비 3명!", U"좀비 3명!"},
                      DecodeCase{"TwoByte", "\xC3\xA9", U"\u00E9"},
                      DecodeCase{"FourByte", "\xF0\x9F\x98\x80", U"\U0001F600"}, DecodeCase{"Empty", "", U""},
                      DecodeCase{"LoneContinuation", "a\x80z", {U'a', R, U'z'}},
                      DecodeCase{"OverlongSlash", "\xC0\xAF", {R, R}},
                      DecodeCase{"OverlongThreeByte", "\xE0\x80\xAF", {R, R, R}},
                      DecodeCase{"Surrogate", "\xED\xA0\x80", {R, R, R}},
                      DecodeCase{"AboveUnicode", "\xF4\x90\x80\x80", {R, R, R, R}},
                      DecodeCase{"NeverALead", "\xF5\xFF", {R, R}},
                      // A sequence cut short takes one replacement and the next character survives.
                      DecodeCase{"TruncatedThenAscii", "\xEC\xB9z", {R, U'z'}},
                      DecodeCase{"TruncatedAtEnd", "ok\xF0\x9F\x98", {U'o', U'k', R}},
                      DecodeCase{"TruncatedHangulThenHangul", "\xEC\xB9\xEA\xB5\xAC", {R, U'구'}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, AppendRoundTripsAndRefusesSurrogates) {
    std::string out;
    for (char32_t c : std::u32string(U"a\u00E9친\U0001F600")) {
        dv::Utf8::Append(out, c);
    }
    EXPECT_EQ(out, "a\xC3\xA9친\xF0\x9F\x98\x80");
    std::string bad;
    // Neither a surrogate nor a value above 0x10FFFF can be encoded, so each call appends one
    // replacement.
    dv::Utf8::Append(bad, 0xD800);
    dv::Utf8::Append(bad, 0x110000);
    EXPECT_EQ(Decode(bad), (std::u32string{R, R}));
}

} // namespace
