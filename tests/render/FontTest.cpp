/*
 * Checks glyph rendering, metrics, kerning, caching and failure handling of the font class against
 * real Korean font files. A request names a code point, a pixel size and an outline width; the
 * glyph that comes back points to a rectangle on one of the font's pages, and the pixel checks
 * read that rectangle there. In a page pixel, red holds the fill and green the outline shape.
 * Tests that depend on how many pages exist, or on nothing being asked before, build their own
 * Font from the file's bytes instead of using the shipped one, because glyphs drawn earlier would
 * change the result.
 */
#include "RenderTestSupport.h"

#include "platform/core/Log.h"
#include "platform/render/Font.h"
#include "platform/render/Utf8.h"
#include "tests/support/ResourceFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using dv::Font;
using dv::Glyph;

// Sum of the red and green channels inside a glyph's rectangle.
std::pair<long, long> Coverage(const Font& font, const Glyph& glyph) {
    long red = 0;
    long green = 0;
    // The glyph must have a bitmap: page -1, which a space has, would become a huge index in this
    // cast.
    const dv::Image& page = *font.Pages()[static_cast<size_t>(glyph.page)];
    for (int y = glyph.y; y < glyph.y + glyph.height; ++y) {
        for (int x = glyph.x; x < glyph.x + glyph.width; ++x) {
            red += page.At(x, y)[0];
            green += page.At(x, y)[1];
        }
    }
    return {red, green};
}

TEST(Font, ShipsHangulGlyphsTheGameDraws) {
    Font& font = dvtest::ShippedFont();
    // Nicknames, the title's waiting line and the log lines the game shows are Korean.
    for (char32_t c : dv::Utf8::Decode("친구좀비들이출근하는중입니다")) {
        EXPECT_TRUE(font.HasGlyph(c)) << static_cast<uint32_t>(c);
        // At 32 pixels a syllable should nearly fill its em, so the limits catch an empty or tiny
        // fallback shape, and the red sum catches a rectangle with nothing drawn in it.
        const Glyph& glyph = font.GetGlyph(c, 32);
        EXPECT_GE(glyph.page, 0);
        EXPECT_GT(glyph.width, 10);
        EXPECT_GT(glyph.height, 10);
        EXPECT_GT(glyph.advance, 20.0f);
        EXPECT_GT(Coverage(font, glyph).first, 0);
    }
}

TEST(Font, SpacesAdvanceWithoutABitmap) {
    const Glyph& space = dvtest::ShippedFont().GetGlyph(U' ', 32);
    EXPECT_EQ(space.page, -1);
    EXPECT_GT(space.advance, 0.0f);
}

TEST(Font, ReplacementDrawsAsQuestionMarkWhenTheFaceLacksIt) {
    Font& font = dvtest::ShippedFont();
    ASSERT_FALSE(font.HasGlyph(dv::Utf8::kReplacement)); // Nanum has no U+FFFD
    const Glyph& replacement = font.GetGlyph(dv::Utf8::kReplacement, 24);
    const Glyph& question = font.GetGlyph(U'?', 24);
    // Equal face indices show that the fallback picked the question mark's own shape, not the
    // face's empty-box glyph.
    EXPECT_EQ(replacement.index, question.index);
    EXPECT_GE(replacement.page, 0);
}

TEST(Font, KerningPullsAVTogether) {
    Font& font = dvtest::ShippedFont();
    const float kerning = font.Kerning(U'A', U'V', 32);
    EXPECT_LT(kerning, 0.0f);
    const float a = font.GetGlyph(U'A', 32).advance;
    const float v = font.GetGlyph(U'V', 32).advance;
    // Kerning is negative here, so adding it makes the pair narrower than its two advances.
    EXPECT_FLOAT_EQ(font.MeasureWidth("AV", 32), a + v + kerning);
    // With a space between them no pair is kerned.
    const float space = font.GetGlyph(U' ', 32).advance;
    EXPECT_FLOAT_EQ(font.MeasureWidth("A V", 32),
                    a + space + v + font.Kerning(U'A', U' ', 32) + font.Kerning(U' ', U'V', 32));
    EXPECT_FLOAT_EQ(font.Kerning(U' ', U'V', 32), 0.0f);
    EXPECT_FLOAT_EQ(font.Kerning(U'H', U'H', 32), 0.0f);
}

TEST(Font, KeptKerningAndMetricsAnswerForTheirOwnPairAndSize) {
    // Kerning and line metrics are kept by pair and size; asked in any order, mixed with other
    // sizes, each must still be what a face that was never asked before says.
    const auto path = std::filesystem::path(DV_DEFAULT_RESOURCES_DIR) / "Fonts/NanumGothic.ttf";
    // Each call reads the file again and builds a Font with no earlier requests behind it. A
    // lambda that returns a value can't use ASSERT, so a failed read is recorded and an empty
    // string goes on to FromBytes; callers check the pointer.
    auto fresh = [&path] {
        auto bytes = dv::Resources::ReadFile(path);
        EXPECT_TRUE(bytes.has_value());
        return Font::FromBytes("Fonts/NanumGothic.ttf", bytes ? std::move(*bytes) : std::string());
    };
    // The list mixes cases that a wrong key would confuse: one pair at sizes 32, 12 and 200, the
    // same pair reversed, neighbouring sizes 40 and 41, and the first ask repeated after others
    // came between.
    const struct {
        char32_t left;
        char32_t right;
        int size;
    } asks[] = {{U'A', U'V', 32},  {U'A', U'V', 12}, {U'V', U'A', 32}, {U'T', U'o', 40},
                {U'A', U'V', 200}, {U'L', U'T', 12}, {U'A', U'V', 32}, {U'T', U'o', 41}};
    std::unique_ptr<Font> kept = fresh();
    ASSERT_NE(kept, nullptr);
    // In the second round each ask has been made before, so the answers come after all the other
    // pairs and sizes were seen.
    for (int round = 0; round < 2; ++round) {
        for (const auto& ask : asks) {
            SCOPED_TRACE(std::to_string(ask.size) + " round " + std::to_string(round));
            std::unique_ptr<Font> reference = fresh();
            ASSERT_NE(reference, nullptr);
            // Compared exactly, without tolerance: a kept value has to be the very number that a
            // fresh computation gives.
            EXPECT_EQ(kept->Kerning(ask.left, ask.right, ask.size),
                      reference->Kerning(ask.left, ask.right, ask.size));
            const dv::FontMetrics a = kept->Metrics(ask.size);
            const dv::FontMetrics b = reference->Metrics(ask.size);
            EXPECT_EQ(a.ascender, b.ascender);
            EXPECT_EQ(a.descender, b.descender);
            EXPECT_EQ(a.lineHeight, b.lineHeight);
        }
    }
    EXPECT_NE(kept->Kerning(U'A', U'V', 12), kept->Kerning(U'A', U'V', 200)) << "kerning scales with size";
}

TEST(Font, MeasuresTheWidestLineAndScalesWithSize) {
    Font& font = dvtest::ShippedFont();
    const float one = font.MeasureWidth("좀비", 20);
    EXPECT_GT(one, 30.0f);
    // The short line is tried both after and before the long one, so neither the last nor the
    // first line alone can pass for the widest.
    EXPECT_FLOAT_EQ(font.MeasureWidth("좀비\n좀", 20), one);
    EXPECT_FLOAT_EQ(font.MeasureWidth("좀\n좀비", 20), one);
    // Advances at 40 may be rounded separately from those at 20, hence two pixels of slack instead
    // of exact doubling.
    EXPECT_NEAR(font.MeasureWidth("좀비", 40), 2.0f * one, 2.0f);
    EXPECT_FLOAT_EQ(font.MeasureWidth("", 20), 0.0f);
}

TEST(Font, LineMetricsFollowTheSize) {
    Font& font = dvtest::ShippedFont();
    const dv::FontMetrics small = font.Metrics(16);
    const dv::FontMetrics big = font.Metrics(48);
    EXPECT_GT(small.ascender, 0.0f);
    EXPECT_LT(small.descender, 0.0f);
    // The descender is negative, so subtracting it adds its depth: 15 and -4 would need a line
    // height of at least 18, one pixel being left for rounding.
    EXPECT_GE(small.lineHeight, small.ascender - small.descender - 1.0f);
    EXPECT_NEAR(big.lineHeight, 3.0f * small.lineHeight, 3.0f);
}

TEST(Font, OutlineGrowsTheGlyphAndCoversTheFill) {
    Font& font = dvtest::ShippedFont();
    const Glyph& plain = font.GetGlyph(U'8', 40, 0);
    const Glyph& outlined = font.GetGlyph(U'8', 40, 3);
    EXPECT_EQ(plain.advance, outlined.advance);
    // An outline of 3 adds about 3 pixels on both sides, 6 in all; 5 leaves one for rounding. The
    // left edge likewise has to move out by at least 2.
    EXPECT_GE(outlined.width, plain.width + 5);
    EXPECT_GE(outlined.height, plain.height + 5);
    EXPECT_LE(outlined.left, plain.left - 2);
    const auto [plainRed, plainGreen] = Coverage(font, plain);
    EXPECT_EQ(plainRed, plainGreen); // no outline: green repeats red
    const auto [red, green] = Coverage(font, outlined);
    // The outline must leave the fill alone: red may differ by 2% at most, while green has to
    // exceed it by more than a quarter.
    EXPECT_NEAR(static_cast<double>(red), static_cast<double>(plainRed), plainRed * 0.02);
    EXPECT_GT(green, red + red / 4);
    // Everywhere the fill is, the outline shape is too.
    const dv::Image& page = *font.Pages()[static_cast<size_t>(outlined.page)];
    for (int y = outlined.y; y < outlined.y + outlined.height; ++y) {
        for (int x = outlined.x; x < outlined.x + outlined.width; ++x) {
            ASSERT_GE(page.At(x, y)[1], page.At(x, y)[0]);
        }
    }
}

TEST(Font, GlyphsOfManySizesGetOwnRectanglesAndFurtherPages) {
    auto bytes =
        dv::Resources::ReadFile(std::filesystem::path(DV_DEFAULT_RESOURCES_DIR) / "Fonts/NanumGothic.ttf");
    ASSERT_TRUE(bytes);
    auto font = Font::FromBytes("fresh", std::move(*bytes));
    ASSERT_NE(font, nullptr);
    // Enough large Hangul to overflow one 1024² page.
    std::set<std::tuple<int, int, int>> rectangles;
    for (char32_t c = 0xAC00; c < 0xAC00 + 500; ++c) {
        const Glyph& glyph = font->GetGlyph(c, 64);
        ASSERT_GE(glyph.page, 0);
        // The insert reports false when page, x and y were already taken, which would mean two
        // glyphs sharing a place.
        EXPECT_TRUE(rectangles.insert({glyph.page, glyph.x, glyph.y}).second);
        EXPECT_LE(glyph.x + glyph.width, Font::kPageSize);
        EXPECT_LE(glyph.y + glyph.height, Font::kPageSize);
    }
    EXPECT_GE(font->Pages().size(), 2u);
    // Asking again gives the cached glyph, not a second copy.
    const Glyph& first = font->GetGlyph(0xAC00, 64);
    // Addresses are compared, since an equal copy would hide a second rendering.
    EXPECT_EQ(&first, &font->GetGlyph(0xAC00, 64));
}

TEST(Font, EveryCodePointSizeAndOutlineKeepsItsOwnGlyph) {
    // More glyphs than the table of recent lookups has slots, asked for in one order and then in
    // the opposite one: each request must give back the glyph made for exactly its own code
    // point, size and outline.
    Font& font = dvtest::ShippedFont();
    struct Ask {
        char32_t c;
        int size;
        int outline;
        const Glyph* glyph;
    };
    std::vector<Ask> asks;
    for (char32_t c = U'!'; c <= U'~'; ++c) {
        for (int size : {12, 13, 24}) {
            for (int outline : {0, 1}) {
                // The pointer is kept while hundreds more glyphs are added, so this also needs
                // cached glyphs to stay at their addresses. The 94 characters, 3 sizes and 2
                // outlines make 564 requests.
                asks.push_back({c, size, outline, &font.GetGlyph(c, size, outline)});
            }
        }
    }
    std::set<const Glyph*> distinct;
    for (auto it = asks.rbegin(); it != asks.rend(); ++it) {
        const Glyph& again = font.GetGlyph(it->c, it->size, it->outline);
        EXPECT_EQ(&again, it->glyph) << static_cast<uint32_t>(it->c) << " at " << it->size << "/"
                                     << it->outline;
        distinct.insert(&again);
    }
    // As many distinct addresses as requests means that no two keys share a glyph.
    EXPECT_EQ(distinct.size(), asks.size());
    EXPECT_LT(font.GetGlyph(U'W', 12).advance, font.GetGlyph(U'W', 24).advance);
}

TEST(Font, BrokenOrMissingFontsAreLoggedAndGiveNothing) {
    dv::LogCapture log;
    dv::Log::SetConsoleEnabled(false);
    EXPECT_EQ(Font::FromBytes("Fonts/Broken", "not a font at all"), nullptr);
    EXPECT_EQ(log.CountContaining(dv::LogLevel::Error, "Fonts/Broken"), 1);

    dvtest::ResourceFolder folder;
    // The explicit length of 11 is needed because the data starts with a zero byte; without it the
    // view would end there and be empty.
    folder.Write("Fonts/Damaged.ttf", std::string_view("\x00\x01\x00\x00garbage", 11));
    EXPECT_EQ(Font::Load("Fonts/Damaged"), nullptr);
    EXPECT_EQ(Font::Load("Fonts/Nowhere"), nullptr);
    // Exactly one error for each failed load, naming its path: neither silence nor a repeated
    // message passes.
    EXPECT_EQ(log.CountContaining(dv::LogLevel::Error, "Fonts/Damaged"), 1);
    EXPECT_EQ(log.CountContaining(dv::LogLevel::Error, "Fonts/Nowhere"), 1);
    dv::Log::SetConsoleEnabled(true);
}

TEST(Font, LoadsTheShippedFontByResourcePath) {
    Font* font = Font::Load("Fonts/NanumGothicBold");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Path(), "Fonts/NanumGothicBold");
    EXPECT_TRUE(font->HasGlyph(U'친'));
    // A second load by the same path returns the same object.
    EXPECT_EQ(Font::Load("Fonts/NanumGothicBold"), font);
}

} // namespace

namespace {

// Gives null when the file can't be read, otherwise a font whose page list is still empty.
std::unique_ptr<Font> FreshFont() {
    auto bytes =
        dv::Resources::ReadFile(std::filesystem::path(DV_DEFAULT_RESOURCES_DIR) / "Fonts/NanumGothic.ttf");
    return bytes ? Font::FromBytes("fresh", std::move(*bytes)) : nullptr;
}

} // namespace

TEST(Font, MetricsMatchTheRenderedGlyphsWithoutRenderingAny) {
    auto font = FreshFont();
    ASSERT_NE(font, nullptr);
    // Latin, a space, Hangul, a code point the face lacks and the replacement character, at the
    // clamped ends of the size range too.
    const char32_t codePoints[] = {U'A', U'g', U' ', 0xAC00, 0x10FFFF, dv::Utf8::kReplacement};
    for (char32_t c : codePoints) {
        // Size 0 and the maximum plus 5 lie outside the range; metrics and rendering have to clamp
        // them alike for the comparisons below to hold.
        for (int size : {0, 13, 40, Font::kMaxPixelSize + 5}) {
            // Metrics are asked for first, because the empty page list proves something only
            // before GetGlyph draws. The outlines 0 and 3 then show that advance and index don't
            // depend on the outline.
            const Glyph metrics = font->GetGlyphMetrics(c, size);
            EXPECT_EQ(metrics.page, -1);
            EXPECT_EQ(metrics.width, 0);
            EXPECT_TRUE(font->Pages().empty()) << static_cast<uint32_t>(c) << " at " << size;
            for (int outline : {0, 3}) {
                const Glyph& glyph = font->GetGlyph(c, size, outline);
                EXPECT_EQ(metrics.advance, glyph.advance) << static_cast<uint32_t>(c) << " at " << size;
                EXPECT_EQ(metrics.index, glyph.index) << static_cast<uint32_t>(c) << " at " << size;
            }
            font = FreshFont(); // nothing rendered for the next one either
        }
    }
    // Kerning by code points and widths are measured from metrics alone.
    EXPECT_GT(font->MeasureWidth("AVATAR 친구", 32), 0.0f);
    // Kerning by code points must agree with the overload that takes glyphs already looked up.
    EXPECT_EQ(font->Kerning(U'A', U'V', 32),
              font->Kerning(font->GetGlyph(U'A', 32), font->GetGlyph(U'V', 32), 32));
    EXPECT_EQ(font->Pages().size(), 1u); // the two glyphs just asked for
}
