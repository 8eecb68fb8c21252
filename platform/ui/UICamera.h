// The UI camera's touch handling: it sits on the same object as an orthographic dv::Camera,
// below a UIRoot, and sends touches to the touch areas (UIBoxCollider) of the tree it sees.
//
// Space: "camera units" are the camera object's local units, the units UI widgets are laid out
// in. The camera sees ViewHeight() of them from the bottom of the screen to the top (the root's
// manualHeight, 1280, when the camera sits unscaled below a UIRoot) and as many across as the
// screen's shape gives; (0, 0) is the screen centre. z is the depth along the camera's view:
// smaller is nearer. Only what lies between nearClip and farClip is drawn or touched.
// Each frame the camera sets its Camera's orthographicSize to match, so the world camera code
// (WorldToScreenPoint and so on) agrees with the UI.
//
// Touches, per finger, in the camera's Update (the first UI camera to update in a frame handles
// the frame's touches for every UI camera; the front-most hit over all of them wins):
//   down   LastTouchPosition; the front-most area under the finger is pressed: OnPress(true)
//   move   LastTouchPosition; OnDrag(delta) to the pressed object; once the finger has moved
//          more than dragThreshold pixels inside a scroll view, the scroll view takes the drag
//          and the touch will not click; OnDragOver(false/true) when the finger leaves or comes
//          back onto the pressed object
//   up     LastTouchPosition; OnPress(false) to the pressed object; OnClick to it when the finger
//          lifts over it and no scroll view took the drag
//   cancel OnPress(false), no click
// Receivers are the enabled components of the object that implement UITouchHandler
// (UIEventListener, UIButton, UIButtonScale, ...), in component order.
//
// Template fields:
//   nearClip       float camera units, default -10000
//   farClip        float camera units, default 10000
//   dragThreshold  float pixels, default 10
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/render/Batch2D.h"

#include <optional>
#include <vector>

namespace dv {

class Camera;
class UIBoxCollider;
class UIRoot;
class UIScrollView;
class UIWidget;

class UICamera : public Component {
public:
    float nearClip = -10000.0f;
    float farClip = 10000.0f;
    float dragThreshold = 10.0f;

    struct Hit {
        UIBoxCollider* collider = nullptr;
        UICamera* camera = nullptr;
        Vector3 point; // camera units
    };

    // ---- the frame's touch state, for game code ----
    // Where the last touch was (down, moved or lifted), screen pixels from the bottom-left.
    // (0, 0) until the first touch.
    static Vector2 LastTouchPosition();
    // True while a finger that came down on a touch area is held.
    static bool IsPressingUI();
    // The object under the most recent touch position while a finger is down; nullptr when none.
    static GameObject* HoveredObject();
    // The object the held finger pressed; nullptr when none.
    static GameObject* PressedObject();

    // ---- queries ----
    // The front-most touch area under a screen point over every UI camera; nullptr when none.
    static GameObject* Raycast(Vector2 screenPixels);
    static std::optional<Hit> RaycastHit(Vector2 screenPixels);
    // Enabled UI cameras on active objects, in the order they were enabled.
    static const std::vector<UICamera*>& All();
    // The UI camera whose tree holds `go` (it lies below the camera's root); nullptr when none.
    static UICamera* ForObject(const GameObject& go);

    // Camera units seen from the bottom to the top of the screen.
    float ViewHeight() const;
    // The visible area in camera units (also the view rectangle of the UI batch).
    Rect2D ViewRect() const;
    // Screen pixels (bottom-left origin) to camera units (x, y) and back.
    Vector2 ScreenToCamera(Vector2 screenPixels) const;
    Vector2 CameraToScreen(Vector2 cameraUnits) const;
    // A world point in camera units (x, y and depth z).
    Vector3 WorldToCamera(const Vector3& world) const;
    // A widget's rectangle on screen, pixels from the bottom-left (the bounds of its four corners).
    Rect2D ScreenRect(const UIWidget& widget) const;
    // A touch area's rectangle on screen (its box's face towards the camera).
    Rect2D ScreenRect(const UIBoxCollider& collider) const;
    // The front-most touch area of this camera's tree under a screen point.
    std::optional<Hit> RaycastOwn(Vector2 screenPixels) const;
    // The root of the tree this camera sees: its UIRoot, or else its own top object.
    GameObject& TreeRoot() const;
    Camera* WorldCamera() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Sets the Camera's orthographicSize for the current screen (done each frame by Update and
    // by UISystem before drawing).
    void SyncCamera();

private:
    static void ProcessTouches();
    static void TouchDown(int fingerId, Vector2 position);
    static void TouchMove(int fingerId, Vector2 position);
    static void TouchUp(int fingerId, Vector2 position, bool canceled);
    static UIScrollView* ScrollViewAt(GameObject* hit, Vector2 position);
};

} // namespace dv
