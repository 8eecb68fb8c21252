/*
 * Checks the geometry, draw order and command splitting of Batch2D by reading back its vertices,
 * indices and commands, with nothing drawn to a screen. A test records sprites, rects, images or
 * text, calls Finish and then inspects the result; a batch that is used again goes through Clear
 * first. The atlas helper supplies two sprites with round sizes, and the two measuring helpers
 * reduce a batch to its extent and its covered area, which can be worked out by hand. Extent shows
 * where a shape lies and area shows how much of it is left, so the fill and nine-slice tests rely
 * on both. Positions grow upwards in y, while texture v grows down the picture.
 */
#include "RenderTestSupport.h"

#include "platform/render/Batch2D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dv::Batch2D;
using dv::FillMethod;
using dv::SpriteDraw;
using dv::Transform2D;
using dv::Vector2;

// A 100×50 picture: "Box" 40×20 at (10, 10), pivot in the middle; "Panel" 30×30 with
// 9-slice borders of 10 (left, bottom, right, top: 10, 5, 10, 5).
dv::SpriteAtlas TestAtlas() {
    // The pixels are left as the image constructor makes them, since the tests read only
    // coordinates and picture addresses. Panel's pivot of [0, 0] puts its lower left corner on the
    // origin, so a 200 wide Panel spans x from 0 to 200.
    auto atlas = dv::SpriteAtlas::FromJson(R"({"width": 100, "height": 50, "sprites": {
        "Box": {"x": 10, "y": 10, "w": 40, "h": 20},
        "Panel": {"x": 60, "y": 0, "w": 30, "h": 30, "pivot": [0, 0], "border": [10, 5, 10, 5]}}})",
                                           dv::Image(100, 50, dv::PixelFormat::RGBA8), "UI/BatchTest");
    EXPECT_TRUE(atlas);
    return std::move(*atlas);
}

// Starts inside out, so the first vertex replaces both the minimum and the maximum. The field
// order matters: the fill table writes its boxes as {minX, minY, maxX, maxY}.
struct Bounds {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
};

// A batch without vertices comes back inside out, with minX at 1e9 and maxX at -1e9, so a test
// that may draw nothing has to check for that before comparing bounds.
Bounds BoundsOf(const Batch2D& batch) {
    Bounds b;
    for (const dv::Vertex2D& v : batch.Vertices()) {
        b.minX = std::min(b.minX, v.x);
        b.minY = std::min(b.minY, v.y);
        b.maxX = std::max(b.maxX, v.x);
        b.maxY = std::max(b.maxY, v.y);
    }
    return b;
}

// Area covered by the triangles of the finished batch.
float Area(const Batch2D& batch) {
    float area = 0.0f;
    const auto& v = batch.Vertices();
    const auto& i = batch.Indices();
    // The absolute value makes the winding irrelevant, and triangles that overlap count twice, so
    // a match with the expected area also speaks against overlaps. The whole Box is two triangles
    // of 400, giving 800. Writing the bound as t + 2 < size keeps an empty index list from
    // wrapping around below zero.
    for (size_t t = 0; t + 2 < i.size(); t += 3) {
        const dv::Vertex2D& a = v[i[t]];
        const dv::Vertex2D& b = v[i[t + 1]];
        const dv::Vertex2D& c = v[i[t + 2]];
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

TEST(Batch2D, SpriteQuadSitsAroundItsPivotWithItsPixelSizeAndTint) {
    const dv::SpriteAtlas atlas = TestAtlas();
    Batch2D batch;
    batch.DrawSprite(atlas, *atlas.Find("Box"),
                     {.transform = Transform2D::Translation({100, 50}), .tint = {1.0f, 0.0f, 0.0f, 0.5f}});
    batch.Finish();
    ASSERT_EQ(batch.Vertices().size(), 4u);
    ASSERT_EQ(batch.Indices().size(), 6u);
    const Bounds b = BoundsOf(batch);
    EXPECT_FLOAT_EQ(b.minX, 80.0f);
    EXPECT_FLOAT_EQ(b.maxX, 120.0f);
    EXPECT_FLOAT_EQ(b.minY, 40.0f);
    EXPECT_FLOAT_EQ(b.maxY, 60.0f);
    for (const dv::Vertex2D& v : batch.Vertices()) {
        EXPECT_EQ(v.color[0], 255);
        EXPECT_EQ(v.color[1], 0);
        // Half of 255 is 127.5, which has to round up to 128 rather than be cut to 127.
        EXPECT_EQ(v.color[3], 128);
        // The bottom of the quad samples the bottom row of the sprite (v grows down the picture).
        const float expectedV = v.y < 50.0f ? 30.0f / 50.0f : 10.0f / 50.0f;
        EXPECT_FLOAT_EQ(v.v, expectedV);
        // Box covers columns 10 to 50 of a picture 100 wide, so its left edge samples 0.1 and its
        // right edge 0.5.
        const float expectedU = v.x < 100.0f ? 0.1f : 0.5f;
        EXPECT_FLOAT_EQ(v.u, expectedU);
    }
    ASSERT_EQ(batch.Commands().size(), 1u);
    EXPECT_EQ(batch.Commands()[0].texture, &atlas.GetImage());
}

// Pins the order of scale before rotation. Turning first would make the box 20 by 40, and doubling
// x after that would give 40 by 40 instead of 20 by 80.
TEST(Batch2D, RotationAndScaleApplyAboutThePivot) {
    const dv::SpriteAtlas atlas = TestAtlas();
    Batch2D batch;
    batch.DrawSprite(atlas, *atlas.Find("Box"), {.transform = Transform2D::TRS({0, 0}, 90.0f, {2.0f, 1.0f})});
    batch.Finish();
    const Bounds b = BoundsOf(batch);
    // 40×20, scaled to 80×20, turned a quarter: 20 wide and 80 high around the origin.
    EXPECT_NEAR(b.minX, -10.0f, 1e-4f);
    EXPECT_NEAR(b.maxX, 10.0f, 1e-4f);
    EXPECT_NEAR(b.minY, -40.0f, 1e-4f);
    EXPECT_NEAR(b.maxY, 40.0f, 1e-4f);
}

struct FillCase {
    const char* name;
    FillMethod method;
    bool invert;
    float amount;
    Bounds expected; // of the 40×20 box centred on the origin
    // Tells apart cases that share the same bounds: three quarters of a radial fill still reaches
    // all four sides of the box, but covers 600 instead of 800. Zero means that nothing may be
    // drawn, and the expected bounds are then not read.
    float area;
};

class SpriteFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(SpriteFill, KeepsTheFilledShare) {
    const FillCase& c = GetParam();
    const dv::SpriteAtlas atlas = TestAtlas();
    Batch2D batch;
    batch.DrawSprite(atlas, *atlas.Find("Box"),
                     {.transform = {}, .fill = c.method, .fillAmount = c.amount, .fillInvert = c.invert});
    batch.Finish();
    EXPECT_NEAR(Area(batch), c.area, 0.01f);
    // An exact comparison is fine here because the value is a literal from the table, not a
    // computed one. The return must come before the bounds check, as the empty case has only the
    // inside-out defaults to compare with.
    if (c.area == 0.0f) {
        EXPECT_TRUE(batch.Vertices().empty());
        return;
    }
    const Bounds b = BoundsOf(batch);
    EXPECT_NEAR(b.minX, c.expected.minX, 1e-4f);
    EXPECT_NEAR(b.maxX, c.expected.maxX, 1e-4f);
    EXPECT_NEAR(b.minY, c.expected.minY, 1e-4f);
    EXPECT_NEAR(b.maxY, c.expected.maxY, 1e-4f);
    // Texture coordinates follow the cut: u is linear in x, v in y.
    for (const dv::Vertex2D& v : batch.Vertices()) {
        // For the horizontal quarter the cut lies at x = -10, so u is 0.1 + 10 / 40 * 0.4 = 0.2,
        // column 20 of the picture. A fill that squeezed the whole sprite into the smaller quad
        // would give 0.5 there.
        EXPECT_NEAR(v.u, 0.1f + (v.x + 20.0f) / 40.0f * 0.4f, 1e-5f);
        EXPECT_NEAR(v.v, 0.6f - (v.y + 10.0f) / 20.0f * 0.4f, 1e-5f);
    }
}

// The linear areas are the kept length times the other side: a quarter of 40 is 10, times 20 gives
// 200. Inverting keeps the same share but measures it from the opposite end, or the other way
// round for a radial fill. The names become part of the test names, so they must be unique and
// hold only characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteFill,
    ::testing::Values(
        FillCase{"HorizontalQuarter", FillMethod::Horizontal, false, 0.25f, {-20, -10, -10, 10}, 200},
        FillCase{"HorizontalFromRight", FillMethod::Horizontal, true, 0.25f, {10, -10, 20, 10}, 200},
        FillCase{"VerticalHalf", FillMethod::Vertical, false, 0.5f, {-20, -10, 20, 0}, 400},
        FillCase{"VerticalFromTop", FillMethod::Vertical, true, 0.5f, {-20, 0, 20, 10}, 400},
        FillCase{"Full", FillMethod::Horizontal, false, 1.0f, {-20, -10, 20, 10}, 800},
        FillCase{"Nothing", FillMethod::Horizontal, false, 0.0f, {}, 0},
        FillCase{"AmountAboveOneIsFull", FillMethod::Vertical, false, 3.0f, {-20, -10, 20, 10}, 800},
        // Clockwise from 12 o'clock: a quarter is the top-right quadrant.
        FillCase{"RadialQuarter", FillMethod::Radial360, false, 0.25f, {0, 0, 20, 10}, 200},
        FillCase{"RadialQuarterCounterClockwise", FillMethod::Radial360, true, 0.25f, {-20, 0, 0, 10}, 200},
        FillCase{"RadialHalf", FillMethod::Radial360, false, 0.5f, {0, -10, 20, 10}, 400},
        FillCase{"RadialThreeQuarters", FillMethod::Radial360, false, 0.75f, {-20, -10, 20, 10}, 600}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Batch2D, RadialFillBetweenCornersEndsOnTheEdge) {
    const dv::SpriteAtlas atlas = TestAtlas();
    Batch2D batch;
    // 1/8 of the turn on the 40×20 box ends at the top-right corner: a triangle of 20 × 10 / 2.
    batch.DrawSprite(atlas, *atlas.Find("Box"),
                     {.transform = {}, .fill = FillMethod::Radial360, .fillAmount = 0.125f});
    batch.Finish();
    // The sweep is measured in proportion to the box and not as a true angle. A real 45 degree ray
    // would leave through the top edge at x = 10 and cover only 50.
    EXPECT_NEAR(Area(batch), 100.0f, 0.01f);
    // Ending exactly on the corner must not add a second triangle of zero area, which the area
    // check alone would miss.
    EXPECT_EQ(batch.Indices().size(), 3u);
}

TEST(Batch2D, NineSliceKeepsCornersAndStretchesTheMiddle) {
    const dv::SpriteAtlas atlas = TestAtlas();
    Batch2D batch;
    batch.DrawSprite(atlas, *atlas.Find("Panel"), {.transform = {}, .size = {200, 100}, .sliced = true});
    batch.Finish();
    ASSERT_EQ(batch.Vertices().size(), 36u); // nine quads
    std::set<float> xs;
    std::set<float> ys;
    std::set<float> us;
    for (const dv::Vertex2D& v : batch.Vertices()) {
        xs.insert(v.x);
        ys.insert(v.y);
        // Rounding to whole hundredths keeps float noise from adding near-duplicates to the set;
        // the positions above are compared exactly.
        us.insert(std::round(v.u * 100.0f));
    }
    EXPECT_EQ(xs, (std::set<float>{0, 10, 190, 200}));
    EXPECT_EQ(ys, (std::set<float>{0, 5, 95, 100}));
    EXPECT_EQ(us, (std::set<float>{60, 70, 80, 90})); // the borders' texels, in hundredths of the width
    EXPECT_NEAR(Area(batch), 200.0f * 100.0f, 0.01f);
}

TEST(Batch2D, NineSliceSmallerThanItsBordersShrinksThem) {
    const dv::SpriteAtlas atlas = TestAtlas();
    Batch2D batch;
    // The left and right borders need 20 but the width is 10, so both shrink by half to 5. The
    // height of 100 leaves ample room for the top and bottom borders.
    batch.DrawSprite(atlas, *atlas.Find("Panel"), {.transform = {}, .size = {10, 100}, .sliced = true});
    batch.Finish();
    std::set<float> xs;
    for (const dv::Vertex2D& v : batch.Vertices()) {
        xs.insert(v.x);
    }
    EXPECT_EQ(xs, (std::set<float>{0, 5, 10})); // left and right border 5 each, no middle column
    EXPECT_NEAR(Area(batch), 1000.0f, 0.01f);
}

TEST(Batch2D, NineSliceWithHorizontalFillCutsTheSlices) {
    const dv::SpriteAtlas atlas = TestAtlas();
    Batch2D batch;
    batch.DrawSprite(atlas, *atlas.Find("Panel"),
                     {.transform = {},
                      .size = {200, 20},
                      .sliced = true,
                      .fill = FillMethod::Horizontal,
                      .fillAmount = 0.5f});
    batch.Finish();
    const Bounds b = BoundsOf(batch);
    EXPECT_FLOAT_EQ(b.minX, 0.0f);
    // The cut runs across the whole panel, at half of 200. Halving each slice on its own would
    // cover the same area but reach x = 195, so this bound is what tells the two apart.
    EXPECT_FLOAT_EQ(b.maxX, 100.0f);
    EXPECT_NEAR(Area(batch), 100.0f * 20.0f, 0.01f);
}

TEST(Batch2D, FartherDepthsDrawFirstAndEqualDepthsKeepTheirOrder) {
    const dv::SpriteAtlas atlas = TestAtlas();
    Batch2D batch;
    // Marked by x position: drawn in the order 1, 2, 3, 4 with depths 0, 10, 0, -5.
    const float depths[] = {0.0f, 10.0f, 0.0f, -5.0f};
    for (int i = 0; i < 4; ++i) {
        batch.DrawSprite(atlas, *atlas.Find("Box"),
                         {.transform = Transform2D::Translation({100.0f * (i + 1), 0}), .depth = depths[i]});
    }
    batch.Finish();
    ASSERT_EQ(batch.Indices().size(), 24u);
    std::vector<int> order;
    for (size_t quad = 0; quad < 4; ++quad) {
        // Reads through the indices, since they set the draw order. Box reaches 20 to either side
        // of its centre, so the second sprite has corners at x = 180 and 220; adding 20 and
        // dividing as integers gives 2 for both, whichever corner comes first.
        order.push_back(
            static_cast<int>(std::lround(batch.Vertices()[batch.Indices()[quad * 6]].x + 20.0f) / 100));
    }
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3, 4}));
    // One picture, no clip: one command for all.
    EXPECT_EQ(batch.Commands().size(), 1u);
}

TEST(Batch2D, CommandsSplitOnPictureAndClipChanges) {
    const dv::SpriteAtlas atlas = TestAtlas();
    Batch2D batch;
    batch.DrawSprite(atlas, *atlas.Find("Box"), {});
    batch.DrawRect({}, {0, 0, 10, 10}, dv::Color::white, 0.0f);
    // The clip applies to draws recorded after this call, until ClearClip. The two rects in
    // between share picture and clip, so they merge into one command of 2 * 6 = 12 indices.
    batch.SetClip({-50, -50, 100, 100});
    batch.DrawRect({}, {0, 0, 10, 10}, dv::Color::white, 0.0f);
    batch.DrawRect({}, {20, 0, 10, 10}, dv::Color::white, 0.0f);
    batch.ClearClip();
    batch.DrawRect({}, {40, 0, 10, 10}, dv::Color::white, 0.0f);
    batch.Finish();
    ASSERT_EQ(batch.Commands().size(), 4u);
    EXPECT_EQ(batch.Commands()[0].texture, &atlas.GetImage());
    EXPECT_EQ(batch.Commands()[1].texture, &Batch2D::WhiteImage());
    EXPECT_FALSE(batch.Commands()[1].clipped);
    EXPECT_TRUE(batch.Commands()[2].clipped);
    EXPECT_EQ(batch.Commands()[2].clip, (dv::Rect2D{-50, -50, 100, 100}));
    EXPECT_EQ(batch.Commands()[2].indexCount, 12u);
    EXPECT_FALSE(batch.Commands()[3].clipped);
    // Walks the commands to show that they cover the index list back to back, with no gap or
    // overlap.
    uint32_t next = 0;
    for (const dv::BatchCommand& command : batch.Commands()) {
        EXPECT_EQ(command.firstIndex, next);
        next += command.indexCount;
    }
    EXPECT_EQ(next, batch.Indices().size());
}

TEST(Batch2D, TextRunsPlaceOneQuadPerInkedGlyph) {
    dv::Font& font = dvtest::ShippedFont();
    dv::TextLayout layout;
    layout.Build(font, "친구 12", {.pixelSize = 30, .outline = 2, .align = dv::TextAlign::Center});
    Batch2D batch;
    batch.DrawText(font, layout,
                   {.transform = Transform2D::Translation({0, 100}),
                    .color = dv::Color::white,
                    .outlineColor = dv::Color::black});
    batch.Finish();
    EXPECT_EQ(batch.Vertices().size(), 4u * 4u); // the space has no quad
    for (const dv::Vertex2D& v : batch.Vertices()) {
        EXPECT_EQ(v.mode, static_cast<float>(dv::BatchMode::Text));
        EXPECT_EQ(v.color[0], 255);
        EXPECT_EQ(v.outline[0], 0);
        EXPECT_EQ(v.outline[3], 255);
    }
    const Bounds b = BoundsOf(batch);
    // Centred on x = 0; the outline reaches a little past the advances.
    EXPECT_NEAR(b.minX + b.maxX, 0.0f, 6.0f);
    EXPECT_GT(b.maxX - b.minX, layout.Width() - 4.0f);
    // The text hangs down from its origin at y = 100, so only the outline of 2 may rise above it.
    EXPECT_LT(b.maxY, 100.0f + 2.0f);
    EXPECT_GT(b.minY, 100.0f - layout.Height() - 4.0f);
    ASSERT_EQ(batch.Commands().size(), 1u);
    // With text alone the font page is the command's main picture; when sprites share the command,
    // the page is found in glyphs instead.
    EXPECT_EQ(batch.Commands()[0].texture, font.Pages()[0].get());

    // Without an outline the outline colour is clear, so the shader draws the plain fill.
    layout.Build(font, "A", {.pixelSize = 30});
    batch.Clear();
    batch.DrawText(font, layout, {.transform = {}, .outlineColor = dv::Color::black});
    batch.Finish();
    ASSERT_EQ(batch.Vertices().size(), 4u);
    // The outline colour passed in is black, but the layout was built without an outline, and that
    // decides: the alpha must be 0.
    EXPECT_EQ(batch.Vertices()[0].outline[3], 0);
}

TEST(Batch2D, ClearKeepsNothingOfTheLastFrame) {
    const dv::SpriteAtlas atlas = TestAtlas();
    Batch2D batch;
    // Left set on purpose, without a ClearClip, so that Clear itself has to drop the clip along
    // with the old vertices.
    batch.SetClip({0, 0, 1, 1});
    batch.DrawSprite(atlas, *atlas.Find("Box"), {});
    batch.Finish();
    batch.Clear();
    batch.DrawSprite(atlas, *atlas.Find("Box"), {});
    batch.Finish();
    ASSERT_EQ(batch.Commands().size(), 1u);
    EXPECT_FALSE(batch.Commands()[0].clipped);
    EXPECT_EQ(batch.Vertices().size(), 4u);
}

} // namespace

// Markers draw a frame, then its label, then the next frame: sprites of one atlas and text of
// one page, alternating in depth. They stay one draw call; a sprite of another picture starts
// the next.
TEST(Batch2D, SpritesAndTextOfOnePageShareACommand) {
    const dv::SpriteAtlas atlas = TestAtlas();
    dv::Font& font = dvtest::ShippedFont();
    dv::TextLayout layout;
    layout.Build(font, "12", {.pixelSize = 30});
    Batch2D batch;
    for (int i = 0; i < 3; ++i) {
        const float depth = -10.0f * static_cast<float>(i);
        batch.DrawSprite(atlas, *atlas.Find("Box"), {.transform = {}, .depth = depth});
        // Text sits 1 nearer than its frame, so the depths run 0, -1, -10, -11, -20, -21 and
        // sorting keeps sprites and text alternating.
        batch.DrawText(font, layout, {.transform = {}, .color = dv::Color::white, .depth = depth - 1.0f});
    }
    const dv::Image picture(2, 2, dv::PixelFormat::RGBA8);
    batch.DrawImage(picture, {}, {0, 0, 10, 10}, dv::Color::white, -100.0f);
    batch.DrawText(font, layout, {.transform = {}, .color = dv::Color::white, .depth = -101.0f});
    batch.Finish();
    ASSERT_EQ(batch.Commands().size(), 2u);
    EXPECT_EQ(batch.Commands()[0].texture, &atlas.GetImage());
    EXPECT_EQ(batch.Commands()[0].glyphs, font.Pages()[0].get());
    // Three frames of 6 indices and three labels of two glyphs make 18 + 36 = 54.
    EXPECT_EQ(batch.Commands()[0].indexCount, 3u * 6u + 3u * 2u * 6u);
    EXPECT_EQ(batch.Commands()[1].texture, &picture);
    // The last label joins the new picture's command, as that command can still take the font page
    // beside its own picture.
    EXPECT_EQ(batch.Commands()[1].glyphs, font.Pages()[0].get());
    // Every index of the frame is in exactly one command.
    uint32_t next = 0;
    for (const dv::BatchCommand& c : batch.Commands()) {
        EXPECT_EQ(c.firstIndex, next);
        next += c.indexCount;
    }
    EXPECT_EQ(next, batch.Indices().size());
}
