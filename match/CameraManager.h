// The follow camera's manager: finds the camera rig and the main camera under its child
// "TransformProxy" and offers them to the match, the ready screen and the user's leader, which set
// the rig's distance, height, tilt and smoothing directly and tell it whom to follow.
//
// Scene layout ("GameScene_1"):
//   CameraManager            this component
//     TransformProxy         CameraRig (the rig moves this object)
//       Main Camera          Camera, the main camera
//
// Without "TransformProxy" the manager logs an error and keeps no rig or camera; Follow then does
// nothing. The rig's own camera-target object is a separate root object, so the manager marks it
// to survive scene loads once the rig has made it (KeepInternalCameraTarget).
#pragma once

#include "foundation/Immortal.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/Transform.h"
#include "platform/world/Camera.h"
#include "platform/world/CameraRig.h"

class CameraManager : public Immortal<CameraManager> {
public:
    dv::Ref<dv::Transform> proxyTrans; // the child "TransformProxy"
    dv::Ref<dv::CameraRig> CameraRig;  // the rig on the proxy
    dv::Ref<dv::Camera> mainCamera;    // the first camera on the proxy or below it

    void Init() override;
    void Start() override;

    // Follows `target` from now on (snap: the camera is there at once). Nothing without a rig.
    void Follow(dv::Transform* target, bool snap);

    // Waits a frame at a time until the rig and its camera-target object exist, then marks the
    // camera-target object to survive scene loads.
    dv::Routine KeepInternalCameraTarget();
};
