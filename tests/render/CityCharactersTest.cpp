// The city as a player sees it: the real first match scene drawn offscreen through its main
// camera, the eight leaders standing in the street in front of it, and a Hangul label over the
// picture. The picture is saved as render-output/city_characters.png under the test folder of
// the build tree.
#include "RenderTestSupport.h"
#include "tests/render/WorldTestScene.h"

#include "platform/assets/SceneManager.h"
#include "platform/assets/Template.h"
#include "platform/core/Application.h"
#include "platform/core/Input.h"
#include "platform/core/Quaternion.h"
#include "platform/render/Batch2D.h"
#include "platform/render/Gl2DRenderer.h"
#include "platform/render/GlFunctions.h"
#include "platform/render/GlWorldRenderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/SdlWindow.h"
#include "platform/render/TextLayout.h"
#include "platform/world/Camera.h"
#include "platform/world/WorldComponents.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace dvtest {
namespace {

struct Leader {
    const char* model;
    int rgb; // the team colour its shirt and headband wear
};

// The leaders and their team colours, team 0 (the user) first.
constexpr std::array<Leader, 8> kLeaders = {{
    {"Model/TT_zombie_M_01", 0xE53935},
    {"Model/TT_zombie_M_02", 0x1E88E5},
    {"Model/TT_zombie_M_03", 0xFDD835},
    {"Model/TT_zombie_M_04", 0x43A047},
    {"Model/TT_zombie_M_05", 0x8E24AA},
    {"Model/TT_zombie_M_06", 0xFB8C00},
    {"Model/TT_zombie_M_07", 0x00ACC1},
    {"Model/TT_zombie_M_08", 0xEC407A},
}};

struct Hsv {
    float hue = 0.0f; // degrees, [0, 360)
    float saturation = 0.0f;
    float value = 0.0f;
};

Hsv ToHsv(int r, int g, int b) {
    const float rf = static_cast<float>(r) / 255.0f;
    const float gf = static_cast<float>(g) / 255.0f;
    const float bf = static_cast<float>(b) / 255.0f;
    const float high = std::max({rf, gf, bf});
    const float low = std::min({rf, gf, bf});
    const float range = high - low;
    Hsv out;
    out.value = high;
    out.saturation = high > 0.0f ? range / high : 0.0f;
    if (range <= 0.0f) {
        return out;
    }
    if (high == rf) {
        out.hue = 60.0f * std::fmod((gf - bf) / range + 6.0f, 6.0f);
    } else if (high == gf) {
        out.hue = 60.0f * ((bf - rf) / range + 2.0f);
    } else {
        out.hue = 60.0f * ((rf - gf) / range + 4.0f);
    }
    return out;
}

float HueDistance(float a, float b) {
    const float d = std::fabs(a - b);
    return std::min(d, 360.0f - d);
}

float TeamHue(int team) {
    const int rgb = kLeaders[static_cast<size_t>(team)].rgb;
    return ToHsv(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF).hue;
}

// Pixel at (x, y) from the bottom-left corner of a read-back picture (top row first), the
// nearest edge pixel for a point outside it.
const uint8_t* ClampedPixel(const dv::Image& image, int x, int y) {
    return image.At(std::clamp(x, 0, image.Width() - 1),
                    std::clamp(image.Height() - 1 - y, 0, image.Height() - 1));
}

// The phone's portrait screen, with the UI pass as well as the world.
class CityCharactersTest : public WorldStage<540, 960> {
protected:
    void SetUp() override {
        WorldStage::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        std::string why;
        ASSERT_TRUE(dv::LoadGlFunctions([](const char* name) { return SDL_GL_GetProcAddress(name); }, &why))
            << why;
        m_ui = dv::Gl2DRenderer::Create();
        ASSERT_NE(m_ui, nullptr) << "the 2D program must build";
        // The level a new player starts at: scaled, multisampled, with a shadow map.
        dv::Application::SetQualityLevel(3);
        dv::RegisterWorldComponents();
    }

    void TearDown() override {
        m_ui.reset();
        WorldStage::TearDown();
    }

    std::unique_ptr<dv::Gl2DRenderer> m_ui;
};

TEST_F(CityCharactersTest, LeadersShowTheirTeamColoursInTheCityUnderAHangulLabel) {
    ASSERT_TRUE(dv::SceneManager::LoadScene("GameScene_1"));
    // The camera rig places the main camera behind the player's start in its first LateUpdate.
    m_world->Step();
    const dv::Camera* camera = dv::Camera::Main();
    ASSERT_NE(camera, nullptr) << "the scene brings its main camera";
    const dv::GameObject* start = m_world->engine().Find("StartPos_Player");
    ASSERT_NE(start, nullptr);

    // Two rows of four across the street in front of the camera, facing it (yaw 180 faces −z,
    // where the camera stands).
    const dv::Vector3 centre = start->transform().Position();
    std::array<dv::GameObject*, kLeaders.size()> leaders{};
    for (size_t i = 0; i < kLeaders.size(); ++i) {
        const auto* model = dv::Resources::Load<dv::Template>(kLeaders[i].model);
        ASSERT_NE(model, nullptr) << kLeaders[i].model;
        const float x = -4.5f + 3.0f * static_cast<float>(i % 4);
        const float z = i < 4 ? -3.0f : 3.0f;
        leaders[i] =
            dv::Instantiate(*model, centre + dv::Vector3(x, 0.0f, z), dv::Quaternion::Euler(0, 180, 0));
        ASSERT_NE(leaders[i], nullptr) << kLeaders[i].model;
    }
    m_world->StepSeconds(0.5); // into the idle clip

    m_renderer->Render(0, kWidth, kHeight);
    const dv::Image world = dv::ReadFramebuffer(kWidth, kHeight);
    EXPECT_GT(m_renderer->Stats().drawn, static_cast<int>(kLeaders.size()))
        << "the city is drawn round the leaders";

    // Over the world, as the match UI would put a crowd's name.
    dv::Font& font = ShippedFont("Fonts/NanumGothicBold.ttf");
    dv::TextLayout layout;
    layout.Build(font, "좀비 친구 12",
                 {.pixelSize = 56,
                  .outline = 5,
                  .align = dv::TextAlign::Center,
                  .verticalAlign = dv::TextVerticalAlign::Middle});
    const dv::Vector2 labelAt{kWidth / 2.0f, kHeight - 140.0f};
    dv::Batch2D batch;
    batch.DrawText(font, layout,
                   {.transform = dv::Transform2D::Translation(labelAt),
                    .color = {1, 1, 1, 1},
                    .outlineColor = {0.106f, 0.059f, 0.149f, 1}});
    batch.Finish();
    m_ui->Draw(batch, {0, 0, kWidth, kHeight}, kWidth, kHeight);
    const dv::Image shot = dv::ReadFramebuffer(kWidth, kHeight);
    const auto file = BuildOutputDir() / "city_characters.png";
    EXPECT_TRUE(shot.WritePng(file)) << file;

    // Not a flat clear colour: many colours and real contrast.
    const PictureSpread spread = SpreadOf(world);
    EXPECT_GE(spread.colours, 64u);
    EXPECT_GT(spread.lumaVariance, 100.0) << "a flat picture: nothing was drawn";

    // Each leader's team colour shows where it stands: around the projected chest, the saturated
    // pixels are counted by the team hue they are nearest to (within a tolerance that allows
    // for the warm sun and the sky's light); the leader's own team must be there and lead.
    constexpr float kHueTolerance = 14.0f;
    constexpr int kWindow = 14; // pixels either side of the projected point
    for (size_t i = 0; i < kLeaders.size(); ++i) {
        SCOPED_TRACE(kLeaders[i].model);
        const dv::Vector3 chest = leaders[i]->transform().Position() + dv::Vector3(0.0f, 1.15f, 0.0f);
        const dv::Vector3 screen = camera->WorldToScreenPoint(chest);
        ASSERT_GT(screen.z, 0.0f) << "in front of the camera";
        ASSERT_TRUE(screen.x > kWindow && screen.x < kWidth - kWindow && screen.y > kWindow &&
                    screen.y < kHeight - kWindow)
            << "on screen at " << screen.x << "," << screen.y;
        std::array<int, kLeaders.size()> counts{};
        for (int dy = -kWindow; dy <= kWindow; ++dy) {
            for (int dx = -kWindow; dx <= kWindow; ++dx) {
                const uint8_t* p =
                    ClampedPixel(world, static_cast<int>(screen.x) + dx, static_cast<int>(screen.y) + dy);
                const Hsv c = ToHsv(p[0], p[1], p[2]);
                if (c.saturation < 0.45f || c.value < 0.15f) {
                    continue;
                }
                size_t nearest = 0;
                for (size_t t = 1; t < kLeaders.size(); ++t) {
                    if (HueDistance(c.hue, TeamHue(static_cast<int>(t))) <
                        HueDistance(c.hue, TeamHue(static_cast<int>(nearest)))) {
                        nearest = t;
                    }
                }
                if (HueDistance(c.hue, TeamHue(static_cast<int>(nearest))) <= kHueTolerance) {
                    ++counts[nearest];
                }
            }
        }
        std::string histogram;
        for (int count : counts) {
            histogram += std::to_string(count) + " ";
        }
        EXPECT_GE(counts[i], 40) << "team hues near it: " << histogram;
        EXPECT_EQ(std::max_element(counts.begin(), counts.end()) - counts.begin(),
                  static_cast<std::ptrdiff_t>(i))
            << "team hues near it: " << histogram;
    }

    // The label: inside its box, white fill and dark outline both cover a good share; outside
    // it, the 2D pass changed nothing.
    const int left = static_cast<int>(labelAt.x - layout.Width() / 2.0f) - 8;
    const int right = static_cast<int>(labelAt.x + layout.Width() / 2.0f) + 8;
    const int bottom = static_cast<int>(labelAt.y - layout.Height() / 2.0f) - 8;
    const int top = static_cast<int>(labelAt.y + layout.Height() / 2.0f) + 8;
    int fill = 0;
    int outline = 0;
    int changedOutside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = ClampedPixel(shot, x, y);
            const bool inBox = x >= left && x <= right && y >= bottom && y <= top;
            if (inBox) {
                fill += p[0] > 235 && p[1] > 235 && p[2] > 235 ? 1 : 0;
                outline += p[0] < 45 && p[1] < 35 && p[2] < 55 ? 1 : 0;
            } else if (std::memcmp(p, ClampedPixel(world, x, y), 3) != 0) {
                ++changedOutside;
            }
        }
    }
    const int area = (right - left + 1) * (top - bottom + 1);
    EXPECT_GT(fill, area / 12) << "the glyphs' white fill";
    EXPECT_GT(outline, area / 12) << "the glyphs' dark outline";
    EXPECT_EQ(changedOutside, 0);
    // Every glyph drew: four syllables and two digits, each with white fill inside its own box.
    int glyphsWithInk = 0;
    for (const dv::PlacedGlyph& glyph : layout.Glyphs()) {
        if (glyph.glyph.page < 0) {
            continue; // the spaces
        }
        const int x0 = static_cast<int>(labelAt.x + glyph.penX) + glyph.glyph.left;
        const int y0 = static_cast<int>(labelAt.y + glyph.baseline) + glyph.glyph.top - glyph.glyph.height;
        int ink = 0;
        for (int y = y0; y < y0 + glyph.glyph.height; ++y) {
            for (int x = x0; x < x0 + glyph.glyph.width; ++x) {
                const uint8_t* p = ClampedPixel(shot, x, y);
                ink += p[0] > 235 && p[1] > 235 && p[2] > 235 ? 1 : 0;
            }
        }
        glyphsWithInk += ink > 40 ? 1 : 0;
    }
    EXPECT_EQ(glyphsWithInk, 6);
}

} // namespace
} // namespace dvtest
