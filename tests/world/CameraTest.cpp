/*
 * Checks how a camera maps world points to screen pixels and back, and which camera counts as the
 * main one. MakeCamera places a camera with a given position and rotation, and the tests compare
 * its projections with values worked out by hand for the 540 x 960 test screen. A projected point
 * carries pixels in x and y and the distance along the view direction in z, which is what lets
 * ScreenToWorldPoint undo the projection.
 */
#include "platform/world/Camera.h"
#include "platform/core/Input.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kTol = 1e-3f;

// With the default euler angles the camera looks along +z.
dv::Camera* MakeCamera(const char* name, dv::Vector3 position, dv::Vector3 euler = {}) {
    auto* go = dv::GameObject::Create(name);
    go->transform().SetPosition(position);
    go->transform().SetEulerAngles(euler);
    return go->AddComponent<dv::Camera>();
}

class CameraTest : public ::testing::Test {
protected:
    dvtest::TestWorld world; // screen 540 x 960
};

TEST_F(CameraTest, APointStraightAheadLandsInTheScreenCentreAtItsDistance) {
    auto* cam = MakeCamera("Cam", {1, 2, 3}, {0, 90, 0}); // looking along +x
    const dv::Vector3 p = cam->WorldToScreenPoint({11, 2, 3});
    EXPECT_NEAR(p.x, 270.0f, kTol);
    EXPECT_NEAR(p.y, 480.0f, kTol);
    EXPECT_NEAR(p.z, 10.0f, kTol);
}

TEST_F(CameraTest, ScreenPointsArePixelsFromTheBottomLeft) {
    auto* cam = MakeCamera("Cam", {0, 0, 0});
    cam->fieldOfView = 90.0f; // the top edge is at 45 degrees up
    // fieldOfView is the vertical angle, so at depth 10 the view reaches 10 units up and 10 *
    // 0.5625 = 5.625 units sideways. A point at y = -5 is therefore halfway down: 480 - 240 = 240.
    const float aspect = 540.0f / 960.0f;
    struct Case {
        dv::Vector3 world;
        dv::Vector3 screen;
    };
    const Case cases[] = {
        {{0, 10, 10}, {270, 960, 10}},          // top edge
        {{0, -5, 10}, {270, 240, 10}},          // halfway down
        {{10 * aspect, 0, 10}, {540, 480, 10}}, // right edge
        {{-10 * aspect, -10, 10}, {0, 0, 10}},  // bottom-left corner
        {{0, 0, -10}, {270, 480, -10}},         // behind: negative depth
    };
    for (const Case& c : cases) {
        const dv::Vector3 s = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, kTol) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(s.y, c.screen.y, kTol) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(s.z, c.screen.z, kTol);
    }
}

TEST_F(CameraTest, ScreenToWorldAndRaysInvertTheProjection) {
    auto* cam = MakeCamera("Cam", {5, 20, -7}, {50, 30, 0});
    const dv::Vector3 world(12, 1, 4);
    const dv::Vector3 screen = cam->WorldToScreenPoint(world);
    const dv::Vector3 back = cam->ScreenToWorldPoint(screen);
    EXPECT_NEAR(dv::Vector3::Distance(back, world), 0.0f, 1e-3f);

    const dv::Ray ray = cam->ScreenPointToRay(screen);
    // Measured from the ray's own origin, so the check does not depend on where along the line of
    // sight the ray starts. Two unit vectors have a dot product of 1 only when they point the same
    // way.
    const dv::Vector3 toWorld = (world - ray.origin).Normalized();
    EXPECT_NEAR(dv::Vector3::Dot(toWorld, ray.direction), 1.0f, 1e-5f);
    const dv::Ray centre = cam->ScreenPointToRay(dv::Vector2(270, 480));
    EXPECT_NEAR(dv::Vector3::Dot(centre.direction, cam->transform().Forward()), 1.0f, 1e-5f);
}

TEST_F(CameraTest, TheViewportFollowsTheScreenSize) {
    auto* cam = MakeCamera("Cam", {0, 0, 0});
    // The size changes after the camera was made, so the camera must read it when projecting, not
    // when created.
    dv::Screen::SetSize(1920, 1080);
    EXPECT_NEAR(cam->WorldToScreenPoint({0, 0, 5}).x, 960.0f, kTol);
    EXPECT_NEAR(cam->Aspect(), 1920.0f / 1080.0f, 1e-6f);
}

TEST_F(CameraTest, OrthographicCamerasProjectWithoutPerspective) {
    auto* cam = MakeCamera("UICam", {0, 0, 0});
    cam->orthographic = true;
    // The size is half the view height: 960 units over 960 pixels. The point lands at 270 + 100 =
    // 370 and 480 - 200 = 280 at either depth.
    cam->orthographicSize = 480.0f; // one world unit a pixel
    const dv::Vector3 a = cam->WorldToScreenPoint({100, -200, 3});
    const dv::Vector3 b = cam->WorldToScreenPoint({100, -200, 300});
    EXPECT_NEAR(a.x, 370.0f, kTol);
    EXPECT_NEAR(a.y, 280.0f, kTol);
    EXPECT_NEAR(b.x, a.x, kTol);
    EXPECT_NEAR(b.z, 300.0f, kTol);
}

TEST_F(CameraTest, TheMainCamera) {
    EXPECT_EQ(dv::Camera::Main(), nullptr);
    auto* ui = MakeCamera("UI", {0, 0, 0});
    ui->orthographic = true;
    EXPECT_EQ(dv::Camera::Main(), nullptr) << "a UI camera is never the main camera";

    auto* first = MakeCamera("First", {0, 0, 0});
    auto* second = MakeCamera("Second", {0, 0, 0});
    // With no camera marked, the first perspective one made is chosen.
    EXPECT_EQ(dv::Camera::Main(), first);
    second->isMainCamera = true;
    EXPECT_EQ(dv::Camera::Main(), second);
    // A marked camera counts only while enabled, so the choice falls back to the unmarked one.
    second->SetEnabled(false);
    EXPECT_EQ(dv::Camera::Main(), first);
    first->gameObject().SetActive(false);
    EXPECT_EQ(dv::Camera::Main(), nullptr);
    second->SetEnabled(true);
    EXPECT_EQ(dv::Camera::Main(), second);
    dv::DestroyImmediate(&second->gameObject());
    // The first camera's object is still inactive and the UI camera does not qualify, so none is
    // left.
    EXPECT_EQ(dv::Camera::Main(), nullptr);
}

} // namespace
