/*
 * Looks up the camera rig and main camera below this object, passes follow requests to the rig,
 * and runs a routine from Start that keeps the rig's target across scene loads.
 */
#include "match/CameraManager.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

void CameraManager::Init() {
    Immortal<CameraManager>::Init();
    if (!IsAlive()) {
        return;
    }
    // Init also runs again when instance() finds this manager by lookup; finding the same
    // objects again is harmless.
    dv::Transform* proxy = transform().Find("TransformProxy");
    if (proxy == nullptr) {
        dv::Log::Error("you must have TransformProxy Object in CameraManager.", this);
        return;
    }
    proxyTrans = proxy;
    CameraRig = proxy->gameObject().GetComponent<dv::CameraRig>();
    mainCamera = proxy->gameObject().GetComponentInChildren<dv::Camera>(true);
}

void CameraManager::Start() {
    StartRoutine(KeepInternalCameraTarget(), "KeepInternalCameraTarget");
}

void CameraManager::Follow(dv::Transform* target, bool snap) {
    if (dv::CameraRig* rig = CameraRig.Get()) {
        rig->Follow(target, snap);
    }
}

dv::Routine CameraManager::KeepInternalCameraTarget() {
    // The rig is tested first, so an empty reference is not followed. While Init has found no rig,
    // this keeps waiting.
    while (!CameraRig || CameraRig->CameraTarget() == nullptr) {
        co_await dv::NextFrame();
    }
    CameraRig->CameraTarget()->MarkSurvivesLoads();
}
