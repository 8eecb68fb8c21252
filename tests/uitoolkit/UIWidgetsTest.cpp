// Labels, sprites and texture widgets: their sizes and what they put into the UI batch.
#include "UiTestScene.h"

#include "platform/render/Font.h"
#include "platform/render/SpriteAtlas.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITexture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using dv::Vector2;

// Checks the sizes widgets report and the geometry they send to the UI batch. Sizes are read
// straight from the widget; drawn output is read from the frame's batch after a step or an
// explicit build, and ExtentOf reduces one draw command to its bounding box. Extent starts inside
// out, with minimums at 1e9 and maximums at −1e9, so the first vertex sets all four sides.
// Expected sizes come from the font or atlas where possible, so that new assets do not break the
// tests.
struct Extent {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    float Width() const { return maxX - minX; }
    float Height() const { return maxY - minY; }
};

// The area covered by the vertices that command `i` draws.
Extent ExtentOf(const dv::Batch2D& batch, size_t i) {
    Extent e;
    // The index is not checked here; the callers assert the number of commands first.
    const dv::BatchCommand& c = batch.Commands()[i];
    for (uint32_t k = c.firstIndex; k < c.firstIndex + c.indexCount; ++k) {
        // Commands name a range of indices, not of vertices, so each vertex is looked up through
        // the index buffer; a shared one is visited more than once, which does no harm to a
        // minimum or maximum.
        const dv::Vertex2D& v = batch.Vertices()[batch.Indices()[k]];
        e.minX = std::min(e.minX, v.x);
        e.minY = std::min(e.minY, v.y);
        e.maxX = std::max(e.maxX, v.x);
        e.maxY = std::max(e.maxY, v.y);
    }
    return e;
}

class UILabelTest : public ::testing::Test {
protected:
    // Each call adds another label to the scene. Fields other than the text keep their defaults,
    // among them a font size of 32, which the tests below rely on.
    dv::UILabel* Label(const std::string& text) {
        auto* label = ui.Child(nullptr, "Label")->AddComponent<dv::UILabel>();
        label->text = text;
        return label;
    }
    uitest::UiScene ui;
};

TEST_F(UILabelTest, HangulTextResizesTheLabelToItsPrintedSize) {
    dv::UILabel* label = Label("친구 3명");
    label->fontSize = 40;
    dv::Font* font = label->LoadedFont();
    ASSERT_NE(font, nullptr);
    // No frame is stepped before the checks: asking for the printed size is enough to bring the
    // label's own width and height up to date.
    const Vector2 size = label->PrintedSize();
    EXPECT_NEAR(size.x, font->MeasureWidth("친구 3명", 40), 0.5f);
    EXPECT_NEAR(size.y, font->Metrics(40).lineHeight, 2.0f);
    EXPECT_FLOAT_EQ(label->width, size.x);
    EXPECT_FLOAT_EQ(label->height, size.y);
    EXPECT_GT(size.x, 100.0f); // four wide glyphs and a digit at 40 px

    label->text = "친구 3명\n좀비들이 출근하는 중입니다.";
    const Vector2 two = label->PrintedSize();
    // The height grows by one line while the width follows the longer line, here the second.
    EXPECT_NEAR(two.y - size.y, font->Metrics(40).lineHeight, 0.5f); // one more line
    EXPECT_NEAR(two.x, font->MeasureWidth("좀비들이 출근하는 중입니다.", 40), 0.5f);
}

TEST_F(UILabelTest, OverflowModesWrapAndShrink) {
    dv::UILabel* wrapped = Label("좀비들이 출근하는 중입니다.");
    wrapped->overflow = dv::UILabelOverflow::ResizeHeight;
    // A height of 10 is too low for even one line, so the check further down proves that the
    // height was replaced while the width of 200 was kept.
    wrapped->SetDimensions(200, 10);
    const float line = wrapped->LoadedFont()->Metrics(32).lineHeight;
    const Vector2 size = wrapped->PrintedSize();
    EXPECT_LE(size.x, 200.0f);
    // Text too long for 200 units has to wrap into two lines or more; half a unit allows for
    // rounding.
    EXPECT_GE(size.y, 2 * line - 0.5f);
    EXPECT_FLOAT_EQ(wrapped->width, 200.0f);
    EXPECT_FLOAT_EQ(wrapped->height, size.y);

    dv::UILabel* shrunk = Label("좀비들이 출근하는 중입니다.");
    shrunk->overflow = dv::UILabelOverflow::ShrinkContent;
    shrunk->SetDimensions(200, 40);
    // The requested size is 32, and the text is reduced until it fits both 200 across and 40 down.
    EXPECT_LT(shrunk->FinalFontSize(), 32);
    const Vector2 fit = shrunk->PrintedSize();
    EXPECT_LE(fit.x, 200.0f + 0.01f);
    EXPECT_LE(fit.y, 40.0f + 0.01f);
    EXPECT_FLOAT_EQ(shrunk->width, 200.0f); // the rectangle stays
    EXPECT_FLOAT_EQ(shrunk->height, 40.0f);

    // Text that fits keeps its size.
    shrunk->text = "OK";
    // The size is worked out from the requested one each time, not from the last reduced one, so
    // short text returns to 32.
    EXPECT_EQ(shrunk->FinalFontSize(), 32);
}

TEST_F(UILabelTest, ChangingTheTextLaysItOutAgain) {
    dv::UILabel* label = Label("00:09");
    const float nine = label->PrintedSize().x;
    // A plain field is written, with no call to announce it, so the next request for the size has
    // to notice the change by itself.
    label->text = "00:09:59";
    EXPECT_GT(label->PrintedSize().x, nine);
    // Twice the default size of 32. Asking for more than 1.5 times the old line height leaves room
    // for how the font rounds its metrics.
    label->fontSize = 64;
    EXPECT_GT(label->PrintedSize().y, label->LoadedFont()->Metrics(32).lineHeight * 1.5f);
}

TEST_F(UILabelTest, AMissingFontLogsAndDrawsNothing) {
    dv::UILabel* label = Label("친구");
    label->font = "Fonts/NoSuchFont";
    EXPECT_EQ(label->LoadedFont(), nullptr);
    // Without a font there is nothing to measure, so the size is zero, and the step below must not
    // add an empty command to the batch.
    EXPECT_EQ(label->PrintedSize(), Vector2(0, 0));
    ui.world.Step(1);
    const dv::Batch2D* batch = dv::UISystem::FrameBatch();
    ASSERT_NE(batch, nullptr);
    EXPECT_TRUE(batch->Commands().empty());
    // Either level will do: the test asks that the problem is reported, not how severely.
    EXPECT_GT(
        ui.world.log().CountLevel(dv::LogLevel::Warning) + ui.world.log().CountLevel(dv::LogLevel::Error), 0);
}

TEST_F(UILabelTest, TheTextSitsInTheRectangleByAlignmentAndPivot) {
    struct Case {
        dv::TextAlign align;
        dv::UIPivot pivot;
        bool fromLeft; // the printed text starts at the rectangle's left edge (else ends at its right)
        bool fromTop;  // text block hangs from the rectangle's top
    };
    // The two rows take opposite sides on both axes, so a setting that is ignored fails at least
    // one of them.
    for (const Case c : {Case{dv::TextAlign::Left, dv::UIPivot::TopLeft, true, true},
                         Case{dv::TextAlign::Right, dv::UIPivot::Bottom, false, false}}) {
        dv::UILabel* label = Label("RANK");
        // The rectangle has to stay larger than the text. In the default mode it would shrink to
        // the text, and left and right alignment would look the same.
        label->overflow = dv::UILabelOverflow::ClampContent;
        label->alignment = c.align;
        label->pivot = c.pivot;
        label->SetDimensions(600, 300);
        const Vector2 printed = label->PrintedSize();
        // Builds the batch at once, without running a frame.
        dv::UISystem::BuildNow();
        const dv::Batch2D& batch = *dv::UISystem::FrameBatch();
        ASSERT_EQ(batch.Commands().size(), 1u);
        const Extent e = ExtentOf(batch, 0);
        const dv::Rect2D r = label->LocalRect();
        if (c.fromLeft) {
            EXPECT_NEAR(e.minX, r.x, 6.0f);
        } else {
            // Glyph shapes do not start exactly where their advance box does, hence the margin of
            // 6 units.
            EXPECT_NEAR(e.minX, r.Right() - printed.x, 6.0f);
        }
        if (c.fromTop) {
            // Letters do not fill their line up to its top, so the test asks just that they begin
            // within one text height of the edge and do not stick out.
            EXPECT_GT(e.maxY, r.Top() - printed.y);
            EXPECT_LE(e.maxY, r.Top() + 1.0f);
        } else {
            EXPECT_LT(e.minY, r.y + printed.y);
            EXPECT_GE(e.minY, r.y - printed.y * 0.5f);
        }
        // Otherwise the next round would find two labels in the batch, and the check for a single
        // command would fail.
        dv::DestroyImmediate(&label->gameObject());
    }
}

TEST(UISpriteTest, MakePixelPerfectTakesTheAtlasSize) {
    uitest::UiScene ui;
    const dv::SpriteAtlas* atlas = dv::SpriteAtlas::Load("UI/Atlas");
    ASSERT_NE(atlas, nullptr);
    const dv::Sprite* booster = atlas->Find("Booster_icon");
    ASSERT_NE(booster, nullptr);

    auto* sprite = ui.Child(nullptr, "Icon")->AddComponent<dv::UISprite>();
    // A size the atlas entry is not expected to have, so that the change is visible.
    sprite->SetDimensions(10, 10);
    sprite->spriteName = "Booster_icon";
    sprite->MakePixelPerfect();
    EXPECT_FLOAT_EQ(sprite->width, static_cast<float>(booster->width));
    EXPECT_FLOAT_EQ(sprite->height, static_cast<float>(booster->height));

    // A name the atlas lacks leaves the size alone and warns once.
    sprite->spriteName = "No_such_sprite";
    sprite->MakePixelPerfect();
    sprite->MakePixelPerfect();
    EXPECT_FLOAT_EQ(sprite->width, static_cast<float>(booster->width));
    // Two calls with the same missing name and one line in the log: the warning is not repeated
    // for a name already reported.
    EXPECT_EQ(ui.world.log().CountContaining(dv::LogLevel::Warning, "No_such_sprite"), 1);
}

TEST(UISpriteTest, FillAmountCutsTheDrawnQuad) {
    struct Case {
        dv::UIFillDirection direction;
        float amount;
        bool invert;
        float expectWidth;
        float expectHeight;
        float expectMinX;
    };
    // The sprite is 200 × 100 around the origin, so x runs from −100 to 100. A quarter is 50 wide
    // and begins at −100, or at 50 when inverted, as the right end is then kept. Half of the
    // height leaves the width alone, and an amount of 1.7 counts as 1.
    for (const Case c : {Case{dv::UIFillDirection::Horizontal, 0.25f, false, 50, 100, -100},
                         Case{dv::UIFillDirection::Horizontal, 0.25f, true, 50, 100, 50},
                         Case{dv::UIFillDirection::Vertical, 0.5f, false, 200, 50, -100},
                         Case{dv::UIFillDirection::Horizontal, 1.7f, false, 200, 100, -100}}) {
        // A new scene each round keeps the batch down to the one sprite under test.
        uitest::UiScene ui;
        auto* sprite = ui.Child(nullptr, "Exp")->AddComponent<dv::UISprite>();
        sprite->spriteName = "Booster_icon";
        sprite->SetDimensions(200, 100);
        sprite->type = dv::UISpriteType::Filled;
        sprite->fillDirection = c.direction;
        sprite->fillAmount = c.amount;
        sprite->invert = c.invert;
        ui.world.Step(1);
        const dv::Batch2D& batch = *dv::UISystem::FrameBatch();
        ASSERT_EQ(batch.Commands().size(), 1u);
        const Extent e = ExtentOf(batch, 0);
        EXPECT_NEAR(e.Width(), c.expectWidth, 1e-3f);
        EXPECT_NEAR(e.Height(), c.expectHeight, 1e-3f);
        EXPECT_NEAR(e.minX, c.expectMinX, 1e-3f);
    }
    // Nothing is drawn at 0.
    uitest::UiScene ui;
    auto* sprite = ui.Child(nullptr, "Exp")->AddComponent<dv::UISprite>();
    sprite->spriteName = "Booster_icon";
    sprite->type = dv::UISpriteType::Filled;
    // An amount of zero must leave out the command altogether, not send a quad without area.
    sprite->fillAmount = 0.0f;
    ui.world.Step(1);
    EXPECT_TRUE(dv::UISystem::FrameBatch()->Commands().empty());
}

TEST(UITextureTest, ShowsAnImageMadeAtRunTime) {
    uitest::UiScene ui;
    auto* texture = ui.Child(nullptr, "CpiTex")->AddComponent<dv::UITexture>();
    ui.world.Step(1);
    EXPECT_TRUE(dv::UISystem::FrameBatch()->Commands().empty()); // no picture yet

    dv::Image image(64, 32, dv::PixelFormat::RGBA8);
    // The picture is moved in, so the local variable is not used again.
    texture->SetImage(std::move(image));
    texture->MakePixelPerfect();
    EXPECT_FLOAT_EQ(texture->width, 64.0f);
    EXPECT_FLOAT_EQ(texture->height, 32.0f);
    ui.world.Step(1);
    const dv::Batch2D& batch = *dv::UISystem::FrameBatch();
    ASSERT_EQ(batch.Commands().size(), 1u);
    EXPECT_EQ(batch.Commands()[0].texture, texture->CurrentImage());
    // Batch coordinates are UI units, so an image 64 pixels wide covers 64 units.
    EXPECT_NEAR(ExtentOf(batch, 0).Width(), 64.0f, 1e-3f);
}

} // namespace
