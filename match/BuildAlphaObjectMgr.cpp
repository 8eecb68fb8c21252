#include "match/BuildAlphaObjectMgr.h"

#include "match/BuildAlphaObject.h"
#include "match/GameInfo.h"
#include "match/Unit.h"
#include "platform/core/Mathf.h"
#include "platform/world/Camera.h"
#include "platform/world/Collider.h"

void BuildAlphaObjectMgr::AddObject(BuildAlphaObject* obj) {
    if (obj != nullptr) {
        BuildAlphaObjects.emplace_back(obj);
        m_buildingLayers |= 1u << obj->gameObject().Layer();
    }
}

void BuildAlphaObjectMgr::Update() {
    if (dv::Camera::Main() == nullptr || !GameInfo::_GameInfo) {
        return;
    }
    m_newTargets.clear();
    SetRay(dv::Vector3::zero, m_newTargets);
}

void BuildAlphaObjectMgr::SetRay(const dv::Vector3& Center, std::vector<BuildAlphaObject*>& NewTargets) {
    (void)NewTargets;
    const dv::Camera* camera = dv::Camera::Main();
    if (camera == nullptr || !GameInfo::_GameInfo || GameInfo::_GameInfo->CreateUnits.empty()) {
        return;
    }
    const Unit* user = GameInfo::_GameInfo->CreateUnits[0].Get();
    if (user == nullptr) {
        return;
    }
    const dv::Vector3 origin = camera->transform().Position() + Center;
    const dv::Vector3 dir = (user->transform().Position() - origin).Normalized();
    // Not cut at the leader: buildings beyond it on the same line fade too.
    dv::PhysicsWorld::Current().RaycastAll(origin, dir, dv::Mathf::kInfinity, m_buildingLayers, m_hits);
    for (const dv::RaycastHit& hit : m_hits) {
        if (hit.collider == nullptr) {
            continue;
        }
        if (BuildAlphaObject* building = GetBuildObj(&hit.collider->gameObject())) {
            building->CoolTime = BuildAlphaObject::kCoolTime;
            building->SetAlpha(true);
        }
    }
}

BuildAlphaObject* BuildAlphaObjectMgr::GetBuildObj(const dv::GameObject* obj) const {
    for (const auto& building : BuildAlphaObjects) {
        if (building && &building->gameObject() == obj) {
            return building.Get();
        }
    }
    return nullptr;
}
