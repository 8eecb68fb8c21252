// The UI root's scale, the UI camera's units and the screen rectangles of widgets.
#include "UiTestScene.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using dv::Vector2;
using dv::Vector3;

// Checks that UI lengths count in units of which 1280 fill the screen height by default, with the
// origin at the screen centre, and that the root's scale, the UI camera and the Camera component
// agree on it. The parameterised suite derives its expected values from one factor, pixels per
// unit. Each test sets the window size or manual height, steps the world, and then reads scales,
// views or converted points.
struct ScreenCase {
    int width;
    int height;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ScreenCase;
// a failure then names the screen as 540x960 instead of dumping bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
}

class UIRootScaleTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(UIRootScaleTest, UnitsMapToPixelsByScreenHeightOver1280WithTheOriginAtTheCentre) {
    const ScreenCase c = GetParam();
    uitest::UiScene ui(c.width, c.height);
    ui.world.Step(1);
    // Pixels per unit: 960 / 1280 = 0.75 on the first screen, 1560 / 1280 = 1.21875 on the second.
    const float s = static_cast<float>(c.height) / 1280.0f;

    EXPECT_FLOAT_EQ(ui.root->transform().LocalScale().x, s);
    EXPECT_FLOAT_EQ(ui.root->transform().LocalScale().y, s);
    EXPECT_FLOAT_EQ(ui.uiRoot->UnitsPerPixel(), 1280.0f / static_cast<float>(c.height));
    EXPECT_FLOAT_EQ(ui.uiCamera->ViewHeight(), 1280.0f);
    const dv::Rect2D view = ui.uiCamera->ViewRect();
    EXPECT_FLOAT_EQ(view.height, 1280.0f);
    EXPECT_NEAR(view.width, 1280.0f * static_cast<float>(c.width) / static_cast<float>(c.height), 1e-3f);
    EXPECT_FLOAT_EQ(view.x, -view.width / 2);

    // The screen centre is the origin; square units.
    const Vector2 centre = ui.uiCamera->ScreenToCamera({c.width / 2.0f, c.height / 2.0f});
    EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
    const Vector2 corner = ui.uiCamera->ScreenToCamera({0.0f, 0.0f});
    EXPECT_NEAR(corner.y, -640.0f, 1e-3f);
    EXPECT_NEAR(corner.x, -c.width / 2.0f / s, 1e-3f);

    // A 100 × 50 widget centred on (100, 200) units.
    dv::GameObject* go = ui.Child(nullptr, "Box", {100, 200, 0});
    auto* sprite = go->AddComponent<dv::UISprite>();
    sprite->SetDimensions(100, 50);
    const dv::Rect2D r = ui.uiCamera->ScreenRect(*sprite);
    // The box spans x 50 to 150 and y 175 to 225 in units, and the rectangle is reported by its
    // lower left corner. At 540x960 that is 270 + 37.5 = 307.5 and 480 + 131.25 = 611.25 pixels.
    EXPECT_NEAR(r.x, c.width / 2.0f + 50 * s, 1e-3f);
    EXPECT_NEAR(r.y, c.height / 2.0f + 175 * s, 1e-3f);
    EXPECT_NEAR(r.width, 100 * s, 1e-3f);
    EXPECT_NEAR(r.height, 50 * s, 1e-3f);

    // The Camera component agrees: it projects the widget's world position to the same pixel.
    EXPECT_FLOAT_EQ(ui.camera->orthographicSize, c.height / 2.0f);
    // With half the pixel height as orthographic size, one world unit is one pixel. The root's
    // scale is already in the world position, so at 540x960 the box lands on (270 + 75, 480 +
    // 150).
    const Vector3 onScreen = ui.camera->WorldToScreenPoint(go->transform().Position());
    EXPECT_NEAR(onScreen.x, c.width / 2.0f + 100 * s, 0.01f);
    EXPECT_NEAR(onScreen.y, c.height / 2.0f + 200 * s, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(PhoneScreens, UIRootScaleTest,
                         ::testing::Values(ScreenCase{540, 960}, ScreenCase{720, 1560}));

TEST(UIRootTest, FollowsTheWindowWhenItsSizeChanges) {
    uitest::UiScene ui(540, 960);
    ui.world.Step(1);
    dv::Screen::SetSize(720, 1560);
    ui.world.Step(1);
    EXPECT_FLOAT_EQ(ui.root->transform().LocalScale().y, 1560.0f / 1280.0f);
    EXPECT_FLOAT_EQ(ui.camera->orthographicSize, 780.0f);
    ASSERT_TRUE(dv::UISystem::FrameView().has_value());
    EXPECT_NEAR(dv::UISystem::FrameView()->width, 1280.0f * 720.0f / 1560.0f, 1e-3f);
}

TEST(UIRootTest, AManualHeightOtherThan1280ChangesTheUnits) {
    uitest::UiScene ui(720, 1560);
    ui.uiRoot->manualHeight = 640;
    ui.world.Step(1);
    EXPECT_FLOAT_EQ(ui.root->transform().LocalScale().y, 1560.0f / 640.0f);
    EXPECT_FLOAT_EQ(ui.uiCamera->ViewHeight(), 640.0f);
    // The middle of the top edge: 1560 pixels now hold 640 units, so the top lies 320 above the
    // centre.
    const Vector2 top = ui.uiCamera->ScreenToCamera({360.0f, 1560.0f});
    EXPECT_NEAR(top.y, 320.0f, 1e-3f);
}

TEST(UIRootTest, ScreenAndCameraUnitsConvertBothWays) {
    uitest::UiScene ui(540, 960);
    ui.world.Step(1);
    for (const Vector2 p : {Vector2(0, 0), Vector2(270, 480), Vector2(12.5f, 900.0f)}) {
        const Vector2 back = ui.uiCamera->CameraToScreen(ui.uiCamera->ScreenToCamera(p));
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
    }
}

} // namespace
