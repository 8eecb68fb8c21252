// Cameras: perspective world cameras and orthographic UI cameras.
//
// A camera looks along its object's forward axis (+z) with its object's up; the object's scale
// plays no part. The viewport is the whole screen (dv::Screen, drawable pixels), so the aspect
// ratio is the screen's.
//
// World cameras are the perspective ones: they take part in visibility (Visibility.h) and one
// of them is "the main camera". Orthographic cameras are UI cameras: the UI toolkit draws its
// widgets through them, and they are never the main camera and never tested for visibility.
//
// "The main camera" (`Camera::Main()`): the first enabled world camera on an active object
// that is flagged `isMainCamera`; when none is flagged, the first enabled world camera, in the
// order the cameras were enabled; nullptr when there is none.
//
// Screen points are in pixels from the bottom-left corner of the screen; their z is the depth
// in world units along the camera's forward axis (negative behind the camera).
#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Vector2.h"
#include "platform/world/Bounds.h"

#include <vector>

namespace dv {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;    // vertical, degrees, (0, 180)
    float nearClipPlane = 0.3f;   // world units, > 0
    float farClipPlane = 1000.0f; // world units, > near
    bool orthographic = false;
    float orthographicSize = 5.0f; // half the view height, world units
    bool isMainCamera = false;
    float depth = 0.0f; // drawing order: lower depths draw first
    Color backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool clearDepthOnly = false; // keep what earlier cameras drew (UI cameras over the world)

    static Camera* Main();
    // Enabled cameras on active objects, in the order they were enabled.
    static const std::vector<Camera*>& AllCameras();

    bool IsWorldCamera() const { return !orthographic; }
    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;

    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 CameraToWorldMatrix() const;
    Matrix4x4 ProjectionMatrix() const;

    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // The world point at screen position (x, y) and depth z in front of the camera.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    // From the near plane through the screen point (z is ignored).
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ScreenPointToRay(Vector2 screen) const { return ScreenPointToRay(Vector3(screen.x, screen.y, 0.0f)); }

    void OnEnable() override;
    void OnDisable() override;

private:
    bool m_listed = false;
};

} // namespace dv
