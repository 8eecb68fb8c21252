// The projection every world marker shares, and the two placements the counters and locators
// add on top of it.
//
// The markers live directly under the UI camera's node at unit scale. The UI layer is always
// 1280 units high with its origin at the screen centre, so a marker's local position is
//
//     (camera screen point of the anchor - screen centre in pixels) * screenHScale
//
// with screenHScale = 1280 / screen height. Without a main 3D camera the projection gives
// (9999, 9999, 9999), which puts a marker far off the screen.
//
// Pull-in: a counter or locator whose target is more than 20 world units from the user's leader
// is drawn where a point 20 units away in the same direction would be, so far crowds and boxes
// show at the rim of the user's surroundings instead of somewhere off screen. On a tall screen
// (narrower than 1:2) the drawn point is raised a little more the farther the target is.
//
// Edge pinning keeps a counter or locator inside 40 % of the width either side of the centre
// and inside a vertical band, and turns its arrow towards the target whenever it had to be
// pinned; otherwise the arrow rests pointing down (-90 degrees).
#pragma once

#include "platform/core/Vector3.h"

#include <vector>

namespace dv {
class Transform;
}
class Unit;

namespace markers {

// World units around the user's leader within which targets are drawn where they are.
inline constexpr float kPullInDistance = 20.0f;
// Beyond this distance a tall screen raises a pulled-in marker by the full kTallRaiseMax.
inline constexpr float kTallRaiseFullDistance = 30.0f;
inline constexpr float kTallRaiseMax = 60.0f;    // UI units
inline constexpr float kTallRaisePerUnit = 6.0f; // UI units per world unit beyond 20
inline constexpr float kArrowRestAngle = -90.0f; // degrees about z
inline constexpr float kOffScreen = 9999.0f;
// Seconds of counted frame time between moves, and between distance reads.
inline constexpr float kMoveInterval = 0.03f;
inline constexpr float kDistanceInterval = 0.06f;

// The user's leader, entry 0 of the match's leaders; null outside a match.
Unit* UserLeader();
// Its position, or `fallback` when there is none (a marker then counts as next to it).
dv::Vector3 UserLeaderPosition(const dv::Vector3& fallback);

// (width * 0.5, height * 0.5, 0) of the current screen, in pixels.
dv::Vector3 ScreenCentre();
// 720 / width and 1280 / height of the current screen.
float ScreenWScale();
float ScreenHScale();
// Width / height < 0.5: a 9:19.5 phone is tall, a 9:16 one is not.
bool IsTallScreen();

// The main camera's screen point of `worldPos` minus `uiCentre`; (9999, 9999, 9999) without a
// main camera.
dv::Vector3 WorldToUIPosition(const dv::Vector3& uiCentre, const dv::Vector3& worldPos);

// The pulled-in UI position of `anchor` (see the top of this file), scaled by `screenHScale`.
// `distance` is the world distance from `userPos` to `anchor`.
dv::Vector3 PulledInUIPosition(const dv::Vector3& uiCentre, const dv::Vector3& userPos,
                               const dv::Vector3& anchor, float distance, const dv::Vector3& offset,
                               float screenHScale);

// Puts `marker` at `position` pinned to the screen edges, and `arrow` at its rest angle or, when
// the marker is pinned either way, turned towards `anchor` (its true position, not the pulled-in
// point) as seen from `userPos`. Each is written once, and not at all when it already holds the
// value. `arrow` may be null.
void PlacePinned(dv::Transform& marker, const dv::Vector3& position, dv::Transform* arrow,
                 const dv::Vector3& anchor, const dv::Vector3& userPos, float screenWScale,
                 float screenHScale);

// The angle about z, in degrees, of an arrow pointing from `userPos` at `anchor`.
float ArrowAngle(const dv::Vector3& anchor, const dv::Vector3& userPos);

// Keeps what a pinned marker draws on the screen. The edge pinning above puts the marker's own
// point at most 288 units from the centre, but on a tall phone the screen is only about 295
// units wide either side, and the counter's pill and name reach over 100 units beyond that
// point. Measured once when the marker is made, the drawn content (every widget below the
// marker) is then shifted, child by child, just enough to lie inside the screen; the marker's
// own position stays where pinning put it. Nothing is allocated after Capture.
class ContentKeeper {
public:
    // Notes the marker's direct children and their rest positions, and the box the widgets below
    // it cover, in the marker's local units.
    void Capture(dv::Transform& marker);
    // Shifts the children so the content box at `markerPos` lies inside the screen.
    void Apply(const dv::Vector3& markerPos);
    // The shift now applied, in UI units.
    dv::Vector3 Shift() const { return m_shift; }

private:
    struct Child {
        dv::Transform* node;
        dv::Vector3 rest;
    };
    std::vector<Child> m_children;
    float m_minX = 0.0f, m_maxX = 0.0f, m_minY = 0.0f, m_maxY = 0.0f;
    dv::Vector3 m_shift;
};

} // namespace markers
