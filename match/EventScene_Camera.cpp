#include "match/EventScene_Camera.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

void EventScene_Camera::Awake() {
    transform().SetPosition({100.0f, 22.0f, -5.0f});
    transform().SetRotation(dv::Quaternion::Euler(15.0f, -90.0f, 0.0f));
    StartRoutine(MoveCamera(), "MoveCamera");
}

dv::Routine EventScene_Camera::MoveCamera() {
    co_await dv::WaitForSeconds(2.0);
    TargetPos = {17.0f, -2.0f, -5.0f};
    TargetRot = dv::Quaternion::Euler(0.0f, -90.0f, 0.0f);
    t = 0.0f;
    while (true) {
        t += dv::Time::DeltaTime() * 0.01f;
        // Both positions are taken as vectors from the world origin: the direction turns, the
        // length blends. The shot stays in the plane z = -5.
        dv::Vector3 position = dv::Vector3::Slerp(transform().Position(), TargetPos, t);
        position.z = -5.0f;
        transform().SetPosition(position);
        transform().SetRotation(dv::Quaternion::Slerp(transform().Rotation(), TargetRot, t));
        if (dv::Vector3::Distance(position, TargetPos) < 0.1f) {
            break;
        }
        co_await dv::NextFrame();
    }
}
