/*
 * Drives a camera from a goal point in two stages: the goal moves a separate camera-target object,
 * and Place derives the rig's pose from that object. LateUpdate refreshes the goal from the
 * followed transform, moves the camera target to it or smooths towards it, then places the rig, in
 * that order. Follow and JumpTo can run the same stages at once when asked to snap.
 */
#include "platform/world/CameraRig.h"

#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace dv {

void CameraRig::Awake() {
    heading = transform().EulerAngles().y;
    if (!m_cameraTarget) {
        GameObject* go = GameObject::Create("CameraTarget");
        go->transform().SetPosition(transform().Position());
        m_cameraTarget = go;
    }
}

void CameraRig::OnDestroy() {
    if (GameObject* go = m_cameraTarget.Get()) {
        Destroy(go);
    }
}

void CameraRig::MoveCameraTarget(const Vector3& position) {
    if (GameObject* go = m_cameraTarget.Get()) {
        go->transform().SetPositionAndRotation(position, Quaternion::Euler(0.0f, heading, 0.0f));
    }
}

void CameraRig::Place() {
    const GameObject* go = m_cameraTarget.Get();
    // If the camera-target object has been destroyed, the last goal stands in for it.
    const Vector3 focus = go != nullptr ? go->transform().Position() : m_goal;
    const Vector3 aim = focus + Vector3(0.0f, height, 0.0f);
    const Quaternion rotation = Quaternion::Euler(tilt, heading, 0.0f);
    // With distance 10, tilt 30, heading 0 and the aim at the origin, the rig sits about 5 up and
    // 8.66 back.
    transform().SetPositionAndRotation(aim - rotation * Vector3::forward * distance, rotation);
}

void CameraRig::Follow(Transform* followed, bool snap) {
    target = followed;
    if (followed == nullptr) {
        return;
    }
    m_goal = followed->Position();
    m_hasGoal = true;
    if (snap) {
        // Speed left from earlier smoothing would otherwise carry the camera target past its new
        // place.
        m_velocity = Vector3::zero;
        MoveCameraTarget(m_goal);
        Place();
    }
}

void CameraRig::JumpTo(GameObject* object, bool snap) {
    if (object == nullptr || !object->IsAlive()) {
        return;
    }
    target = nullptr;
    m_goal = object->transform().Position();
    m_hasGoal = true;
    // Without smoothing the camera target moves now, but unless snapping the rig itself waits for
    // the next Place.
    if (snap || !smoothing) {
        m_velocity = Vector3::zero;
        MoveCameraTarget(m_goal);
    }
    if (snap) {
        Place();
    }
}

void CameraRig::LateUpdate() {
    if (Transform* t = target.Get()) {
        m_goal = t->Position();
        m_hasGoal = true;
    }
    if (GameObject* go = m_cameraTarget.Get()) {
        Vector3 position = go->transform().Position();
        if (m_hasGoal) {
            position = smoothing ? Vector3::SmoothDamp(position, m_goal, m_velocity, smoothTime,
                                                       Mathf::kInfinity, Time::DeltaTime())
                                 : m_goal;
        }
        // Runs even without a goal, so that a changed heading still reaches the camera target's
        // rotation.
        MoveCameraTarget(position);
    }
    Place();
}

} // namespace dv
