/*
 * Checks how text is broken into lines and where its glyphs are placed, using the shipped font.
 * Build takes the font, the text and a style and works out lines, widths and pen positions, which
 * Lines, Width and Height then report. Glyph bitmaps come later, when Glyphs is first called after
 * a Build. The origin is the anchor of the block and y grows upwards, so with top alignment the
 * baselines are negative. Expected widths are measured from the same font, so no pixel numbers of
 * a certain font are written down here.
 */
#include "RenderTestSupport.h"

#include "platform/render/TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dv::TextAlign;
using dv::TextLayout;
using dv::TextStyle;
using dv::TextVerticalAlign;

// Text of one line, as the layout grouped it.
std::u32string LineText(const TextLayout& layout, size_t line) {
    std::u32string text;
    const dv::TextLine& l = layout.Lines()[line];
    // A line owns a run of the shared glyph list, from firstGlyph up to but not including
    // firstGlyph + glyphCount.
    for (int i = l.firstGlyph; i < l.firstGlyph + l.glyphCount; ++i) {
        text.push_back(layout.Glyphs()[static_cast<size_t>(i)].codePoint);
    }
    return text;
}

struct AlignCase {
    const char* name;
    TextAlign align;
    float startShare; // where a line starts, as a share of its width to the left of the origin
};

class TextAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignment, PutsEveryLineAroundTheOrigin) {
    dv::Font& font = dvtest::ShippedFont();
    TextLayout layout;
    TextStyle style;
    style.pixelSize = 30;
    style.align = GetParam().align;
    // The two lines differ in width, so aligning the block as a whole, and not line by line, would
    // put one of them in the wrong place.
    layout.Build(font, "Rank 12\n친구", style);
    ASSERT_EQ(layout.Lines().size(), 2u);
    for (size_t line = 0; line < 2; ++line) {
        const dv::TextLine& l = layout.Lines()[line];
        EXPECT_FLOAT_EQ(l.width, font.MeasureWidth(line == 0 ? "Rank 12" : "친구", 30));
        const float start = layout.Glyphs()[static_cast<size_t>(l.firstGlyph)].penX;
        EXPECT_NEAR(start, -GetParam().startShare * l.width, 1.0f) << line;
        EXPECT_EQ(start, std::floor(start)); // lines start on whole pixels
    }
    EXPECT_FLOAT_EQ(layout.Width(), std::max(layout.Lines()[0].width, layout.Lines()[1].width));
}

// The lambda turns the case name into the test's suffix, which GoogleTest requires to be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, TextAlignment,
                         ::testing::Values(AlignCase{"Left", TextAlign::Left, 0.0f},
                                           AlignCase{"Center", TextAlign::Center, 0.5f},
                                           AlignCase{"Right", TextAlign::Right, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextLayout, LinesStepDownByTheLineHeight) {
    dv::Font& font = dvtest::ShippedFont();
    const dv::FontMetrics metrics = font.Metrics(24);
    TextLayout layout;
    // The text mixes "\n" and "\r\n"; both must count as one line break, or there would be more
    // than three lines.
    layout.Build(font, "a\nb\r\nc", {.pixelSize = 24});
    ASSERT_EQ(layout.Lines().size(), 3u);
    ASSERT_EQ(layout.Glyphs().size(), 3u); // "\r" and "\n" place nothing
    for (size_t i = 0; i < 3; ++i) {
        // The top of the block is at the origin, so the first baseline lies one ascender below it
        // and each further one a line height lower.
        EXPECT_NEAR(layout.Glyphs()[i].baseline,
                    -metrics.ascender - static_cast<float>(i) * metrics.lineHeight, 1.0f);
        EXPECT_EQ(layout.Glyphs()[i].line, static_cast<int>(i));
    }
    // Three lines have two steps between them, plus the ascender of the first and the descender of
    // the last. The descender is negative: with 22, -6 and a line height of 28 the height is 56 +
    // 22 + 6 = 84.
    EXPECT_NEAR(layout.Height(), 2.0f * metrics.lineHeight + metrics.ascender - metrics.descender, 0.01f);
}

TEST(TextLayout, VerticalAnchorMovesTheBlock) {
    dv::Font& font = dvtest::ShippedFont();
    TextLayout top;
    TextLayout middle;
    TextLayout bottom;
    top.Build(font, "12\n34", {.pixelSize = 24});
    middle.Build(font, "12\n34", {.pixelSize = 24, .verticalAlign = TextVerticalAlign::Middle});
    bottom.Build(font, "12\n34", {.pixelSize = 24, .verticalAlign = TextVerticalAlign::Bottom});
    const float height = top.Height();
    // Top alignment hangs the block below the origin, so Middle lifts it by half its height and
    // Bottom by all of it.
    EXPECT_NEAR(middle.Glyphs()[0].baseline - top.Glyphs()[0].baseline, height * 0.5f, 1.0f);
    EXPECT_NEAR(bottom.Glyphs()[0].baseline - top.Glyphs()[0].baseline, height, 1.0f);
}

TEST(TextLayout, WrapsAtSpacesAndDropsThem) {
    dv::Font& font = dvtest::ShippedFont();
    // The width holds the first two words and little more, so the third must go to the next line;
    // the 2 extra pixels absorb rounding.
    const float width = font.MeasureWidth("좀비들이 출근", 28) + 2.0f;
    TextLayout layout;
    layout.Build(font, "좀비들이 출근 하는 중입니다", {.pixelSize = 28, .wrapWidth = width});
    ASSERT_GE(layout.Lines().size(), 2u);
    EXPECT_EQ(LineText(layout, 0), U"좀비들이 출근");
    for (size_t line = 0; line < layout.Lines().size(); ++line) {
        EXPECT_LE(layout.Lines()[line].width, width) << line;
        const std::u32string text = LineText(layout, line);
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.front(), U' ');
        EXPECT_NE(text.back(), U' ');
        // Each line starts again at the left edge.
        EXPECT_FLOAT_EQ(layout.Glyphs()[static_cast<size_t>(layout.Lines()[line].firstGlyph)].penX, 0.0f);
    }
    // Each wrap swallows one space, so joining the lines with single spaces has to give back the
    // text, with no glyph lost or doubled.
    std::u32string joined;
    for (size_t line = 0; line < layout.Lines().size(); ++line) {
        joined += (line > 0 ? U" " : U"") + LineText(layout, line);
    }
    EXPECT_EQ(joined, U"좀비들이 출근 하는 중입니다");
}

TEST(TextLayout, BreaksAWordLongerThanTheWidth) {
    dv::Font& font = dvtest::ShippedFont();
    // Four letters fit and there is no space to break at, so ten letters split by glyph into 4, 4
    // and 2.
    const float width = font.MeasureWidth("ABCD", 20) + 1.0f;
    TextLayout layout;
    layout.Build(font, "ABCDEFGHIJ", {.pixelSize = 20, .wrapWidth = width});
    ASSERT_EQ(layout.Lines().size(), 3u);
    EXPECT_EQ(LineText(layout, 0), U"ABCD");
    EXPECT_EQ(LineText(layout, 1), U"EFGH");
    EXPECT_EQ(LineText(layout, 2), U"IJ");
    // A width below one glyph still places every glyph, one a line.
    layout.Build(font, "WWW", {.pixelSize = 20, .wrapWidth = 1.0f});
    // A line takes at least one glyph even if that is too wide; otherwise the layout could not
    // move on.
    EXPECT_EQ(layout.Lines().size(), 3u);
    EXPECT_EQ(layout.Glyphs().size(), 3u);
}

TEST(TextLayout, TrailingSpacesDoNotShiftCentredText) {
    dv::Font& font = dvtest::ShippedFont();
    TextLayout plain;
    TextLayout padded;
    plain.Build(font, "x12", {.pixelSize = 24, .align = TextAlign::Center});
    // If the three spaces counted, the line would be wider and its start would move left by half
    // their width.
    padded.Build(font, "x12   ", {.pixelSize = 24, .align = TextAlign::Center});
    EXPECT_FLOAT_EQ(plain.Width(), padded.Width());
    EXPECT_FLOAT_EQ(plain.Glyphs()[0].penX, padded.Glyphs()[0].penX);
}

TEST(TextLayout, EmptyTextHasOneEmptyLine) {
    TextLayout layout;
    layout.Build(dvtest::ShippedFont(), "", {.pixelSize = 24});
    EXPECT_TRUE(layout.Glyphs().empty());
    // One line, not none, so code that reads the first line needs no special case for empty text.
    EXPECT_EQ(layout.Lines().size(), 1u);
    EXPECT_FLOAT_EQ(layout.Width(), 0.0f);
}

} // namespace

namespace {

TEST(TextLayoutBitmaps, AreRenderedOnlyWhenTheGlyphsAreAskedFor) {
    auto bytes =
        dv::Resources::ReadFile(std::filesystem::path(DV_DEFAULT_RESOURCES_DIR) / "Fonts/NanumGothic.ttf");
    ASSERT_TRUE(bytes);
    // A font of its own is needed: ShippedFont is shared, and other tests may already have filled
    // its pages.
    auto font = dv::Font::FromBytes("fresh", std::move(*bytes));
    ASSERT_NE(font, nullptr);
    TextStyle style;
    style.pixelSize = 30;
    style.outline = 2;
    style.wrapWidth = 90.0f;
    TextLayout layout;
    layout.Build(*font, "KILLS 12 친구", style);
    // Width and line count are read before Glyphs is called, to prove that they need no bitmaps
    // and to compare them afterwards.
    const float width = layout.Width();
    const size_t lines = layout.Lines().size();
    EXPECT_GT(width, 0.0f);
    EXPECT_GT(lines, 1u);
    EXPECT_TRUE(font->Pages().empty()); // laid out, not drawn

    // Asked for, the glyphs are the font's own, outline included, at the places laid out.
    TextLayout reference;
    // The reference uses another font object made from the same file, so it can confirm positions,
    // while pages and places in them are compared with the layout's own font.
    reference.Build(dvtest::ShippedFont(), "KILLS 12 친구", style);
    const auto& glyphs = layout.Glyphs();
    ASSERT_EQ(glyphs.size(), reference.Glyphs().size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // Size 30 and outline 2 repeat the style, as the same character at another size or outline
        // has a bitmap of its own.
        const dv::Glyph& expected = font->GetGlyph(glyphs[i].codePoint, 30, 2);
        EXPECT_EQ(glyphs[i].glyph.page, expected.page);
        EXPECT_EQ(glyphs[i].glyph.x, expected.x);
        EXPECT_EQ(glyphs[i].glyph.y, expected.y);
        EXPECT_EQ(glyphs[i].glyph.width, expected.width);
        EXPECT_EQ(glyphs[i].glyph.top, expected.top);
        EXPECT_EQ(glyphs[i].penX, reference.Glyphs()[i].penX);
        EXPECT_EQ(glyphs[i].baseline, reference.Glyphs()[i].baseline);
        EXPECT_EQ(glyphs[i].codePoint, reference.Glyphs()[i].codePoint);
    }
    EXPECT_FALSE(font->Pages().empty());
    EXPECT_EQ(layout.Width(), width);
    EXPECT_EQ(layout.Lines().size(), lines);

    // A new build lays out anew; its glyphs come with their bitmaps again when asked for.
    layout.Build(*font, "88", style);
    ASSERT_EQ(layout.Glyphs().size(), 2u);
    EXPECT_EQ(layout.Glyphs()[1].glyph.page, font->GetGlyph(U'8', 30, 2).page);
    EXPECT_GT(layout.Glyphs()[1].glyph.width, 0);
}

} // namespace
