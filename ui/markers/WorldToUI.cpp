/*
 * Turns world points into UI positions and keeps the results on the screen. A far target is first
 * replaced by a point on the rim around the user's leader, then projected and scaled; PlacePinned
 * clamps that position and turns the arrow, and ContentKeeper finally moves the marker's children
 * so that what they draw fits too. Capture has to run before Apply, since Apply works from the
 * rest positions and the box measured there.
 */
#include "ui/markers/WorldToUI.h"

#include "match/GameInfo.h"
#include "match/Unit.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/SameBits.h"
#include "platform/core/Transform.h"
#include "platform/ui/UIWidget.h"
#include "platform/world/Camera.h"

#include <algorithm>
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
    // front() on an empty vector is undefined, so the list is checked first.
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
    // A screen reported with no width gives scale 1 instead of a division by zero.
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
    // Returning here also keeps a zero distance away from the division below.
    if (distance <= kPullInDistance) {
        return WorldToUIPosition(uiCentre, anchor + offset) * screenHScale;
    }
    // With the user at the origin and the anchor at (30, 0, 40), the distance is 50, the direction
    // (0.6, 0, 0.8) and the rim point (12, 0, 16).
    const dv::Vector3 toward = (anchor - userPos) * (1.0f / distance);
    const dv::Vector3 rim = userPos + toward * kPullInDistance;
    dv::Vector3 ui = WorldToUIPosition(uiCentre, rim + offset) * screenHScale;
    if (IsTallScreen()) {
        // The raise grows from 0 at distance 20 without a jump: 25 gives 30 UI units, 30 gives 60,
        // and it stays at 60 beyond that.
        ui.y += distance > kTallRaiseFullDistance ? kTallRaiseMax
                                                  : (distance - kPullInDistance) * kTallRaisePerUnit;
    }
    return ui;
}

float ArrowAngle(const dv::Vector3& anchor, const dv::Vector3& userPos) {
    // Height plays no part in the angle. With the user at the origin, an anchor at (0, 0, 30)
    // gives 90 degrees, and one at (10, 0, 20) gives 0.
    const dv::Vector3 v = dv::Vector3(anchor.x, anchor.y, anchor.z - kArrowZShift) - userPos;
    return std::atan2(v.z, v.x) * kRadToDeg;
}

void PlacePinned(dv::Transform& marker, const dv::Vector3& position, dv::Transform* arrow,
                 const dv::Vector3& anchor, const dv::Vector3& userPos, float screenWScale,
                 float screenHScale) {
    bool pinned = false;
    dv::Vector3 pos = position;
    // While the scale matches the current screen, scale times width is 720 and the limit is 288,
    // so an x of -300 becomes -288.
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
    // With h at 1280 the band runs from -448 to 576, or from -576 to 640 on a tall screen.
    const float lower = (tall ? kTallBottom : kBottom) * h;
    const float upper = (tall ? kTallTop : kTop) * h;
    // Works on the x already clamped above, so a marker beyond a corner is held on both axes.
    if (pos.y < lower) {
        pos = {pos.x, lower, 0.0f};
        pinned = true;
    } else if (pos.y > upper) {
        pos = {pos.x, upper, 0.0f};
        pinned = true;
    }
    // One write each, and none where the value is already there: a write throws away the world
    // matrices of the marker and everything drawn under it.
    if (!dv::SameBits(marker.LocalPosition(), pos)) {
        marker.SetLocalPosition(pos);
    }
    if (arrow != nullptr) {
        static const dv::Quaternion rest = dv::Quaternion::Euler(0.0f, 0.0f, kArrowRestAngle);
        const dv::Quaternion turn =
            pinned ? dv::Quaternion::Euler(0.0f, 0.0f, ArrowAngle(anchor, userPos)) : rest;
        if (!dv::SameBits(arrow->LocalRotation(), turn)) {
            arrow->SetLocalRotation(turn);
        }
    }
}

void ContentKeeper::Capture(dv::Transform& marker) {
    // The children must be at rest here: a shift still applied would be stored as part of their
    // rest positions.
    m_children.clear();
    for (dv::Transform* child : marker.Children()) {
        m_children.push_back({child, child->LocalPosition()});
    }
    std::vector<dv::UIWidget*> widgets;
    marker.gameObject().GetComponentsInChildren(widgets, true);
    bool any = false;
    for (const dv::UIWidget* widget : widgets) {
        const dv::Rect2D r = widget->LocalRect();
        const dv::Transform& node = widget->transform();
        // Going through world space brings in the offsets and scales of all nodes between the
        // widget and the marker.
        const dv::Vector3 corners[2] = {
            marker.InverseTransformPoint(node.TransformPoint({r.x, r.y, 0.0f})),
            marker.InverseTransformPoint(node.TransformPoint({r.Right(), r.Top(), 0.0f}))};
        for (const dv::Vector3& c : corners) {
            // The first corner replaces the old bounds; otherwise the box would always take in the
            // starting zeros.
            m_minX = any ? std::min(m_minX, c.x) : c.x;
            m_maxX = any ? std::max(m_maxX, c.x) : c.x;
            m_minY = any ? std::min(m_minY, c.y) : c.y;
            m_maxY = any ? std::max(m_maxY, c.y) : c.y;
            any = true;
        }
    }
    // Room for the content's own pulsing (the locator's body grows by 8 %).
    constexpr float kPad = 8.0f;
    m_minX -= kPad;
    m_maxX += kPad;
    m_minY -= kPad;
    m_maxY += kPad;
    m_shift = dv::Vector3::zero;
}

void ContentKeeper::Apply(const dv::Vector3& markerPos) {
    // The UI layer is kUIHeight high with square units, so its width follows the screen's shape.
    const float halfH = kUIHeight * 0.5f;
    // A 1080 x 2340 screen gives 1080 * 1280 / 2340 / 2, about 295 units either side.
    const float halfW = Height() > 0.0f ? Width() * (kUIHeight / Height()) * 0.5f : halfH;
    // Returns the smallest move that brings the content inside on one axis. For a limit of 295,
    // pos 288 and hi 100 reach 388, so the result is -93.
    const auto fit = [](float pos, float lo, float hi, float limit) {
        if (hi - lo >= 2.0f * limit) {
            return 0.0f; // wider than the screen: leave it centred on its point
        }
        if (pos + hi > limit) {
            return limit - (pos + hi);
        }
        if (pos + lo < -limit) {
            return -limit - (pos + lo);
        }
        return 0.0f;
    };
    const dv::Vector3 shift{fit(markerPos.x, m_minX, m_maxX, halfW), fit(markerPos.y, m_minY, m_maxY, halfH),
                            0.0f};
    // Capture leaves the shift at zero, so content that already fits causes no writes to the
    // children.
    if (shift.x == m_shift.x && shift.y == m_shift.y) {
        return;
    }
    m_shift = shift;
    for (const Child& child : m_children) {
        // Starts from the rest position each time, so successive shifts replace one another and do
        // not add up. This also overwrites any other change to a direct child's local position.
        child.node->SetLocalPosition(child.rest + shift);
    }
}

} // namespace markers
