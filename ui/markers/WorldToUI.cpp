#include "ui/markers/WorldToUI.h"

#include "match/GameInfo.h"
#include "match/Unit.h"
#include "platform/core/Input.h"
#include "platform/core/Transform.h"
#include "platform/world/Camera.h"

#include <cmath>

namespace markers {

namespace {
constexpr float kUIWidth = 720.0f;
constexpr float kUIHeight = 1280.0f;
constexpr float kRadToDeg = 57.29578f;
// Share of the width either side of the centre a pinned marker keeps to.
constexpr float kEdgeWidthShare = 0.4f;
// Vertical bands, as shares of the UI height from the centre.
constexpr float kTallBottom = -0.45f;
constexpr float kTallTop = 0.5f;
constexpr float kBottom = -0.35f;
constexpr float kTop = 0.45f;
// The arrow aims at a point this far from the target toward -z, the side the camera rig looks
// from, so a target straight ahead on screen reads as "up".
constexpr float kArrowZShift = 20.0f;

float Width() {
    return static_cast<float>(dv::Screen::Width());
}
float Height() {
    return static_cast<float>(dv::Screen::Height());
}
} // namespace

Unit* UserLeader() {
    GameInfo* info = GameInfo::_GameInfo.Get();
    if (info == nullptr || info->CreateUnits.empty()) {
        return nullptr;
    }
    return info->CreateUnits.front().Get();
}

dv::Vector3 UserLeaderPosition(const dv::Vector3& fallback) {
    const Unit* leader = UserLeader();
    return leader != nullptr ? leader->transform().Position() : fallback;
}

dv::Vector3 ScreenCentre() {
    return {Width() * 0.5f, Height() * 0.5f, 0.0f};
}

float ScreenWScale() {
    return Width() > 0.0f ? kUIWidth / Width() : 1.0f;
}

float ScreenHScale() {
    return Height() > 0.0f ? kUIHeight / Height() : 1.0f;
}

bool IsTallScreen() {
    return Height() > 0.0f && Width() / Height() < 0.5f;
}

dv::Vector3 WorldToUIPosition(const dv::Vector3& uiCentre, const dv::Vector3& worldPos) {
    const dv::Camera* camera = dv::Camera::Main();
    if (camera == nullptr) {
        return {kOffScreen, kOffScreen, kOffScreen};
    }
    return camera->WorldToScreenPoint(worldPos) - uiCentre;
}

dv::Vector3 PulledInUIPosition(const dv::Vector3& uiCentre, const dv::Vector3& userPos,
                               const dv::Vector3& anchor, float distance, const dv::Vector3& offset,
                               float screenHScale) {
    if (distance <= kPullInDistance) {
        return WorldToUIPosition(uiCentre, anchor + offset) * screenHScale;
    }
    const dv::Vector3 toward = (anchor - userPos) * (1.0f / distance);
    const dv::Vector3 rim = userPos + toward * kPullInDistance;
    dv::Vector3 ui = WorldToUIPosition(uiCentre, rim + offset) * screenHScale;
    if (IsTallScreen()) {
        ui.y += distance > kTallRaiseFullDistance ? kTallRaiseMax
                                                  : (distance - kPullInDistance) * kTallRaisePerUnit;
    }
    return ui;
}

float ArrowAngle(const dv::Vector3& anchor, const dv::Vector3& userPos) {
    const dv::Vector3 v = dv::Vector3(anchor.x, anchor.y, anchor.z - kArrowZShift) - userPos;
    return std::atan2(v.z, v.x) * kRadToDeg;
}

void PinToEdges(dv::Transform& marker, dv::Transform* arrow, const dv::Vector3& anchor,
                const dv::Vector3& userPos, float screenWScale, float screenHScale) {
    if (arrow != nullptr) {
        arrow->SetLocalEulerAngles({0.0f, 0.0f, kArrowRestAngle});
    }
    bool pinned = false;
    dv::Vector3 pos = marker.LocalPosition();
    const float limit = kEdgeWidthShare * screenWScale * Width();
    if (pos.x < -limit) {
        pos = {-limit, pos.y, 0.0f};
        pinned = true;
    } else if (pos.x > limit) {
        pos = {limit, pos.y, 0.0f};
        pinned = true;
    }
    const float h = screenHScale * Height();
    const bool tall = IsTallScreen();
    const float lower = (tall ? kTallBottom : kBottom) * h;
    const float upper = (tall ? kTallTop : kTop) * h;
    if (pos.y < lower) {
        pos = {pos.x, lower, 0.0f};
        pinned = true;
    } else if (pos.y > upper) {
        pos = {pos.x, upper, 0.0f};
        pinned = true;
    }
    if (pinned) {
        marker.SetLocalPosition(pos);
        if (arrow != nullptr) {
            arrow->SetLocalEulerAngles({0.0f, 0.0f, ArrowAngle(anchor, userPos)});
        }
    }
}

} // namespace markers
