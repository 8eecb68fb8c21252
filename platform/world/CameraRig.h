// The camera rig: places its own object (with the camera on it or on a child at local zero)
// behind and above a point that follows a target.
//
// The rig keeps a camera-target object of its own, a separate root object named
// "CameraTarget" made when the rig wakes and destroyed with it. That object follows the target
// (at once, or smoothed when `smoothing` is on); the rig then looks at the point `height` above
// it, pitched down by `tilt` degrees, from `distance` away, along the rig's `heading`:
//
//     aim      = cameraTarget + (0, height, 0)
//     rotation = Euler(tilt, heading, 0)
//     position = aim - rotation * forward * distance
//
// Distance, height and tilt take effect in the same frame they are set; smoothing applies to
// following the target only. The rig moves in LateUpdate, after Update, routines and agent
// movement, so it sees where the target ended up this frame.
//
// Follow(target, snap) follows a transform from now on; with snap the camera target and the
// camera move there at once (in the call, so the same frame's projections already see it).
// JumpTo(object, snap) stops following and rests the camera target on the object's position;
// without snap a smoothing rig glides there. A target that is destroyed leaves the rig where
// it was.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace dv {

class CameraRig : public Component {
public:
    float distance = 10.0f; // world units from the aimed-at point to the camera
    float height = 0.0f;    // world units of the aimed-at point above the camera target
    float tilt = 30.0f;     // degrees the view looks down
    bool smoothing = false;
    float smoothTime = 0.3f; // seconds the camera target takes to catch up when smoothing
    float heading = 0.0f;    // yaw in degrees; taken from the rig's own rotation when it wakes
    Ref<Transform> target;   // followed; empty follows nothing

    void Follow(Transform* followed, bool snap);
    void JumpTo(GameObject* object, bool snap = true);
    // The rig's own camera-target object (empty before the rig wakes).
    GameObject* CameraTarget() const { return m_cameraTarget.Get(); }

    // Places the rig from where the camera target is now.
    void Place();

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void MoveCameraTarget(const Vector3& position);

    Ref<GameObject> m_cameraTarget;
    Vector3 m_goal;
    Vector3 m_velocity;
    bool m_hasGoal = false;
};

} // namespace dv
