// The camera of the scripted scene: waits two seconds at its opening shot, then glides down to
// the street. Each frame it moves a growing fraction t of the way that is left (t grows by
// 0.01 a second), so the glide starts barely moving and speeds up as it closes in; it ends once
// the camera is within 0.1 of its goal.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Routine.h"
#include "platform/core/Vector3.h"

class EventScene_Camera : public dv::Component {
public:
    dv::Vector3 TargetPos;
    dv::Quaternion TargetRot;
    float t = 0.0f;

    // Opening shot at (100, 22, -5), looking down 15 degrees toward -x; then the glide starts.
    void Awake() override;

    dv::Routine MoveCamera();
};
