// Renders a label and sprites offscreen (EGL, Mesa's llvmpipe on the build machines) and looks at
// the pixels. The picture is saved as render-output/offscreen_ui.png under the test folder of
// the build tree.
#include "RenderTestSupport.h"

#include "platform/render/Batch2D.h"
#include "platform/render/EglOffscreen.h"
#include "platform/render/Gl2DRenderer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using dv::Batch2D;
using dv::Transform2D;

constexpr int kWidth = 320;
constexpr int kHeight = 160;

// A 16×16 atlas: left half opaque white, right half opaque green.
dv::SpriteAtlas TwoToneAtlas() {
    dv::Image picture(16, 16, dv::PixelFormat::RGBA8);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = picture.At(x, y);
            p[0] = x < 8 ? 255 : 0;
            p[1] = 255;
            p[2] = x < 8 ? 255 : 0;
            p[3] = 255;
        }
    }
    auto atlas = dv::SpriteAtlas::FromJson(R"({"sprites": {
        "White": {"x": 1, "y": 1, "w": 6, "h": 14},
        "Green": {"x": 9, "y": 1, "w": 6, "h": 14}}})",
                                           std::move(picture), "UI/GlTest");
    EXPECT_TRUE(atlas);
    return std::move(*atlas);
}

class GlRender : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        gl = dv::EglOffscreen::Create(kWidth, kHeight, &why);
        if (gl == nullptr) {
            GTEST_SKIP() << "no offscreen OpenGL on this machine: " << why;
        }
        renderer = dv::Gl2DRenderer::Create();
        ASSERT_NE(renderer, nullptr);
    }

    // Batch units are pixels with the origin at the bottom-left corner.
    dv::Image Render(Batch2D& batch) {
        batch.Finish();
        gl->Clear(0.1f, 0.1f, 0.4f, 1.0f);
        renderer->Draw(batch, {0, 0, kWidth, kHeight}, kWidth, kHeight);
        return gl->ReadPixels();
    }

    // Pixel at batch position (x, y) (y up) of a read-back picture (top row first).
    static const uint8_t* Pixel(const dv::Image& image, int x, int y) { return image.At(x, kHeight - 1 - y); }

    std::unique_ptr<dv::EglOffscreen> gl;
    std::unique_ptr<dv::Gl2DRenderer> renderer;
};

TEST_F(GlRender, DrawsTintedSpritesInDepthOrderAndClips) {
    const dv::SpriteAtlas atlas = TwoToneAtlas();
    Batch2D batch;
    // Far: a white sprite tinted red, 100×100 at the left. Near: the green sprite over its
    // right part. The clipped rectangle at the right is cut to its left half.
    batch.DrawSprite(atlas, *atlas.Find("Green"),
                     {.transform = Transform2D::Translation({90, 80}), .size = {40, 40}, .depth = 1});
    batch.DrawSprite(atlas, *atlas.Find("White"),
                     {.transform = Transform2D::Translation({60, 80}),
                      .size = {100, 100},
                      .tint = {1, 0, 0, 1},
                      .depth = 5});
    batch.SetClip({200, 0, 40, 160});
    batch.DrawRect({}, {200, 60, 80, 40}, {1, 1, 0, 1}, 0);
    batch.ClearClip();
    const dv::Image shot = Render(batch);

    const uint8_t* red = Pixel(shot, 30, 80);
    EXPECT_GT(red[0], 240);
    EXPECT_LT(red[1], 15);
    const uint8_t* green = Pixel(shot, 95, 80); // the nearer sprite wins although drawn first
    EXPECT_LT(green[0], 15);
    EXPECT_GT(green[1], 240);
    const uint8_t* inside = Pixel(shot, 220, 80);
    EXPECT_GT(inside[0], 240);
    EXPECT_GT(inside[1], 240);
    const uint8_t* cut = Pixel(shot, 260, 80); // background: the clip removed it
    EXPECT_LT(cut[0], 40);
    EXPECT_GT(cut[2], 80);
}

TEST_F(GlRender, DrawsOutlinedHangulLabelAndSavesThePicture) {
    dv::Font& font = dvtest::ShippedFont("Fonts/NanumGothicBold.ttf");
    dv::TextLayout layout;
    layout.Build(font, "친구 123",
                 {.pixelSize = 48,
                  .outline = 4,
                  .align = dv::TextAlign::Center,
                  .verticalAlign = dv::TextVerticalAlign::Middle});
    Batch2D batch;
    batch.DrawRect({}, {0, 0, kWidth, 30}, {0.9f, 0.9f, 0.85f, 1}, 10); // a pale strip under the label
    batch.DrawText(font, layout,
                   {.transform = Transform2D::Translation({kWidth / 2.0f, kHeight / 2.0f}),
                    .color = {1, 1, 1, 1},
                    .outlineColor = {0.05f, 0.02f, 0.1f, 1}});
    const dv::Image shot = Render(batch);
    const auto file = dvtest::BuildOutputDir() / "offscreen_ui.png";
    EXPECT_TRUE(shot.WritePng(file)) << file;

    // Inside the label's box there are white fill pixels and near-black outline pixels; outside
    // it, only the background and the strip.
    const int left = static_cast<int>(kWidth / 2.0f - layout.Width() / 2.0f) - 6;
    const int right = static_cast<int>(kWidth / 2.0f + layout.Width() / 2.0f) + 6;
    const int bottom = static_cast<int>(kHeight / 2.0f - layout.Height() / 2.0f) - 6;
    const int top = static_cast<int>(kHeight / 2.0f + layout.Height() / 2.0f) + 6;
    int white = 0;
    int dark = 0;
    int strayInk = 0;
    for (int y = 31; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = Pixel(shot, x, y);
            const bool inBox = x >= left && x <= right && y >= bottom && y <= top;
            const bool isWhite = p[0] > 230 && p[1] > 230 && p[2] > 230;
            const bool isDark = p[0] < 30 && p[1] < 30 && p[2] < 40;
            if (inBox) {
                white += isWhite;
                dark += isDark;
            } else if (isWhite || isDark) {
                ++strayInk;
            }
        }
    }
    EXPECT_GT(white, 800);
    EXPECT_GT(dark, 800); // the outline shows
    EXPECT_EQ(strayInk, 0);
    // The outline rings the fill: left of the first glyph's leftmost white pixel is dark.
    const int row = kHeight / 2;
    int firstWhite = -1;
    for (int x = left; x <= right && firstWhite < 0; ++x) {
        const uint8_t* p = Pixel(shot, x, row);
        if (p[0] > 230 && p[1] > 230 && p[2] > 230) {
            firstWhite = x;
        }
    }
    ASSERT_GT(firstWhite, left + 2);
    bool darkBefore = false;
    for (int x = firstWhite - 4; x < firstWhite; ++x) {
        const uint8_t* p = Pixel(shot, x, row);
        darkBefore = darkBefore || (p[0] < 40 && p[1] < 40);
    }
    EXPECT_TRUE(darkBefore);
}

TEST_F(GlRender, ShippedAtlasSpritesDrawAndGlyphPagesUploadAgainWhenTheyGrow) {
    dv::SpriteAtlas* atlas = dv::SpriteAtlas::Load("UI/Atlas");
    ASSERT_NE(atlas, nullptr);
    const dv::Sprite* base = atlas->Find("Npc_1_number_base");
    ASSERT_NE(base, nullptr);
    dv::Font& font = dvtest::ShippedFont();
    dv::TextLayout layout;
    Batch2D batch;
    batch.DrawSprite(*atlas, *base, {.transform = Transform2D::Translation({80, 80}), .depth = 1});
    layout.Build(
        font, "12",
        {.pixelSize = 28, .align = dv::TextAlign::Center, .verticalAlign = dv::TextVerticalAlign::Middle});
    batch.DrawText(font, layout, {.transform = Transform2D::Translation({80, 80})});
    const dv::Image first = Render(batch);
    const uint8_t* centre = Pixel(first, static_cast<int>(80 - base->width * 0.3f), 80);
    EXPECT_EQ(centre[3], 255);
    EXPECT_FALSE(centre[0] < 40 && centre[1] < 40 && centre[2] > 80)
        << "the base sprite should cover the background";

    // New glyphs land on the same page after its first upload; they must show too.
    batch.Clear();
    layout.Build(
        font, "좀비떼",
        {.pixelSize = 40, .align = dv::TextAlign::Center, .verticalAlign = dv::TextVerticalAlign::Middle});
    batch.DrawText(font, layout, {.transform = Transform2D::Translation({240, 80}), .color = {1, 1, 0, 1}});
    const dv::Image second = Render(batch);
    int yellow = 0;
    for (int y = 40; y < 120; ++y) {
        for (int x = 170; x < 310; ++x) {
            const uint8_t* p = Pixel(second, x, y);
            yellow += p[0] > 220 && p[1] > 220 && p[2] < 40;
        }
    }
    EXPECT_GT(yellow, 300);
    EXPECT_GE(renderer->TextureCount(), 2u);
}

// A sample of the shipped atlas as the game will draw it, saved for a look:
// render-output/offscreen_sprites.png.
TEST_F(GlRender, DrawsShippedSpritesSlicedAndFilled) {
    dv::SpriteAtlas* atlas = dv::SpriteAtlas::Load("UI/Atlas");
    ASSERT_NE(atlas, nullptr);
    dv::Font& font = dvtest::ShippedFont("Fonts/NanumGothicBold.ttf");
    dv::TextLayout layout;
    Batch2D batch;
    auto sprite = [&](const char* name, const dv::SpriteDraw& draw) {
        const dv::Sprite* found = atlas->Find(name);
        ASSERT_NE(found, nullptr) << name;
        batch.DrawSprite(*atlas, *found, draw);
    };
    // A wide 9-slice button with a Korean label, a medal, a half-filled experience bar and a
    // costume portrait at three quarters of a radial fill.
    sprite("Button_green",
           {.transform = Transform2D::Translation({90, 120}), .size = {160, 56}, .depth = 5, .sliced = true});
    layout.Build(font, "시작",
                 {.pixelSize = 28,
                  .outline = 3,
                  .align = dv::TextAlign::Center,
                  .verticalAlign = dv::TextVerticalAlign::Middle});
    batch.DrawText(font, layout,
                   {.transform = Transform2D::Translation({90, 122}),
                    .color = dv::Color::white,
                    .outlineColor = {0.1f, 0.06f, 0.15f, 1},
                    .depth = 4});
    sprite("Result_1st_medal", {.transform = Transform2D::TRS({210, 110}, 0, {0.6f, 0.6f}), .depth = 5});
    sprite("Exp_bar_bg",
           {.transform = Transform2D::Translation({90, 40}), .size = {160, 28}, .depth = 5, .sliced = true});
    sprite("Exp_bar_fill", {.transform = Transform2D::Translation({90, 40}),
                            .size = {160, 28},
                            .depth = 4,
                            .sliced = true,
                            .fill = dv::FillMethod::Horizontal,
                            .fillAmount = 0.5f});
    sprite("Costume_icon_07", {.transform = Transform2D::TRS({275, 80}, 0, {0.5f, 0.5f}),
                               .depth = 5,
                               .fill = dv::FillMethod::Radial360,
                               .fillAmount = 0.75f});
    const dv::Image shot = Render(batch);
    EXPECT_TRUE(shot.WritePng(dvtest::BuildOutputDir() / "offscreen_sprites.png"));

    const uint8_t* button = Pixel(shot, 30, 120); // the button's toxic green body
    EXPECT_GT(button[1], 150);
    EXPECT_LT(button[2], 120);
    // The bar is filled on its left half only.
    const uint8_t* filled = Pixel(shot, 50, 40);
    const uint8_t* empty = Pixel(shot, 130, 40);
    EXPECT_GT(filled[1], 150);
    EXPECT_LT(empty[1], 100);
    // The portrait's top-left quadrant is not drawn (a clockwise pie of three quarters from 12).
    const uint8_t* missing = Pixel(shot, 260, 95);
    EXPECT_LT(missing[0], 40);
    EXPECT_GT(missing[2], 80);
}

TEST(GlShaders, KeepToGlslEs300) {
    // The bodies get "#version 330 core" or "#version 300 es" in front; anything desktop-only
    // would break the phone build without a desktop test noticing.
    for (const char* body : {dv::Gl2DRenderer::VertexShaderBody(), dv::Gl2DRenderer::FragmentShaderBody()}) {
        const std::string text(body);
        EXPECT_EQ(text.find("#version"), std::string::npos);
        EXPECT_NE(text.find("precision"), std::string::npos);
        for (const char* desktopOnly :
             {"texture2D", "gl_FragColor", "attribute ", "varying ", "double", "noperspective"}) {
            EXPECT_EQ(text.find(desktopOnly), std::string::npos) << desktopOnly;
        }
    }
}

} // namespace
